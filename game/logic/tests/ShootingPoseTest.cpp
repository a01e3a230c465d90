// Pose snapshots: the standard point table, throw point, zones, body parts, sample lines and the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/physics/tests/PskTestScene.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/ProjectToGround.h"
#include "game/logic/tests/TacticalTestLevel.h"

using Logic::BK::CPlayerPose;

namespace {

// Builds poses from plain values or from a soldier and checks what they answer for body points,
// throw point, zones and sample lines, then checks the ground projection that can set a pose's
// height. PoseAt passes true as the last argument, so the given height stands and results can be
// worked out by hand; the last test passes false and gets the height of the ground instead. The
// ground tests reach the physics world through the global g_pPskMain, so their fixture has to set
// it before the first ray.
void ExpectNear(const CMatVector3& a, const CMatVector3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

CPlayerPose PoseAt(const CMatVector3& at, int stance, const CMatVector3& facing = CMatVector3(1, 0, 0)) {
  CPlayerPose pose;
  pose.InitFromValues(7, at, stance, facing, true);
  return pose;
}

struct StandardCase {
  int point;
  int stance;
  bool forward;
  CMatVector3 expected;  // offset from a pose at the origin facing +z
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of StandardCase;
// without it a failing row prints as raw bytes.
void PrintTo(const StandardCase& c, std::ostream* os) {
  *os << "point " << c.point << " stance " << c.stance << (c.forward ? " forward" : "");
}

class shootingPoseTableTest : public ::testing::TestWithParam<StandardCase> {};

TEST_P(shootingPoseTableTest, StandardPointsFollowTheTable) {
  const StandardCase& c = GetParam();
  // An origin away from zero shows that the offset is added to the position: point 12 in stance 1
  // gives (10, 12.6, 23).
  const CPlayerPose pose = PoseAt(CMatVector3(10, 1, 20), c.stance, CMatVector3(0, 0, 1));
  ExpectNear(pose.GetBodyPoint(c.point, c.forward), CMatVector3(10, 1, 20) + c.expected);
}

// A lying head is 8.5 ahead with the forward offset and only 2 up without; stance 4 (the default pose) and
// stances of bad data use the upright-aiming row instead of reading past the table.
INSTANTIATE_TEST_SUITE_P(
    Rows, shootingPoseTableTest,
    ::testing::Values(StandardCase{0, 0, true, {0, 2.0f, 8.5f}}, StandardCase{0, 0, false, {0, 2.0f, 0}},
                      StandardCase{9, 0, true, {0, 2.0f, -1.5f}}, StandardCase{12, 1, true, {0, 11.6f, 3.0f}},
                      StandardCase{12, 3, true, {0, 15.3f, 3.0f}},
                      StandardCase{14, 2, true, {0, 23.0f, 4.2f}}, StandardCase{15, 0, true, {0, 4.0f, 0}},
                      StandardCase{12, 4, true, {0, 15.3f, 3.0f}},
                      StandardCase{12, -3, true, {0, 15.3f, 3.0f}},
                      StandardCase{12, 1000, false, {0, 15.3f, 0}}));

TEST(shootingPoseTest, DefaultPoseIsNone) {
  const CPlayerPose pose;
  EXPECT_EQ(pose.GetId(), -1);
  EXPECT_EQ(pose.GetStance(), 4);
  EXPECT_TRUE(pose.UsesStandardPoints());
  EXPECT_EQ(pose.GetFacing(), CMatVector3());
  EXPECT_EQ(pose.GetReserved(), 0.0f);
}

TEST(shootingPoseTest, ThrowPointResolvesByAimDistance) {
  struct Case {
    float distance;
    int expected;
  };
  // Point 17 stands for 13 or 14 by the distance to the aim point: 99.99 still gives 13, exactly
  // 100 already gives 14.
  for (const Case& c : {Case{99.99f, 13}, Case{100.0f, 14}, Case{250.0f, 14}, Case{0.0f, 13}}) {
    CPlayerPose pose = PoseAt(CMatVector3(), 2);
    pose.SetAimPoint(CMatVector3(c.distance, 0, 0));
    EXPECT_EQ(pose.GetBodyPoint(17, true), pose.GetBodyPoint(c.expected, true)) << c.distance;
  }
}

TEST(shootingPoseTest, FaceAimPointTurnsAndStraightAboveLeavesZeroFacing) {
  CPlayerPose pose = PoseAt(CMatVector3(5, 0, 5), 2);
  // Height is dropped before the direction is taken: (0, 40, 20) becomes (0, 0, 20) and then (0,
  // 0, 1). The side is facing x up, and the angle runs from +x towards +z, hence a quarter turn.
  pose.SetAimPoint(CMatVector3(5, 40, 25));
  ExpectNear(pose.GetFacing(), CMatVector3(0, 0, 1));
  ExpectNear(pose.GetSide(), CMatVector3(-1, 0, 0));
  EXPECT_NEAR(pose.GetFacingAngle(), 1.5707964f, 1e-6f);
  // Straight above, no horizontal part is left to normalize; the facing has to be zero, since a
  // division by its length would spread NaN to the side and the angle.
  pose.SetAimPoint(CMatVector3(5, 40, 5));
  EXPECT_EQ(pose.GetFacing(), CMatVector3());
  EXPECT_EQ(pose.GetSide(), CMatVector3());
  EXPECT_FALSE(std::isnan(pose.GetFacingAngle()));
}

TEST(shootingPoseTest, ZonesAndBodyParts) {
  const CPlayerPose pose = PoseAt(CMatVector3(), 2, CMatVector3(0, 0, 1));
  struct Case {
    int zone;
    std::vector<float> heights;
  };
  // Zone 5 is the whole body in eight points: the head, five of the six torso points (the one at 8
  // is missing) and two at 3. Zone numbers without points, negative ones included, give an empty
  // list.
  for (const Case& c : {Case{0, {17}}, Case{1, {12, 8, 10, 10, 12, 12}}, Case{2, {3}}, Case{3, {3}},
                        Case{5, {17, 12, 10, 10, 12, 12, 3, 3}}, Case{4, {}}, Case{9, {}}, Case{-1, {}}}) {
    std::vector<CMatVector3> points;
    pose.GetZonePoints(c.zone, points);
    ASSERT_EQ(points.size(), c.heights.size()) << c.zone;
    for (size_t i = 0; i < points.size(); ++i) ExpectNear(points[i], CMatVector3(0, c.heights[i], 0));
  }
  ExpectNear(pose.GetBodyPartPoint(0), CMatVector3(0, 17, 0));
  ExpectNear(pose.GetBodyPartPoint(1), CMatVector3(0, 10, 0));
  ExpectNear(pose.GetBodyPartPoint(5), CMatVector3());
  const CPlayerPose lying = PoseAt(CMatVector3(), 0, CMatVector3(0, 0, 1));
  ExpectNear(lying.GetBodyPartPoint(2), CMatVector3(0, 2, -6));
}

TEST(shootingPoseTest, SampleLinesLieBesideTheKindsPoint) {
  const CPlayerPose pose = PoseAt(CMatVector3(), 3, CMatVector3(1, 0, 0));
  // facing +x: side = facing x up = +z
  CMatVector3 l0, l1, l2;
  EXPECT_EQ(pose.GetLineOfFireSamples(3, l0, l1, l2), 3);
  ExpectNear(l0, CMatVector3(3.0f, 15.3f, 0));
  ExpectNear(l1, CMatVector3(3.0f, 15.3f, -1.5f));
  ExpectNear(l2, CMatVector3(3.0f, 15.3f, 1.5f));
  ExpectNear(pose.GetSamplePoint(false, 1, 2), CMatVector3(0, 17, 1.5f));
  ExpectNear(pose.GetSamplePoint(true, 6, 1), CMatVector3(0, 17, -1.5f));
}

TEST(shootingPoseTest, PoseFromSoldierKeepsBodyPointsUntilTurned) {
  LogicTest::CTacticalTestLevel t;
  Logic::BK::CPlayer* p = t.Spawn(5, 1, 20, 30);
  p->SetStance(1);
  p->SetHeading(1.5707964f);
  CMatVector3 points[12];
  for (int i = 0; i < 12; ++i) points[i] = CMatVector3(100.0f + i, 50, 0);
  p->GetBodyPoints().SetPoints(points);
  CPlayerPose pose;
  pose.InitFromPlayer(*p);
  EXPECT_EQ(pose.GetId(), 5);
  EXPECT_EQ(pose.GetStance(), 1);
  EXPECT_FALSE(pose.UsesStandardPoints());
  ExpectNear(pose.GetFacing(), CMatVector3(0, 0, 1));
  ExpectNear(pose.GetBodyPoint(4, false), CMatVector3(104, 50, 0));
  ExpectNear(pose.GetBodyPoint(0, true), CMatVector3(100, 50, 0));  // crouching row: no forward offset
  // the weapon point always comes from the table
  ExpectNear(pose.GetBodyPoint(12, true), p->GetPosition() + CMatVector3(0, 11.6f, 3.0f));
  // Turning makes the points taken from the soldier stale, so the pose falls back to the table:
  // point 4 of stance 1 is 7.5 up.
  pose.SetAimPoint(p->GetPosition() + CMatVector3(50, 0, 0));
  EXPECT_TRUE(pose.UsesStandardPoints());
  ExpectNear(pose.GetBodyPoint(4, false), p->GetPosition() + CMatVector3(0, 7.5f, 0));
  CPlayerPose copy = pose;
  copy.SetReserved(2.5f);
  CPlayerPose again = copy;
  EXPECT_EQ(again.GetReserved(), 2.5f);
  EXPECT_EQ(again.GetBodyPoint(0, false), pose.GetBodyPoint(0, false));
}

class shootingGroundTest : public PskTest {
 protected:
  void SetUp() override {
    PskTest::SetUp();
    // Comes after the base SetUp, which provides m_main; ProjectToGround is handed no world and
    // relies on this pointer.
    g_pPskMain = m_main;
    m_ground = m_main->CreateMaterial("ground");
  }
  void TearDown() override {
    // Cleared first, so that the global doesn't outlive the scene it points to.
    g_pPskMain = nullptr;
    PskTest::TearDown();
  }
  // A static plate whose top lies at height top under (x, z).
  void Plate(float x, float z, float top) {
    // The half size is 0.5, so the center goes 0.5 below the top. At one unit wide, plates 1.5
    // apart don't overlap and each catches a single ray.
    Box(CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(x, top - 0.5f, z), m_ground, true, 0, 0);
  }
  CPskMaterial* m_ground = nullptr;
};

TEST_F(shootingGroundTest, MedianOfTheHitHeights) {
  const CMatVector3 point(0, 10, 0);
  EXPECT_EQ(Logic::BK::ProjectToGround(point), point);  // nothing below
  Plate(1.5f, 1.5f, 9.0f);
  EXPECT_NEAR(Logic::BK::ProjectToGround(point).y, 9.0f, 1e-4f);
  // With the next plate the heights 9, 1 and 2 sort to 1, 2, 9 and give 2; a mean would give 4 and
  // let one ledge lift the result.
  Plate(0, 0, 1.0f);
  Plate(-1.5f, 1.5f, 2.0f);
  const CMatVector3 out = Logic::BK::ProjectToGround(point);
  EXPECT_NEAR(out.y, 2.0f, 1e-4f);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  Plate(1.5f, -1.5f, 3.0f);  // four hits: the lower middle
  EXPECT_NEAR(Logic::BK::ProjectToGround(point).y, 2.0f, 1e-4f);
}

// A memo answers as the five rays do: again for the same point on the same ground, anew once either changes.
TEST_F(shootingGroundTest, AMemoAnswersAsTheRaysDo) {
  Logic::BK::SGroundMemo memo;
  const CMatVector3 point(0, 10, 0);
  EXPECT_EQ(Logic::BK::ProjectToGround(point, memo), point);  // nothing below
  Plate(0, 0, 4.0f);
  Plate(1.5f, 1.5f, 4.0f);
  EXPECT_NEAR(Logic::BK::ProjectToGround(point, memo).y, 4.0f, 1e-4f);
  // The heights become 4, 4, 6, 6, 6 with median 6; a memo that missed the new plates would still
  // say 4.
  Plate(1.5f, -1.5f, 6.0f);
  Plate(-1.5f, 1.5f, 6.0f);
  Plate(-1.5f, -1.5f, 6.0f);
  const CMatVector3 raised = Logic::BK::ProjectToGround(point, memo);
  EXPECT_EQ(raised.y, Logic::BK::ProjectToGround(point).y);
  EXPECT_NEAR(raised.y, 6.0f, 1e-4f);
  EXPECT_EQ(Logic::BK::ProjectToGround(point, memo).y, raised.y);
  // Moving to x 3 and back makes the memo change its point twice. At x 3 the rays reach just the
  // plates at x 1.5, with heights 4 and 6, so the lower one counts.
  for (const CMatVector3& other : {CMatVector3(3, 10, 0), CMatVector3(0, 10, 0)}) {
    const CMatVector3 remembered = Logic::BK::ProjectToGround(other, memo),
                      cast = Logic::BK::ProjectToGround(other);
    EXPECT_EQ(std::memcmp(&remembered, &cast, sizeof cast), 0) << other.x << " " << other.z;
  }
}

TEST_F(shootingGroundTest, PoseWithoutGroundFlagIsProjected) {
  // Nine plates put level ground under the center ray and the four at the corners, so the height
  // drops from 6 to 4.
  for (float x : {0.0f, 1.5f, -1.5f}) {
    Plate(x, 1.5f, 4.0f);
    Plate(x, -1.5f, 4.0f);
    Plate(x, 0.0f, 4.0f);
  }
  CPlayerPose pose;
  pose.InitFromValues(3, CMatVector3(0, 6, 0), 2, CMatVector3(0, 0, 2), false);
  EXPECT_NEAR(pose.GetPosition().y, 4.0f, 1e-4f);
  ExpectNear(pose.GetFacing(), CMatVector3(0, 0, 1));
}

}  // namespace
