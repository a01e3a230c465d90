// The tutorial's steps, conditions and script over the real rules: a small level with the tutorial's
// soldiers, areas, target dummies, doors and container, and the state machine driven frame by frame.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "game/game/tactical/CAudioEvents.h"
#include "game/game/tactical/CTutorialConditionCamera.h"
#include "game/game/tactical/CTutorialConditionCombatItemStatus.h"
#include "game/game/tactical/CTutorialConditionMercDamageVehicle.h"
#include "game/game/tactical/CTutorialConditionMercInBox.h"
#include "game/game/tactical/CTutorialConditionMercInventory.h"
#include "game/game/tactical/CTutorialConditionPlanMode.h"
#include "game/game/tactical/CTutorialConditionSelectPlayer.h"
#include "game/game/tactical/CTutorialGame.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/game/tests/TutorialLevel.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CVehicle.h"

namespace {

using Game::BK::CTutorialScript;
using GameTest::CTutorialLevel;
using GameTest::CTutorialLevelSetup;
using GameTest::kTutorialKnife;
using Logic::BK::CPlayer;

// Writes a step as one line to compare: "fb " if it falls back, each condition with /H for hold or
// /W for any other mode, then a bar and the door actions. Conditions end in a space and actions
// begin with one, so a step that waits for a box and opens door 100 gives "MercInBox/W | open
// 100".
std::string DumpStep(const Game::BK::CTutorialStep& step) {
  std::ostringstream out;
  if (step.fallBack) out << "fb ";
  for (const Game::BK::CTutorialCondition* c : step.conditions)
    out << c->GetKindName() << (c->mode == Game::BK::TUTORIAL_HOLD ? "/H " : "/W ");
  if (!step.actions.empty()) out << "|";
  for (const Game::BK::CTutorialAction* a : step.actions)
    out << (a->kind == 0 ? " open " : " close ") << a->doorLinkId;
  return out.str();
}

// Compares each step with its expected line, then checks the state of a new script before any
// update. A step's index is its meaning for the other tests, which jump to steps by number, so an
// inserted step shifts them too.
TEST(TutorialScriptTest, TheFiftyEightStepsHoldTheirConditionsAndDoors) {
  // The three held conditions that steps 22 to 25 have in common.
  const std::string h = "MercInBox/H MercStance/H MercStatus/H ";
  const char* const golden[CTutorialScript::kStepCount] = {
      "Camera/W ",
      "Camera/W ",
      "Camera/W ",
      "Camera/W ",
      "SelectPlayer/W ",
      "Camera/W ",
      "SelectPlayer/W ",
      "MercInBox/W ",
      "MercInBox/W MercInBox/W MercInBox/W MercInBox/W | open 100",
      "MercInBox/W MercStance/W | close 100",
      "fb MercInBox/W MercStance/H ",
      "MercInBox/W MercStance/W ",
      "fb MercInBox/W MercStance/H ",
      "MercInBox/W | open 101",
      "MercInBox/W MercStance/W | close 101",
      "MercInBox/H MercStance/H MercDamageVehicle/W ",
      "MercInBox/W MercStance/W ",
      "MercStatus/W MercInBox/H MercStance/H MercDamageVehicle/W ",
      "MercInBox/W MercStance/W ",
      "MercInBox/H MercStance/H MercDamageVehicle/W ",
      "MercInBox/W MercStance/W ",
      "fb MercInBox/H MercStance/H MercStatus/W ",
      "",
      "",
      "",
      "",  // 22 to 25 below
      "fb PlanMode/W ",
      "MercInBox/W | open 102",
      "MercInventory/W | close 102",
      "fb MercInventory/H MercDamageVehicle/W ",
      "MercInventory/W ",
      "MercInventory/H MercInBox/W ",
      "MercInBox/H TargetContext/W ",
      "fb MercInBox/H CombatItemInBox/W ",
      "MercInBox/W | open 103",
      "MercInventory/W | close 103",
      "MercStatus/W ",
      "MercInventory/W | open 104",
      "MercStatus/W ",
      "MercInBox/W | open 105",
      "MercInventory/W | close 105",
      "CombatItemStatus/W ",
      "MercInventory/W ",
      "CombatItemStatus/W ",
      "MercInventory/W ",
      "CombatItemStatus/W ",
      "MercInventory/W ",
      "CombatItemStatus/W ",
      "CombatItemAllGone/W ",
      "MercInBox/W ",
      "MercInventory/W ",
      "CombatItemAllGone/W ",
      "MercInBox/W | open 106",
      "MercInventory/W ",
      "MercInventory/W ",
      "MercInventory/W MercInventory/W ",
      "MercInventory/W ",
      "| open 100 open 101 open 102 open 103 open 105"};
  // Each of these steps holds one PlanMode more than the one before, from none in step 22 to three
  // in step 25, so a plan made earlier has to stay valid while the next is made.
  const std::string planned[4] = {"fb " + h + "PlanMode/W ", "fb " + h + "PlanMode/H PlanMode/W ",
                                  "fb " + h + "PlanMode/H PlanMode/H PlanMode/W ",
                                  "fb " + h + "PlanMode/H PlanMode/H PlanMode/H PlanMode/W "};
  CTutorialLevel tutorial;
  const CTutorialScript& script = tutorial.Script();
  for (int i = 0; i < CTutorialScript::kStepCount; ++i) {
    // Steps 22 to 25 take entries 0 to 3 of planned; their rows in the table are blank fillers
    // that keep the later indices right.
    const std::string expected = i >= 22 && i <= 25 ? planned[i - 22] : std::string(golden[i]);
    EXPECT_EQ(DumpStep(script.GetStep(i)), expected) << "step " << i;
  }
  EXPECT_EQ(script.GetCurrentStep(), 0);
  EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_NOT_YET);
  EXPECT_EQ(script.GetDelay(), 1.0f);
  EXPECT_FALSE(script.IsFinished());
  // Links 1 to 3 and 100 to 106 of the default setup.
  EXPECT_EQ(script.GetIndex().GetDoors().size(), 10u);
  ASSERT_NE(script.GetIndex().FindVehicle("targetdummy_shoot_d"), nullptr);
  EXPECT_EQ(script.GetIndex().FindVehicle("targetdummy_shoot_d")->GetId(), 903);
  ASSERT_NE(script.FindArea("hut_1"), nullptr);
  // The container's knife is halved when the script is made, truncating.
  EXPECT_EQ(tutorial.container->GetContainer().GetSlots().begin()->second.condition, 40);
}

TEST(TutorialScriptTest, TheStartActionsRunAtTheFirstUpdateWhileTheDelayBlocksEveryStep) {
  CTutorialLevel tutorial;
  // Far above the 2.5 that step 0 asks for. If the step were begun or checked during the delay,
  // this value would be reset or the step would pass.
  tutorial.game.camera.panning = 10.0f;
  CPlayer* first = tutorial.Soldier("npc_patient_01");
  CPlayer* second = tutorial.Soldier("npc_patient_02");
  // Taken before the first update, because the start actions wound both patients.
  const float max1 = float(first->GetCharacter().GetConditionBase(0));
  const float max2 = float(second->GetCharacter().GetConditionBase(0));
  tutorial.Update(0.4f);
  CTutorialScript& script = tutorial.Script();
  EXPECT_FALSE(script.IsStartPending());
  EXPECT_FLOAT_EQ(script.GetDelay(), 0.6f);
  EXPECT_EQ(script.GetCurrentStep(), 0);
  Logic::BK::CKnowledgeHuman& knowledge = tutorial.t.level->GetHumanKnowledge();
  for (int link : {1, 2, 3}) EXPECT_TRUE(knowledge.KnowsItem(tutorial.doors[link]->GetId())) << link;
  EXPECT_FALSE(knowledge.KnowsItem(tutorial.doors[100]->GetId()));
  const Logic::BK::CPlayerControlLocal* belgrin = tutorial.army.FindLocalControlConst(4);
  ASSERT_NE(belgrin, nullptr);
  // The start actions leave the fire mode change as a command in Belgrin's queue, so the test
  // searches the queue rather than the soldier.
  bool fireMode = false;
  for (const Logic::BK::CPlayerCommand& c : belgrin->GetQueue())
    fireMode = fireMode || (c.type == Logic::BK::CMD_SET_FIRE_MODE && c.first == 1);
  EXPECT_TRUE(fireMode);
  // The loss is a fifth of the maximum with the fraction cut off: for a maximum of 72, 14.4
  // becomes 14 and 58 is left.
  EXPECT_FLOAT_EQ(first->GetCharacter().health, max1 - float(int(max1 * 20 / 100)));
  // An upper bound, not an exact value: the second patient loses at least two fifths and may be
  // lower, as he is also injured.
  EXPECT_LE(second->GetCharacter().health, max2 - float(int(max2 * 40 / 100)));
  EXPECT_TRUE(second->GetCharacter().flags & Logic::BK::CHARFLAG_INJURED);
  EXPECT_FALSE(first->GetCharacter().flags & Logic::BK::CHARFLAG_INJURED);
  // Start actions run once.
  const float health = first->GetCharacter().health;
  tutorial.Update(0.4f);
  EXPECT_EQ(first->GetCharacter().health, health);
  tutorial.Update(0.3f);  // the delay runs out in this frame: still nothing evaluated
  EXPECT_EQ(script.GetCurrentStep(), 0);
  EXPECT_EQ(tutorial.game.camera.panning, 10.0f);
  tutorial.Update(0.1f);  // step 0 begins: its counter starts again
  EXPECT_EQ(tutorial.game.camera.panning, 0.0f);
  EXPECT_EQ(script.GetCurrentStep(), 0);
  // Just over the threshold of 2.5, so this one check passes the step and sets a new delay of one
  // second.
  tutorial.game.camera.panning = 2.6f;
  tutorial.Update(0.1f);
  EXPECT_EQ(script.GetCurrentStep(), 1);
  EXPECT_EQ(script.GetDelay(), 1.0f);
}

// Takes the script through the first four steps, then tests the centring condition on its own with
// a context, without the script's delays between the checks.
TEST(TutorialScriptTest, CameraStepsPassAtTheirThresholdsAndResetTheirCounterWhenBegun) {
  CTutorialLevel tutorial;
  tutorial.Start();
  Game::BK::CTutorialCameraCounters& camera = tutorial.game.camera;
  // The counter a step watches, a value that must not pass it yet and one that must.
  struct Case {
    float* counter;
    float below, above;
  };
  // The lower values are the limits themselves, so a counter has to exceed its limit: 2.5 does not
  // pass and 2.51 does.
  const Case cases[] = {
      {&camera.panning, 2.5f, 2.51f}, {&camera.rotating, 2.5f, 2.51f}, {&camera.zooming, 1.2f, 1.21f}};
  for (int step = 0; step < 3; ++step) {
    tutorial.Update();  // begins the step: its counter starts at 0
    EXPECT_EQ(*cases[step].counter, 0.0f) << step;
    *cases[step].counter = cases[step].below;
    tutorial.Update();
    EXPECT_EQ(tutorial.Script().GetCurrentStep(), step) << step;
    *cases[step].counter = cases[step].above;
    tutorial.Update();
    ASSERT_EQ(tutorial.Script().GetCurrentStep(), step + 1) << step;
    // Uses up the one second delay that passing a step sets, so the first update of the next round
    // reaches the new step.
    tutorial.Update(1.0f);
  }
  EXPECT_EQ(camera.resets, 0);  // step 3 began as step 2 passed
  tutorial.Update();
  EXPECT_EQ(tutorial.Script().GetCurrentStep(), 3);
  // One reset is enough for step 3, which has no time to reach as the first three have.
  camera.resets = 1;
  tutorial.Update();
  EXPECT_EQ(tutorial.Script().GetCurrentStep(), 4);

  // Centred on a soldier: not yet while the camera is on none, failed for another soldier or one not in
  // the level, met for Belgrin, whose character's name is the one the script gives.
  Game::BK::CTutorialContext context = tutorial.Context();
  Game::BK::CTutorialConditionCamera centred(Game::BK::TUTORIAL_WAIT, 4, "Belgrin");
  // Set before Begin to show that a soldier centred earlier does not count: Begin puts the value
  // back to -1.
  camera.centred = tutorial.Soldier("Tavrik")->GetId();
  centred.Begin(context);
  EXPECT_EQ(camera.centred, -1);
  EXPECT_EQ(centred.Check(context), Game::BK::TUTORIAL_NOT_YET);
  camera.centred = tutorial.Soldier("Tavrik")->GetId();
  EXPECT_EQ(centred.Check(context), Game::BK::TUTORIAL_FAILED);
  // The soldiers have the ids 1 to 6, so this one belongs to nobody in the level.
  camera.centred = 999;
  EXPECT_EQ(centred.Check(context), Game::BK::TUTORIAL_FAILED);
  camera.centred = tutorial.Soldier("Belgrin")->GetId();
  EXPECT_EQ(centred.Check(context), Game::BK::TUTORIAL_MET);
  // A kind the camera condition does not know stays unmet and does not fail.
  EXPECT_EQ(Game::BK::CTutorialConditionCamera(Game::BK::TUTORIAL_WAIT, 9).Check(context),
            Game::BK::TUTORIAL_NOT_YET);
  // A mode other than hold or wait is never met.
  EXPECT_EQ(Game::BK::CTutorialConditionCamera(2, 4, "Belgrin").Check(context), Game::BK::TUTORIAL_NOT_YET);
}

// Sets the condition's time by hand instead of running frames, to test both sides of the two
// second limit.
TEST(TutorialConditionTest, AWrongSelectionFailsOnlyAfterTwoSeconds) {
  CTutorialLevel tutorial;
  Game::BK::CTutorialContext context = tutorial.Context();
  tutorial.game.selection = {tutorial.Soldier("Tavrik")};
  tutorial.game.currentSoldier = tutorial.Soldier("Tavrik");
  // With a single name Begin clears the selection and the current soldier, so the player has to
  // make the choice anew.
  Game::BK::CTutorialConditionSelectPlayer one(Game::BK::TUTORIAL_WAIT, {"Mazzor"});
  one.Begin(context);
  EXPECT_TRUE(tutorial.game.selection.empty());
  EXPECT_EQ(tutorial.game.currentSoldier, nullptr);
  tutorial.game.selection = {tutorial.Soldier("Tavrik")};
  // Exactly two seconds is still within the grace time; 2.01 is past it.
  one.time = 2.0f;
  EXPECT_EQ(one.Check(context), Game::BK::TUTORIAL_NOT_YET);
  one.time = 2.01f;
  EXPECT_EQ(one.Check(context), Game::BK::TUTORIAL_FAILED);
  // The right soldier meets the condition even after the time for a wrong one has run out.
  tutorial.game.selection = {tutorial.Soldier("Mazzor")};
  EXPECT_EQ(one.Check(context), Game::BK::TUTORIAL_MET);
  // Without a squad the condition waits, although the right soldier is still selected.
  tutorial.game.hasSquad = false;
  EXPECT_EQ(one.Check(context), Game::BK::TUTORIAL_NOT_YET);
  tutorial.game.hasSquad = true;

  Game::BK::CTutorialConditionSelectPlayer four(Game::BK::TUTORIAL_WAIT,
                                                {"Mazzor", "Tavrik", "Ruskell", "Belgrin"});
  // Two of the four names are not enough, and the incomplete choice is not a failure here.
  tutorial.game.selection = {tutorial.Soldier("Mazzor"), tutorial.Soldier("Belgrin")};
  four.Begin(context);
  EXPECT_EQ(tutorial.game.selection.size(), 2u);  // several names keep the selection
  EXPECT_EQ(four.Check(context), Game::BK::TUTORIAL_NOT_YET);
  tutorial.game.selection = {tutorial.Soldier("Mazzor"), tutorial.Soldier("Tavrik"),
                             tutorial.Soldier("Ruskell"), tutorial.Soldier("Belgrin")};
  EXPECT_EQ(four.Check(context), Game::BK::TUTORIAL_MET);
}

// Goes through the box, damage and healing tests on one level. The parts share its soldiers, so
// flags changed for one check are put back before the next.
TEST(TutorialConditionTest, MercenaryTestsReadTheRulesSoldiers) {
  CTutorialLevelSetup setup;
  setup.areas["warehouse_a"] = {CMatVector3(10, -10, 10), CMatVector3(5, 20, 5)};  // box 10..20
  CTutorialLevel tutorial(setup);
  Game::BK::CTutorialContext context = tutorial.Context();
  const Logic::CObject* area = tutorial.Script().FindArea("warehouse_a");
  ASSERT_NE(area, nullptr);
  // The point is the middle of the box in x and z, corner 10 plus half extent 5, while y stays at
  // the corner's height.
  EXPECT_EQ(Game::BK::GetAreaPoint(*area).x, 15.0f);
  EXPECT_EQ(Game::BK::GetAreaPoint(*area).y, -10.0f);
  EXPECT_EQ(Game::BK::GetAreaPoint(*area).z, 15.0f);
  // The number after the mode chooses whose place counts: 0 the named soldier, 1 any of them, 2
  // all of them.
  Game::BK::CTutorialConditionMercInBox mazzorIn(Game::BK::TUTORIAL_WAIT, 0, "Mazzor", area);
  Game::BK::CTutorialConditionMercInBox allIn(Game::BK::TUTORIAL_WAIT, 2, "", area);
  Game::BK::CTutorialConditionMercInBox anyIn(Game::BK::TUTORIAL_WAIT, 1, "", area);
  // He is exactly on the far corner of the box, so the edge counts as inside.
  EXPECT_EQ(mazzorIn.Check(context), Game::BK::TUTORIAL_MET);  // Mazzor stands at (20, 20)
  EXPECT_EQ(anyIn.Check(context), Game::BK::TUTORIAL_MET);
  // Tavrik at x 30 and the two beyond him are outside.
  EXPECT_EQ(allIn.Check(context), Game::BK::TUTORIAL_NOT_YET);
  std::vector<Navigation::CNavPoint> markers;
  mazzorIn.CollectMarkers(context, markers);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].value, 0u);
  EXPECT_EQ(markers[0].position.x, 15.0f);

  // A dead named soldier fails even while waiting; "all" of nobody is met.
  tutorial.Soldier("Mazzor")->GetCharacter().flags |= Logic::BK::CHARFLAG_DEAD;
  EXPECT_EQ(mazzorIn.Check(context), Game::BK::TUTORIAL_FAILED);
  // Clears the active flag, which belongs to the player and is separate from the character's dead
  // flag set above. With nobody active, "all" has no one left to fail it.
  for (const char* name : {"Mazzor", "Tavrik", "Ruskell", "Belgrin"}) tutorial.Soldier(name)->SetFlags(0);
  EXPECT_EQ(allIn.Check(context), Game::BK::TUTORIAL_MET);
  EXPECT_EQ(mazzorIn.Check(context), Game::BK::TUTORIAL_FAILED);  // not active
  for (const char* name : {"Mazzor", "Tavrik", "Ruskell", "Belgrin"})
    tutorial.Soldier(name)->SetFlags(CPlayer::kFlagActive);
  // Takes back the death set earlier, which SetFlags does not touch.
  tutorial.Soldier("Mazzor")->GetCharacter().flags = 0;

  // A hit counts at one test only, also one made before the test began.
  Logic::BK::CVehicle* dummy = tutorial.Script().GetIndex().FindVehicle("targetdummy_shoot_a");
  Game::BK::CTutorialConditionMercDamageVehicle hit(Game::BK::TUTORIAL_WAIT, 0, "Belgrin", dummy);
  // The first argument is the attacker's id, and 4 is Belgrin. The check looks for him among the
  // dummy's attackers and then empties the list.
  dummy->TakeDamage(4, 10, 0);
  EXPECT_EQ(hit.Check(context), Game::BK::TUTORIAL_MET);
  EXPECT_TRUE(dummy->GetAttackers().empty());
  EXPECT_EQ(hit.Check(context), Game::BK::TUTORIAL_NOT_YET);
  // Ruskell's hit does not count for Belgrin, yet the check still clears it.
  dummy->TakeDamage(3, 10, 0);  // another soldier's hit is forgotten too
  EXPECT_EQ(hit.Check(context), Game::BK::TUTORIAL_NOT_YET);
  EXPECT_TRUE(dummy->GetAttackers().empty());

  // Healed: hit points at or above the maximum less the rounded injury.
  Logic::BK::CWorldCharacter& patient = tutorial.Soldier("npc_patient_01")->GetCharacter();
  const float base = float(patient.GetConditionBase(0));
  // With 4.5 rounded to 4, the limit is the base less 4: health of exactly that is not below it,
  // and 0.01 less is.
  patient.healthDamage = 4.5f;  // rounds to 4 or 5 as nearbyint does: to even, 4
  patient.health = base - 4.0f;
  EXPECT_FALSE(Game::BK::IsBelowHealableMaximum(patient));
  patient.health = base - 4.01f;
  EXPECT_TRUE(Game::BK::IsBelowHealableMaximum(patient));
  // An injury larger than the whole base must not make a soldier with no health look healable.
  patient.healthDamage = base + 30.0f;
  patient.health = 0.0f;
  EXPECT_FALSE(Game::BK::IsBelowHealableMaximum(patient));
  // Height is ignored: 3 and 4 across give 5, although the points are also 12 apart in y.
  EXPECT_FLOAT_EQ(Game::BK::HorizontalDistance(CMatVector3(0, 5, 0), CMatVector3(3, -7, 4)), 5.0f);
}

// Puts one item at a time in Mazzor's backpack and asks the same inventory condition in three
// ways: in full condition, carried and equipped.
TEST(TutorialConditionTest, FullConditionMeansTheWeaponsQualityClothingsHundredAndAnythingForOtherItems) {
  CTutorialLevel tutorial;
  Game::BK::CTutorialContext context = tutorial.Context();
  Logic::BK::CWorldCharacterInventory& inventory = tutorial.Soldier("Mazzor")->GetCharacter().inventory;
  // An item, the condition it is given and whether that should count as full.
  struct Case {
    int16_t id;
    int16_t condition;
    bool full;
  };
  // A weapon is full at its quality, here 80, the vest at 100, and the medikit even at 0.
  const Case cases[] = {{kTutorialKnife, 79, false},
                        {kTutorialKnife, 80, true},
                        {LogicTest::kCharVest, 99, false},
                        {LogicTest::kCharVest, 100, true},
                        {LogicTest::kCharMedikit, 0, true}};
  for (const Case& c : cases) {
    // The number before the item id selects the question: 2 full condition, 1 carried, 0 equipped.
    Game::BK::CTutorialConditionMercInventory full(Game::BK::TUTORIAL_WAIT, 0, "Mazzor", 2, c.id);
    Game::BK::CTutorialConditionMercInventory carried(Game::BK::TUTORIAL_WAIT, 0, "Mazzor", 1, c.id);
    Game::BK::CTutorialConditionMercInventory equipped(Game::BK::TUTORIAL_WAIT, 0, "Mazzor", 0, c.id);
    // Checked before the item is placed, which also shows that the round before left nothing of
    // the kind behind.
    EXPECT_EQ(carried.Check(context), Game::BK::TUTORIAL_NOT_YET) << c.id;
    // The backpack makes an item carried but not equipped.
    inventory.SetSlot({c.id, 1, c.condition, 0}, Logic::BK::SLOT_BACKPACK, 5);
    EXPECT_EQ(full.Check(context), c.full ? Game::BK::TUTORIAL_MET : Game::BK::TUTORIAL_NOT_YET) << c.id;
    EXPECT_EQ(carried.Check(context), Game::BK::TUTORIAL_MET) << c.id;
    EXPECT_EQ(equipped.Check(context), Game::BK::TUTORIAL_NOT_YET) << c.id;
    // Empties the slot again; a knife left from one round would spoil the carried check of the
    // next.
    inventory.SetSlot(Logic::BK::CItemStack(), Logic::BK::SLOT_BACKPACK, 5);
  }
  // In the weapon slot the same knife counts as equipped.
  inventory.SetSlot({kTutorialKnife, 1, 80, 0}, Logic::BK::SLOT_WEAPON, 0);
  EXPECT_EQ(Game::BK::CTutorialConditionMercInventory(Game::BK::TUTORIAL_WAIT, 0, "Mazzor", 0, kTutorialKnife)
                .Check(context),
            Game::BK::TUTORIAL_MET);
  // An id the rules do not know is never in full condition.
  EXPECT_EQ(
      Game::BK::CTutorialConditionMercInventory(Game::BK::TUTORIAL_WAIT, 0, "Mazzor", 2, 777).Check(context),
      Game::BK::TUTORIAL_NOT_YET);
}

// Writes commands straight into Mazzor's queue, so a plan can be judged without moving anyone, and
// then tests the kinds that depend on the pause.
TEST(TutorialConditionTest, APlanIsAGotoNearTheAreaThenAnAttackOnTheDummy) {
  CTutorialLevel tutorial;
  Game::BK::CTutorialContext context = tutorial.Context();
  Logic::BK::CPlayerControlLocal* mazzor = tutorial.army.FindLocalControl(1);
  ASSERT_NE(mazzor, nullptr);
  // With the default box this is (100, -10, 50), and the dummy stands at (100, 0, 80).
  const CMatVector3 area = Game::BK::GetAreaPoint(*tutorial.Script().FindArea("backyard_shoot_a"));
  const CMatVector3 dummy = tutorial.Script().GetIndex().FindVehicle("targetdummy_shoot_a")->GetPosition();
  Game::BK::CTutorialConditionPlanMode plan(Game::BK::TUTORIAL_WAIT, &tutorial.Script(), 1);
  // Offsets from the area's point and from the dummy, and whether the plan should still be
  // accepted.
  struct Case {
    CMatVector3 gotoOffset, targetOffset;
    bool met;
  };
  // The first goto is 9.9 away across the ground and its 40 of height does not count. In the
  // second only the goto is too far, as the root of 49 + 51.84 is 10.04. In the third only the
  // target is, at exactly 1.0.
  const Case cases[] = {{{9.9f, 40.0f, 0}, {0.9f, 0, 0}, true},
                        {{7.0f, 0, 7.2f}, {0, 0.99f, 0}, false},  // 10.04 across
                        {{0, 0, 5}, {0, 0, 1.0f}, false}};
  auto queueGoto = [&](const CMatVector3& point) {
    Logic::BK::CPlayerCommand command;
    command.InitGoto(point, 0);
    mazzor->GetQueue().push_back(command);
  };
  auto queueAttack = [&](const CMatVector3& point) {
    Logic::BK::CPlayerCommand command;
    command.InitAttackPosition(point);
    mazzor->GetQueue().push_back(command);
  };
  for (const Case& c : cases) {
    // Leftover commands would make the plan longer than two and spoil the next case.
    mazzor->GetQueue().clear();
    queueGoto(area + c.gotoOffset);
    queueAttack(dummy + c.targetOffset);
    EXPECT_EQ(plan.Check(context), c.met ? Game::BK::TUTORIAL_MET : Game::BK::TUTORIAL_NOT_YET)
        << c.gotoOffset.x;
  }
  // Exactly the two commands.
  mazzor->GetQueue().clear();
  // One command is too few, the attack completes the pair, and a third command breaks the plan
  // again.
  queueGoto(area);
  EXPECT_EQ(plan.Check(context), Game::BK::TUTORIAL_NOT_YET);
  queueAttack(dummy);
  EXPECT_EQ(plan.Check(context), Game::BK::TUTORIAL_MET);
  queueGoto(area);
  EXPECT_EQ(plan.Check(context), Game::BK::TUTORIAL_NOT_YET);
  std::vector<Navigation::CNavPoint> markers;
  plan.CollectMarkers(context, markers);
  // One marker for the place to go to and, after it, one for the dummy to attack.
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[1].position.x, dummy.x);

  // Kinds 0 and 4 look at the player's pause and are opposites: one is met while paused, the other
  // while not.
  Game::BK::CTutorialConditionPlanMode pause(Game::BK::TUTORIAL_WAIT, &tutorial.Script(), 0);
  Game::BK::CTutorialConditionPlanMode resume(Game::BK::TUTORIAL_WAIT, &tutorial.Script(), 4);
  EXPECT_EQ(pause.Check(context), Game::BK::TUTORIAL_NOT_YET);
  EXPECT_EQ(resume.Check(context), Game::BK::TUTORIAL_MET);
  tutorial.game.playerPaused = true;
  EXPECT_EQ(pause.Check(context), Game::BK::TUTORIAL_MET);
  EXPECT_EQ(resume.Check(context), Game::BK::TUTORIAL_NOT_YET);
  // Unlike the camera condition, this one fails for a kind it does not know.
  EXPECT_EQ(
      Game::BK::CTutorialConditionPlanMode(Game::BK::TUTORIAL_WAIT, &tutorial.Script(), 5).Check(context),
      Game::BK::TUTORIAL_FAILED);
}

// An area far from every soldier.
const std::pair<CMatVector3, CMatVector3> kTutorialEmptyArea = {CMatVector3(180, -10, 80),
                                                                CMatVector3(5, 20, 5)};

// Step 10 holds a stance and falls back, while step 9 does not fall back, so a failure in step 10
// ends up in step 9.
TEST(TutorialScriptTest, StandingUpInStepTenGoesBackToStepNineAndClosesItsDoorAgain) {
  CTutorialLevelSetup setup;
  // The default box would contain the soldiers and let a wait for this area pass at once; moved
  // away, the step stays until the stance breaks it.
  setup.areas["warehouse_b"] = kTutorialEmptyArea;
  CTutorialLevel tutorial(setup);
  tutorial.Start();
  CTutorialScript& script = tutorial.Script();
  Logic::BK::CCombatItemDoor* door = tutorial.doors[100];
  // The door needs time to open, so it gets up to ten seconds in steps of 0.1 and the assertion
  // below catches one that does not make it.
  door->SetState(Logic::BK::DOOR_OPEN, -1);
  for (int i = 0; i < 100 && door->GetState() != Logic::BK::DOOR_OPEN; ++i) door->Update(0.1f);
  ASSERT_EQ(door->GetState(), Logic::BK::DOOR_OPEN);
  script.SetCurrentStep(10);
  // Stance 1 keeps the held condition. Changing to 2 below breaks it.
  tutorial.Soldier("Mazzor")->SetStance(1);
  tutorial.Update();
  EXPECT_EQ(script.GetCurrentStep(), 10);
  EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_NOT_YET);
  tutorial.Soldier("Mazzor")->SetStance(2);
  tutorial.Update();
  EXPECT_EQ(script.GetCurrentStep(), 9);
  // The failed step is remembered apart from the current one, which has already moved back.
  EXPECT_EQ(script.GetFailedStep(), 10);
  EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_FAILED);
  EXPECT_EQ(script.GetDelay(), 1.0f);
  // A step's actions run when it is entered, also from behind, so the return to step 9 runs its
  // "close 100" again.
  EXPECT_TRUE(CTutorialLevel::DoorIsGoing(door, Logic::BK::DOOR_CLOSED));
}

// Steps 21 to 25 are marked to fall back and step 20 is not, so the walk stops there. Step 15 has
// no such mark and has nowhere to go.
TEST(TutorialScriptTest, AFailureInStepTwentyFiveWalksBackToStepTwentyAndStepFifteenStays) {
  CTutorialLevelSetup setup;
  // Nobody stands in the two moved areas, so a held box condition on them fails at the first
  // check.
  setup.areas["backyard_1"] = kTutorialEmptyArea;
  setup.areas["backyard_shoot_a"] = kTutorialEmptyArea;
  CTutorialLevel tutorial(setup);
  tutorial.Start();
  CTutorialScript& script = tutorial.Script();
  script.SetCurrentStep(25);
  tutorial.Update();
  EXPECT_EQ(script.GetCurrentStep(), 20);
  EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_FAILED);

  script.SetCurrentStep(15);
  // The failure above may have left a delay running; without one the next update checks step 15 at
  // once.
  script.SetDelay(0.0f);
  // Two frames show that the failure is reported again each time, with neither a move nor a new
  // delay.
  for (int frame = 0; frame < 2; ++frame) {
    tutorial.Update();
    EXPECT_EQ(script.GetCurrentStep(), 15);
    EXPECT_EQ(script.GetFailedStep(), 15);
    EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_FAILED);
    EXPECT_EQ(script.GetDelay(), 0.0f);
  }
}

// Enters the last step by passing the one before it, since its door actions run on entry.
TEST(TutorialScriptTest, TheLastStepOpensFiveDoorsAndFinishesASecondLater) {
  CTutorialLevel tutorial;
  tutorial.Start();
  CTutorialScript& script = tutorial.Script();
  // One below the knife's quality of 80, so step 56 keeps waiting until the slot is filled again
  // with a full one.
  tutorial.Soldier("Mazzor")->GetCharacter().inventory.SetSlot({kTutorialKnife, 1, 79, 0},
                                                               Logic::BK::SLOT_BACKPACK, 0);
  script.SetCurrentStep(56);
  tutorial.Update();
  EXPECT_EQ(script.GetCurrentStep(), 56);
  tutorial.Soldier("Mazzor")->GetCharacter().inventory.SetSlot({kTutorialKnife, 1, 80, 0},
                                                               Logic::BK::SLOT_BACKPACK, 0);
  tutorial.Update();
  ASSERT_EQ(script.GetCurrentStep(), 57);
  for (int link : {100, 101, 102, 103, 105})
    EXPECT_TRUE(CTutorialLevel::DoorIsGoing(tutorial.doors[link], Logic::BK::DOOR_OPEN)) << link;
  // Doors 104 and 106 are not among the last step's actions and stay as they were.
  EXPECT_EQ(tutorial.doors[104]->GetState(), Logic::BK::DOOR_CLOSED);
  EXPECT_EQ(tutorial.doors[106]->GetState(), Logic::BK::DOOR_CLOSED);
  // These two frames use up the delay without a check. The next one finds no conditions in step
  // 57, passes it and finishes, which puts the current step back to 0.
  tutorial.Update(0.5f);
  tutorial.Update(0.5f);
  EXPECT_FALSE(script.IsFinished());
  tutorial.Update();
  EXPECT_TRUE(script.IsFinished());
  EXPECT_EQ(script.GetCurrentStep(), 0);
  EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_MET);
}

// Missing objects must leave the script waiting, not failing or following a null pointer. The last
// section does the same for a door that goes away after its condition was made.
TEST(TutorialScriptTest, ASoldierOrDoorTheLevelLacksLeavesItsConditionNotMetAndItsActionUndone) {
  CTutorialLevelSetup setup;
  // Removed by position, so this depends on the order of the default soldiers.
  setup.soldiers.erase(setup.soldiers.begin() + 3);  // Belgrin
  setup.doorLinks.erase(std::find(setup.doorLinks.begin(), setup.doorLinks.end(), 104));
  CTutorialLevel tutorial(setup);
  tutorial.Start();
  CTutorialScript& script = tutorial.Script();
  EXPECT_EQ(script.GetIndex().FindDoor(104), nullptr);
  // Step 15 holds Belgrin's place and stance: without him it waits instead of failing.
  for (int step : {15, 35}) {
    script.SetCurrentStep(step);
    script.SetDelay(0.0f);
    tutorial.Update();
    EXPECT_EQ(script.GetCurrentStep(), step);
    EXPECT_EQ(script.GetState(), Game::BK::TUTORIAL_NOT_YET) << step;
  }
  Game::BK::CTutorialContext context = tutorial.Context();
  EXPECT_EQ(Game::BK::CTutorialConditionPlanMode(Game::BK::TUTORIAL_HOLD, &script, 2).Check(context),
            Game::BK::TUTORIAL_NOT_YET);  // not failed, though on hold
  // Step 37 opens door 104, which is not there; Tavrik's item passes it.
  tutorial.Soldier("Tavrik")->GetCharacter().inventory.SetSlot({kTutorialKnife, 1, 80, 0},
                                                               Logic::BK::SLOT_WEAPON, 0);
  // Step 36 waits on a soldier's status. The patient lost health in the start actions, and full
  // health lets the step pass into 37, whose door action finds nothing to open.
  script.SetCurrentStep(36);
  script.SetDelay(0.0f);
  Logic::BK::CWorldCharacter& patient = tutorial.Soldier("npc_patient_01")->GetCharacter();
  patient.health = float(patient.GetConditionBase(0));
  tutorial.Update();
  EXPECT_EQ(script.GetCurrentStep(), 37);
  // The door condition below is handed this same list. It is empty by then, so an entry could come
  // only from that condition.
  std::vector<Navigation::CNavPoint> markers;
  script.CollectMarkers(tutorial.game, markers);
  EXPECT_TRUE(markers.empty());

  // A door the level removes is looked for again, never read.
  Game::BK::CTutorialConditionCombatItemStatus opened(Game::BK::TUTORIAL_WAIT, tutorial.doors[1], 2);
  EXPECT_EQ(opened.Check(context), Game::BK::TUTORIAL_MET);
  // The id is read before the door goes. The pointer in doors stays behind and is not followed
  // again.
  tutorial.t.level->RemoveCombatItem(tutorial.doors[1]->GetId());
  EXPECT_EQ(opened.Check(context), Game::BK::TUTORIAL_NOT_YET);
  opened.CollectMarkers(context, markers);
  EXPECT_TRUE(markers.empty());
}

// Runs door actions directly, without steps, and checks that each one plays the sound event for
// its door's kind and for no other.
TEST(TutorialScriptTest, DoorsSoundByTheirKindWhenTheScriptOpensAndClosesThem) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
  char pattern[] = "/tmp/ef_tutorialdoors_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const char* const names[] = {"door_open_jail_sliding", "door_close_jail_sliding", "door_open_metal",
                               "door_open_standard",     "door_close_metal",        "door_close_standard_01",
                               "door_close_standard_02"};
  // Four bytes per file will do, as the test asks whether a sound is playing and not what is
  // heard.
  for (const char* name : names) std::ofstream(root + "/" + name + ".wav") << "RIFF";
  {
    // The inner block ends the sound, the events and the level before their directory is deleted.
    // The level is declared last and goes first, as its game state points to the events.
    CSndMainRecording sound;
    sound.AddSoundDirectory(root + "/");
    Game::BK::CAudioEvents events;
    CTutorialLevel tutorial;
    tutorial.game.events = &events;
    Game::BK::CTutorialContext context = tutorial.Context();
    // The action's kind, 0 to open and 1 to close, the door's link and the index of the event
    // expected to play.
    struct Case {
      int kind;
      int link;  // door kind = link % 3
      int event;
    };
    // The links cover the three door kinds: 102 % 3 is 0, 100 % 3 is 1 and 101 % 3 is 2. The doors
    // are opened first, so the later cases have something to close.
    const Case cases[] = {{0, 102, 3}, {0, 100, 2}, {0, 101, 0}, {1, 102, 7}, {1, 100, 6}, {1, 101, 1}};
    for (const Case& c : cases) {
      Logic::BK::CCombatItemDoor* door = tutorial.doors[c.link];
      // Lets a door that an earlier case set in motion come to rest before it gets the next order.
      for (int i = 0; i < 100 && door->GetState() == Logic::BK::DOOR_MOVING; ++i) door->Update(0.1f);
      Game::BK::CTutorialAction action;
      action.kind = c.kind;
      action.doorLinkId = c.link;
      tutorial.Script().RunAction(action, context);
      EXPECT_TRUE(
          CTutorialLevel::DoorIsGoing(door, c.kind == 0 ? Logic::BK::DOOR_OPEN : Logic::BK::DOOR_CLOSED));
      // Goes through the whole range of events, so a second sound started by mistake is found as
      // well. An event without a list counts as silent.
      for (int event = 0; event < Game::BK::CAudioEvents::kEventCount; ++event) {
        const Game::BK::CSoundList* list = events.GetSounds(event);
        bool playing = false;
        if (list != nullptr)
          for (const auto& entry : list->entries) playing = playing || entry.first->IsPlaying();
        EXPECT_EQ(playing, event == c.event) << c.kind << " " << c.link << " " << event;
      }
      // A sound still playing from this case would be counted against the next one.
      events.StopAll();
    }
    // A kind that is neither open nor close; the call has only to return.
    Game::BK::CTutorialAction other;
    other.kind = 2;
    other.doorLinkId = 100;
    tutorial.Script().RunAction(other, context);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
