/*
 * Exercises the base scene node through a small concrete subclass that counts the virtual calls it
 * receives. One sample transform, a quarter turn with a stretched z axis and an offset, runs
 * through the tests so that expected boxes can be worked out by hand. Nodes are written to byte
 * records and read back whole, as version 1, and cut short at each length. The world box is
 * cached: SetBounds leaves it stale until UpdateWorldBox, SetTransform, CopyFrom or Read computes
 * it again.
 */
#include "engine/scene/CScnNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"

namespace {

class ScnTestNode : public CScnNode {
 public:
  using CScnNode::CScnNode;
  void UpdateBounds() override {
    ++boundsUpdates;
    // Sets the local box only; the world box is left to the base class. These numbers differ from
    // the constructor's box and from those the tests pass to SetBounds, so finding them in a
    // result proves that this override ran.
    m_localBox = CMatBox({0, 0, 0}, {2, 3, 4});
  }
  void AddToRenderList(CScnList&, CDspContext*, CScnObjectRecord*) override {}
  void OnTransformChanged() override { ++transformNotes; }
  int boundsUpdates = 0;
  int transformNotes = 0;
};

CMatMatrix43 SampleTransform() {
  // With row vectors x turns into +y, y into -x, and z is doubled before the offset is added: (1,
  // 1, 1) becomes (10 - 1, 20 + 1, 30 + 2) = (9, 21, 32).
  return {CMatMatrix33({0, 1, 0}, {-1, 0, 0}, {0, 0, 2}), CMatVector3(10, 20, 30)};
}

std::vector<uint8_t> RecordOf(CScnNode& node, bool swap = false) {
  CBaseMemoryStreamOut out;
  out.SetSwap(swap);
  node.Write(out);
  // Only the bytes up to the write position belong to the record. They are copied out because the
  // stream ends with this function.
  return {out.GetBuffer(), out.GetBuffer() + out.GetPosition()};
}

TEST(ScnNodeTest, ConstructedState) {
  ScnTestNode node;
  EXPECT_EQ(node.GetFlags(), 0xffff0200u);
  EXPECT_EQ(node.GetTransform(), CMatMatrix43());
  EXPECT_EQ(node.GetLocalBox(), CMatBox({-1, -1, -1}, {1, 1, 1}));
  // This start value is not the local box under the identity transform, which would run from -1 to
  // 1; the two agree only after an update.
  EXPECT_EQ(node.GetWorldBox(), CMatBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(node.GetShadowLength(), 0.0f);
  EXPECT_EQ(node.GetStoredVersion(), 0);
  EXPECT_EQ(static_cast<CScnNode&>(node).Clone(), nullptr);  // a kind without a copy of its own
  ScnTestNode placed(SampleTransform());
  EXPECT_EQ(placed.GetTransform(), SampleTransform());
  EXPECT_EQ(placed.GetWorldBox(), node.GetWorldBox());  // not computed by the constructor

  const CScnHit hit = node.Raycast({{0, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(hit.flag);
  EXPECT_EQ(hit.numerator, 0.0f);
  EXPECT_EQ(hit.denominator, 0.0f);
  EXPECT_EQ(node.GetGroupKey(), -1);
  float d = -1;
  // Measured from the node's position: (10, 24, 33) - (10, 20, 30) = (0, 4, 3), whose length is 5.
  EXPECT_TRUE(placed.GetDistance({10, 24, 33}, 100.0f, d));
  EXPECT_FLOAT_EQ(d, 5.0f);
  EXPECT_EQ(node.GetResource(), nullptr);
  EXPECT_EQ(node.GetSkeletonPose(), nullptr);
  EXPECT_EQ(node.GetDynamicMaterialData(), nullptr);

  CScnNode* pooled = new ScnTestNode(SampleTransform());
  delete pooled;  // through the base: the pool takes back the node's own size
}

TEST(ScnNodeTest, BoundsAndTransformUpdates) {
  ScnTestNode node(SampleTransform());
  node.SetBounds(CMatBox({0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(node.GetWorldBox(), CMatBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));  // old box until updated
  node.UpdateWorldBox();
  // x is 10 - y, so 9 to 10; y is 20 + x, so 20 to 21; z is 30 + 2z, so 30 to 32. The turn
  // reverses the x range, so min and max must be picked anew.
  EXPECT_EQ(node.GetWorldBox(), CMatBox({9, 20, 30}, {10, 21, 32}));

  // The world box is recomputed even with false as second argument; that argument decides whether
  // OnTransformChanged is called.
  node.SetTransform(CMatMatrix43(), false);
  EXPECT_EQ(node.GetWorldBox(), CMatBox({0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(node.transformNotes, 0);
  node.SetTransform(SampleTransform(), true);
  EXPECT_EQ(node.transformNotes, 1);

  ScnTestNode copy;
  node.SetFlags(0x12345678);
  copy.CopyFrom(node);
  EXPECT_EQ(copy.GetTransform(), SampleTransform());
  EXPECT_EQ(copy.GetFlags(), 0x12345678u);
  EXPECT_EQ(copy.boundsUpdates, 1);
  // CopyFrom takes over transform and flags but has the copy find its own local box through
  // UpdateBounds. (0, 0, 0) to (2, 3, 4) gives 10 - 3 = 7 to 10 in x; the source's unit box would
  // have given 9 to 10.
  EXPECT_EQ(copy.GetWorldBox(), CMatBox({7, 20, 30}, {10, 22, 38}));
  copy.RefreshBounds();
  EXPECT_EQ(copy.boundsUpdates, 2);
}

TEST(ScnNodeTest, RecordRoundTripKeepsFlags) {
  for (bool swap : {false, true}) {
    ScnTestNode node(SampleTransform());
    node.SetBounds(CMatBox({-1, -2, -3}, {4, 5, 6}));
    node.SetShadowLength(38.5f);
    const std::vector<uint8_t> record = RecordOf(node, swap);
    ASSERT_EQ(record.size(), kScnNodeRecordSize);
    // The version sits in the first byte, with and without swapping.
    EXPECT_EQ(record[0], 2);

    ScnTestNode read;
    read.SetFlags(0x4001);
    CBaseMemoryStreamIn in(record.data(), uint32_t(record.size()), false, swap);
    ASSERT_TRUE(read.Read(in));
    EXPECT_TRUE(in.IsEnd());
    // Flags are written to the record, but Read leaves the node's own in place.
    EXPECT_EQ(read.GetFlags(), 0x4001u);
    EXPECT_EQ(read.GetStoredVersion(), 2);
    EXPECT_EQ(read.GetTransform(), SampleTransform());
    EXPECT_EQ(read.GetLocalBox(), node.GetLocalBox());
    EXPECT_EQ(read.GetShadowLength(), 38.5f);
    EXPECT_EQ(read.GetWorldBox(), node.GetLocalBox().Transformed(SampleTransform()));
    // The local box comes from the record, so UpdateBounds is not called, while the new transform
    // is announced once.
    EXPECT_EQ(read.boundsUpdates, 0);
    EXPECT_EQ(read.transformNotes, 1);
  }
}

TEST(ScnNodeTest, EveryStoredFieldChangesTheRecord) {
  // Each entry alters one field, or one part of it such as a single box corner, so a part that
  // Write left out would show as a record equal to the reference.
  const std::vector<std::function<void(ScnTestNode&)>> changes = {
      [](ScnTestNode& n) {
        n.SetTransform({CMatMatrix33(), {1, 0, 0}}, false);
      },
      [](ScnTestNode& n) {
        n.SetTransform({CMatMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 3}), {}}, false);
      },
      [](ScnTestNode& n) {
        n.SetBounds(CMatBox({-2, -1, -1}, {1, 1, 1}));
      },
      [](ScnTestNode& n) {
        n.SetBounds(CMatBox({-1, -1, -1}, {1, 1, 2}));
      },
      [](ScnTestNode& n) { n.SetFlags(n.GetFlags() | 1); },
      [](ScnTestNode& n) { n.SetShadowLength(1); },
  };
  ScnTestNode base;
  const std::vector<uint8_t> reference = RecordOf(base);
  for (size_t i = 0; i < changes.size(); ++i) {
    ScnTestNode node;
    changes[i](node);
    EXPECT_NE(RecordOf(node), reference) << i;
  }
}

TEST(ScnNodeTest, VersionOneKeepsShadowLengthAndShortRecordsChangeNothing) {
  ScnTestNode source(SampleTransform());
  source.SetShadowLength(99);
  std::vector<uint8_t> v1 = RecordOf(source);
  // Version 1 has no shadow length, so cutting the tail and setting the version byte to 1 gives a
  // complete old record. Reading it leaves the 7 set beforehand.
  v1.resize(kScnNodeRecordSizeV1);
  v1[0] = 1;
  ScnTestNode node;
  node.SetShadowLength(7);
  CBaseMemoryStreamIn in(v1.data(), uint32_t(v1.size()), false, false);
  ASSERT_TRUE(node.Read(in));
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(node.GetStoredVersion(), 1);
  EXPECT_EQ(node.GetShadowLength(), 7.0f);
  EXPECT_EQ(node.GetTransform(), SampleTransform());

  const std::vector<uint8_t> v2 = RecordOf(source);
  // The lengths include that of version 1, which still fails because the version byte says 2. A
  // failed Read must leave the node as constructed, with no field half taken over.
  for (size_t n = 0; n < v2.size(); ++n) {
    ScnTestNode cut;
    CBaseMemoryStreamIn part(v2.data(), uint32_t(n), false, false);
    EXPECT_FALSE(cut.Read(part)) << n;
    EXPECT_EQ(cut.GetTransform(), CMatMatrix43()) << n;
    EXPECT_EQ(cut.GetShadowLength(), 0.0f) << n;
    EXPECT_EQ(cut.GetStoredVersion(), 0) << n;
    EXPECT_EQ(cut.transformNotes, 0) << n;
  }
}

}  // namespace
