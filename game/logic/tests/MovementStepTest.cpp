// The soldier step: visibility, noise, turning, armour and camouflage by the world mesh's area, body
// states, move modes, the dying falls and the step of a dead soldier.
#include <gtest/gtest.h>

#include <cmath>

#include <sstream>

#include "game/logic/ai/CLevelLights.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPlayerActionAccessLadder.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionClimb.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// A step that no order below level 3 may cancel.
class CMovementStubbornStep : public CPlayerAction {
 public:
  // Lasts 0.2 s, about 12 frames, and reports ACTION_WAIT, so a test can tell it from the step
  // that replaces it.
  CMovementStubbornStep(CCombat& level, CPlayer& player) : CPlayerAction(level, player, 0.2f, ACTION_WAIT) {}
  int32_t Update(float, CCharacterEventQueue&, const CListeners& listeners) override {
    return UpdateTimed(listeners);
  }
  void Notify(CPlayerListener&) override {}
  int32_t GetInterruptProtection() override { return 3; }
};

// A soldier on the ladder's rungs: the climb's own timed part, without a ladder under it.
class CMovementRungsStep : public CPlayerAction {
 public:
  // The hour-long duration and the constant ACTION_RUNNING keep the step from ending by itself
  // within a test. The type ACTION_CLIMB is what gets the dying soldier the fall from the ladder.
  CMovementRungsStep(CCombat& level, CPlayer& player) : CPlayerAction(level, player, 3600.0f, ACTION_CLIMB) {}
  int32_t Update(float, CCharacterEventQueue&, const CListeners&) override { return ACTION_RUNNING; }
  void Notify(CPlayerListener&) override {}
  int32_t GetInterruptProtection() override { return 1; }
};

// Reads the character's own queue, not the scene's trace, so events queued earlier count too
// unless the caller clears them first.
int MovementCountEvents(const CPlayer& p, int32_t type) {
  int n = 0;
  for (const CCharacterEvent& e : p.GetCharacter().events.GetEvents()) n += e.type == type;
  return n;
}

}  // namespace

// The first frame samples 0.3 ambient + 0.2 sun = 0.5 for the side 0 soldier, while the side 2
// soldier keeps 1.0. The raised ambient shows up at the next sample, so the frames until the value
// changes measure the interval.
TEST(movementStepTest, AMercenarysVisibilityIsSampledOnItsFirstStepThenAtMostEveryFifthOfASecond) {
  CMovementScene s;
  CLevelLights& lights = s.t.level->GetLightSampler();
  lights.m_ambient = 0.3f;
  lights.m_sunIntensity = 0.2f;
  CPlayer* merc = s.t.Spawn(1, 0, 50, 50);
  CPlayer* enemy = s.t.Spawn(2, 2, 80, 50);
  s.Frame();
  EXPECT_FLOAT_EQ(merc->visibility, 0.5f);
  EXPECT_EQ(enemy->visibility, 1.0f);
  lights.m_ambient = 0.9f;
  int frames = 1;
  while (std::fabs(merc->visibility - 0.5f) < 1e-6f && frames < 60) {
    s.Frame();
    ++frames;
  }
  // The first sample fell on frame 1, so the interval is one frame less than the count. Samples
  // happen on whole frames, hence the slack of one and a half steps above 0.2 s.
  const float period = float(frames - 1) * LogicTest::kMovementStep;
  EXPECT_GE(period, 0.2f);
  EXPECT_LE(period, 0.2f + 1.5f * LogicTest::kMovementStep);
  EXPECT_FLOAT_EQ(merc->visibility, 1.1f) << "ambient and the open sun add up, unclamped";
  EXPECT_EQ(enemy->visibility, 1.0f);
}

// The first frame moves the input into the level and empties the input; the decay starts on the
// next one. The level falls in a straight line by 1 per second: 30 frames of 1/60 s leave 0.5, 30
// more about 0, and two spare frames absorb the rounding so that exactly 0 can be asked for.
TEST(movementStepTest, ANoiseInputOfOneDecaysToNothingInOneMoreSecond) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  p->noiseInput = 1.0f;
  s.Frame();
  EXPECT_EQ(p->noiseLevel, 1.0f);
  EXPECT_EQ(p->noiseInput, 0.0f);
  s.Frames(30);
  EXPECT_NEAR(p->noiseLevel, 0.5f, 1e-3f);
  s.Frames(30);
  EXPECT_NEAR(p->noiseLevel, 0.0f, 1e-4f);
  s.Frames(2);
  EXPECT_EQ(p->noiseLevel, 0.0f);
}

TEST(movementStepTest, TurningGoesTheShorterWayByTurnsPerSecondAndLandsOnTheTarget) {
  const float step = 0.8f * 6.2831853f * LogicTest::kMovementStep;  // upright, idle
  // One step is 0.8 x 2 pi / 60, about 0.084 rad. From 3.0 to -3.0 the way up through pi is 0.28
  // rad against 6 the other way, so the heading grows; from 3.1 the same step passes pi to 3.184
  // and is stored as -3.099.
  const struct {
    float from, to, afterOne;
  } cases[] = {{0.0f, 1.0f, step},
               {3.0f, -3.0f, 3.0f + step},
               {3.1f, -3.0f, 3.1f + step - 6.2831853f},
               {-0.5f, -1.5f, -0.5f - step}};
  for (const auto& c : cases) {
    CMovementScene s;
    CPlayer* p = s.t.Spawn(1, 0, 50, 50);
    s.Frame();  // idle: move mode 4
    p->SetHeading(c.from);
    p->SetTargetHeading(c.to);
    s.Frame();
    EXPECT_NEAR(p->GetHeading(), c.afterOne, 1e-4f) << c.from << " to " << c.to;
    // The longest turn is 1 rad, just under 12 steps, so 13 frames in all are enough. The exact
    // comparison needs the last, shorter step to land on the target and not overshoot.
    s.Frames(12);
    EXPECT_EQ(p->GetHeading(), WrapAngle(c.to)) << c.from << " to " << c.to;
  }
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  p->SetStance(STANCE_LYING);
  s.Frame();
  p->SetHeading(0.0f);
  p->SetTargetHeading(2.0f);
  s.Frame();
  EXPECT_NEAR(p->GetHeading(), 0.2f * 6.2831853f * LogicTest::kMovementStep, 1e-5f) << "lying turns slowly";
}

// The soldier stays put while the map placement slides the mesh's bands under it. The table counts
// from area 0, so area 1 takes entry 2, woods, and 20 / 100 gives 0.2; area 3 takes urban, 0.3.
// The side 2 soldier owns the same suit and still reads 0 for both values.
TEST(movementStepTest, ArmourAndCamouflageOfAMercenaryByTheWorldMeshAreaUnderIt) {
  CMovementScene s;
  SClothingData suit;
  suit.clothingClass = 4;
  suit.armor = 15;
  suit.camoDesert = 10;
  suit.camoWoods = 20;
  suit.camoUrban = 30;
  suit.camoNight = 40;
  s.t.world.Add(std::make_unique<CItemDescription>(int16_t(70), 0, suit), 500);
  // Bands 30 map units wide of areas 1..7 and 9; the map's first coordinate runs along them.
  CNavBuild worldBuild;
  const int areas[] = {1, 2, 3, 4, 5, 6, 7, 9};
  for (int a : areas) {
    // Area a spans 30a to 30a + 30, so its centre is 30a + 15: area 1 at 45, area 7 at 225. The
    // case at 1000 lies past the last band, which ends at 300.
    CNavBuildBox band = NavTest::Box(30.0f * a, -1, 0, 30.0f * a + 30.0f, 0, 30);
    band.area = uint8_t(a);
    worldBuild.AddBox(band);
  }
  Navigation::CNavMeshRECAST worldMesh("world");
  const std::vector<uint8_t> bytes = worldBuild.BuildNavigationFile(CNavBuildSettings());
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(worldMesh.Load(in, "", 0));
  s.t.definitions.push_back(s.t.world.definition);
  s.t.definitions.back().items = {70};
  CPlayer* merc = s.t.SpawnFrom(s.t.definitions.back(), 1, 50, 50);
  CPlayer* enemy = s.t.Spawn(2, 2, 150, 50);
  enemy->GetCharacter().inventory.AddItemById(70, true);
  ASSERT_EQ(merc->GetCharacter().inventory.GetClothingValue(-1), 15);
  // Clothing value c[t] (1 desert .. 4 night) by area, c = {4, 2, 1, 3, 1, 3, 2}; area 7 and the areas
  // beyond the table (the mesh allows up to 63) have none.
  const struct {
    float centreX;
    float camouflage;
  } cases[] = {{45, 0.2f},  {75, 0.1f},  {105, 0.3f}, {135, 0.1f}, {165, 0.3f},
               {195, 0.2f}, {225, 0.0f}, {285, 0.0f}, {1000, 0.0f}};
  for (const auto& c : cases) {
    // The soldier at level (50, 50) lies 5 map units on in both map coordinates from the centre.
    s.t.sector.SetMapPlacement(&worldMesh, CMatVector3(0, 0, 0), CMatVector2(c.centreX - 5.0f, 10.0f));
    s.Frame();
    EXPECT_NEAR(merc->camouflage, c.camouflage, 1e-6f) << "map x " << c.centreX;
    EXPECT_NEAR(merc->armourValue, 0.15f, 1e-6f);
    EXPECT_EQ(enemy->camouflage, 0.0f);
    EXPECT_EQ(enemy->armourValue, 0.0f);
  }
  // The last centre was (995, 10): level z to the map's first coordinate, level x to its second.
  EXPECT_EQ(s.t.sector.LevelToMap(CMatVector3(50, 7, 20)).x, 997.0f);
  // Level distances shrink to a tenth on the map: 995 + 20 / 10 = 997 and 10 + 50 / 10 = 15. The
  // level height 7 enters neither.
  EXPECT_EQ(s.t.sector.LevelToMap(CMatVector3(50, 7, 20)).y, 15.0f);
}

TEST(movementStepTest, BodyStateByAlertLevelAndSideWithAnIdlePoseOnEachChange) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 5, 50, 50);
  s.Listen(*p, "p");
  // The second case repeats the first, so it changes no state and must add no pose.
  const struct { int32_t alert, state; } cases[] = {{1, 1}, {1, 1}, {7, 2}, {9, 2}, {6, 0}, {1, 1}};
  int poses = 0;
  for (const auto& c : cases) {
    const int32_t before = p->GetBodyState();
    p->SetAlertLevel(c.alert);
    s.Frame();
    EXPECT_EQ(p->GetBodyState(), c.state) << "alert " << c.alert;
    poses += before != c.state;
    EXPECT_EQ(s.Count("p:SetIdlePose(" + std::to_string(c.state) + ")") > 0, true);
  }
  // The check in the loop is also met by a pose from an earlier case, so the totals are compared
  // too: as many poses as state changes.
  int told = 0;
  for (const std::string& line : s.trace) told += line.rfind("p:SetIdlePose(", 0) == 0;
  EXPECT_EQ(told, poses);
  CPlayer* merc = s.t.Spawn(2, 0, 80, 50);
  merc->SetAlertLevel(8);
  s.Frame();
  EXPECT_EQ(merc->GetBodyState(), 0) << "only side 5 cowers";
}

// Takes one soldier through the exceptions in turn, undoing most of them before the next so that
// their effects do not mix. UpdateMoveMode is called directly after the first Goto because a whole
// frame would already start it.
TEST(movementStepTest, TheMoveModeFollowsTheGotoAndItsExceptions) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 4) << "idle";
  s.Goto(*p, 150.0f, 50.0f, 0);
  p->UpdateMoveMode();
  EXPECT_EQ(p->GetMoveMode(), 4) << "not started yet";
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 0) << "the Goto's own";
  EXPECT_FLOAT_EQ(p->GetAgent()->GetMaxSpeed(), p->GetMoveSpeed());
  p->SetStance(STANCE_CROUCHING);
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 1);
  p->SetStance(STANCE_UPRIGHT);
  p->GetCharacter().health = 10.0f;
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 3) << "wounded";
  p->GetCharacter().health = 40.0f;
  // Lives on the stack and is registered by address, so it must be removed again before the test
  // returns.
  CPlayerActionWait holder(*s.t.level, *p, 10.0f);
  p->AddHoldingAction(&holder);
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 5);
  EXPECT_EQ(p->GetAgent()->GetMaxSpeed(), 0.0f);
  p->RemoveHoldingAction(&holder);
  p->GetCharacter().stunTimer = 1.0f;
  p->UpdateMoveMode();
  EXPECT_EQ(p->GetMoveMode(), 5) << "lockout";
  p->GetCharacter().stunTimer = 0.0f;
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 0);
  CCombatItemLadder* ladder = CCombatItemLadder::Create(
      *s.t.level, nullptr, p->GetPosition() + CMatVector3(5, 0, 0), p->GetPosition() + CMatVector3(5, 40, 2));
  // Pushed onto the running Goto as a step before it, so the ladder sets the mode although a Goto
  // is under way.
  p->GetAction()->PushPreStep(new CPlayerActionAccessLadder(*s.t.level, *p, ladder->GetId(), 1));
  s.Frames(2);  // the grant puts the (absent) weapon away first
  EXPECT_EQ(p->GetMoveMode(), 6) << "on a ladder";
  EXPECT_EQ(p->GetAgent()->GetMaxSpeed(), 0.0f);
  s.Goto(*p, 150.0f, 50.0f, 99);
  s.Frames(2);
  EXPECT_EQ(p->GetMoveMode(), 4) << "a mode outside the tables";
  // An idle soldier has mode 4, as the first check shows; the dying flag takes precedence and
  // gives 6.
  p->SetAction(nullptr);
  p->GetCharacter().flags |= CHARFLAG_DYING;
  p->UpdateMoveMode();
  EXPECT_EQ(p->GetMoveMode(), 6) << "dying";
}

TEST(movementStepTest, AnExhaustedMercenaryRunningAGotoWalksAndSaysSo) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  s.t.Spawn(2, 2, 180, 90);  // an enemy in the level keeps the stamina from coming back
  s.Frames(2);
  s.Goto(*p, 150.0f, 50.0f, 0);
  p->GetCharacter().stamina = 0.0f;
  // Empties the queue so that the count of event 55 covers just the next frame.
  p->GetCharacter().events.Clear();
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 1);
  EXPECT_EQ(MovementCountEvents(*p, 55), 1);
  p->GetCharacter().stamina = 30.0f;
  s.Frame();
  EXPECT_EQ(p->GetMoveMode(), 0);
}

// The stubborn step has protection 3 and holds the fall off until it runs out. The rungs step has
// protection 1 and gives way on the next frame, though an hour long, and its climb type leads to
// the ladder fall.
TEST(movementStepTest, ADyingSoldierFallsForwardOrFromTheLadderOnceItsStepLetsIt) {
  {
    CMovementScene s;
    CPlayer* p = s.t.Spawn(1, 2, 50, 50);
    s.Listen(*p, "p");
    p->SetAction(new CMovementStubbornStep(*s.t.level, *p));
    p->GetCharacter().flags |= CHARFLAG_DYING;
    s.Frame();
    EXPECT_NE(p->GetBodyState(), 4) << "the running step refuses";
    EXPECT_EQ(p->GetAction()->GetType(), ACTION_WAIT);
    // 20 frames are about 0.33 s, past the step's 0.2 s, so the fall has taken over by then.
    s.Frames(20);
    ASSERT_NE(p->GetAction(), nullptr);
    EXPECT_EQ(p->GetAction()->GetType(), ACTION_DYING_FALL_FORWARD);
    EXPECT_EQ(p->GetBodyState(), 4);
    EXPECT_EQ(s.Count("p:SetIdlePose(4)"), 1);
    EXPECT_EQ(p->GetMoveMode(), 6);
    s.Frame();
    EXPECT_EQ(p->GetStance(), STANCE_LYING);
    EXPECT_EQ(s.Count("p:OnDyingFallForward()"), 1);
  }
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 2, 50, 50);
  p->SetAction(new CMovementRungsStep(*s.t.level, *p));
  s.Frame();
  p->GetCharacter().flags |= CHARFLAG_DYING;
  s.Frame();
  ASSERT_NE(p->GetAction(), nullptr);
  EXPECT_EQ(p->GetAction()->GetType(), ACTION_DYING_FALL_LADDER);
  EXPECT_EQ(p->GetBodyState(), 4);
}

TEST(movementStepTest, ADeadSoldierStillAdvancesEventsVisibilityAndPositionButNeitherTicksNorMoves) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  s.Listen(*p, "p");
  s.Frame();
  p->GetCharacter().flags |= CHARFLAG_DEAD;
  s.Frame();
  ASSERT_FALSE(p->IsActive());
  EXPECT_EQ(p->GetAgent(), nullptr);
  EXPECT_EQ(s.Count("p:OnDied(1)"), 1);
  // Handed over after the death: that it is still not started 20 frames later shows that a dead
  // soldier's action is not ticked.
  auto* wait = new CPlayerActionWait(*s.t.level, *p, 5.0f);
  p->SetAction(wait);
  // Drops the lines up to the death, so the event count and the search for OnMove see just what
  // follows.
  s.trace.clear();
  CCharacterEvent e;
  InitCharacterEventAtOrigin(e, 30, 0.0f);
  p->GetCharacter().events.Post(e);
  s.t.level->GetLightSampler().m_ambient = 0.4f;
  // Longer than the 0.2 s between visibility samples, so the new ambient of 0.4 must have been
  // picked up.
  s.Frames(20);
  EXPECT_EQ(s.Count("p:OnCharacterEvent(30)"), 1);
  EXPECT_FLOAT_EQ(p->visibility, 0.4f);
  EXPECT_EQ(p->GetPosition().x, 50.0f);
  EXPECT_TRUE(wait->IsNotStarted());
  for (const std::string& line : s.trace) EXPECT_EQ(line.find("OnMove"), std::string::npos) << line;
}

// Both soldiers get an already expired timer (-1), so one direct UpdateCharacterTime call triggers
// the effect. The civilian's health rises from 0 to 1, which must leave no feedback and no event
// 0; the bleeding soldier's loss must be reported once.
TEST(movementStepTest, ARisingHealthIsNoDamageAndALossIsReportedWithItsNewFlags) {
  CMovementScene s;
  CPlayer* civilian = s.t.Spawn(1, 5, 50, 50);
  s.Listen(*civilian, "c");
  civilian->GetCharacter().health = 0.0f;
  civilian->GetCharacter().flags |= CHARFLAG_DYING;
  civilian->GetCharacter().dyingTimer = -1.0f;
  civilian->SetAction(new CMovementStubbornStep(*s.t.level, *civilian));
  civilian->UpdateCharacterTime(LogicTest::kMovementStep, false);
  EXPECT_EQ(civilian->GetCharacter().GetRoundedPoints(0), 1) << "woke with 1 health";
  for (const std::string& line : s.trace) EXPECT_EQ(line.find("Feedback"), std::string::npos) << line;
  EXPECT_EQ(MovementCountEvents(*civilian, 0), 0);

  CPlayer* merc = s.t.Spawn(2, 0, 80, 50);
  s.Listen(*merc, "m");
  merc->GetCharacter().bleeding = 5;
  merc->GetCharacter().bleedingTimer = -1.0f;
  merc->UpdateCharacterTime(LogicTest::kMovementStep, true);
  EXPECT_EQ(s.Count("m:ShowFeedbackMessagePlain(5,0)"), 1);
}

// The first soldier holds a weapon, yet its armament value is none, so five frames give five idles
// and no action. The second also starts with none, but the rifle added later begins a draw on the
// very next frame.
TEST(movementStepTest, OnlyAWeaponTheSoldierCanDrawStartsADraw) {
  CMovementScene s;
  SWeaponData odd;
  odd.weaponClass = 6;  // no armament of its own
  s.t.world.Add(std::make_unique<CItemDescription>(int16_t(71), 0, odd), 1000);
  CPlayer* p = s.t.Spawn(1, 0, 50, 50, 71);
  ASSERT_NE(p->GetCharacter().inventory.GetWeapon(), nullptr);
  ASSERT_EQ(p->GetArmamentValue(), CPlayer::kArmamentNone);
  s.Listen(*p, "p");
  s.Frames(5);
  EXPECT_EQ(p->GetAction(), nullptr);
  EXPECT_EQ(s.Count("p:OnIdle()"), 5) << "idles instead of drawing on every step";

  CPlayer* q = s.t.Spawn(2, 0, 80, 50);
  ASSERT_EQ(q->GetArmamentValue(), CPlayer::kArmamentNone);
  q->GetCharacter().inventory.AddItemById(LogicTest::kCharRifle, true);
  s.Frame();
  ASSERT_NE(q->GetAction(), nullptr);
  EXPECT_EQ(q->GetAction()->GetType(), ACTION_CHANGE_ARMAMENT);
  EXPECT_EQ(q->GetWaitingCommandType(), 4);
}
