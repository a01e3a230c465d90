// Goto and Intercept on real crowd agents: arrival, facing, noise, a vanished target, and the door and
// ladder steps a walk inserts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPlayerActionClimb.h"
#include "game/logic/tactical/CPlayerActionHandleDoor.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/TacticalHarbour.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Walks soldiers over built navigation meshes and checks where they end up and which extra steps
// their walk holds. Each test builds a CMovementScene, spawns players by id, side, x and z, hands
// them an action, advances frames and then reads the player, its agent or the action. An action
// that has ended shows as a null GetAction, so the waiting loops compare the walk pointer with
// GetAction before reading through it. The door tests share one scene text and one door type,
// while the ladder test uses the harbour scene.
CNavBuild MovementSceneOf(const std::string& text, CNavBuildSettings& settings) {
  CNavBuild build;
  std::istringstream in(text);
  std::string error;
  // ASSERT_TRUE cannot stand in a function that returns a value, so an unreadable scene is
  // recorded as a failure and the build is returned all the same.
  EXPECT_TRUE(ReadNavBuildScene(in, build, settings, error)) << error;
  return build;
}

// A floor split by a door strip of area 4 whose polygons carry the closed flag 8.
constexpr const char* kMovementDoorScene =
    "box 0 -1 0 200 0 100\n"
    "box 98 -1 0 102 0 100 4\n"
    "flags 4 9\n";

// The door's own access points come with the door rules; this one has one on each side.
class CMovementTestDoor : public CCombatItemDoor {
 public:
  CMovementTestDoor(CCombat& level, const Logic::CObject* layout) : CCombatItemDoor(level, layout, 1) {}
  // Points are appended to the caller's list. They stand at x 94 and 106, four units outside the
  // strip's edges at 98 and 102, and both pair with its middle at x 100.
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override {
    out.push_back({CMatVector3(94, 0, 50), CMatVector3(100, 0, 50)});
    out.push_back({CMatVector3(106, 0, 50), CMatVector3(100, 0, 50)});
  }
};

}  // namespace

TEST(movementGotoTest, AGotoWithinItsToleranceFinishesOnItsFirstTickWithoutMoving) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  CMatVector3 before;
  p->GetAgent()->GetPosition(before);
  // The target is 0.6 away and the tolerance is 1.0, so the walk has arrived before it starts.
  s.Goto(*p, 50.6f, 50.0f, 1, 1.0f);
  s.Frame();
  EXPECT_EQ(p->GetAction(), nullptr);
  // Further crowd steps would carry the agent off if the finished walk had left it a target to
  // move to.
  s.Frames(10);
  CMatVector3 after, velocity;
  p->GetAgent()->GetPosition(after);
  EXPECT_LT(LogicTest::HorizontalDistance(before, after), 1e-3f);
  EXPECT_LT(p->GetAgent()->GetVelocity(velocity).Length(), 1e-3f);
}

TEST(movementGotoTest, AGotoAcrossTheFloorArrivesWithinStoppingDistanceAndTolerance) {
  for (int32_t side : {0, 2}) {
    CMovementScene s;
    CPlayer* p = s.t.Spawn(1, side, 20, 50);
    const float tolerance = 2.0f;
    s.Goto(*p, 170.0f, 60.0f, 1, tolerance);
    // RunUntilIdle returns its limit, here 2400 frames or 40 seconds, when the walk never ends; a
    // smaller number therefore proves that the action finished.
    const int frames = s.RunUntilIdle(*p, 60 * 40);
    ASSERT_LT(frames, 60 * 40) << "side " << side;
    const float stopping = p->GetAgent()->GetStoppingDistance();
    EXPECT_LE(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(170, 0, 60)),
              stopping + tolerance + 1.0f);
    EXPECT_GT(frames, 60) << "a walk of 150 takes its time";
  }
}

TEST(movementGotoTest, TheTargetHeadingFollowsTheVelocityOnlyAboveThree) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 20);
  // A heading this walk would not produce, so an untouched target heading can be told from one
  // that was updated.
  p->SetHeading(-2.0f);
  s.Goto(*p, 50.0f, 90.0f);
  s.Frame();  // started; the move mode has set the agent's speed
  // The cap has to come after the first frame, because the walk's start sets the speed itself and
  // would overwrite it.
  p->GetAgent()->SetMaxSpeed(2.5f);
  s.Frames(90);
  CMatVector3 v;
  // Without real movement the unchanged heading below would prove nothing.
  EXPECT_GT(p->GetAgent()->GetVelocity(v).Length(), 1.0f);
  EXPECT_FLOAT_EQ(p->GetTargetHeading(), -2.0f);
  p->GetAgent()->SetMaxSpeed(12.0f);
  s.Frames(30);
  // The walk runs straight from z 20 to z 90, and the direction of +z is a quarter turn, pi / 2.
  EXPECT_NEAR(p->GetTargetHeading(), 1.5707964f, 0.05f);
}

TEST(movementGotoTest, NoiseKindsByStanceAndModeTimesTheSneakingShareOnEveryUpdate) {
  // Rows are stances and columns are move modes. Modes 5 and 6 give kind 17 in every stance.
  const int32_t kinds[4][7] = {
      {17, 17, 17, 17, 17, 17, 17},
      {16, 16, 16, 16, 16, 17, 17},
      {11, 15, 13, 12, 12, 17, 17},
      {14, 14, 14, 14, 14, 17, 17},
  };
  CMovementScene s;
  // Each noise level is set to its own index, so the noise read back names the kind that was
  // picked: stance 2 in mode 1 must give 15 times the share.
  for (int k = 0; k < CPerceptionConfig::kNoiseLevels; ++k) s.t.world.perception.noise[k] = float(k);
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  const float share = 1.0f - p->GetCharacter().GetDerivedValue(DERIVED_STEALTH, nullptr);
  // A share of zero would make every expected value zero and hide a wrong kind.
  ASSERT_GT(share, 0.0f);
  std::vector<CPlayerListener*> none;
  for (int32_t stance = 0; stance < 4; ++stance) {
    for (int32_t mode = 0; mode < 7; ++mode) {
      p->SetStance(stance);
      CPlayerActionGoto* a = s.Goto(*p, 150.0f, 50.0f, mode);
      // Tick and Update are called by hand with zero time and no frame is run, so the player stays
      // at its spawn point, 100 units from the target, for all 28 combinations.
      ASSERT_EQ(a->Tick(0.0f, p->GetCharacter().events, none), ACTION_RUNNING);
      // Update adds to noiseInput, so what the previous combination left has to be cleared first.
      p->noiseInput = 0.0f;
      a->Update(0.0f, p->GetCharacter().events, none);
      EXPECT_FLOAT_EQ(p->noiseInput, float(kinds[stance][mode]) * share) << stance << "," << mode;
      a->Update(0.0f, p->GetCharacter().events, none);
      EXPECT_FLOAT_EQ(p->noiseInput, 2.0f * float(kinds[stance][mode]) * share)
          << "even without time passing";
    }
  }
}

TEST(movementGotoTest, AnInterceptFollowsItsTargetAndFailsOnceTheTargetLeavesTheLevel) {
  CMovementScene s;
  CPlayer* hunter = s.t.Spawn(1, 2, 20, 50);
  CPlayer* prey = s.t.Spawn(2, 0, 150, 50);
  auto* intercept = new CPlayerActionIntercept(*s.t.level, *hunter, 2, 1, 2.0f);
  hunter->SetAction(intercept);
  s.Goto(*prey, 150.0f, 90.0f);
  s.Frames(60);
  ASSERT_EQ(hunter->GetAction(), intercept);
  // taken at the hunter's step, before the prey's own step of the frame
  EXPECT_LT(LogicTest::HorizontalDistance(intercept->GetDestination(), prey->GetPosition()), 1.0f);
  // The prey has moved more than 2 units, so a destination stuck at its spawn point would have
  // failed the 1.0 limit above.
  EXPECT_GT(prey->GetPosition().z, 52.0f);
  EXPECT_GT(hunter->GetPosition().x, 25.0f);
  s.t.level->RemovePlayer(2);
  s.Frame();
  EXPECT_EQ(hunter->GetAction(), nullptr);
}

TEST(movementGotoTest, AClosedDoorAheadIsOpenedFirstAndClosedBehindByAnUnalertedSoldier) {
  for (int32_t alert : {1, 5}) {
    CNavBuildSettings settings;
    const CNavBuild build = MovementSceneOf(kMovementDoorScene, settings);
    CMovementScene s(build, settings);
    ASSERT_TRUE(s.t.meshLoaded);
    Logic::CObject marker;
    marker.m_position = CMatVector3(99, 0, 40);
    marker.m_halfExtent = CMatVector3(1, 5, 10);
    auto* door = new CMovementTestDoor(*s.t.level, &marker);
    s.t.level->AddCombatItem(door);
    // A new door starts in state 2, the closed one, which matches the flags 9 (1 + 8) that the
    // scene gives to area 4.
    ASSERT_EQ(door->GetState(), 2);
    CPlayer* p = s.t.Spawn(1, 1, 60, 50);
    p->SetAlertLevel(alert);
    CPlayerActionGoto* walk = s.Goto(*p, 150.0f, 50.0f);
    int frames = 0;
    // Stops on the first frame that shows a step, before the steps are worked off; 600 frames are
    // ten seconds.
    while (p->GetAction() == walk && walk->GetPreSteps().empty() && frames < 600) {
      s.Frame();
      ++frames;
    }
    ASSERT_EQ(p->GetAction(), walk) << "alert " << alert;
    const std::deque<CPlayerAction*>& steps = walk->GetPreSteps();
    // At alert 1 the walk holds open, go through and close; at alert 5 it holds only the opening.
    // The size is asserted because the steps are indexed next.
    ASSERT_EQ(steps.size(), alert == 1 ? 3u : 1u) << "alert " << alert;
    auto* open = dynamic_cast<CPlayerActionHandleDoor*>(steps[0]);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetOperation(), 0);
    EXPECT_EQ(open->GetDoor(), door->GetId());
    EXPECT_LT(p->GetPosition().x, 98.0f) << "the walk waits before the door";
    // The alerted soldier's list ends at index 0, so the reads below would run past it.
    if (alert != 1) continue;
    auto* through = dynamic_cast<CPlayerActionGoto*>(steps[1]);
    ASSERT_NE(through, nullptr);
    // The soldier comes from x 60, which makes 106 the far one of the door's two points.
    EXPECT_NEAR(through->GetDestination().x, 106.0f, 0.5f) << "the far access point";
    EXPECT_EQ(through->GetTolerance(), 1.5f);
    auto* close = dynamic_cast<CPlayerActionHandleDoor*>(steps[2]);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetOperation(), 1);
  }
}

TEST(movementGotoTest, AnOpenDoorOrADoorlessFloorAddsNoDoorStep) {
  CNavBuildSettings settings;
  const CNavBuild build = MovementSceneOf(kMovementDoorScene, settings);
  CMovementScene s(build, settings);
  Logic::CObject marker;
  marker.m_position = CMatVector3(99, 0, 40);
  marker.m_halfExtent = CMatVector3(1, 5, 10);
  auto* door = new CMovementTestDoor(*s.t.level, &marker);
  s.t.level->AddCombatItem(door);
  // State 1 is open. Door state and mesh flags are separate, so the test changes both before the
  // walk begins.
  door->SetState(1, -1);
  // An open door's ground loses the closed flag (the door rules clear it when the door opens).
  Navigation::CNavFootprintObject footprint;
  ASSERT_TRUE(door->GetFootprint(footprint));
  s.t.mesh.ChangeFlagsUnderFootprint(footprint, 8, 0, 64, false);
  CPlayer* p = s.t.Spawn(1, 1, 60, 50);
  CPlayerActionGoto* walk = s.Goto(*p, 150.0f, 50.0f);
  bool stepped = false;
  for (int i = 0; i < 600 && p->GetAction() == walk; ++i) {
    s.Frame();
    // Remembers a step seen in any frame, since a step could be done and gone before the loop
    // ends.
    stepped = stepped || (p->GetAction() == walk && !walk->GetPreSteps().empty());
  }
  EXPECT_FALSE(stepped);
  EXPECT_GT(p->GetPosition().x, 140.0f) << "walked through";
}

TEST(movementGotoTest, ALadderOnAnOffMeshLinkQueuesAClimbOnTheFirstLadderOfItsId) {
  CNavBuild build;
  CNavBuildSettings settings;
  ASSERT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  CMovementScene s(build, settings);
  ASSERT_TRUE(s.t.meshLoaded);
  Logic::CObject other, marker;
  // This ladder carries link id 2 and is added first, so a walk that took the first ladder without
  // comparing ids would fail the id check at the end.
  other.m_idLists[1] = {2};
  marker.m_idLists[1] = {1};  // the crane platform's link
  s.t.level->AddCombatItem(
      new CCombatItemLadder(*s.t.level, CMatVector3(200, 0, 20), &other, CMatVector3(), CMatVector3(), 0.0f));
  auto* ladder = new CCombatItemLadder(*s.t.level, CMatVector3(250, 0, 60), &marker, CMatVector3(246, 0, 60),
                                       CMatVector3(254, 40, 60), 0.0f);
  s.t.level->AddCombatItem(ladder);
  CPlayer* p = s.t.Spawn(1, 1, 215, 60);
  // Built directly because the scene's Goto puts its target at height 0, while this one lies on
  // the platform at height 40.
  auto* walk = new CPlayerActionGoto(*s.t.level, *p, CMatVector3(275, 40, 60), 1, 1.0f);
  p->SetAction(walk);
  int frames = 0;
  while (p->GetAction() == walk && walk->GetPreSteps().empty() && frames < 60 * 20) {
    s.Frame();
    ++frames;
  }
  ASSERT_EQ(p->GetAction(), walk) << frames << " frames, at " << p->GetPosition().x << ","
                                  << p->GetPosition().z;
  ASSERT_EQ(walk->GetPreSteps().size(), 1u);
  auto* climb = dynamic_cast<CPlayerActionClimb*>(walk->GetPreSteps().front());
  ASSERT_NE(climb, nullptr);
  EXPECT_EQ(climb->GetLadderId(), ladder->GetId());
  // The climb is queued near the ladder's foot at x 246, not back at the spawn point 31 units
  // away.
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(246, 0, 60)), 10.0f);
}
