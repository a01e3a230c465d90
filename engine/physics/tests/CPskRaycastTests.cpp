/*
 * Casts rays into a small scene and checks which body, material, point and distance come back from
 * the plain, filtered, surface and blocked queries; the last test does the same for sphere
 * overlaps. The fixture sets up a floor and a wall, and the tests put slabs between the ray's
 * origin and the wall. A slab that stops the ray answers with its own near face, and one that is
 * passed over shows up as a hit on whatever lies behind it, at the latest the wall. Filtered casts
 * put a hit to the material test and then to the optional CPskRayFilter.
 */
#include <gtest/gtest.h>

#include "engine/physics/tests/PskTestScene.h"

namespace {

// Along the ray from (0, 1, 0) towards +x: a floor under it, whatever the test puts in front, and a wall
// whose near face is at x = 9.5.
class PskRayTest : public PskTest {
 protected:
  void SetUp() override {
    PskTest::SetUp();
    m_ground = Material("ground", 1, 0);
    m_wallMaterial = Material("wall", 3, 0);
    // Sizes are half extents. The floor's centre at y = -1 with half height 1 puts its top at y =
    // 0, one unit under the ray, and the wall's near face is at 10 - 0.5.
    Box(CMatVector3(50, 1, 50), CMatVector3(0, -1, 0), m_ground, true, 100);
    m_wall = Box(CMatVector3(0.5f, 5, 5), CMatVector3(10, 0, 0), m_wallMaterial, true, 9);
  }

  // The id and the flags are plain fields that take effect at the next cast, so a test may still
  // change them once the bodies exist.
  CPskMaterial* Material(const char* name, int32_t id, uint32_t flags) {
    CPskMaterial* m = m_main->CreateMaterial(name);
    m->m_userId = id;
    m->m_surfaceFlags = flags;
    return m;
  }
  // A thin slab across the ray whose near face is at x.
  CPskActor* Slab(float x, CPskMaterial* material, int32_t userId, bool isStatic = true) {
    // Slab(5) has its centre at 5.1 and reaches from x = 5 to 5.2. Tests that move a slab or probe
    // it use the centre.
    return Box(CMatVector3(0.1f, 2, 2), CMatVector3(x + 0.1f, 1, 0), material, isStatic, userId);
  }

  CPskRaycastHit Cast(bool staticOnly = false, uint32_t groups = 0xFFFFFFFF) {
    return m_main->Raycast(kOrigin, kDir, groups, 100, staticOnly);
  }
  CPskRaycastHit Filtered(uint32_t bits, uint32_t mask, bool expected, CPskRayFilter* filter = nullptr,
                          bool staticOnly = false) {
    return m_main->RaycastFiltered(kOrigin, kDir, 0xFFFFFFFF, 100, staticOnly, bits, mask, expected, filter);
  }

  static constexpr CMatVector3 kOrigin{0, 1, 0};
  // The direction has length 1, so for rays from kOrigin the distance equals the x of the hit.
  static constexpr CMatVector3 kDir{1, 0, 0};
  CPskMaterial* m_ground = nullptr;
  CPskMaterial* m_wallMaterial = nullptr;
  CPskActor* m_wall = nullptr;
};

// Refuses bodies by user id and counts the calls, which tells a hit that was refused from one that
// was never put to the filter.
class RejectId : public CPskRayFilter {
 public:
  explicit RejectId(int32_t id) : m_id(id) {}
  bool Accept(uint16_t, int32_t userId) override {
    ++m_calls;
    return userId != m_id;
  }
  int32_t m_id;
  int m_calls = 0;
};

TEST_F(PskRayTest, WallHitCarriesPointNormalMaterialAndBody) {
  const CPskRaycastHit hit = Cast();
  ASSERT_TRUE(hit.m_hit);
  EXPECT_NEAR(hit.m_distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.m_position.x, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.m_position.y, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.m_normal.x, -1.0f, 1e-4f);
  EXPECT_EQ(hit.m_materialId, 3);
  // The static wall is in group 0; the non-static slabs of later tests start in group 1.
  EXPECT_EQ(hit.m_shapeGroup, 0);
  ASSERT_EQ(hit.m_userObject, m_wall);
  EXPECT_EQ(hit.m_userObject->m_userId, 9);

  const CPskSurfaceHit surface = m_main->RaycastSurface(kOrigin, kDir, 0xFFFFFFFF, 100, false);
  ASSERT_TRUE(surface.m_hit);
  EXPECT_NEAR(surface.m_distance, 9.5f, 1e-3f);
  EXPECT_NEAR(surface.m_normal.x, -1.0f, 1e-4f);
  EXPECT_EQ(surface.m_materialId, 3);
}

TEST_F(PskRayTest, EachShapeOfABodyAnswersWithItsOwnMaterial) {
  // One body of two boxes: wood in front (near face x = 3), stone behind it (near face x = 6).
  CPskMaterial* wood = Material("wood", 21, 0);
  CPskMaterial* stone = Material("stone", 22, 0);
  CPskActorLayout* layout = m_main->CreateActorLayout("crate", true, false, 10);
  layout->AddBox(wood, CMatVector3(0.5f, 1, 1), At(3.5f, 0, 0));
  layout->AddBox(stone, CMatVector3(0.5f, 1, 1), At(6.5f, 0, 0));
  CPskActor* crate = m_main->CreateActor(layout, At(0, 1, 0));
  // The layout is needed only to create the actor, which goes on without the caller's reference.
  layout->Release();
  ASSERT_NE(crate, nullptr);
  crate->m_userId = 30;
  // The wood spans x = 3 to 4 and the stone 6 to 7. From 4.5 the ray starts between them and meets
  // the stone after 1.5; from 7.5 it starts behind both and meets the wall after 2.
  const struct {
    CMatVector3 origin;
    float distance;
    int32_t material;
  } cases[] = {{{0, 1, 0}, 3, 21}, {{4.5f, 1, 0}, 1.5f, 22}, {{7.5f, 1, 0}, 2, 3}};
  for (const auto& c : cases) {
    const CPskRaycastHit hit = m_main->Raycast(c.origin, kDir, 0xFFFFFFFF, 100, false);
    ASSERT_TRUE(hit.m_hit) << c.origin.x;
    EXPECT_NEAR(hit.m_distance, c.distance, 1e-3f) << c.origin.x;
    EXPECT_EQ(hit.m_materialId, c.material) << c.origin.x;
    EXPECT_EQ(hit.m_userObject, c.material == 3 ? m_wall : crate) << c.origin.x;
  }
  // Transparent wood lets the ray on to the stone of the same body.
  wood->m_surfaceFlags = 0x4;
  // The wood holds bit 0x4 where false is expected, so its hit is dropped. The stone has flags 0
  // and stops the ray.
  const CPskRaycastHit through =
      m_main->RaycastFiltered(kOrigin, kDir, 0xFFFFFFFF, 100, false, 0x4, 0x4, false, nullptr);
  ASSERT_TRUE(through.m_hit);
  EXPECT_EQ(through.m_materialId, 22);
  EXPECT_NEAR(through.m_distance, 6, 1e-3f);
}

TEST_F(PskRayTest, DefaultMaterialShapeStopsOnlyTheUnfilteredCast) {
  CPskActor* glass = Slab(5, nullptr, 5);
  const CPskRaycastHit plain = Cast();
  ASSERT_TRUE(plain.m_hit);
  EXPECT_EQ(plain.m_userObject, glass);
  EXPECT_EQ(plain.m_materialId, 0);
  // With bits and mask 0 and true expected, any flags pass the material test. The slab is skipped
  // because it has no CPskMaterial, not because of its flags.
  const CPskRaycastHit filtered = Filtered(0, 0, true);
  ASSERT_TRUE(filtered.m_hit);
  EXPECT_EQ(filtered.m_userObject, m_wall);
  EXPECT_EQ(filtered.m_materialId, 3);
  EXPECT_NEAR(filtered.m_distance, 9.5f, 1e-3f);
}

struct FlagCase {
  uint32_t surfaceFlags, bits, mask;
  bool expected;
  bool stopsAtSlab;
};

class PskRayFlagTest : public PskRayTest, public ::testing::WithParamInterface<FlagCase> {};

// A hit is kept when "the flags hold the bits" comes out as expected. With bits 2 and false
// expected, flags 3 give 3 & 2 = 2, which holds, so the ray goes on; flags 1 give 0, so the slab
// stops it.
TEST_P(PskRayFlagTest, MaterialTestDecidesWhatIsTransparent) {
  const FlagCase& c = GetParam();
  CPskActor* slab = Slab(5, Material("bush", 4, c.surfaceFlags), 4);
  const CPskRaycastHit hit = Filtered(c.bits, c.mask, c.expected);
  // In the last case the wall's flags of 0 fail the test too, so a slab that was passed over would
  // leave no hit at all.
  ASSERT_TRUE(hit.m_hit);
  EXPECT_EQ(hit.m_userObject, c.stopsAtSlab ? slab : m_wall);
  const CPskSurfaceHit surface =
      m_main->RaycastSurfaceFiltered(kOrigin, kDir, 0xFFFFFFFF, 100, false, c.bits, c.mask, c.expected);
  ASSERT_TRUE(surface.m_hit);
  EXPECT_NEAR(surface.m_distance, c.stopsAtSlab ? 5.0f : 9.5f, 1e-3f);
  EXPECT_EQ(surface.m_materialId, c.stopsAtSlab ? 4 : 3);
}

// The wall has flags 0. With bits = mask and expected false, surfaces holding all those bits let rays
// through.
INSTANTIATE_TEST_SUITE_P(Flags, PskRayFlagTest,
                         ::testing::Values(FlagCase{2, 2, 2, false, false}, FlagCase{3, 2, 2, false, false},
                                           FlagCase{1, 2, 2, false, true}, FlagCase{2, 0, 0, true, true},
                                           FlagCase{2, 2, 2, true, true}));

TEST_F(PskRayTest, FilterSkipsOnlyTheRejectedBodies) {
  Slab(3, Material("flesh", 6, 0), 7);
  Slab(5, nullptr, 7);  // default material: ignored before any filter is asked
  Slab(7, m_ground, 7);
  RejectId filter(7);
  const CPskRaycastHit hit = Filtered(0, 0, true, &filter);
  ASSERT_TRUE(hit.m_hit);
  EXPECT_EQ(hit.m_userObject, m_wall);
  // A refused slab does not become the nearest hit, so the wall behind it is still asked about.
  EXPECT_EQ(filter.m_calls, 3);  // two rejected slabs and the wall

  RejectId other(8);
  const CPskRaycastHit first = Filtered(0, 0, true, &other);
  ASSERT_TRUE(first.m_hit);
  EXPECT_EQ(first.m_userObject->m_userId, 7);
  // All three slabs carry user id 7, so only the distance tells that the nearest one answered.
  EXPECT_NEAR(first.m_distance, 3.0f, 1e-3f);
}

// Asking only whether the ray is blocked answers as the nearest kept hit would, through the same material
// test, filter and length.
TEST_F(PskRayTest, ABlockedQueryAnswersAsTheNearestHitWould) {
  Slab(3, Material("flesh", 6, 0), 7);
  Slab(5, Material("bush", 4, 2), 4);
  // The length sets how far the ray gets: 4 reaches the flesh at 3, 6 also the bush at 5, and 100
  // the wall at 9.5. A rejected id of -1 matches no body.
  const struct {
    float length;
    uint32_t bits, mask;
    bool expected;
    int32_t rejected;
    bool blocked;
  } cases[] = {
      {4, 0, 0, true, -1, true},    // the flesh slab
      {4, 0, 0, true, 7, false},    // its body rejected, and the bush lies beyond
      {6, 0, 0, true, 7, true},     // the bush
      {6, 2, 2, false, 7, false},   // the bush let through, the flesh rejected
      {100, 2, 2, false, 7, true},  // the wall
      {2, 0, 0, true, -1, false},   // short of everything
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " rejected " << c.rejected);
    RejectId filter(c.rejected);
    EXPECT_EQ(m_main->IsRayBlockedFiltered(kOrigin, kDir, 0xFFFFFFFF, c.length, false, c.bits, c.mask,
                                           c.expected, &filter),
              c.blocked);
    EXPECT_EQ(
        m_main
            ->RaycastFiltered(kOrigin, kDir, 0xFFFFFFFF, c.length, false, c.bits, c.mask, c.expected, &filter)
            .m_hit,
        c.blocked);
  }
}

TEST_F(PskRayTest, StaticOnlyAndGroupMaskLeaveTheCrateOut) {
  CPskActor* crate = Slab(5, m_ground, 20, false);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetGroup(), 1);
  EXPECT_EQ(Cast(false).m_userObject, crate);
  EXPECT_EQ(Cast(true).m_userObject, m_wall);
  // Group g is bit g of the mask, so clearing 0x6 drops groups 1 and 2 and keeps the wall's group
  // 0.
  EXPECT_EQ(Cast(false, ~0x6u).m_userObject, m_wall);  // the rules' masks leave groups 1 and 2 out
  EXPECT_EQ(Filtered(0, 0, true, nullptr, true).m_userObject, m_wall);
  // The new group counts at the next cast, with no simulation step between.
  crate->SetGroup(2);
  EXPECT_EQ(Cast(false).m_shapeGroup, 2);
}

TEST_F(PskRayTest, NonRaycastableBodyIsPassed) {
  CPskActor* crate = Slab(5, m_ground, 20, false);
  crate->SetRaycastable(false);
  EXPECT_EQ(Cast().m_userObject, m_wall);
  EXPECT_EQ(Filtered(0, 0, true).m_userObject, m_wall);
  crate->SetRaycastable(true);
  EXPECT_EQ(Cast().m_userObject, crate);
}

TEST_F(PskRayTest, MovedBodyIsHitWhereItIsNow) {
  CPskActor* crate = Slab(5, m_ground, 20, false);
  // The ray has to see the move at once, without a Simulate call. With the centre at 3.1, the near
  // face is at 3.
  crate->SetPosition(CMatVector3(0, 1, 30));
  EXPECT_EQ(Cast().m_userObject, m_wall);
  crate->SetPosition(CMatVector3(3.1f, 1, 0));
  const CPskRaycastHit hit = Cast();
  EXPECT_EQ(hit.m_userObject, crate);
  EXPECT_NEAR(hit.m_distance, 3.0f, 1e-3f);
}

TEST_F(PskRayTest, EmptyRaysFindNothing) {
  EXPECT_FALSE(m_main->Raycast(kOrigin, kDir, 0xFFFFFFFF, 0, false).m_hit);
  // Half a unit short of the wall at 9.5.
  EXPECT_FALSE(m_main->Raycast(kOrigin, kDir, 0xFFFFFFFF, 9.0f, false).m_hit);
  EXPECT_FALSE(m_main->Raycast(kOrigin, CMatVector3(0, 1, 0), 0xFFFFFFFF, 100, false).m_hit);
  EXPECT_FALSE(m_main->RaycastFiltered(kOrigin, kDir, 0xFFFFFFFF, 0, false, 0, 0, true, nullptr).m_hit);
  // A group mask of 0 selects no group, so even the wall is left out.
  EXPECT_FALSE(m_main->RaycastSurface(kOrigin, kDir, 0, 100, false).m_hit);
  const CPskRaycastHit none = Cast(false, 0);
  EXPECT_FALSE(none.m_hit);
  // On a miss the body is null and the normal zero, so m_hit has to be checked before the body is
  // used.
  EXPECT_EQ(none.m_userObject, nullptr);
  EXPECT_EQ(none.m_normal, CMatVector3(0, 0, 0));
}

TEST_F(PskRayTest, PlaneHasNoBodyAndIsNotPutToTheFilter) {
  // The arguments give the plane y = -5, with the distance before the normal; from y = 10 the ray
  // runs 15 units down to it.
  m_main->CreateStaticActor(-5, 0, 1, 0, m_ground);
  const CMatVector3 down(0, -1, 0), above(80, 10, 80);  // outside the floor box
  const CPskRaycastHit hit = m_main->Raycast(above, down, 0xFFFFFFFF, 100, true);
  ASSERT_TRUE(hit.m_hit);
  EXPECT_NEAR(hit.m_distance, 15.0f, 1e-3f);
  EXPECT_EQ(hit.m_userObject, nullptr);
  EXPECT_EQ(hit.m_materialId, 1);
  EXPECT_NEAR(hit.m_normal.y, 1.0f, 1e-4f);
  // A plane has no body and so no user id to ask about. It stops filtered rays that pass the
  // material test, whatever the filter would say, even one that refuses id 0.
  RejectId filter(0);
  EXPECT_TRUE(m_main->RaycastFiltered(above, down, 0xFFFFFFFF, 100, false, 0, 0, true, &filter).m_hit);
  EXPECT_EQ(filter.m_calls, 0);
}

TEST_F(PskRayTest, SphereOverlapBySortOfBody) {
  CPskActor* crate = Slab(5, m_ground, 20, false);
  const CMatVector3 atCrate(5.1f, 1, 0), inTheAir(5.1f, 1, 20);
  // The last argument selects the sort of body: 1 static, 2 non-static, 3 both and 0 none. At the
  // crate the sphere's lowest point is y = 0.5, clear of the floor, so asking for static bodies
  // finds nothing.
  EXPECT_TRUE(m_main->OverlapSphere(atCrate, 0.5f, 2));
  EXPECT_TRUE(m_main->OverlapSphere(atCrate, 0.5f, 3));
  EXPECT_FALSE(m_main->OverlapSphere(atCrate, 0.5f, 1));
  // The centre lies just under the floor's top at y = 0, and z = 20 keeps the sphere away from the
  // crate.
  EXPECT_TRUE(m_main->OverlapSphere(CMatVector3(5.1f, -0.2f, 20), 0.5f, 1));  // the floor
  EXPECT_FALSE(m_main->OverlapSphere(inTheAir, 0.5f, 3));
  crate->SetRaycastable(false);  // overlaps do not care
  EXPECT_TRUE(m_main->OverlapSphere(atCrate, 0.5f, 2));
  EXPECT_FALSE(m_main->OverlapSphere(atCrate, 0.5f, 0));
}

}  // namespace
