// The action base: timing, start and steps, rewards, notifications, hits and protections; the kinds'
// types, durations and protections.
#include <gtest/gtest.h>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionAccessContainer.h"
#include "game/logic/tactical/CPlayerActionAccessLadder.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"
#include "game/logic/tactical/CPlayerActionAttackRepeated.h"
#include "game/logic/tactical/CPlayerActionBeg.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionChangeOutfit.h"
#include "game/logic/tactical/CPlayerActionChangeStance.h"
#include "game/logic/tactical/CPlayerActionClimb.h"
#include "game/logic/tactical/CPlayerActionCommunicate.h"
#include "game/logic/tactical/CPlayerActionDisarm.h"
#include "game/logic/tactical/CPlayerActionDyingFallForward.h"
#include "game/logic/tactical/CPlayerActionDyingFallLadder.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionGuard.h"
#include "game/logic/tactical/CPlayerActionHandleDoor.h"
#include "game/logic/tactical/CPlayerActionHeal.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tactical/CPlayerActionJamming.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerActionPlantExplosives.h"
#include "game/logic/tactical/CPlayerActionPlantMine.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerActionRepair.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionSetFireMode.h"
#include "game/logic/tactical/CPlayerActionStagger.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerActionThrowGrenade.h"
#include "game/logic/tactical/CPlayerActionTrade.h"
#include "game/logic/tactical/CPlayerActionTriggerRemote.h"
#include "game/logic/tactical/CPlayerActionUseActivator.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;
using LogicTest::CRecordingPlayerListener;
using LogicTest::CTacticalTestLevel;

namespace {

// A timed action whose start may queue a pre-step and whose update may fail.
class CScriptedAction : public CPlayerAction {
 public:
  CScriptedAction(CCombat& level, CPlayer& player, float duration, int32_t type = ACTION_WAIT)
      : CPlayerAction(level, player, duration, type) {}
  int32_t Start(CCharacterEventQueue&) override {
    // The pushed step belongs to the action from here on. Clearing the pointer keeps a second
    // start from queueing the same object again after the action has dropped it.
    if (preStep) PushPreStep(preStep);
    preStep = nullptr;
    return startResult;
  }
  // The time step is ignored because the base keeps the elapsed time; UpdateTimed just judges it.
  // The counter rises before the outcome is chosen, so failing updates count too.
  int32_t Update(float, CCharacterEventQueue&, const CListeners& listeners) override {
    ++updates;
    return fail ? ACTION_FAILED : UpdateTimed(listeners);
  }
  // Leaves "p:OnIdle()" in the trace, the mark by which the tests count notifications.
  void Notify(CPlayerListener& listener) override { listener.OnIdle(); }
  CPlayerAction* preStep = nullptr;
  int32_t startResult = ACTION_RUNNING;
  bool fail = false;
  int updates = 0;
};

class tacticalActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body, so no test runs on a level
    // without its mesh.
    ASSERT_TRUE(t.meshLoaded);
    soldier = t.Spawn(1, 0, 50, 50);
    // Effective agility 100 gives speed 1, so in tests that leave it alone a tick of 0.5 adds
    // exactly 0.5 to the elapsed time.
    SetAgility(100, 0);
  }
  void SetAgility(int32_t agility, int32_t penalty) {
    soldier->GetCharacter().values[CHARVAL_AGILITY] = agility;
    soldier->GetCharacter().penalties[CHARVAL_AGILITY] = penalty;
  }
  int32_t Tick(CPlayerAction& a, float dt) { return a.Tick(dt, soldier->GetCharacter().events, listeners); }
  CTacticalTestLevel t;
  CPlayer* soldier = nullptr;
  // Members are initialised in the order they are declared: the listener is built with the trace
  // and the list with the listener's address, so these three must keep their order.
  std::vector<std::string> trace;
  CRecordingPlayerListener listener{trace, "p", true};
  std::vector<CPlayerListener*> listeners{&listener};
};

}  // namespace

TEST_F(tacticalActionTest, TheTimedPartEndsStrictlyAfterItsDurationAndReportsTwiceAtTheEnd) {
  CScriptedAction a(*t.level, *soldier, 1.0f);
  EXPECT_EQ(Tick(a, 0.5f), ACTION_RUNNING);
  EXPECT_FALSE(a.IsDone());
  EXPECT_EQ(Tick(a, 0.5f), ACTION_RUNNING);
  EXPECT_FALSE(a.IsDone());                  // 1.0 is not above 1.0
  EXPECT_EQ(Tick(a, 0.5f), ACTION_RUNNING);  // the finishing update still reports running
  EXPECT_TRUE(a.IsDone());
  EXPECT_EQ(Tick(a, 0.5f), ACTION_FINISHED);
  // Four ticks but three updates: once the action is done, the next tick answers finished without
  // updating it.
  EXPECT_EQ(a.updates, 3);
  // There is not one speed report per tick: one comes ahead of the notification and two belong to
  // the end.
  EXPECT_EQ(trace, (std::vector<std::string>{"p:OnActionSpeed(1)", "p:OnIdle()", "p:OnActionSpeed(1)",
                                             "p:OnActionSpeed(1)"}));
}

TEST_F(tacticalActionTest, SpeedFollowsEffectiveAgility) {
  // The cases fit 0.7 + 0.3 * effective / 100, where effective is the value less the penalty and
  // not below 0. So 40 - 50 counts as 0 and gives 0.7, while 60 - 10 = 50 gives 0.85.
  const struct {
    int32_t agility, penalty;
    float speed;
  } cases[] = {{40, 50, 0.7f}, {100, 0, 1.0f}, {60, 10, 0.85f}};
  for (const auto& c : cases) {
    SetAgility(c.agility, c.penalty);
    // The duration is far above the single one-second tick, so the elapsed time read below is
    // simply that second times the speed.
    CScriptedAction a(*t.level, *soldier, 10.0f);
    Tick(a, 1.0f);
    EXPECT_NEAR(a.GetElapsed(), c.speed, 1e-5f) << c.agility;
    EXPECT_NEAR(GetActionSpeed(*soldier), c.speed, 1e-5f);
  }
}

TEST_F(tacticalActionTest, StartStepsAndFailures) {
  // A start that queues a step does not advance the action's own time on the first tick.
  auto* a = new CScriptedAction(*t.level, *soldier, 1.0f);
  // The step lasts 0.1, so one tick of 0.5 takes it past its end, yet it needs another tick to
  // report that and be removed.
  a->preStep = new CScriptedAction(*t.level, *soldier, 0.1f);
  EXPECT_EQ(Tick(*a, 0.5f), ACTION_RUNNING);
  EXPECT_EQ(a->GetElapsed(), 0.0f);
  // While a step is queued, the leaf is that step and not the action that queued it.
  EXPECT_EQ(a->GetCurrentLeaf(), a->GetPreSteps().front());
  EXPECT_EQ(Tick(*a, 0.5f), ACTION_RUNNING);  // the step's finishing update
  EXPECT_EQ(Tick(*a, 0.5f), ACTION_RUNNING);  // the step reports 2 and goes
  EXPECT_TRUE(a->GetPreSteps().empty());
  // The tick that removes the step does not advance the action either; its own time starts with
  // the tick after.
  EXPECT_EQ(a->GetElapsed(), 0.0f);
  EXPECT_EQ(a->GetCurrentLeaf(), a);
  delete a;
  // A Goto's first tick only starts it.
  CPlayerActionGoto walk(*t.level, *soldier, CMatVector3(80, 0, 50), 0, 1.5f);
  EXPECT_EQ(Tick(walk, 0.5f), ACTION_RUNNING);
  EXPECT_EQ(walk.GetElapsed(), 0.0f);
  // A failing step fails the whole tree; a start that answers 0 or 2 ends at once.
  CScriptedAction outer(*t.level, *soldier, 1.0f);
  auto* failing = new CScriptedAction(*t.level, *soldier, 1.0f);
  failing->fail = true;
  // The step passes to the outer action when that starts, so the test does not delete it.
  outer.preStep = failing;
  // This tick starts the outer action and queues the step; the step first fails in the next one.
  Tick(outer, 0.1f);
  EXPECT_EQ(Tick(outer, 0.1f), ACTION_FAILED);
  for (int32_t r : {ACTION_FAILED, ACTION_FINISHED}) {
    CScriptedAction s(*t.level, *soldier, 1.0f);
    s.startResult = r;
    EXPECT_EQ(Tick(s, 0.1f), r);
    // The elapsed time is put past the duration, which is the same strict condition that makes an
    // action done, although no update has run.
    EXPECT_GT(s.GetElapsed(), s.GetDuration());
  }
}

TEST_F(tacticalActionTest, NotificationsComeOncePerRun) {
  // Five ticks of 0.5 stay below the duration of 3 even without the reset, so the second
  // notification can come only from the new run.
  CScriptedAction a(*t.level, *soldier, 3.0f);
  for (int i = 0; i < 3; ++i) Tick(a, 0.5f);
  a.Reset(soldier->GetCharacter().events);
  EXPECT_FALSE(a.IsNotified());
  for (int i = 0; i < 2; ++i) Tick(a, 0.5f);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "p:OnIdle()"), 2);
}

TEST_F(tacticalActionTest, AFinishedRewardIsScaledByWisdom) {
  soldier->GetCharacter().values[CHARVAL_WISDOM] = 50;
  const int32_t before = soldier->GetCharacter().experience.points;
  CScriptedAction a(*t.level, *soldier, 0.1f);
  a.SetReward(22);
  // One tick is enough: the reward is paid in the finishing update, before a tick answers
  // finished.
  Tick(a, 0.5f);
  // Wisdom 50 lets three quarters through: 22 * 0.75 = 16.5, which becomes 17. The event below
  // carries this scaled amount, not the 22 that was set.
  EXPECT_EQ(soldier->GetCharacter().experience.points, before + 17);
  const auto& events = soldier->GetCharacter().events.GetEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, 44);
  EXPECT_EQ(events.back().value, 17);
  EXPECT_FLOAT_EQ(events.back().delay, 0.2f);
}

TEST_F(tacticalActionTest, ALevelGainIsRemarkedAndReportedForAMercenaryOnly) {
  for (int32_t side : {0, 2}) {
    // Both passes share the level and its recorded statistics, so without clearing them the second
    // pass would still see the mercenary's entries.
    t.world.network.added.clear();
    t.world.network.achievements.clear();
    CPlayer* p = t.Spawn(10 + side, side, 60, 60);
    CWorldCharacter& c = p->GetCharacter();
    c.values[CHARVAL_WISDOM] = 50;
    c.experience.level = 9;
    // 23 points short of 23013, so the gain of 30 * 0.75 = 22.5, rounded to 23, carries the total
    // over the limit for the next level.
    c.experience.points = 22990;
    EXPECT_TRUE(CPlayer::GainExperience(*p, c.experience, 30, *t.level));  // 23 points
    EXPECT_EQ(c.experience.points, 23013);
    // The order matters: the points event comes first and the level event second. Both sides get
    // the two events; the statistic and the achievement are reported for side 0 alone.
    ASSERT_EQ(c.events.GetEvents().size(), 2u);
    EXPECT_EQ(c.events.GetEvents()[0].type, 44);
    EXPECT_EQ(c.events.GetEvents()[0].value, 23);
    EXPECT_EQ(c.events.GetEvents()[1].type, 45);
    EXPECT_FLOAT_EQ(c.events.GetEvents()[1].delay, 0.2f);
    if (side == 0) {
      EXPECT_EQ(t.world.network.added, (std::vector<std::pair<int32_t, int32_t>>{{NETSTAT_LEVELUPS, 1}}));
      EXPECT_EQ(t.world.network.achievements, std::vector<int32_t>{74});
    } else {
      EXPECT_TRUE(t.world.network.added.empty());
      EXPECT_TRUE(t.world.network.achievements.empty());
    }
    // The result tells whether a level was gained, not whether points were. Another 23 points lead
    // to 23036, which crosses no limit.
    EXPECT_FALSE(CPlayer::GainExperience(*p, c.experience, 30, *t.level));
  }
}

TEST_F(tacticalActionTest, HitsByActionType) {
  auto& queue = soldier->GetCharacter().events;
  CPlayerActionWait wait(*t.level, *soldier, 5.0f);
  Tick(wait, 1.0f);
  wait.InterruptByHit(queue, 10);
  // The hit throws away the second already waited, so the wait begins again after the stagger.
  EXPECT_EQ(wait.GetElapsed(), 0.0f);
  ASSERT_EQ(wait.GetPreSteps().size(), 1u);
  EXPECT_EQ(wait.GetCurrentLeaf()->GetType(), ACTION_STAGGER);
  EXPECT_FLOAT_EQ(wait.GetCurrentLeaf()->GetDuration(), 0.5f);
  CPlayerActionGoto walk(*t.level, *soldier, CMatVector3(80, 0, 50), 0, 1.5f);
  // This walk has not been ticked yet; a hit queues the stagger even before the action has
  // started.
  walk.InterruptByHit(queue, 10);
  EXPECT_EQ(walk.GetPreSteps().size(), 1u);
  CPlayerActionAim aim(*t.level, *soldier, CMatVector3(80, 0, 50));
  Tick(aim, 1.0f);  // queues the turn
  Tick(aim, 1.0f);  // already facing
  // Only this third tick counts as aiming, which is why 0.1 is missing from the time left below.
  Tick(aim, 0.1f);
  ASSERT_TRUE(aim.IsNotified());
  EXPECT_NEAR(aim.GetAimTimeLeft(), aim.GetAimTime() - 0.1f, 1e-5f);
  aim.InterruptByHit(queue, 10);
  // the hit gives back 0.57 s of aiming, never more than a fresh aim needs
  EXPECT_FLOAT_EQ(aim.GetAimTimeLeft(), aim.GetAimTime());
  EXPECT_FALSE(aim.IsNotified());
  EXPECT_EQ(aim.GetPreSteps().size(), 1u);
  CPlayerActionClimb climb(*t.level, *soldier, 3);
  // A climb takes the hit without a stagger, so nothing is queued in front of it.
  climb.InterruptByHit(queue, 10);
  EXPECT_TRUE(climb.GetPreSteps().empty());
}

TEST_F(tacticalActionTest, ProtectedStepsRefuseCancellation) {
  // The soldier owns the action from here on. A stagger has protection 2, and a cancellation
  // succeeds when its strength is at least the protection: 0 and 1 are refused, 2 passes.
  soldier->SetAction(new CPlayerActionStagger(*t.level, *soldier));
  EXPECT_FALSE(soldier->CancelAction(0));
  EXPECT_FALSE(soldier->CancelAction(1));
  EXPECT_TRUE(soldier->CancelAction(2));
  EXPECT_EQ(soldier->GetAction(), nullptr);
  EXPECT_TRUE(soldier->CancelAction(0));  // nothing to cancel
  auto* wait = new CPlayerActionWait(*t.level, *soldier, 5.0f);
  // The wait alone has protection 0 and would yield to strength 0. The climb queued in front of it
  // has protection 1, and that is what counts.
  wait->PushPreStep(new CPlayerActionClimb(*t.level, *soldier, 1));
  soldier->SetAction(wait);
  EXPECT_FALSE(soldier->CancelAction(0));  // the leaf decides
  EXPECT_TRUE(soldier->CancelAction(1));
  // For a ladder the protection depends on the last argument: 2 gives 4 and 0 gives none. The
  // table in the next test covers 1, which gives none as well.
  CPlayerActionAccessLadder onLadder(*t.level, *soldier, 1, 2), mounting(*t.level, *soldier, 1, 0);
  EXPECT_EQ(onLadder.GetInterruptProtection(), 4);
  EXPECT_EQ(mounting.GetInterruptProtection(), 0);
}

TEST_F(tacticalActionTest, EveryKindHasItsTypeDurationAndProtection) {
  CCombat& L = *t.level;
  CPlayer& P = *soldier;
  const CMatVector3 x(1, 0, 1);
  struct Kind {
    // The unique pointer makes a row impossible to copy, so the loop below has to take the rows by
    // reference.
    std::unique_ptr<CPlayerAction> action;
    int32_t type;
    float duration;
    int32_t protection;
  };
  // No action in the table is ticked, so these are the values the constructors leave. The checks
  // after the loop pick rows by index, so a new row belongs at the end. Several kinds share a
  // type: the four attacks are all 6, both stance changes 12.
  Kind kinds[] = {
      {std::make_unique<CPlayerActionGoto>(L, P, x, 0, 1.5f), 0, 3600, 0},
      {std::make_unique<CPlayerActionIntercept>(L, P, 2, 0, 1.5f), 0, 3600, 0},
      {std::make_unique<CPlayerActionClimb>(L, P, 1), 1, 3600, 1},
      {std::make_unique<CPlayerActionAccessLadder>(L, P, 1, 1), 2, 3600, 0},
      {std::make_unique<CPlayerActionAccessContainer>(L, P, 4), 3, 1.0f, 0},
      {std::make_unique<CPlayerActionRotateTo>(L, P, x), 4, 10.0f, 0},
      {std::make_unique<CPlayerActionAim>(L, P, x), 5, 3600, 0},
      {std::make_unique<CPlayerActionAttack>(L, P, x), 6, 3600, 0},
      {std::make_unique<CPlayerActionAttackPlayer>(L, P, 2, 1), 6, 3600, 0},
      {std::make_unique<CPlayerActionAttackRepeated>(L, P, 2, 1), 6, 3600, 0},
      {std::make_unique<CPlayerActionMeleeAttack>(L, P, 2, 1, false), 6, 1.0f, 0},
      {std::make_unique<CPlayerActionJamming>(L, P), 7, 3.5f, 0},
      {std::make_unique<CPlayerActionReload>(L, P), 8, 3.5f, 0},
      {std::make_unique<CPlayerActionCallHelp>(L, P, x, 1, nullptr), 9, 2.33f, 0},
      {std::make_unique<CPlayerActionCommunicate>(L, P, 2), 10, 3.0f, 0},
      {std::make_unique<CPlayerActionTrade>(L, P, 2), 11, 3.0f, 0},
      {std::make_unique<CPlayerActionChangeStance>(L, P, true), 12, 0.3f, 0},  // up from upright
      {std::make_unique<CPlayerActionTakeStance>(L, P, 1), 12, 3600, 0},
      {std::make_unique<CPlayerActionHeal>(L, P, 2), 13, 5.0f, 0},
      {std::make_unique<CPlayerActionRepair>(L, P, 2), 14, 5.0f, 0},
      {std::make_unique<CPlayerActionDisarm>(L, P, 4), 15, 6.17f, 0},
      {std::make_unique<CPlayerActionPlantMine>(L, P, x), 16, 6.17f, 0},
      {std::make_unique<CPlayerActionPlantExplosives>(L, P, 4, 1), 17, 5.33f, 0},
      {std::make_unique<CPlayerActionTriggerRemote>(L, P), 18, 1.0f, 0},
      {std::make_unique<CPlayerActionThrowGrenade>(L, P, x, x, 1.0f), 19, 1.23f, 0},  // a near throw standing
      {std::make_unique<CPlayerActionHandleDoor>(L, P, 3, 4, 0), 20, 2.83f, 0},
      {std::make_unique<CPlayerActionChangeArmament>(L, P, 0), 21, 1.0f, 0},
      {std::make_unique<CPlayerActionChangeOutfit>(L, P), 22, 0.1f, 0},
      {std::make_unique<CPlayerActionGuard>(L, P), 23, 3600, 0},
      {std::make_unique<CPlayerActionDyingFallForward>(L, P), 24, 1.17f, 0},
      {std::make_unique<CPlayerActionDyingFallLadder>(L, P), 25, 3600, 4},
      {std::make_unique<CPlayerActionWait>(L, P, 2.5f), 26, 2.5f, 0},
      {std::make_unique<CPlayerActionBeg>(L, P, 4.0f), 27, 4.0f, 0},
      {std::make_unique<CPlayerActionSetFireMode>(L, P, 1), 28, 0.1f, 0},
      {std::make_unique<CPlayerActionStagger>(L, P), 29, 0.5f, 2},
      {std::make_unique<CPlayerActionUseActivator>(L, P, 4), 30, 1.0f, 0},
  };
  for (Kind& k : kinds) {
    EXPECT_EQ(k.action->GetType(), k.type);
    EXPECT_FLOAT_EQ(k.action->GetDuration(), k.duration) << k.type;
    EXPECT_EQ(k.action->GetInterruptProtection(), k.protection) << k.type;
  }
  // Row 4 is the container and row 25 the door, whose second number is the target object. Row 7
  // attacks a point rather than a character, so its target id is -1.
  EXPECT_EQ(kinds[4].action->GetTargetId(), 4);
  EXPECT_EQ(kinds[25].action->GetTargetObjectId(), 4);
  EXPECT_EQ(kinds[7].action->GetTargetId(), -1);
  // The kinds that finish at once end as soon as their steps have run.
  CPlayerActionSetFireMode mode(L, P, 2);
  // Two ticks of 0.01 stay far below this kind's duration of 0.1, so the finish on the second one
  // does not come from the timer.
  EXPECT_EQ(Tick(mode, 0.01f), ACTION_RUNNING);
  EXPECT_EQ(Tick(mode, 0.01f), ACTION_FINISHED);
}
