/*
 * Checks scene queries, fixed stepping and the refusal of bad descriptions on a live scene. Most
 * tests place static boxes whose hit distances can be worked out by hand, cast rays through them
 * and compare what the scene reports. Hits reach a test either as the single nearest one or
 * through a Collect report, which stores them in the order they arrive. The tests with random
 * boxes draw from a generator with a fixed seed, so a failure can be repeated, and they count how
 * many rays met something so that a run of misses cannot pass. Cooked mesh bytes are built in
 * memory and read back through BytesStream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/physx/NxBullet.h"
#include "platform/physx/NxPhysics.h"
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"

namespace {

// A read-only stream over bytes in memory. The read methods are const, so the position and the
// failure flag are mutable. The store methods do nothing and return the stream.
class BytesStream : public NxStream {
 public:
  explicit BytesStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  uint8_t readByte() const override { return Read<uint8_t>(); }
  uint16_t readWord() const override { return Read<uint16_t>(); }
  uint32_t readDword() const override { return Read<uint32_t>(); }
  float readFloat() const override { return Read<float>(); }
  double readDouble() const override { return Read<double>(); }
  void readBuffer(void* buffer, uint32_t size) const override {
    // A read past the end copies nothing, leaves the position alone and sets the failure flag,
    // which is never cleared. The typed reads then return zero, since their value starts zeroed.
    if (m_at + size > m_bytes.size()) {
      m_failed = true;
      return;
    }
    std::memcpy(buffer, m_bytes.data() + m_at, size);
    m_at += size;
  }
  NxStream& storeByte(uint8_t) override { return *this; }
  NxStream& storeWord(uint16_t) override { return *this; }
  NxStream& storeDword(uint32_t) override { return *this; }
  NxStream& storeFloat(float) override { return *this; }
  NxStream& storeDouble(double) override { return *this; }
  NxStream& storeBuffer(const void*, uint32_t) override { return *this; }
  uint64_t remaining() const override { return m_bytes.size() - m_at; }
  bool hasFailed() const override { return m_failed; }

 private:
  template <typename T>
  T Read() const {
    T v{};
    readBuffer(&v, sizeof v);
    return v;
  }
  std::vector<uint8_t> m_bytes;
  mutable size_t m_at = 0;
  mutable bool m_failed = false;
};

// Keeps the hits in the order they are reported. With keepGoing false, onHit asks the cast to stop
// after the first hit.
struct Collect : NxUserRaycastReport {
  bool onHit(const NxRaycastHit& hit) override {
    hits.push_back(hit);
    return keepGoing;
  }
  std::vector<NxRaycastHit> hits;
  bool keepGoing = true;
};

class NxSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NxSDKCreateError error;
    m_sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc{}, &error, "test");
    ASSERT_NE(m_sdk, nullptr);
    m_scene = m_sdk->createScene(NxSceneDesc{{0, -10, 0}});
  }
  void TearDown() override { m_sdk->release(); }

  NxActor* StaticBox(const NxVec3& half, const NxVec3& at) {
    NxActorDesc desc;
    NxShapeDesc box;
    box.dimensions = half;
    desc.shapes.push_back(box);
    desc.globalPose.t = at;
    return m_scene->createActor(desc);
  }

  NxPhysicsSDK* m_sdk = nullptr;
  NxScene* m_scene = nullptr;
};

TEST_F(NxSceneTest, EachShapeIsReportedOnceWithItsNearestHit) {
  // One mesh of two stacked quads (y = 0 and y = -1) over a box: two reports, the mesh at its top quad.
  CFmtCookedMesh m;
  m.vertices = {-5, 0, -5, -5, 0, 5, 5, 0, 5, 5, 0, -5, -5, -1, -5, -5, -1, 5, 5, -1, 5, 5, -1, -5};
  // Triangles 0 and 1 form the top quad and 2 and 3 the lower one, so a face index below 2 in the
  // last check means the top quad was hit.
  m.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  NxTriangleMesh* mesh = m_sdk->createTriangleMesh(BytesStream(CFmtCookedMeshWriter::Write(m)));
  ASSERT_NE(mesh, nullptr);
  NxActorDesc desc;
  NxShapeDesc shape;
  shape.type = NX_SHAPE_MESH;
  shape.meshData = mesh;
  desc.shapes.push_back(shape);
  ASSERT_NE(m_scene->createActor(desc), nullptr);
  m_sdk->releaseTriangleMesh(*mesh);  // the shape keeps it alive
  StaticBox({1, 1, 1}, {0, -5, 0});
  const NxRay down{{0.5f, 10, 0.5f}, {0, -1, 0}};
  Collect all;
  EXPECT_EQ(m_scene->raycastAllShapes(down, all, NX_ALL_SHAPES, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE), 2u);
  ASSERT_EQ(all.hits.size(), 2u);
  float nearest[2] = {all.hits[0].distance, all.hits[1].distance};
  // Sorted because this test does not depend on which shape is reported first. From y = 10 the top
  // quad is 10 away, and the box top at -5 + 1 = -4 is 14 away.
  std::sort(nearest, nearest + 2);
  EXPECT_NEAR(nearest[0], 10.0f, 1e-3f);
  EXPECT_NEAR(nearest[1], 14.0f, 1e-3f);
  Collect first;
  first.keepGoing = false;
  EXPECT_EQ(m_scene->raycastAllShapes(down, first, NX_ALL_SHAPES, 0xFFFFFFFF, 100, 0), 1u);
  NxRaycastHit hit;
  ASSERT_NE(m_scene->raycastClosestShape(down, NX_ALL_SHAPES, hit, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE),
            nullptr);
  EXPECT_EQ(hit.shape->getType(), NX_SHAPE_MESH);
  EXPECT_EQ(hit.faceID < 2, true);
}

TEST_F(NxSceneTest, RaysCastFromSeveralThreadsAtOnceEachFindTheirOwnBox) {
  // An 8 x 8 grid of boxes, each at its own height, so a ray straight down onto a box has one right answer.
  constexpr int kSide = 8;
  // The centre height plus the half height of 0.4. Box 10 stands at x = 4, z = 2 with its centre
  // at 1.0 and its top at 1.4, so a ray from y = 20 meets it at 18.6. Boxes are 0.8 wide and 2
  // apart, so a ray down the middle of one misses its neighbours.
  auto topOf = [](int i) { return 0.1f * float(i) + 0.4f; };
  for (int i = 0; i < kSide * kSide; ++i)
    StaticBox({0.4f, 0.4f, 0.4f}, {2.0f * float(i % kSide), 0.1f * float(i), 2.0f * float(i / kSide)});
  // The threads only count errors here; the expectation itself runs on the main thread after they
  // have all been joined.
  std::atomic<int> wrong{0};
  auto cast = [&](int offset) {
    for (int n = 0; n < 4000; ++n) {
      const int i = (n + offset) % (kSide * kSide);
      const NxRay down{{2.0f * float(i % kSide), 20, 2.0f * float(i / kSide)}, {0, -1, 0}};
      NxRaycastHit hit;
      const NxShape* shape =
          m_scene->raycastClosestShape(down, NX_ALL_SHAPES, hit, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE);
      Collect all;
      const uint32_t reported =
          m_scene->raycastAllShapes(down, all, NX_ALL_SHAPES, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE);
      // The order of the tests matters: all.hits[0] is read only once exactly one report is known
      // to have arrived.
      if (!shape || std::fabs(hit.distance - (20 - topOf(i))) > 1e-3f || reported != 1 ||
          std::fabs(all.hits[0].distance - (20 - topOf(i))) > 1e-3f)
        ++wrong;
    }
  };
  std::vector<std::thread> threads;
  // The offsets 0, 17, 34 and 51 start the threads at different boxes, so they tend to ask for
  // different shapes at the same moment.
  for (int t = 0; t < 4; ++t) threads.emplace_back(cast, t * 17);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A ray sees the groups it asks for, wherever their shapes have been moved or regrouped to.
TEST_F(NxSceneTest, RaysFollowTheGroupsAndPlacesOfShapes) {
  NxActor* near = StaticBox({1, 1, 1}, {0, 0, 5});
  NxActor* far = StaticBox({1, 1, 1}, {0, 0, 10});
  ASSERT_TRUE(near && far);
  near->getShapes()[0]->setGroup(2);
  far->getShapes()[0]->setGroup(1);
  const NxRay ray{{0, 0, 0}, {0, 0, 1}};
  // Returns -1 for no hit, which cannot be mistaken for a distance. Bit g of the mask asks for
  // group g.
  auto nearest = [&](uint32_t groups) {
    NxRaycastHit hit;
    return m_scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, groups, 100, NX_RAYCAST_DISTANCE)
               ? hit.distance
               : -1.0f;
  };
  // The front faces lie 1 before the centres: 9 for far in group 1 and 4 for near in group 2.
  EXPECT_NEAR(nearest(1u << 1), 9.0f, 1e-3f);
  EXPECT_NEAR(nearest(1u << 2), 4.0f, 1e-3f);
  EXPECT_NEAR(nearest(0xFFFFFFFF), 4.0f, 1e-3f);
  EXPECT_EQ(nearest(1u << 0), -1.0f);
  near->getShapes()[0]->setGroup(1);
  EXPECT_NEAR(nearest(1u << 1), 4.0f, 1e-3f);
  EXPECT_EQ(nearest(1u << 2), -1.0f);
  // Near now lies behind far, so group 1 answers with far at 9, and with near at 19 once far is
  // gone.
  near->setGlobalPosition({0, 0, 20});
  EXPECT_NEAR(nearest(1u << 1), 9.0f, 1e-3f);
  m_scene->releaseActor(*far);
  EXPECT_NEAR(nearest(1u << 1), 19.0f, 1e-3f);
  near->getShapes()[0]->setGroup(40);  // beyond every mask
  EXPECT_EQ(nearest(0xFFFFFFFF), -1.0f);
}

// Rays meet the shapes group by group in the order a depth-first walk of each group's tree takes them, which
// decides between hits at one distance: the reports come in that order, before and after shapes move.
TEST_F(NxSceneTest, RaysMeetTheShapesInTheOrderOfTheirGroupsTrees) {
  uint32_t seed = 12345;
  // A linear congruential generator. Unsigned overflow wraps by definition, and the upper 24 bits
  // fit a float exactly, so the draws run from 0 up to range and repeat from run to run.
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return range * float(seed >> 8) / float(1u << 24);
  };
  std::vector<NxActor*> boxes;
  for (int i = 0; i < 120; ++i) {
    NxActor* box = StaticBox({0.5f + next(1.5f), 0.5f + next(1.5f), 0.5f + next(1.5f)},
                             {next(40.0f), next(10.0f), next(40.0f)});
    ASSERT_NE(box, nullptr);
    // Spreads the boxes evenly over groups 0, 4 and 8.
    box->getShapes()[0]->setGroup(uint16_t(i % 3 * 4));
    boxes.push_back(box);
  }
  // Bullet's own walk of each tree, keeping the shapes whose own ray test finds a hit.
  struct SLeaves : btDbvt::ICollide {
    void Process(const btDbvtNode* leaf) override {
      auto* object = static_cast<btCollisionObject*>(leaf->data);
      // A new callback for each leaf, so that a hit on one shape does not shorten the ray for the
      // next and drop a shape from the list.
      btCollisionWorld::ClosestRayResultCallback hit(from, to);
      btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                      btTransform(btMatrix3x3::getIdentity(), to), object,
                                      object->getCollisionShape(), object->getWorldTransform(), hit);
      if (hit.hasHit()) order.push_back(static_cast<const NxShape*>(object->getUserPointer()));
    }
    btVector3 from, to;
    std::vector<const NxShape*> order;
  };
  int compared = 0;
  for (int round = 0; round < 2; ++round) {
    for (int r = 0; r < 200; ++r) {
      // The boxes lie between z = -2 and z = 42, since centres run from 0 to 40 and half extents
      // reach at most 2. Rays from z = -5 to z = 45 therefore begin and end outside all of them.
      const NxVec3 from{next(40.0f), next(10.0f), -5.0f}, to{next(40.0f), next(10.0f), 45.0f};
      const NxVec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
      const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      const NxRay ray{from, {d.x / length, d.y / length, d.z / length}};
      // Odd rays ask for every group; even ones leave out group 0, so the mask is tested as well
      // as the order.
      const uint32_t groups = r % 2 ? 0xFFFFFFFF : (1u << 4) | (1u << 8);
      Collect all;
      m_scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, groups, length, NX_RAYCAST_DISTANCE);
      SLeaves expected;
      expected.from = ToBt(from);
      // Built from the unit direction and length given to the scene rather than from to, which may
      // differ in the last bits and change which shapes a grazing ray meets.
      expected.to = ToBt(from) + ToBt(ray.dir) * length;
      // Groups are walked from the lowest number up, and this is the order between groups that the
      // reports must match.
      for (int g = 0; g < 32; ++g)
        if ((groups >> g) & 1u)
          btDbvt::rayTest(m_scene->impl()->rayTrees[g].m_root, expected.from, expected.to, expected);
      std::vector<const NxShape*> reported;
      for (const NxRaycastHit& hit : all.hits) reported.push_back(hit.shape);
      ASSERT_EQ(reported, expected.order) << "round " << round << " ray " << r;
      // Only a ray with two or more reports says anything about order, so those alone are counted.
      compared += reported.size() > 1 ? 1 : 0;
    }
    // Every third box is one of group 0, so in the second round it is the odd rays that can meet
    // moved boxes.
    for (size_t i = 0; i < boxes.size(); i += 3)
      boxes[i]->setGlobalPosition({next(40.0f), next(10.0f), next(40.0f)});
  }
  EXPECT_GT(compared, 50);  // most rays meet several shapes
}

// The ray revision of some groups changes with whatever a ray of theirs could meet, and only then.
TEST_F(NxSceneTest, TheRayRevisionChangesWithWhatARayOfItsGroupsCanMeet) {
  NxActor* box = StaticBox({1, 1, 1}, {0, 0, 5});
  ASSERT_NE(box, nullptr);
  NxShape& shape = *box->getShapes()[0];
  shape.setGroup(3);
  const uint32_t three = 1u << 3, five = 1u << 5;
  struct SChange {
    const char* what;
    std::function<void()> change;
    bool threeChanges, fiveChanges;
  };
  // The entries run in this order and each starts from the state the last one left. Regrouping
  // moves the box from group 3 to group 5, which is why removing it later changes five and not
  // three. The box still counts in both steps although its ray-cast flag was set before. Removal
  // must stay last, because the box is gone after it.
  const SChange changes[] = {
      {"nothing", [] {}, false, false},
      {"a ray",
       [&] {
         NxRaycastHit hit;
         m_scene->raycastClosestShape({{0, 0, 0}, {0, 0, 1}}, NX_ALL_SHAPES, hit, three, 100, 0);
       },
       false, false},
      {"moved",
       [&] {
         box->setGlobalPosition({0, 0, 6});
       },
       true, false},
      {"ray-cast flag", [&] { shape.setFlag(NX_SF_DISABLE_RAYCASTING, true); }, true, false},
      {"regrouped", [&] { shape.setGroup(5); }, true, true},
      {"added",
       [&] {
         StaticBox({1, 1, 1}, {9, 0, 0})->getShapes()[0]->setGroup(3);
       },
       true, false},
      {"material", [&] { m_scene->createMaterial(NxMaterialDesc{}); }, true, true},
      {"removed", [&] { m_scene->releaseActor(*box); }, false, true},
  };
  for (const SChange& c : changes) {
    SCOPED_TRACE(c.what);
    const uint64_t before3 = m_scene->getRayRevision(three), before5 = m_scene->getRayRevision(five);
    // The revision of a joint mask must change when that of either group does.
    const uint64_t beforeBoth = m_scene->getRayRevision(three | five);
    c.change();
    EXPECT_EQ(m_scene->getRayRevision(three) != before3, c.threeChanges);
    EXPECT_EQ(m_scene->getRayRevision(five) != before5, c.fiveChanges);
    EXPECT_EQ(m_scene->getRayRevision(three | five) != beforeBoth, c.threeChanges || c.fiveChanges);
  }
  // A scene made after another never answers what the first did.
  const uint64_t old = m_scene->getRayRevision(0xFFFFFFFF);
  NxScene* other = m_sdk->createScene(NxSceneDesc{{0, -10, 0}});
  EXPECT_GT(other->getRayRevision(three), old);
}

// A ray that asks only whether it hits meets the same shapes as one that asks where: boxes turned, thin and
// thick, rays from inside, grazing or ending short of them; a box surely crossed at its exact entry.
TEST_F(NxSceneTest, ARayAskingOnlyWhetherItHitsMeetsTheSameShapes) {
  uint32_t seed = 777;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return range * float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 40; ++i) {
    NxActorDesc desc;
    NxShapeDesc box;
    // Every fourth box is only 0.06 thick, to give the rays thin shapes as well.
    box.dimensions = {i % 4 == 0 ? 0.03f : 0.2f + next(2.0f), 0.2f + next(2.0f), 0.2f + next(2.0f)};
    const float a = next(6.3f);
    // These four entries are those of a turn about the y axis, by up to 6.3 radians or about a
    // full turn.
    box.localPose.M.m[0][0] = std::cos(a), box.localPose.M.m[0][2] = std::sin(a);
    box.localPose.M.m[2][0] = -std::sin(a), box.localPose.M.m[2][2] = std::cos(a);
    desc.shapes.push_back(box);
    desc.globalPose.t = {next(30.0f), next(6.0f), next(30.0f)};
    ASSERT_NE(m_scene->createActor(desc), nullptr);
  }
  auto shapes = [&](const NxRay& ray, float length, uint32_t hints) {
    Collect all;
    m_scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xFFFFFFFF, length, hints);
    std::vector<const NxShape*> out;
    for (const NxRaycastHit& hit : all.hits) out.push_back(hit.shape);
    // Sorted by address, so the two casts are compared by which shapes they meet and not by order.
    std::sort(out.begin(), out.end());
    return out;
  };
  int hit = 0;
  for (int r = 0; r < 3000; ++r) {
    const NxVec3 from{next(30.0f), next(6.0f), next(30.0f)}, to{next(30.0f), next(6.0f), next(30.0f)};
    const NxVec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Too short a ray has no reliable direction, and a length of zero would divide by zero below.
    if (length < 1e-3f) continue;
    const NxRay ray{from, {d.x / length, d.y / length, d.z / length}};
    const std::vector<const NxShape*> exact = shapes(ray, length, NX_RAYCAST_DISTANCE);
    ASSERT_EQ(shapes(ray, length, NX_RAYCAST_DISTANCE | NX_RAYCAST_ANY_HIT), exact) << "ray " << r;
    hit += exact.empty() ? 0 : 1;
  }
  // Guards against a pass in which both casts agree only because the rays met nothing.
  EXPECT_GT(hit, 1000);

  // Straight at a face 4 away: the entry itself.
  StaticBox({1, 1, 1}, {0, 50, 5});
  Collect one;
  m_scene->raycastAllShapes({{0, 50, 0}, {0, 0, 1}}, one, NX_ALL_SHAPES, 0xFFFFFFFF, 10,
                            NX_RAYCAST_DISTANCE | NX_RAYCAST_ANY_HIT);
  ASSERT_EQ(one.hits.size(), 1u);
  EXPECT_FLOAT_EQ(one.hits[0].distance, 4.0f);
}

// A report that keeps the nearest hit within 10 and says so is spared the shapes wholly beyond, and keeps the
// same hit as one that sees them all, as the cast for the nearest shape does.
TEST_F(NxSceneTest, AReportThatKeepsTheNearestIsSparedTheShapesBeyondIt) {
  // With limited set, reach answers the best distance so far. It starts at the 10 set below and
  // shrinks with each nearer hit, so a cast that heeds it can skip more and more shapes. With
  // limited off, it gives the reach of the base report.
  struct SNearest : Collect {
    bool onHit(const NxRaycastHit& hit) override {
      Collect::onHit(hit);
      if (hit.distance < best.distance) best = hit;
      return true;
    }
    float reach() const override { return limited ? best.distance : Collect::reach(); }
    NxRaycastHit best;
    bool limited = true;
  };
  // The centres step through x = 0, 0.3, 0.6, 0.9 and 1.2. The ray at x = 0.2 crosses those within
  // 0.5 of it, which are the first three, giving 12 of 20. Front faces start at 3.5 and follow
  // every 3, so 3.5, 6.5 and 9.5 lie before 10 and 12.5 does not.
  for (int i = 0; i < 20; ++i)
    StaticBox({0.5f, 0.5f, 0.5f}, {float(i % 5) * 0.3f, 0, 4.0f + 3.0f * float(i)});
  const NxRay ray{{0.2f, 0, 0}, {0, 0, 1}};
  SNearest all, spared;
  all.limited = false;
  all.best.distance = spared.best.distance = 10;
  m_scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE);
  m_scene->raycastAllShapes(ray, spared, NX_ALL_SHAPES, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE);
  EXPECT_EQ(all.hits.size(), 12u);    // three of each five lie across the ray
  // An upper bound and not an exact count: if the box at 3.5 is met first, the reach drops to 3.5
  // and the other two may be skipped.
  EXPECT_LE(spared.hits.size(), 3u);  // those that begin before 10
  ASSERT_NE(spared.best.shape, nullptr);
  EXPECT_EQ(spared.best.shape, all.best.shape);
  EXPECT_EQ(spared.best.distance, all.best.distance);
  EXPECT_NEAR(spared.best.distance, 3.5f, 1e-3f);
  NxRaycastHit nearest;
  EXPECT_EQ(m_scene->raycastClosestShape(ray, NX_ALL_SHAPES, nearest, 0xFFFFFFFF, 100, NX_RAYCAST_DISTANCE),
            all.best.shape);
}

TEST_F(NxSceneTest, CapsuleOverlapFollowsItsAxis) {
  StaticBox({1, 1, 1}, {0, 0, 0});
  // The box face is at x = -1. A capsule ending at -1.2 with radius 0.5 reaches -0.7 and overlaps;
  // the next one ends at -2, reaches -1.5 and does not.
  EXPECT_TRUE(m_scene->checkOverlapCapsule({-5, 0, 0}, {-1.2f, 0, 0}, 0.5f, NX_ALL_SHAPES, 0xFFFFFFFF));
  EXPECT_FALSE(m_scene->checkOverlapCapsule({-5, 0, 0}, {-2, 0, 0}, 0.5f, NX_ALL_SHAPES, 0xFFFFFFFF));
  EXPECT_FALSE(m_scene->checkOverlapCapsule({-1.2f, 5, 0}, {-1.2f, 2, 0}, 0.1f, NX_ALL_SHAPES, 0xFFFFFFFF));
  // The lower end reaches 1.2 - 0.5 = 0.7, below the box top at 1. The same capsule finds nothing
  // when asked for dynamic shapes, as the box is static.
  EXPECT_TRUE(m_scene->checkOverlapCapsule({0, 5, 0}, {0, 1.2f, 0}, 0.5f, NX_ALL_SHAPES, 0xFFFFFFFF));
  EXPECT_FALSE(m_scene->checkOverlapCapsule({0, 5, 0}, {0, 1.2f, 0}, 0.5f, NX_DYNAMIC_SHAPES, 0xFFFFFFFF));
}

TEST_F(NxSceneTest, FixedTimingTakesAtMostTheStepBudget) {
  m_scene->setTiming(1.0f / 60.0f, 1, NX_TIMESTEP_FIXED);
  // At 1/60 a step, 0.04 is 2.4 steps: one is taken, one is dropped and about 0.0067 is carried
  // over. Adding 0.005 gives 0.0117, still short of 0.0167, and adding 0.007 gives 0.0187, enough
  // for the second step.
  m_scene->simulate(0.04f);
  EXPECT_EQ(m_scene->getStepCount(), 1u);
  m_scene->simulate(0.005f);
  EXPECT_EQ(m_scene->getStepCount(), 1u);  // the whole step beyond the budget was dropped
  m_scene->simulate(0.007f);
  EXPECT_EQ(m_scene->getStepCount(), 2u);
}

TEST_F(NxSceneTest, MaterialIndicesAndBadDescriptions) {
  NxMaterial* a = m_scene->createMaterial(NxMaterialDesc{});
  NxMaterial* b = m_scene->createMaterial(NxMaterialDesc{});
  // Index 0 belongs to the default material, so new ones start at 1. A released index is empty
  // until the next material takes it.
  EXPECT_EQ(a->getMaterialIndex(), 1);
  EXPECT_EQ(b->getMaterialIndex(), 2);
  m_scene->releaseMaterial(*a);
  EXPECT_EQ(m_scene->getMaterialFromIndex(1), nullptr);
  EXPECT_EQ(m_scene->createMaterial(NxMaterialDesc{})->getMaterialIndex(), 1);
  ASSERT_NE(m_scene->getMaterialFromIndex(0), nullptr);
  m_scene->releaseMaterial(*m_scene->getMaterialFromIndex(0));  // the default material stays
  EXPECT_NE(m_scene->getMaterialFromIndex(0), nullptr);

  NxActorDesc unknownMaterial;
  NxShapeDesc box;
  box.dimensions = {1, 1, 1};
  // No material has this index, so the actor must be refused.
  box.materialIndex = 40;
  unknownMaterial.shapes.push_back(box);
  EXPECT_EQ(m_scene->createActor(unknownMaterial), nullptr);
  NxActorDesc empty;
  EXPECT_EQ(m_scene->createActor(empty), nullptr);
  NxActorDesc movingMesh;
  NxShapeDesc mesh;
  mesh.type = NX_SHAPE_MESH;
  movingMesh.shapes.push_back(mesh);
  NxBodyDesc body;
  body.mass = 1;
  movingMesh.body = &body;
  EXPECT_EQ(m_scene->createActor(movingMesh), nullptr);
  // Refused descriptions must leave no actor behind in the scene.
  EXPECT_EQ(m_scene->getNbActors(), 0u);
  NxHeightFieldDesc hf;
  hf.nbRows = 1;
  EXPECT_EQ(m_sdk->createHeightField(hf), nullptr);
  // A refused version returns null even when the caller passes no place for the error.
  EXPECT_EQ(NxCreatePhysicsSDK(0x02080300, nullptr, nullptr, NxPhysicsSDKDesc{}, nullptr, "old"), nullptr);
}

}  // namespace
