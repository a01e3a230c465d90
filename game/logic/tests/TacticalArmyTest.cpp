// The army block: soldiers that left, planning on pause changes, and the order of the control steps.
#include <gtest/gtest.h>

#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;
using LogicTest::CTacticalTestLevel;

// Puts local controls and an AI controller on a small test level and checks what their steps do to
// the soldiers. In the first test the pause argument of the army's Update decides whether the
// controls are planning, and queued commands turn into actions on an unpaused step. The checks
// build on one another, since each Update works on the state the last one left. The second test
// skips the queue and hands a command straight to an AI control.
TEST(tacticalArmyTest, ControlsStepWithThePauseAndLeaversAreRemoved) {
  CTacticalTestLevel t;
  ASSERT_TRUE(t.meshLoaded);
  std::vector<std::string> trace;
  LogicTest::CRecordingCombatListener listener(trace);
  t.level->AddListener(&listener);
  CArmy army(t.world.random, "");
  CPlayer* a = t.Spawn(1, 0, 10, 10);
  CPlayer* b = t.Spawn(2, 0, 20, 10);
  CPlayer* c = t.Spawn(3, 0, 30, 10);
  CPlayerControlLocal* ca = army.AddLocalControl(*a, *t.level, 0);
  CPlayerControlLocal* cb = army.AddLocalControl(*b, *t.level, 1);
  army.AddLocalControl(*c, *t.level, 2);
  // Lookup goes by player id and not by squad index: id 2 finds the control added with index 1,
  // and an unknown id gives null.
  EXPECT_EQ(army.FindLocalControl(2), cb);
  EXPECT_EQ(army.FindLocalControlConst(3)->GetSquadIndex(), 2);
  EXPECT_EQ(army.FindLocalControl(9), nullptr);

  army.Update(true, 0.1f, t.level.get());
  EXPECT_TRUE(ca->IsPlanning() && cb->IsPlanning());
  EXPECT_EQ(army.GetController().updates, 0u);
  // While planning, the second wait is appended instead of replacing the first, so both are still
  // queued after the paused step.
  ca->QueueWait(1.0f);
  ca->QueueWait(1.0f);
  army.Update(true, 0.1f, t.level.get());
  EXPECT_EQ(a->GetAction(), nullptr);  // no control steps while paused
  EXPECT_EQ(ca->GetQueue().size(), 2u);

  b->SetFlags(0);  // inactive: its control is not stepped
  cb->QueueWait(1.0f);
  army.Update(false, 0.1f, t.level.get());
  EXPECT_FALSE(ca->IsPlanning());
  ASSERT_NE(a->GetAction(), nullptr);
  EXPECT_EQ(a->GetAction()->GetType(), ACTION_WAIT);
  EXPECT_EQ(cb->GetQueue().size(), 1u);
  EXPECT_EQ(army.GetController().updates, 1u);

  // SetLeft just marks the control; the next army step takes the soldier out of the level and
  // drops his control.
  army.FindLocalControl(3)->SetLeft(true);
  army.Update(false, 0.1f, t.level.get());
  EXPECT_EQ(t.level->GetPlayer(3), nullptr);
  EXPECT_EQ(army.FindLocalControl(3), nullptr);
  EXPECT_EQ(trace, std::vector<std::string>{"level:OnPlayerRemoved(3)"});

  // Of three controls one has left, so taking out another leaves 1. The returned control belongs
  // to the caller, who has to delete it.
  CPlayerControlLocal* taken = army.RemoveLocalControl(2);
  EXPECT_EQ(taken, cb);
  EXPECT_EQ(army.GetLocalControls().size(), 1u);
  delete taken;
  army.ClearLocalControls();
  EXPECT_TRUE(army.GetLocalControls().empty());
}

TEST(tacticalArmyTest, TheAIControlRunsTheCallForHelpAndTheControllerIgnoresTheLevel) {
  CTacticalTestLevel t;
  ASSERT_TRUE(t.meshLoaded);
  CAIArmyController controller(t.world.random, "");
  controller.RegisterLevel(t.level.get(), nullptr);
  t.level->AddListener(&controller);
  CPlayer* guard = t.Spawn(4, 2, 50, 50);
  auto* control = new CPlayerControlAI(*t.level, *guard, &controller);
  controller.AddControl(4, control);
  EXPECT_EQ(controller.GetControl(4), control);
  CPlayerCommand call;
  call.InitCallHelp(CMatVector3(1, 0, 2), 1);
  control->ExecuteCommand(call);
  ASSERT_NE(guard->GetAction(), nullptr);
  EXPECT_EQ(guard->GetAction()->GetType(), ACTION_CALL_HELP);
  EXPECT_EQ(control->GetCurrent().type, CMD_CALL_HELP);
  // No soldier has id 9, so this removal must pass without effect.
  t.level->RemovePlayer(9);
  t.level->Update(0.1f);
  controller.Update(0.1f, t.level.get());
  EXPECT_EQ(controller.updates, 1u);
  controller.Clear();
  EXPECT_EQ(controller.GetControl(4), nullptr);
}
