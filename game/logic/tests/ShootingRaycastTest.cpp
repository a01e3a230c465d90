// Typed ray casts, segments, line of sight and fire over poses, exposure, the spread cone and the
// selection lookups, in a real physics scene.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tests/ShootingScene.h"

using Logic::BK::CPlayerPose;
using Logic::BK::CRaycast;

namespace {

// Casts rays in a scene of walls and soldiers' bodies, from the single cast up to the decisions
// built on it. A kind selects the groups to test and the surfaces to pass; the sender's id and
// kind keep its own body out of the way. The line-of-fire and exposure checks turn such casts into
// the share of a zone's points that can be reached, and the spread check looks for allies in the
// cone. Casts reach the physics through the global g_pPskMain, so a scene has to exist first, and
// the cast counters run on, so tests compare differences.
struct PassCase {
  int kind;
  uint32_t bushFlags;
  bool stopsAtBush;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << "kind " << c.kind << " flags " << c.bushFlags; }

class shootingRayKindTest : public ::testing::TestWithParam<PassCase> {};

// A bush at x 20 with the flags, a plain wall at x 40: a ray passes surfaces carrying every flag of its
// kind's pass-through mask.
TEST_P(shootingRayKindTest, PassThroughBySurfaceFlags) {
  const PassCase& c = GetParam();
  LogicTest::CShootingScene s;
  // Both boxes reach 1 to either side of their center, so a stop at the bush reads 19 and one at
  // the wall 39.
  s.Wall(CMatVector3(20, 10, 0), CMatVector3(1, 10, 10), c.bushFlags);
  s.Wall(CMatVector3(40, 10, 0), CMatVector3(1, 10, 10), 0);
  const CPskRaycastHit hit =
      CRaycast::TypedRaycast(c.kind, 9, 3, CMatVector3(0, 10, 0), CMatVector3(1, 0, 0), 100);
  ASSERT_TRUE(hit.m_hit);
  EXPECT_NEAR(hit.m_position.x, c.stopsAtBush ? 19.0f : 39.0f, 1e-3f);
}

// Kind 3 has mask 10: flags 2 lack the 8 and stop the ray, 10 and 14 carry both bits and let it
// through. Kind 5 has mask 0, which passes nothing rather than everything.
INSTANTIATE_TEST_SUITE_P(Kinds, shootingRayKindTest,
                         ::testing::Values(PassCase{1, 2, false}, PassCase{1, 4, true}, PassCase{0, 2, true},
                                           PassCase{0, 8, false}, PassCase{3, 2, true},
                                           PassCase{3, 10, false}, PassCase{3, 14, false},
                                           PassCase{6, 4, false}, PassCase{5, 8, true},
                                           PassCase{4, 8, false}));

TEST(shootingRaycastTest, KindTableAndCastForms) {
  const uint32_t groups[7] = {849, 881, 889, 889, 857, 857, 881};
  const uint32_t pass[7] = {8, 2, 8, 10, 8, 0, 4};
  const int points[7] = {-1, 1, 12, 12, 12, 12, 0};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(CRaycast::GetGroupMask(k), groups[k]);
    EXPECT_EQ(CRaycast::GetPassThroughMask(k), pass[k]);
    EXPECT_EQ(CPlayerPose::GetRayKindPoint(k), points[k]);
  }
  LogicTest::CShootingScene s;
  struct Case {
    int kind, id, senderKind;
    bool plain;
  };
  // A plain cast needs both a mask of 0 and no sender to leave out. Id 0, a negative id and sender
  // kind 11 count as no sender; kind 0 is filtered even then, for its mask is 8.
  for (const Case& c : {Case{5, -1, 11, true}, Case{5, 0, 3, true}, Case{5, 4, 11, true},
                        Case{5, 4, 3, false}, Case{0, -1, 11, false}, Case{3, 4, 3, false}}) {
    const uint64_t plain = CRaycast::GetPlainCasts(), filtered = CRaycast::GetFilteredCasts();
    CRaycast::TypedRaycast(c.kind, c.id, c.senderKind, CMatVector3(), CMatVector3(1, 0, 0), 10);
    EXPECT_EQ(CRaycast::GetPlainCasts() - plain, c.plain ? 1u : 0u) << c.kind << " " << c.id;
    EXPECT_EQ(CRaycast::GetFilteredCasts() - filtered, c.plain ? 0u : 1u) << c.kind << " " << c.id;
  }
  // unknown kinds cast nothing
  for (int kind : {-1, 7, 100})
    EXPECT_FALSE(CRaycast::TypedRaycast(kind, 4, 3, CMatVector3(), CMatVector3(1, 0, 0), 10).m_hit);
}

TEST(shootingRaycastTest, FilterRejectsOnlyTheSendersBodies) {
  CRaycast::CFilter f;
  // Id and kind have to match together. The bits from 24 up don't count towards the id, so (2 <<
  // 24) | 5 is still soldier 5.
  f.m_sender = {5, 3};
  EXPECT_FALSE(f.Accept(3, 5));
  EXPECT_FALSE(f.Accept(3, (2 << 24) | 5));
  EXPECT_TRUE(f.Accept(2, 5));
  EXPECT_TRUE(f.Accept(3, 6));
}

TEST(shootingRaycastTest, OwnBodyNeverBlocksItsRayButDoesOthers) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* target = s.Soldier(7, 2, 100, 50);
  // At x 40 the start lies behind the shooter at x 50, so the ray crosses that body before it
  // reaches the target at x 100.
  const CMatVector3 behind = shooter->GetPosition() + CMatVector3(-10, 10, 0);
  const CMatVector3 aim = target->GetPosition() + CMatVector3(0, 10, 0);
  CMatVector3 point;
  int32_t id = -2;
  ASSERT_TRUE(CRaycast::RaycastSegment(behind, aim, 3, point, id, 4, 3));
  EXPECT_EQ(id, 7);
  const CPskRaycastHit hit = CRaycast::TypedRaycast(3, 4, 3, behind, CMatVector3(1, 0, 0), 100);
  EXPECT_EQ(CRaycast::GetHitZone(hit), 1);
  ASSERT_TRUE(CRaycast::RaycastSegment(behind, aim, 3, point, id, -1, 11));
  EXPECT_EQ(id, 4);
  // A line is free if the first body it meets is the expected one, 7 here. Without a sender the
  // shooter is met first.
  EXPECT_FALSE(CRaycast::IsLineFree(aim, 3, behind, 7, -1, 11));
  EXPECT_TRUE(CRaycast::IsLineFree(aim, 3, behind, 7, 4, 3));
  // the eyes' kind does not test soldiers' bodies at all
  EXPECT_FALSE(CRaycast::IsBlocked(aim, behind, 1, -1, 11));
  // a wall: the hit carries no object id
  s.Wall(CMatVector3(75, 10, 50), CMatVector3(1, 20, 20), 0);
  ASSERT_TRUE(CRaycast::RaycastSegment(behind, aim, 3, point, id, 4, 3));
  EXPECT_EQ(id, -1);
  EXPECT_NEAR(point.x, 74.0f, 1e-3f);
}

TEST(shootingRaycastTest, DegenerateSegmentsAreNeverBlocked) {
  LogicTest::CShootingScene s;
  s.Wall(CMatVector3(0, 0, 0), CMatVector3(5, 5, 5), 0);
  const CMatVector3 a(0, 0, 0);
  EXPECT_FALSE(CRaycast::IsBlocked(a, a, 0, -1, 11));
  // Filled beforehand, since a segment without length has no direction to cast and must leave both
  // outputs alone, even inside the wall.
  CMatVector3 point(7, 7, 7);
  int32_t id = 99;
  EXPECT_FALSE(CRaycast::RaycastSegment(a, a, 0, point, id, -1, 11));
  EXPECT_EQ(point, CMatVector3(7, 7, 7));
  EXPECT_EQ(id, 99);
  EXPECT_TRUE(CRaycast::IsLineFree(a, 0, a, 3, -1, 11));
  EXPECT_TRUE(Logic::BK::IsLineOfSightClear(a, a, 3, 4, 3));
  // no physics: no hit
  CPskMain* saved = g_pPskMain;
  // The box lies across the segment below, so physics would report a block. The pointer is put
  // back before the scene is destroyed.
  g_pPskMain = nullptr;
  EXPECT_FALSE(CRaycast::IsBlocked(CMatVector3(10, 0, 0), CMatVector3(-10, 0, 0), 0, -1, 11));
  g_pPskMain = saved;
}

TEST(shootingLineOfFireTest, FullFractionOnLineZeroTriesNoOtherLine) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* target = s.Soldier(7, 2, 100, 50);
  const CPlayerPose me = LogicTest::CShootingScene::PoseToward(*shooter, target->GetPosition());
  const CPlayerPose him = LogicTest::CShootingScene::PoseToward(*target, shooter->GetPosition());
  // the muzzle-to-body return segment without sender reaches the shooter's own torso: still free
  CMatVector3 point;
  int32_t id = -1;
  ASSERT_TRUE(CRaycast::RaycastSegment(me.GetSamplePoint(true, 3, 0), me.GetSamplePoint(false, 3, 0), 3,
                                       point, id, -1, 11));
  EXPECT_EQ(id, 4);
  const uint64_t before = CRaycast::GetPlainCasts() + CRaycast::GetFilteredCasts();
  float fraction = -1;
  int32_t line = -1;
  EXPECT_EQ(Logic::BK::EvaluateLineOfFire(3, me, him, 5, fraction, point, line), 2);
  EXPECT_EQ(fraction, 1.0f);
  EXPECT_EQ(line, 0);
  // two casts to test line 0, one per zone point of the whole body: nothing for lines 1 and 2
  EXPECT_EQ(CRaycast::GetPlainCasts() + CRaycast::GetFilteredCasts() - before, 2u + 8u);
  std::vector<CMatVector3> zone;
  him.GetZonePoints(5, zone);
  CMatVector3 mean;
  // 0.125 is the weight of each of the eight points of zone 5; with all of them visible the
  // returned point is their plain mean.
  for (const CMatVector3& p : zone) mean += p * 0.125f;
  EXPECT_NEAR(point.y, mean.y, 1e-3f);
}

TEST(shootingLineOfFireTest, AllLinesBlockedGiveNothing) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* target = s.Soldier(7, 2, 100, 50);
  // a wall between the body and the muzzle, 1.5 ahead
  s.Wall(shooter->GetPosition() + CMatVector3(1.5f, 10, 0), CMatVector3(0.2f, 10, 10), 0);
  const CPlayerPose me = LogicTest::CShootingScene::PoseToward(*shooter, target->GetPosition());
  const CPlayerPose him = LogicTest::CShootingScene::PoseToward(*target, shooter->GetPosition());
  float fraction = -1;
  CMatVector3 point(1, 1, 1);
  int32_t line = -1;
  EXPECT_EQ(Logic::BK::EvaluateLineOfFire(3, me, him, 5, fraction, point, line), 0);
  EXPECT_EQ(fraction, 0.0f);
  EXPECT_EQ(point, CMatVector3());
  EXPECT_EQ(line, 0);
  // Three old entries show that the traces are emptied even if no line is free.
  std::vector<Logic::BK::CLineOfFireTrace> traces(3);
  EXPECT_EQ(Logic::BK::TraceLineOfFire(me, him, 5, traces), 0);
  EXPECT_TRUE(traces.empty());
}

TEST(shootingLineOfFireTest, CoverPicksTheBestSideLine) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* target = s.Soldier(7, 2, 100, 50);
  const CPlayerPose me = LogicTest::CShootingScene::PoseToward(*shooter, target->GetPosition());
  const CPlayerPose him = LogicTest::CShootingScene::PoseToward(*target, shooter->GetPosition());
  // facing +x the side axis is +z: a post in front of the muzzle on lines 0 and 1 leaves line 2 (z + 1.5)
  s.Wall(shooter->GetPosition() + CMatVector3(6, 12, -0.6f), CMatVector3(0.5f, 12, 1.2f), 0);
  float fraction = 0;
  CMatVector3 point;
  int32_t line = -1;
  EXPECT_EQ(Logic::BK::EvaluateLineOfFire(3, me, him, 5, fraction, point, line), 2);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(fraction, 1.0f);
  std::vector<Logic::BK::CLineOfFireTrace> traces;
  EXPECT_EQ(Logic::BK::TraceLineOfFire(me, him, 5, traces), 2);
  ASSERT_FALSE(traces.empty());
  bool hitTarget = false;
  for (const auto& t : traces) hitTarget |= t.hitTarget;
  EXPECT_TRUE(hitTarget);
}

TEST(shootingLineOfFireTest, VisibleFractionByKindAndZone) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* target = s.Soldier(7, 2, 100, 50);
  const CPlayerPose him = LogicTest::CShootingScene::PoseToward(*target, CMatVector3(0, 0, 50));
  // From height 10 at x 60, the ray to a point at 3 is down to about 3.9 at x 95, below the wall's
  // top of 5; the one to a point at 8 passes at about 8.3.
  const CMatVector3 from(60, 10, 50);
  // a low wall hides the legs (height 3) but not the torso points (8 to 12) or the head
  s.Wall(CMatVector3(95, 2.5f, 50), CMatVector3(0.5f, 2.5f, 10), 0);
  struct Case {
    int kind, zone;
    float fraction;
  };
  // Six of the eight whole-body points are in view, hence 6/8. Zone 4 has no points, and its
  // fraction has to be 0, not 0/0. The return value stays 2 even for a fraction of 0.
  for (const Case& c : {Case{0, 5, 6.0f / 8.0f}, Case{1, 0, 1.0f}, Case{3, 1, 1.0f}, Case{3, 2, 0.0f},
                        Case{2, 5, 0.0f}, Case{0, 4, 0.0f}, Case{6, 5, 0.0f}}) {
    float fraction = -1;
    CMatVector3 mean(9, 9, 9);
    EXPECT_EQ(Logic::BK::GetVisibleFraction(c.kind, from, him, c.zone, fraction, mean, -1, 11), 2);
    EXPECT_FLOAT_EQ(fraction, c.fraction) << c.kind << " zone " << c.zone;
    if (c.fraction == 0.0f) EXPECT_EQ(mean, CMatVector3());
  }
  float fraction = -1;
  CMatVector3 point;
  // The step from the first point to the third has to be free as well. The later wall at x 65
  // blocks it, and the result is 0, not the 2 that goes with a body merely hidden.
  EXPECT_EQ(Logic::BK::EvaluateExposure(from, point, CMatVector3(70, 10, 50), him, fraction, -1, 11), 2);
  EXPECT_FLOAT_EQ(fraction, 0.75f);
  s.Wall(CMatVector3(65, 10, 50), CMatVector3(0.5f, 20, 10), 0);
  EXPECT_EQ(Logic::BK::EvaluateExposure(from, point, CMatVector3(70, 10, 50), him, fraction, -1, 11), 0);
  EXPECT_EQ(fraction, 0.0f);
}

TEST(shootingSpreadConeTest, FourPointsOnTheConeOrTheTargetAlone) {
  std::vector<CMatVector3> points;
  const CMatVector3 muzzle(0, 10, 0);
  // Straight up there is no horizontal direction to set the cone's side axis by, and with the
  // target at the muzzle no direction at all; the target stays the single point.
  Logic::BK::SampleSpreadCone(CMatVector3(0, 100, 0), points, muzzle, 0.2f);
  ASSERT_EQ(points.size(), 1u);  // straight up
  points.clear();
  Logic::BK::SampleSpreadCone(muzzle, points, muzzle, 0.2f);
  EXPECT_EQ(points.size(), 1u);
  points.clear();
  Logic::BK::SampleSpreadCone(CMatVector3(100, 10, 0), points, muzzle, 0.2f);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0], CMatVector3(100, 10, 0));
  // The ring lies 30 from the muzzle, not at the target's 100: an angle of 0.2 gives about 29.4
  // ahead and 6.0 off the axis. Points 1 and 3 mirror each other sideways, 2 and 4 in height.
  for (size_t i = 1; i < 5; ++i) {
    const CMatVector3 d = points[i] - muzzle;
    EXPECT_NEAR(d.Length(), 30.0f, 1e-3f);
    EXPECT_NEAR(std::acos(d.x / 30.0f), 0.2f, 1e-4f);
  }
  EXPECT_NEAR(points[1].z, -points[3].z, 1e-4f);
  EXPECT_NEAR(points[2].y - 10, -(points[4].y - 10), 1e-4f);
}

TEST(shootingSpreadConeTest, AlliesInTheConeReduceTheClearance) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = s.Soldier(4, 1, 50, 50, LogicTest::kCharRifle);
  Logic::BK::CPlayer* ally = s.Soldier(5, 1, 65, 50);
  const CPlayerPose me = LogicTest::CShootingScene::PoseToward(*shooter, CMatVector3(150, 12, 50));
  float fraction = -1;
  EXPECT_EQ(Logic::BK::EvaluateSpreadClearance(me, CMatVector3(150, 12.2f, 50), *s.level, fraction), 2);
  EXPECT_LT(fraction, 1.0f);
  // The same ray finds the ally when asked for side 1 and nobody when asked for side 2: a body
  // counts just if its side is the one given.
  EXPECT_TRUE(CRaycast::HitsAlly(CMatVector3(150, 12, 50), me.GetBodyPoint(12, true), *s.level, 1, 4, 3));
  EXPECT_FALSE(CRaycast::HitsAlly(CMatVector3(150, 12, 50), me.GetBodyPoint(12, true), *s.level, 2, 4, 3));
  (void)ally;
  // aimed away from the ally the cone is clear
  EXPECT_EQ(Logic::BK::EvaluateSpreadClearance(me, CMatVector3(50, 12.2f, 150), *s.level, fraction), 2);
  EXPECT_EQ(fraction, 1.0f);
}

TEST(shootingSpreadConeTest, AShooterWithoutWeaponTestsOnlyItsLine) {
  // No weapon, no spread: the cone closes on the line, and an ally well off it is no obstacle.
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = s.Soldier(4, 1, 50, 50);
  // Checked first, because a weapon would bring in its own spread, and the two soldiers at the
  // sides could then lower the clearance.
  ASSERT_EQ(shooter->GetCharacter().inventory.GetWeapon(), nullptr);
  const CPlayerPose me = LogicTest::CShootingScene::PoseToward(*shooter, CMatVector3(150, 12, 50));
  const CMatVector3 muzzle = me.GetBodyPoint(CPlayerPose::kPointWeapon, true);
  // Where the four side points of a cone of 57 degrees would lie, 30 from the muzzle.
  s.Soldier(5, 1, muzzle.x + 16.3f, muzzle.z + 25.2f);
  s.Soldier(6, 1, muzzle.x + 16.3f, muzzle.z - 25.2f);
  float fraction = -1;
  EXPECT_EQ(Logic::BK::EvaluateSpreadClearance(me, CMatVector3(150, 12.2f, 50), *s.level, fraction), 2);
  EXPECT_EQ(fraction, 1.0f);
}

TEST(shootingSelectionTest, LookupsOverTheSelectedControls) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* a = s.Spawn(4, 0, 10, 10);
  Logic::BK::CPlayer* b = s.Spawn(5, 0, 20, 10);
  // Declared before the selection, which holds their addresses, so they outlive it.
  Logic::BK::CPlayerControlLocal ca(*s.level, *a), cb(*s.level, *b);
  Logic::BK::CPlayerSelection sel;
  sel.Append(&ca);
  sel.Append(&cb);
  EXPECT_TRUE(sel.ContainsId(5));
  EXPECT_FALSE(sel.ContainsId(6));
  EXPECT_EQ(sel.GetAt(1), &cb);
  EXPECT_EQ(sel.GetAt(2), nullptr);
  EXPECT_EQ(sel.FindByName("Soldier 5"), &cb);
  EXPECT_EQ(sel.FindByName("soldier 5"), nullptr);
  // Able at first, so the flag set next is what decides the result below.
  EXPECT_TRUE(Logic::BK::IsControlAble(ca));
  a->GetCharacter().flags |= 2;
  EXPECT_FALSE(Logic::BK::IsControlAble(ca));
  b->SetFlags(0);
  EXPECT_FALSE(Logic::BK::IsControlAble(cb));
  EXPECT_TRUE(Logic::BK::ContainsId({3, 9, 12}, 9));
  EXPECT_FALSE(Logic::BK::ContainsId({}, 9));
}

}  // namespace
