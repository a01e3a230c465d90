// The water mesh node over a grid and a water material: flags, the four material vectors, grid scales,
// bounds from the template's waves, the one render item, clones, and its record written as version 5 and
// read from every version with the copying rules of the older ones.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnWaterMeshNode.h"

namespace {

void ExpectVector(const CMatVector4& v, float x, float y, float z, float w, const std::string& what = "") {
  EXPECT_FLOAT_EQ(v.x, x) << what;
  EXPECT_FLOAT_EQ(v.y, y) << what;
  EXPECT_FLOAT_EQ(v.z, z) << what;
  EXPECT_FLOAT_EQ(v.w, w) << what;
}

// Appends the raw bytes of v in the host's byte order. The argument's type sets the field's width,
// which is why callers cast: uint32_t(0) adds four bytes.
template <typename T>
void WaterPut(std::vector<uint8_t>& out, T v) {
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));
}

// A node record of the version (translation (1, 2, 3)), then the water bytes as given.
std::vector<uint8_t> WaterRecord(uint8_t nodeVersion, const std::vector<uint8_t>& water) {
  std::vector<uint8_t> out;
  WaterPut(out, nodeVersion);
  // The translation comes first, then the three rows of an identity matrix.
  const float transform[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (float f : transform) WaterPut(out, f);
  for (int i = 0; i < 6; ++i) WaterPut(out, float(i < 3 ? -1 : 1));
  WaterPut(out, uint32_t(0));
  // This float exists from node version 2 on: such a node part is 1 + 48 + 24 + 4 + 4 = 81 bytes,
  // an older one 77.
  if (nodeVersion >= 2) WaterPut(out, 40.0f);
  out.insert(out.end(), water.begin(), water.end());
  return out;
}

// Four floats counting up from base, so one component tells both the vector and the place it was
// read from: WaterVector(21) ends in 24.
std::vector<uint8_t> WaterVector(float base) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 4; ++i) WaterPut(out, base + float(i));
  return out;
}

// Gives each test a started display, a material over a four-wave template and a grid mesh. Nodes
// take the material and the grid as plain pointers to what the fixture holds, so a test's nodes
// have to be local to it.
class WaterNodeTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    // The first number of each wave is its amplitude. The signs and the zero are there for the sum
    // of absolute values: 0.5 + 0.25 + 0 + 0.125 = 0.875.
    const std::string text = "Wave 0.5 10 0 1 Wave -0.25 10 0 1 Wave 0 10 0 1 Wave 0.125 10 0 1\n";
    CBaseMemoryStreamIn stream(text.data(), uint32_t(text.size()), false, false);
    waterTemplate = std::make_unique<CMtlWaterTemplate>(&stream);
    water = std::make_unique<CMtlWater>(waterTemplate.get(), 50.0f);
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
    // 8 by 4 cells of size 2, so the mesh reaches 16 along x and -8 along z, as the box checks
    // below expect.
    grid = std::make_unique<CDspMeshGrid>(grids.get(), 8, 4, 2.0f);
  }
  void TearDown() override {
    // The grid was made from the grids object, so it goes first, and both go before the display is
    // torn down.
    grid.reset();
    grids.reset();
    DisplayTest::TearDown();
  }
  std::unique_ptr<CMtlWaterTemplate> waterTemplate;
  std::unique_ptr<CMtlWater> water;
  std::unique_ptr<CDspMeshGrids> grids;
  std::unique_ptr<CDspMeshGrid> grid;
};

TEST_F(WaterNodeTest, ConstructionGridAndTextureRect) {
  CMatMatrix43 at;
  at.translation = CMatVector3(0, 0, -30);
  CScnWaterMeshNode node(at, water.get(), grid.get());
  EXPECT_EQ(node.GetFlags() & 0x4001u, 0x4001u);
  ExpectVector(node.GetVector(0), 1, 1, 0, 0);
  ExpectVector(node.GetVector(1), 0, -1, 0, 1);
  EXPECT_EQ(node.GetInteger(0), -1);
  EXPECT_EQ(node.GetInteger(1), -1);
  EXPECT_EQ(node.GetDynamicMaterialData()->GetVectorCount(), 4);
  EXPECT_EQ(node.GetDynamicMaterialData()->GetRecordCount(), 0);

  // The mesh's x and z, y from h - 2a to h.
  const float h = waterTemplate->GetMeanHeight(), a = waterTemplate->SumAbsAmplitudes();
  EXPECT_FLOAT_EQ(a, 0.875f);
  // With a = 0.875 the box is 1.75 high, all of it below the mean height.
  EXPECT_FLOAT_EQ(node.GetLocalBox().min.y, h - 2 * a);
  EXPECT_FLOAT_EQ(node.GetLocalBox().max.y, h);
  EXPECT_FLOAT_EQ(node.GetLocalBox().max.x, 16.0f);
  EXPECT_FLOAT_EQ(node.GetLocalBox().min.z, -8.0f);
  // The local -8 moved by the node's translation of -30.
  EXPECT_FLOAT_EQ(node.GetWorldBox().min.z, -38.0f);

  // The texture rect before the grid keeps the old scales in vector 0; after it the new ones apply.
  node.SetTextureRect(CMatRect(0.5f, 0.25f, 2, 4));
  // The scales are still 1, so the rect's size goes in unchanged as x and y, and its origin as z
  // and w.
  ExpectVector(node.GetVector(0), 2, 4, 0.5f, 0.25f);
  node.SetGrid(2.0f, 8, 4);
  // The scales are one over the grid's extent, with v negated: 2 * 8 = 16 and 2 * 4 = 8. SetGrid
  // rewrites vector 1 but leaves vector 0 alone, so a caller has to set the texture rect again
  // afterwards.
  EXPECT_FLOAT_EQ(node.GetTextureScaleU(), 1.0f / 16);
  EXPECT_FLOAT_EQ(node.GetTextureScaleV(), -1.0f / 8);
  ExpectVector(node.GetVector(1), 2, 1, -2, 9);
  ExpectVector(node.GetVector(0), 2, 4, 0.5f, 0.25f);
  node.SetTextureRect(CMatRect(0.5f, 0.25f, 2, 4));
  // The same rect now gives 2 / 16 = 0.125 and -4 / 8 = -0.5.
  ExpectVector(node.GetVector(0), 2.0f / 16, -4.0f / 8, 0.5f, 0.25f);
  node.SetVector(3, CMatVector4(7, 8, 9, 10));
  node.SetVector(4, CMatVector4(1, 1, 1, 1));  // past the four: nothing
  ExpectVector(node.GetVector(3), 7, 8, 9, 10);
  ExpectVector(node.GetVector(0), 2.0f / 16, -4.0f / 8, 0.5f, 0.25f);

  // One item with the node's material data and no per-item data; left out of views without water.
  CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, -30}, {0, 20, 0}, {0, 0, -1});
  view->SetNearFar(1.0f, 1000.0f);
  view->SetCamera(camera, 1.2f);
  CScnList list(4);
  list.BeginFrame(*view, 0, 0);
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  std::vector<CScnRenderItem> items;
  // All lists are joined, so the test does not depend on which one takes the water, and a second
  // item in another list would still be counted.
  for (int i = 0; i < CScnList::kListCount; ++i)
    items.insert(items.end(), list.GetList(i).begin(), list.GetList(i).end());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].material, water.get());
  EXPECT_EQ(items[0].mesh, grid.get());
  EXPECT_EQ(items[0].dynamicData, node.GetDynamicMaterialData());
  EXPECT_EQ(items[0].data.palette, nullptr);
  EXPECT_EQ(items[0].data.subMeshParameters, nullptr);
  CScnList dry(4);
  // Same node and same view as before, so the mode flag alone accounts for the refusal.
  dry.SetModeFlag(CScnList::kModeNoWater, true);
  dry.BeginFrame(*view, 0, 0);
  EXPECT_FALSE(dry.AddNode(&node, nullptr));
  view->Release();

  // A clone copies transform, material, mesh and flags; its vectors start from the constructor's.
  node.SetFlags(node.GetFlags() | kScnNodeHidden);
  // The caller owns what Clone returns; the cast pointer below only borrows it.
  std::unique_ptr<CScnNode> copy(node.Clone());
  auto* clone = dynamic_cast<CScnWaterMeshNode*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFlags(), node.GetFlags());
  EXPECT_EQ(clone->GetMaterial(), water.get());
  EXPECT_EQ(clone->GetMesh(), grid.get());
  EXPECT_FLOAT_EQ(clone->GetTransform().translation.z, -30.0f);
  ExpectVector(clone->GetVector(0), 1, 1, 0, 0);
  ExpectVector(clone->GetVector(1), 0, -1, 0, 1);
  EXPECT_FLOAT_EQ(clone->GetTextureScaleU(), 1.0f);
}

TEST_F(WaterNodeTest, WritesVersionFiveAndReadsItBack) {
  CScnWaterMeshNode node(CMatMatrix43(), water.get(), grid.get());
  // Vector i starts at 10 * i + 1. The record below repeats these values for vectors 0, 2 and 3;
  // vector 1, (11, 12, 13, 14), has no place in it.
  for (uint32_t i = 0; i < 4; ++i)
    node.SetVector(i,
                   CMatVector4(float(10 * i + 1), float(10 * i + 2), float(10 * i + 3), float(10 * i + 4)));
  // Version 5 layout, by offset: version byte 0, vector 0 at 1, vector 2 at 17, integer 0 at 33,
  // vector 3 at 37, integer 1 at 53, 57 bytes in all. The order is not by index, since vector 3
  // and integer 1 follow integer 0.
  std::vector<uint8_t> water5 = {5};
  for (float base : {1.0f, 21.0f}) {
    const std::vector<uint8_t> v = WaterVector(base);
    water5.insert(water5.end(), v.begin(), v.end());
  }
  WaterPut(water5, uint32_t(6));
  const std::vector<uint8_t> v3 = WaterVector(31);
  water5.insert(water5.end(), v3.begin(), v3.end());
  WaterPut(water5, uint32_t(7));
  // Integers reach the node only through a record: read one, then write it.
  const std::vector<uint8_t> record = WaterRecord(2, water5);
  CBaseMemoryStreamIn in(record.data(), uint32_t(record.size()), false, false);
  ASSERT_TRUE(node.Read(in));
  EXPECT_EQ(node.GetInteger(0), 6);
  EXPECT_EQ(node.GetInteger(1), 7);
  CBaseMemoryStreamOut out;
  node.Write(out);
  const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  ASSERT_EQ(bytes.size(), kScnNodeRecordSize + kScnWaterRecordSize);
  const uint8_t* w = bytes.data() + kScnNodeRecordSize;
  EXPECT_EQ(w[0], 5);
  float f[4];
  // The version byte shifts the fields off their natural alignment, so they are copied out instead
  // of read through a cast pointer.
  std::memcpy(f, w + 1, 16);
  EXPECT_EQ(f[0], 1.0f);  // vector 0
  std::memcpy(f, w + 17, 16);
  EXPECT_EQ(f[3], 24.0f);  // vector 2
  uint32_t i0 = 0, i1 = 0;
  std::memcpy(&i0, w + 33, 4);
  std::memcpy(f, w + 37, 16);
  EXPECT_EQ(f[0], 31.0f);  // vector 3
  std::memcpy(&i1, w + 53, 4);
  EXPECT_EQ(i0, 6u);
  EXPECT_EQ(i1, 7u);
  // Beyond the single fields checked above, the written water part has to equal the one read, byte
  // for byte.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kScnNodeRecordSize, bytes.end()),
            std::vector<uint8_t>(water5.begin(), water5.end()));

  // Every stored value changes the bytes.
  for (uint32_t field = 0; field < 6; ++field) {
    // A fresh node for each field, so that one change cannot hide behind an earlier one.
    CScnWaterMeshNode other(CMatMatrix43(), water.get(), grid.get());
    CBaseMemoryStreamIn again(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(other.Read(again));
    if (field < 4) {
      CMatVector4 v = other.GetVector(field);
      v.z += 1;
      other.SetVector(field, v);
    } else {
      // Integers change only through a record: rewrite that one.
      std::vector<uint8_t> changed = bytes;
      // Flips the lowest bit of the integer's first byte, turning 6 into 7 or 7 into 6. The node
      // has to carry the new value from Read to Write for the bytes to differ.
      changed[kScnNodeRecordSize + (field == 4 ? 33 : 53)] ^= 1;
      CBaseMemoryStreamIn third(changed.data(), uint32_t(changed.size()), false, false);
      ASSERT_TRUE(other.Read(third));
    }
    CBaseMemoryStreamOut changedOut;
    other.Write(changedOut);
    const std::vector<uint8_t> result(changedOut.GetBuffer(),
                                      changedOut.GetBuffer() + changedOut.GetPosition());
    if (field == 1) {
      EXPECT_EQ(result, bytes) << "vector 1 is the grid's, not stored";
    } else {
      EXPECT_NE(result, bytes) << field;
    }
  }
}

TEST_F(WaterNodeTest, ReadsEveryVersionWithItsCopyingRules) {
  // One record to read over the seeded node, and the values expected afterwards. 1, 50, 60, 8 and
  // 9 are the seed's own, so a case listing them expects that field to be kept.
  struct Case {
    const char* name;
    uint8_t nodeVersion;
    std::vector<uint8_t> water;
    float v0, v2, v3;  // first value of each, 0 for the constructor's
    int32_t i0, i1;
  };
  // Joins the parts behind the version byte in the order given, which has to be the order of the
  // fields in the record.
  auto bytes = [](uint8_t version, std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out = {version};
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  auto u32 = [](uint32_t v) {
    std::vector<uint8_t> out;
    WaterPut(out, v);
    return out;
  };
  // Before the record: vector 2 = (50, ...), integer 0 = 8, which older versions keep.
  const std::vector<Case> cases = {
      {"node version 0: no water record", 0, {}, 1, 50, 60, 8, 9},
      {"v0: a word", 2, bytes(0, {u32(77)}), 1, 50, 60, 8, 9},
      {"v1: a word", 2, bytes(1, {u32(77)}), 1, 50, 60, 8, 9},
      {"v2: a word and vector 0", 1, bytes(2, {u32(77), WaterVector(100)}), 100, 50, 60, 8, 9},
      {"v3: vector 0, copies of vector 2 and integer 0", 2, bytes(3, {WaterVector(100)}), 100, 50, 50, 8, 8},
      {"v4: vector 0, vector 2, integer 0 and their copies", 2,
       bytes(4, {WaterVector(100), WaterVector(200), u32(3)}), 100, 200, 200, 3, 3},
      {"v5: everything", 2, bytes(5, {WaterVector(100), WaterVector(200), u32(3), WaterVector(300), u32(4)}),
       100, 200, 300, 3, 4},
  };
  // The five seed values differ, so each result shows where it came from. After version 3, vector
  // 3 is 50 and integer 1 is 8, copied from the kept vector 2 and integer 0; after version 4 the
  // copies are 200 and 3, taken from the values just read.
  const std::vector<uint8_t> seed =
      WaterRecord(2, bytes(5, {WaterVector(1), WaterVector(50), u32(8), WaterVector(60), u32(9)}));
  for (const Case& c : cases) {
    CScnWaterMeshNode node(CMatMatrix43(), water.get(), grid.get());
    CBaseMemoryStreamIn first(seed.data(), uint32_t(seed.size()), false, false);
    ASSERT_TRUE(node.Read(first));
    const std::vector<uint8_t> record = WaterRecord(c.nodeVersion, c.water);
    CBaseMemoryStreamIn in(record.data(), uint32_t(record.size()), false, false);
    ASSERT_TRUE(node.Read(in)) << c.name;
    // Versions 0 to 2 have to consume their word even though 77 turns up in no field; otherwise
    // the stream would stand four bytes early for whatever follows.
    EXPECT_TRUE(in.IsEnd()) << c.name;
    EXPECT_EQ(node.GetVector(0).x, c.v0) << c.name;
    EXPECT_EQ(node.GetVector(2).x, c.v2) << c.name;
    EXPECT_EQ(node.GetVector(3).x, c.v3) << c.name;
    EXPECT_EQ(node.GetInteger(0), c.i0) << c.name;
    EXPECT_EQ(node.GetInteger(1), c.i1) << c.name;
    EXPECT_FLOAT_EQ(node.GetTransform().translation.x, 1.0f) << c.name;
    EXPECT_FLOAT_EQ(node.GetLocalBox().max.y, waterTemplate->GetMeanHeight()) << c.name;  // bounds updated

    // Cut short anywhere in the water record: false, and the node as it was.
    for (size_t cut = 1; cut < c.water.size(); ++cut) {
      const std::vector<uint8_t> shortRecord(record.begin(), record.end() - std::ptrdiff_t(cut));
      CBaseMemoryStreamIn part(shortRecord.data(), uint32_t(shortRecord.size()), false, false);
      CScnWaterMeshNode fresh(CMatMatrix43(), water.get(), grid.get());
      EXPECT_FALSE(fresh.Read(part)) << c.name << " cut " << cut;
      // The node part of the short record is whole and holds translation 1, so 0 here shows that
      // Read applies nothing until the water part has been read too.
      EXPECT_EQ(fresh.GetTransform().translation.x, 0.0f) << c.name << " cut " << cut;
      ExpectVector(fresh.GetVector(0), 1, 1, 0, 0, c.name);
      EXPECT_EQ(fresh.GetInteger(0), -1);
    }
  }
  // A big-endian record reads the same values.
  std::vector<uint8_t> big = WaterRecord(2, bytes(4, {WaterVector(100), WaterVector(200), u32(3)}));
  // Reverses each four-byte field in place, starting behind the node version byte. Single bytes
  // have no order and must stay put.
  for (size_t at = 1; at + 4 <= big.size(); at += 4) {
    // The 20 node fields end at 1 + 20 * 4 = 81, so the steps of four land exactly on the water
    // version byte. This holds for node version 2; without its last float the fields would end at
    // 77.
    if (at == kScnNodeRecordSize) ++at;  // the water version byte
    if (at + 4 > big.size()) break;
    std::swap(big[at], big[at + 3]);
    std::swap(big[at + 1], big[at + 2]);
  }
  CScnWaterMeshNode swapped(CMatMatrix43(), water.get(), grid.get());
  CBaseMemoryStreamIn in(big.data(), uint32_t(big.size()), false, true);
  ASSERT_TRUE(swapped.Read(in));
  // The last component of WaterVector(200), 200 + 3.
  EXPECT_EQ(swapped.GetVector(2).w, 203.0f);
  // Version 4 stores one integer, so integer 1 is the copy of integer 0, made after the bytes were
  // swapped.
  EXPECT_EQ(swapped.GetInteger(1), 3);
}

}  // namespace
