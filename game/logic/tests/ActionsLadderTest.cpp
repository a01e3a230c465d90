// Ladders climbed on the harbour's crane platform link, with a real mesh and crowd.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPlayerActionAccessLadder.h"
#include "game/logic/tactical/CPlayerActionClimb.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/TacticalHarbour.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Reads the harbour scene the climbs run on. The fixture adds one ladder to it, a test sends a
// soldier to the platform with a Goto, and the ladder's link puts a climb in front of that Goto as
// a pre-step. The climb in turn has a mount before it and a dismount after it, and the Goto goes
// on once they are done. The caller's settings are written here too, since ReadHarbourScene fills
// both arguments.
CNavBuild LadderHarbour(CNavBuildSettings& settings) {
  CNavBuild build;
  LogicTest::ReadHarbourScene(build, settings);
  return build;
}

class actionsClimbTest : public ::testing::Test {
 protected:
  actionsClimbTest() : scene(LadderHarbour(settings), settings) {
    marker.m_idLists[1] = {1};
    // The lower point is (246, 0, 60) and the upper one (254, 40, 60): a rise of 40 and a sideways
    // step of 8, on which the heights and times below rest.
    ladder = new CCombatItemLadder(*scene.t.level, CMatVector3(250, 0, 60), &marker, CMatVector3(246, 0, 60),
                                   CMatVector3(254, 40, 60), 0.0f);
    scene.t.level->AddCombatItem(ladder);
  }
  // Walks the soldier toward the platform until its Goto meets the ladder's link and queues the climb.
  CPlayerActionClimb* WalkToLadder(CPlayer& p) {
    auto* walk = new CPlayerActionGoto(*scene.t.level, p, CMatVector3(275, 40, 60), 1, 1.0f);
    p.SetAction(walk);
    // The walk is read only while it is still the soldier's action; 1200 frames cap the wait if it
    // never meets the link.
    for (int i = 0; i < 1200 && p.GetAction() == walk && walk->GetPreSteps().empty(); ++i) scene.Frame();
    // Null tells the caller that the walk ended, was replaced or met no link; the cast gives null
    // too if the first pre-step is no climb. Callers therefore assert before using the result.
    if (p.GetAction() != walk || walk->GetPreSteps().empty()) return nullptr;
    return dynamic_cast<CPlayerActionClimb*>(walk->GetPreSteps().front());
  }
  // Runs until the climb has the named step in front or the soldier is idle.
  void RunUntil(CPlayer& p, CPlayerAction& climb, int32_t stepType, int limit = 3000) {
    // The climb is read only while the soldier still has an action. Running out of frames or going
    // idle returns silently, so callers check the current leaf afterwards.
    for (int i = 0; i < limit && p.GetAction(); ++i) {
      CPlayerAction* leaf = climb.GetCurrentLeaf();
      // A leaf that is in front but not started does not count yet.
      if (leaf && leaf->GetType() == stepType && !leaf->IsNotStarted()) return;
      scene.Frame();
    }
  }

  // Must stay declared above scene: members are built in this order, and scene's initialiser
  // already passes settings to LadderHarbour.
  CNavBuildSettings settings;
  CMovementScene scene;
  Logic::CObject marker;
  CCombatItemLadder* ladder = nullptr;
};

TEST(actionsLadderSwingTest, TheSwingLiftsFiveAtTheMiddle) {
  EXPECT_FLOAT_EQ(GetLadderSwingLift(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(GetLadderSwingLift(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(GetLadderSwingLift(0.5f), 5.0f);
  // The values fit a half ellipse, 5 x sqrt(1 - (2t - 1)^2): at 0.25 the bracket is -0.5, which
  // leaves sqrt(0.75) and a lift of about 4.33.
  EXPECT_NEAR(GetLadderSwingLift(0.25f), 5.0f * std::sqrt(0.75f), 1e-5f);
}

TEST_F(actionsClimbTest, ASoldierEquallyFarFromBothEndsDoesNotClimb) {
  // Both ends are the same point, 10 from the soldier, so neither is nearer.
  auto* flat = new CCombatItemLadder(*scene.t.level, CMatVector3(225, 0, 60), nullptr,
                                     CMatVector3(225, 0, 60), CMatVector3(225, 0, 60), 0.0f);
  scene.t.level->AddCombatItem(flat);
  CPlayer* p = scene.t.Spawn(1, 0, 215, 60);
  scene.Frame();
  auto* climb = new CPlayerActionClimb(*scene.t.level, *p, flat->GetId());
  // The direction is settled by the constructor, before the soldier gets the action.
  EXPECT_EQ(climb->GetDirection(), CLIMB_UNDECIDED);
  p->SetAction(climb);
  scene.Frame();
  // An undecided climb ends within a frame and leaves the soldier idle.
  EXPECT_EQ(p->GetAction(), nullptr);
  // Not a ladder at all: undecided as well.
  CPlayerActionClimb none(*scene.t.level, *p, 999);
  EXPECT_EQ(none.GetDirection(), CLIMB_UNDECIDED);
}

TEST_F(actionsClimbTest, ClimbingUpEndsAboveTheLowerPointAndTheDismountLandsOnTheUpperOne) {
  CPlayer* p = scene.t.Spawn(1, 0, 240, 60);
  scene.Listen(*p, "1");
  scene.Frame();
  CPlayerActionClimb* climb = WalkToLadder(*p);
  ASSERT_NE(climb, nullptr);
  ASSERT_EQ(climb->GetDirection(), CLIMB_UP);
  RunUntil(*p, *climb, ACTION_CLIMB);
  // The climb is its own current leaf once the mount before it is done.
  ASSERT_EQ(climb->GetCurrentLeaf(), climb);
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(246, 0, 60)), 0.1f);
  EXPECT_EQ(ladder->GetClimbers().size(), 1u);
  EXPECT_EQ(climb->GetInterruptProtection(), 1);  // a hit does not stop a climb
  // 10 per raw second: about 4 s for 40.
  int frames = 0;
  while (climb->GetCurrentLeaf() == climb && frames < 1000) {
    scene.Frame();
    ++frames;
  }
  // 40 at 10 per second is 4 s, at 60 frames a second 240 frames; the 3 allow for the first and
  // last step.
  EXPECT_NEAR(frames, 240, 3);
  auto* off = climb->GetCurrentLeaf();
  ASSERT_EQ(off->GetType(), ACTION_ACCESS_LADDER);
  EXPECT_EQ(static_cast<CPlayerActionAccessLadder*>(off)->GetPhase(), 2);
  EXPECT_EQ(off->GetInterruptProtection(), 4);  // no new order during the dismount
  CMatVector3 at;
  p->GetAgent()->GetPosition(at);
  // The climb itself only lifts: the agent is at the top's height but still over the foot. The
  // dismount makes the step from x 246 to 254.
  EXPECT_NEAR(at.x, 246.0f, 0.01f);
  EXPECT_NEAR(at.y, 40.0f, 0.01f);
  while (p->GetAction() && climb->GetCurrentLeaf() == off) scene.Frame();
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(254, 40, 60)), 0.5f);
  EXPECT_NEAR(p->GetPosition().y, 40.0f, 1.0f);
  // The dismount's end frees the ladder for others.
  EXPECT_TRUE(ladder->GetClimbers().empty());
  // With the climb done, the Goto that queued it walks the rest of the way.
  scene.RunUntilIdle(*p, 2000);
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(275, 40, 60)), 2.0f);
  EXPECT_EQ(scene.Count("1:OnClimb(1)"), 1);
  EXPECT_EQ(scene.Count("1:OnAccessLadder(0)"), 2) << "the mount at the foot and the dismount at the top";
}

TEST_F(actionsClimbTest, AClimberSeesFromTheLadder) {
  CPlayer* p = scene.t.Spawn(1, 0, 240, 60);
  scene.Frame();
  CPlayerActionClimb* climb = WalkToLadder(*p);
  ASSERT_NE(climb, nullptr);
  RunUntil(*p, *climb, ACTION_CLIMB);
  // Stops at 20, half of the ladder's 40, while the climb still runs. The two asserts below rule
  // out that the loop ended for another reason.
  for (int i = 0; i < 1000 && climb->GetCurrentLeaf() == climb && p->GetPosition().y < 20.0f; ++i)
    scene.Frame();
  ASSERT_EQ(climb->GetCurrentLeaf(), climb);
  ASSERT_GE(p->GetPosition().y, 20.0f);
  CPerceptionParameters eye;
  p->GetPerceptionParameters(eye, false);
  float forward = 0, height = 0;
  CPlayerPose::GetStandardOffset(1, p->GetStance(), forward, height);
  EXPECT_LT(LogicTest::HorizontalDistance(eye.eyePosition, p->GetPosition()), 0.01f);
  // The eye is the stance's height above the soldier's present position, so it rises with the
  // climb.
  EXPECT_NEAR(eye.eyePosition.y, p->GetPosition().y + height, 0.01f) << "halfway up, not at the foot";
  CPlayerPose pose;
  pose.InitFromPlayer(*p);
  // Overwrites height with the offset for the head, which the pose must add in the same way.
  CPlayerPose::GetStandardOffset(0, p->GetStance(), forward, height);
  EXPECT_NEAR(pose.GetBodyPoint(0, false).y, p->GetPosition().y + height, 0.01f) << "the head too";
}

TEST_F(actionsClimbTest, TheEventOnTheLadderReversesTheClimbAndASecondSoldierWaits) {
  CPlayer* a = scene.t.Spawn(1, 0, 240, 60);
  CPlayer* b = scene.t.Spawn(2, 0, 238, 64);
  scene.Frame();
  // The probe is never given to the soldier; it only shows which events turn a climb round.
  CPlayerActionClimb probe(*scene.t.level, *a, ladder->GetId());
  CPlayerActionClimb* first = &probe;
  // Event and ladder must both match: another ladder's id or event 15 is refused, and each
  // accepted event flips the direction, so the second one restores it.
  EXPECT_FALSE(first->HandleEvent(16, ladder->GetId() + 1));
  EXPECT_FALSE(first->HandleEvent(15, ladder->GetId()));
  EXPECT_TRUE(first->HandleEvent(16, ladder->GetId()));
  EXPECT_EQ(first->GetDirection(), CLIMB_DOWN);
  EXPECT_TRUE(first->HandleEvent(16, ladder->GetId()));
  EXPECT_EQ(first->GetDirection(), CLIMB_UP);
  // From here first is the real climb, no longer the probe.
  first = WalkToLadder(*a);
  ASSERT_NE(first, nullptr);
  RunUntil(*a, *first, ACTION_CLIMB);
  ASSERT_EQ(first->GetCurrentLeaf(), first);
  // The same goal as the first soldier's leads the second to the same ladder.
  auto* walk = new CPlayerActionGoto(*scene.t.level, *b, CMatVector3(275, 40, 60), 1, 1.0f);
  b->SetAction(walk);
  CPlayerActionClimb* second = nullptr;
  for (int i = 0; i < 1200 && !second; ++i) {
    scene.Frame();
    if (!walk->GetPreSteps().empty()) second = dynamic_cast<CPlayerActionClimb*>(walk->GetPreSteps().front());
  }
  ASSERT_NE(second, nullptr);
  scene.Frames(4);
  // The first has only just left the foot: the second waits in 0.3 s steps until the ladder lets it on.
  CPlayerAction* leaf = second->GetCurrentLeaf();
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->GetType(), ACTION_WAIT);
  EXPECT_FLOAT_EQ(leaf->GetDuration(), 0.3f);
  // Both soldiers share the scene, so the second may move on during the first run already.
  scene.RunUntilIdle(*a, 3000);
  scene.RunUntilIdle(*b, 3000);
  EXPECT_NEAR(b->GetPosition().y, 40.0f, 1.0f);
}

}  // namespace
