// Where queued commands leave a soldier's pose.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/ShootingScene.h"

using Logic::BK::CPlayerCommand;
using Logic::BK::CPlayerPose;

namespace {

// Applies commands to a pose and checks where it ends up, first one at a time through ApplyToPose
// and then as a queue through PredictPose. Commands given to the same pose build on what the
// former one left, so their order counts. In the cases here ApplyToPose returns true where the
// command places the pose, and false where it changes the stance or the aim or does nothing.
CPlayerCommand Command(int32_t type, int32_t first = 0, const CMatVector3& p0 = {},
                       const CMatVector3& p1 = {}) {
  CPlayerCommand c;
  c.type = type;
  c.first = first;
  c.point0 = p0;
  c.point1 = p1;
  return c;
}

TEST(shootingPreviewTest, StanceCommandsStayInRange) {
  LogicTest::CShootingScene s;
  struct Case {
    int32_t type, first, from, to;
  };
  // Type 0 raises the stance by one up to 3, type 1 lowers it by one down to 0, and type 2 sets it
  // to first.
  for (const Case& c :
       {Case{0, 0, 3, 3}, Case{0, 0, 1, 2}, Case{1, 0, 0, 0}, Case{1, 0, 2, 1}, Case{2, 1, 3, 1}}) {
    CPlayerPose pose;
    pose.InitFromValues(4, CMatVector3(), c.from, CMatVector3(1, 0, 0), true);
    EXPECT_FALSE(Command(c.type, c.first).ApplyToPose(*s.level, pose));
    EXPECT_EQ(pose.GetStance(), c.to) << c.type << " from " << c.from;
  }
}

TEST(shootingPreviewTest, PositionsAndAimsByCommand) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* other = s.Soldier(7, 2, 150, 50);
  // a Goto for a pose without a soldier finds no path: the pose moves and keeps its aim point
  CPlayerPose lone;
  lone.InitFromValues(99, CMatVector3(10, 0, 10), 2, CMatVector3(0, 0, 1), true);
  // From (10, 0, 10) this aim is diagonal; after the move to (40, 0, 10) it lies straight along
  // +z, so the facing has to be worked out anew.
  lone.SetAimPoint(CMatVector3(40, 0, 100));
  EXPECT_TRUE(Command(7, 0, CMatVector3(40, 0, 10)).ApplyToPose(*s.level, lone));
  EXPECT_EQ(lone.GetPosition(), CMatVector3(40, 0, 10));
  EXPECT_EQ(lone.GetAimPoint(), CMatVector3(40, 0, 100));
  EXPECT_EQ(lone.GetFacing(), CMatVector3(0, 0, 1));
  // with the soldier's agent the pose looks along the last stretch of the path
  CPlayerPose pose;
  pose.InitFromPlayer(*p);
  const CMatVector3 goal(90, p->GetPosition().y, 50);
  EXPECT_TRUE(Command(7, 0, goal).ApplyToPose(*s.level, pose));
  EXPECT_NEAR(pose.GetPosition().x, 90.0f, 1e-3f);
  EXPECT_NEAR(pose.GetFacing().x, 1.0f, 1e-3f);
  // gone targets leave the pose as it was
  const CPlayerPose before = pose;
  for (int32_t type : {8, 9, 11, 12, 16, 23}) {
    EXPECT_FALSE(Command(type, 55).ApplyToPose(*s.level, pose)) << type;
    EXPECT_EQ(pose.GetPosition(), before.GetPosition());
    EXPECT_EQ(pose.GetFacing(), before.GetFacing());
  }
  // Type 19 aims at the soldier whose id is in first, type 18 at point0; neither reports a move.
  EXPECT_FALSE(Command(19, 7).ApplyToPose(*s.level, pose));
  EXPECT_EQ(pose.GetAimPoint(), other->GetPosition());
  EXPECT_FALSE(Command(18, 0, CMatVector3(90, 0, 0)).ApplyToPose(*s.level, pose));
  EXPECT_EQ(pose.GetAimPoint(), CMatVector3(90, 0, 0));
  // Type 17 goes to point1 and aims at point0. Type 22 below takes them the other way round: it
  // goes to point0 and looks towards point1.
  EXPECT_TRUE(Command(17, 0, CMatVector3(0, 0, 50), CMatVector3(60, 0, 50)).ApplyToPose(*s.level, pose));
  EXPECT_EQ(pose.GetPosition(), CMatVector3(60, 0, 50));
  EXPECT_EQ(pose.GetAimPoint(), CMatVector3(0, 0, 50));
  EXPECT_TRUE(Command(22, 0, CMatVector3(70, 0, 40), CMatVector3(70, 0, 90)).ApplyToPose(*s.level, pose));
  EXPECT_EQ(pose.GetPosition(), CMatVector3(70, 0, 40));
  EXPECT_NEAR(pose.GetFacing().z, 1.0f, 1e-5f);
  for (int32_t type : {3, 4, 21, 28, 32, 40}) EXPECT_FALSE(Command(type).ApplyToPose(*s.level, pose));
  EXPECT_EQ(pose.GetPosition(), CMatVector3(70, 0, 40));
  // intercept: 10 before the path's end, looking at the soldier
  CPlayerPose chase;
  chase.InitFromPlayer(*p);
  EXPECT_TRUE(Command(8, 7).ApplyToPose(*s.level, chase));
  // Starting at x 50 towards the soldier at x 150, the chase ends near x 140.
  EXPECT_NEAR(CMatVector3::Distance(chase.GetPosition(), other->GetGroundPosition()), 10.0f, 0.5f);
  EXPECT_EQ(chase.GetAimPoint(), other->GetPosition());
}

TEST(shootingPreviewTest, PredictPoseRunsTheQueueFrontToBack) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  p->SetStance(2);
  Logic::BK::CPlayerControlLocal control(*s.level, *p);
  // Two steps down take stance 2 to 0; a single one would leave 1. The last command then moves to
  // x 30 with the aim at x 0, so the pose looks along -x. The id shows that PredictPose starts
  // from the soldier, not from the default pose.
  control.GetQueue().push_back(Command(1));
  control.GetQueue().push_back(Command(1));
  control.GetQueue().push_back(Command(17, 0, CMatVector3(0, 0, 50), CMatVector3(30, 0, 50)));
  CPlayerPose pose;
  control.PredictPose(pose);
  EXPECT_EQ(pose.GetStance(), 0);
  EXPECT_EQ(pose.GetPosition(), CMatVector3(30, 0, 50));
  EXPECT_NEAR(pose.GetFacing().x, -1.0f, 1e-5f);
  EXPECT_EQ(pose.GetId(), 4);
}

}  // namespace
