// The army's AI: the pause, inactive soldiers, shared sightings, stepping aside for blocking allies, the
// reaction timer, brain set-up, retargeting, defender swaps, the random pick, calls for help and the first
// plans of a new brain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CGroupPath.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/behaviours/CombatBehaviours.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/ai/behaviours/PatrolBehaviours.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tests/AiIdleBrain.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "game/logic/tests/ShootingScene.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;
using LogicTest::CTacticalTestLevel;

namespace {

// One tick at 60 a second. Expected values are worked out with this same float, so they round as
// the code under test does.
constexpr float kArmyTestStep = 1.0f / 60.0f;

// A level with a controller of its own generator, so that the controller's draws can be counted apart
// from the soldiers'.
struct ArmyTestFixture {
  // The controller draws from its own generator with a fixed seed, while the soldiers' controls
  // draw from the world's. A test can thus copy one generator and predict its draws without the
  // other disturbing them.
  ArmyTestFixture() : controllerRandom(77), controller(controllerRandom, "") {
    controller.RegisterLevel(t.level.get(), nullptr);
  }
  // The body runs before the members are destroyed, so the controls go while the level and its
  // soldiers still exist.
  ~ArmyTestFixture() { controller.Clear(); }

  // A control without a brain, taken over by the controller.
  CPlayerControlAI& Bare(CPlayer& p) {
    // No brain is attached, so just the parts of the control that work without one run: blocking
    // allies, reveal entries and the reaction timer. Tests fill in order and target by hand where
    // the controller looks at them.
    auto* c = new CPlayerControlAI(*t.level, p, &controller);
    controller.AddControl(p.GetId(), c);
    return *c;
  }
  // A control with its brain set up from an order of the kind (no path object).
  CPlayerControlAI& WithBrain(CPlayer& p, int32_t kind) {
    CAIOrder order;
    order.kind = kind;
    // Passing an empty target leaves it to the controller to find a post or route, or to fall back
    // on the soldier's own place.
    EXPECT_TRUE(controller.AddControl(p, *t.level, order, CAIOrderTarget()));
    return *controller.GetControl(p.GetId());
  }

  // The order of these members matters: the controller is built last from the generator and
  // destroyed first, ahead of the level it was registered with.
  CTacticalTestLevel t;
  CBaseRandom controllerRandom;
  CAIArmyController controller;
};

// How many 32-bit draws took the generator from `before` to `after` (up to 8; -1 beyond).
int ArmyTestDraws(const CBaseRandom& before, const CBaseRandom& after) {
  // Tries each count k by drawing k times from a copy of before and comparing what follows with
  // after. If two draws lie between them, k of 0 and 1 fail and 2 matches. The work is done on
  // copies, so neither generator moves on.
  for (int k = 0; k <= 8; ++k) {
    CBaseRandom a = before;
    for (int i = 0; i < k; ++i) a.NextU32();
    CBaseRandom b = after;
    CBaseRandom c = a;
    // Two values in a row have to agree, as a single 32-bit match could come about by chance.
    if (c.NextU32() == b.NextU32() && c.NextU32() == b.NextU32()) return k;
  }
  return -1;
}

}  // namespace

// Three soldiers tell the cases apart: one under local control, one with an AI and one whose flags
// are cleared later. Each of the AI soldiers has a queued wait, which would turn into an action as
// soon as its control ran.
TEST(aiArmyTest, APausedArmyRunsNoAIAndAnInactiveSoldierDoesNothing) {
  CTacticalTestLevel t;
  ASSERT_TRUE(t.meshLoaded);
  CArmy army(t.world.random, "");
  army.GetController().RegisterLevel(t.level.get(), nullptr);
  CPlayer* merc = t.Spawn(1, 0, 10, 10);
  CPlayer* guard = t.Spawn(2, 2, 40, 10);
  CPlayer* asleep = t.Spawn(3, 2, 60, 10);
  army.AssignControl(*merc, *t.level, CAIOrder());
  CAIOrder order;
  order.kind = 3;
  army.AssignControl(*guard, *t.level, order);
  army.AssignControl(*asleep, *t.level, order);
  CPlayerControlLocal* local = army.FindLocalControl(1);
  CPlayerControlAI* ai = army.GetController().GetControl(2);
  CPlayerControlAI* sleeper = army.GetController().GetControl(3);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(ai, nullptr);
  ASSERT_NE(ai->GetBrainPtr(), nullptr);
  EXPECT_EQ(army.FindControl(1), local);
  EXPECT_EQ(army.FindControl(2), ai);
  EXPECT_EQ(army.FindControl(9), nullptr);
  ai->QueueWait(1.0f);
  CKnowledgePlayer seen;
  seen.observedId = 1;
  seen.kind = PERCEIVED_SEEN;
  seen.age = 0.0f;
  // A record of age 0 serves as a clock for the control: it stays at 0 while the army is paused
  // and reads 0.1 after one running update.
  ai->GetKnowledge().UpdatePlayer(seen);
  // A copy and not a reference, since the comparison after the update needs the old value.
  const CReactionTimer before = ai->GetReactionTimer();

  // With the first argument true the army is paused. The local controls switch to planning, while
  // the AI controller does not even count the update.
  army.Update(true, 0.1f, t.level.get());
  EXPECT_TRUE(local->IsPlanning()) << "the local controls' pause handling runs";
  EXPECT_EQ(army.GetController().updates, 0u);
  EXPECT_EQ(guard->GetAction(), nullptr);
  EXPECT_EQ(ai->GetQueue().size(), 1u);
  EXPECT_EQ(ai->GetKnowledge().GetPlayers()[0].age, 0.0f);
  EXPECT_EQ(ai->GetReactionTimer().remaining, before.remaining);

  // Without its active flag the soldier is passed over: neither its queue nor its reaction timer
  // moves, although the controller itself is updated.
  asleep->SetFlags(0);
  sleeper->QueueWait(1.0f);
  const CReactionTimer sleeping = sleeper->GetReactionTimer();
  army.Update(false, 0.1f, t.level.get());
  EXPECT_EQ(army.GetController().updates, 1u);
  ASSERT_NE(guard->GetAction(), nullptr);
  EXPECT_EQ(guard->GetAction()->GetType(), ACTION_WAIT);
  EXPECT_FLOAT_EQ(ai->GetKnowledge().GetPlayers()[0].age, 0.1f);
  EXPECT_EQ(asleep->GetAction(), nullptr) << "not even its queued commands";
  EXPECT_EQ(sleeper->GetQueue().size(), 1u);
  EXPECT_EQ(sleeper->GetReactionTimer().remaining, sleeping.remaining);

  // Leavers go with their soldiers before the controls step.
  ai->SetLeft(true);
  // A control marked as having left takes its soldier out of the level on the next update.
  // RemoveControl further down takes the control alone and leaves the soldier standing.
  army.Update(false, 0.1f, t.level.get());
  EXPECT_EQ(army.GetController().GetControl(2), nullptr);
  EXPECT_EQ(t.level->GetPlayer(2), nullptr);
  army.RemoveControl(1);
  EXPECT_EQ(army.FindLocalControl(1), nullptr);
  EXPECT_NE(t.level->GetPlayer(1), nullptr) << "removing a control keeps the soldier";
}

// Half a second at 60 ticks a second makes 30 ticks. The entry is fed and counted down on each of
// them and erased on the one that finds its time used up.
TEST(aiArmyTest, ARevealEntryOfHalfASecondLastsThirtyTicks) {
  ArmyTestFixture f;
  CPlayer* p = f.t.Spawn(1, 2, 20, 20);
  CPlayerControlAI& c = f.Bare(*p);
  // The second entry has no time left from the start, so the first update drops it without feeding
  // it.
  c.GetBrainInfo().order.reveal = {{5, 0.5f}, {6, 0.0f}};
  c.Update(kArmyTestStep, *f.t.level);
  ASSERT_EQ(c.GetBrainInfo().order.reveal.size(), 1u) << "an entry at 0 goes at once";
  int fed = 1;  // the first tick above
  int ticks = 1;
  while (!c.GetBrainInfo().order.reveal.empty() && ticks < 100) {
    // Taking a sixtieth away 30 times may leave a tiny remainder instead of 0. The threshold, 2 to
    // the power of -23, keeps such a remainder from counting as one more feeding tick.
    fed += c.GetBrainInfo().order.reveal[0].seconds > 1.0f / 8388608.0f;
    c.Update(kArmyTestStep, *f.t.level);
    ++ticks;
  }
  EXPECT_EQ(fed, 30);
  EXPECT_EQ(ticks, 31) << "30 feeding ticks, erased on the 31st";
}

// The rules are tried in order, and the first that tells the two apart decides: hostile sides
// never step aside, between allied sides the higher number does, a soldier without AI is always
// given way to, then the lower plan priority yields. Only with all of that equal do a standing
// evasion and the doors count.
TEST(aiArmyTest, BlockingAlliesEvadeByTheTieRules) {
  struct SCase {
    const char* what;
    int32_t ownSide, otherSide;
    bool otherAI;
    int32_t ownPriority, otherPriority;
    bool otherEvadesOwn;
    int32_t ownId, otherId;
    int32_t ownAction, otherAction;
    bool evades;
  };
  // In the two cases of a standing evasion the ids decide. With own id 2, the other, id 1, already
  // steps aside, and this one stays. With own id 1, the evasion of id 2 does not count, and this
  // one moves as well.
  const SCase cases[] = {
      {"hostile sides never", 2, 0, false, 0, 0, false, 1, 2, ACTION_NONE, ACTION_NONE, false},
      {"the lower side waits", 2, 5, false, 0, 0, false, 1, 2, ACTION_NONE, ACTION_NONE, false},
      {"the higher side steps aside", 5, 2, false, 0, 0, false, 1, 2, ACTION_NONE, ACTION_NONE, true},
      {"a soldier without AI is evaded", 2, 2, false, 3, 0, false, 1, 2, ACTION_NONE, ACTION_NONE, true},
      {"a lower-priority other waits", 2, 2, true, 2, 1, false, 1, 2, ACTION_NONE, ACTION_NONE, false},
      {"a higher-priority other is evaded", 2, 2, true, 1, 2, false, 1, 2, ACTION_NONE, ACTION_NONE, true},
      {"equal: the lower id already evading", 2, 2, true, 0, 0, true, 2, 1, ACTION_NONE, ACTION_NONE, false},
      {"equal: the higher id evading", 2, 2, true, 0, 0, true, 1, 2, ACTION_NONE, ACTION_NONE, true},
      {"equal: at a door against no door", 2, 2, true, 0, 0, false, 1, 2, ACTION_HANDLE_DOOR, ACTION_NONE,
       false},
      {"equal: both at doors", 2, 2, true, 0, 0, false, 1, 2, ACTION_HANDLE_DOOR, ACTION_HANDLE_DOOR, true},
  };
  for (const SCase& k : cases) {
    ArmyTestFixture f;
    ASSERT_TRUE(f.t.meshLoaded);
    CPlayer* own = f.t.Spawn(k.ownId, k.ownSide, 50, 50);
    CPlayer* other = f.t.Spawn(k.otherId, k.otherSide, 51, 50);
    CPlayerControlAI& c = f.Bare(*own);
    c.GetBrainInfo().plan.priority = k.ownPriority;
    // An other without a control stands for a soldier whom no AI moves, so his priority never
    // comes into play.
    if (k.otherAI) f.Bare(*other).GetBrainInfo().plan.priority = k.otherPriority;
    if (k.otherEvadesOwn) other->GetCrowding().AddEvasion(k.ownId);
    // Stand-ins for what each is doing: an endless action of the type asked.
    struct SArmyTestAction : CPlayerAction {
      // The action lasts 1000 s and its Update keeps answering that it is running, so its type is
      // still in place when the blocking rule looks at it.
      SArmyTestAction(CCombat& l, CPlayer& p, int32_t type) : CPlayerAction(l, p, 1000.0f, type) {}
      int32_t Update(float, CCharacterEventQueue&, const CListeners&) override { return ACTION_RUNNING; }
      void Notify(CPlayerListener&) override {}
    };
    if (k.ownAction != ACTION_NONE) own->SetAction(new SArmyTestAction(*f.t.level, *own, k.ownAction));
    if (k.otherAction != ACTION_NONE)
      other->SetAction(new SArmyTestAction(*f.t.level, *other, k.otherAction));
    // The evasion plan takes over the soldier's alert level. Setting 3 here makes the check of the
    // plan's level below tell it from a default.
    own->SetAlertLevel(3);
    CBlockingRecord blocking;
    blocking.playerId = k.otherId;
    // The record is entered by hand, so no crowd has to be simulated until two soldiers really
    // block each other.
    own->GetCrowding().GetBlockingRecords().push_back(blocking);
    c.Update(kArmyTestStep, *f.t.level);
    const CBrainPlan& plan = c.GetBrainInfo().plan;
    EXPECT_EQ(plan.behaviour == BEHAVIOUR_EVADE_OTHER_PLAYER, k.evades) << k.what;
    EXPECT_EQ(own->GetCrowding().IsEvading(k.otherId), k.evades) << k.what;
    // Where the soldier stays put there is no evasion plan to look at, so the checks below are
    // skipped.
    if (!k.evades) continue;
    EXPECT_EQ(plan.level, 3) << k.what;
    EXPECT_EQ(plan.priority, 4) << k.what;
    ASSERT_EQ(plan.commands.size(), 1u) << k.what;
    EXPECT_EQ(plan.commands[0].type, CMD_GOTO) << k.what;
    EXPECT_EQ(plan.commands[0].first, 1) << k.what;
  }
}

// The neighbour has no control, so the soldier gives way at once. The plan then lives as long as
// it has commands, and its end also takes back the entry in the crowding that names the evaded
// soldier.
TEST(aiArmyTest, AnEvasionPlanEndsOnceTheSoldierIsIdle) {
  ArmyTestFixture f;
  ASSERT_TRUE(f.t.meshLoaded);
  CPlayer* own = f.t.Spawn(2, 2, 50, 50);
  f.t.Spawn(1, 2, 51, 50);
  CPlayerControlAI& c = f.Bare(*own);
  CBlockingRecord blocking;
  blocking.playerId = 1;
  own->GetCrowding().GetBlockingRecords().push_back(blocking);
  c.Update(kArmyTestStep, *f.t.level);
  ASSERT_EQ(c.GetBrainInfo().plan.behaviour, BEHAVIOUR_EVADE_OTHER_PLAYER);
  c.Update(kArmyTestStep, *f.t.level);
  EXPECT_EQ(c.GetBrainInfo().plan.commands.size(), 1u) << "a command left: the plan stays";
  // Emptying the list stands in for the walk being finished. With no action and no command left,
  // the next update resets the plan.
  c.GetBrainInfo().plan.commands.clear();
  c.Update(kArmyTestStep, *f.t.level);
  const CBrainPlan& plan = c.GetBrainInfo().plan;
  EXPECT_EQ(plan.level, 0);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_NONE);
  EXPECT_EQ(plan.priority, 0);
  // Had the entry stayed, the soldier would still count as stepping aside when a tie between the
  // two is next decided.
  EXPECT_FALSE(own->GetCrowding().IsEvading(1));
}

// Leaving takes two steps. The brain marks its control when it first reacts, and the army takes
// control and soldier out at the start of its next update, so nobody vanishes in the middle of the
// tick in which he decides.
TEST(aiArmyTest, AWandererWithoutWaypointsLeavesAtItsFirstReactionAndTheArmyTakesItOut) {
  CTacticalTestLevel t;
  ASSERT_TRUE(t.meshLoaded);
  CArmy army(t.world.random, "");
  army.GetController().RegisterLevel(t.level.get(), nullptr);
  CPlayer* wanderer = t.Spawn(1, 2, 40, 10);
  CAIOrder order;
  order.kind = 4;  // no points
  army.AssignControl(*wanderer, *t.level, order);
  CPlayerControlAI* ai = army.GetController().GetControl(1);
  ASSERT_NE(ai, nullptr);
  ASSERT_NE(ai->GetBrainPtr(), nullptr);
  EXPECT_EQ(ai->GetBrainPtr()->GetBrainType(), 4);
  ASSERT_EQ(ai->GetBrainPtr()->GetAlert().GetLevel(), ALERT_UNALERTED);
  // Until the reaction timer first runs out the soldier stays; the step it runs out marks it.
  bool reacted = false;
  // The timer is capped at 10 s, which is 600 ticks, so 700 are enough for the first reaction to
  // come.
  for (int i = 0; i < 700 && !reacted; ++i) {
    // Worked out before the update with the same sum the timer uses, so the loop knows beforehand
    // on which tick the brain will think.
    reacted = std::min(ai->GetReactionTimer().remaining, 10.0f) - kArmyTestStep <= 0.0f;
    army.Update(false, kArmyTestStep, t.level.get());
    // On the tick of the reaction itself the control is still there, and only its mark has
    // changed.
    ASSERT_EQ(army.GetController().GetControl(1), ai) << i;
    EXPECT_EQ(ai->HasLeft(), reacted) << i;
  }
  ASSERT_TRUE(reacted);
  EXPECT_EQ(wanderer->GetAlertLevel(), ALERT_UNALERTED);
  army.Update(false, kArmyTestStep, t.level.get());
  EXPECT_EQ(army.GetController().GetControl(1), nullptr);
  EXPECT_EQ(t.level->GetPlayer(1), nullptr) << "the soldier has left the level";
}

// The first interval is u times the span, later ones are 0.15 s plus 0.7 times u times the span,
// where the span is 1 s less a hundredth per point of agility. At agility 40 the span is 0.6: the
// first interval lies between 0 and 0.6 s, later ones between 0.15 and 0.57 s.
TEST(aiArmyTest, TheReactionTimerFollowsAgilityAndTheBrainGetsThePreviousInterval) {
  for (int32_t agility : {0, 40, 100}) {
    ArmyTestFixture f;
    CPlayer* p = f.t.Spawn(1, 2, 20, 20);
    p->GetCharacter().values[CHARVAL_AGILITY] = agility;
    // Copied after the soldier is spawned and before its control is made, so the next draw of the
    // copy is the one the control uses for its first interval.
    CBaseRandom expected = f.t.world.random;
    CPlayerControlAI& c = f.Bare(*p);
    const float span = (100.0f - float(agility)) * 0.01f;
    const float first = span * float(expected.NextUnit());
    EXPECT_FLOAT_EQ(c.GetReactionTimer().interval, first);
    EXPECT_FLOAT_EQ(c.GetReactionTimer().remaining, first);
    EXPECT_EQ(c.GetReactionTimer().previous, 0.0f);
    float interval = first;
    int fired = 0;
    for (int i = 0; i < 200; ++i) {
      // The same cap and subtraction as in the timer, done on the value before the tick, so that
      // firing can be predicted exactly.
      const float remaining = std::min(c.GetReactionTimer().remaining, 10.0f) - kArmyTestStep;
      const bool fires = c.TickReactionTimer(kArmyTestStep);
      ASSERT_EQ(fires, remaining <= 0.0f) << agility << " tick " << i;
      if (!fires) {
        EXPECT_FLOAT_EQ(c.GetReactionTimer().remaining, remaining);
        continue;
      }
      ++fired;
      // The interval that has just run out is kept as previous before a new one is drawn.
      EXPECT_FLOAT_EQ(c.GetReactionTimer().previous, interval);
      interval = span * float(expected.NextUnit()) * 0.7f + 0.15f;
      EXPECT_FLOAT_EQ(c.GetReactionTimer().interval, interval);
      EXPECT_FLOAT_EQ(c.GetReactionTimer().remaining, interval);
    }
    if (agility == 100) {
      EXPECT_FLOAT_EQ(interval, 0.15f) << "every 0.15 s";
      // The 200 ticks last 3.33 s. At 0.15 s, which is 9 ticks or 10 with rounding, that gives
      // between 20 and 23 firings.
      EXPECT_GE(fired, 20);
      EXPECT_LE(fired, 23);
    }
    // The cap is applied before the step is taken off, so 50 becomes 10 less one tick.
    c.GetReactionTimer().remaining = 50.0f;
    c.TickReactionTimer(kArmyTestStep);
    EXPECT_FLOAT_EQ(c.GetReactionTimer().remaining, 10.0f - kArmyTestStep) << "capped at 10";
  }
  // The brain thinks with the interval that has just run out.
  ArmyTestFixture f;
  CPlayer* p = f.t.Spawn(1, 2, 20, 20);
  CPlayerControlAI& c = f.WithBrain(*p, 3);
  ASSERT_NE(c.GetBrainPtr(), nullptr);
  // Less than one tick is left, so the timer fires on the next update. The interval of 0.4 s is
  // then what the brain gets as its elapsed time, and the help timer goes from 10 to 9.6, not down
  // by a single tick.
  c.GetReactionTimer().remaining = 0.001f;
  c.GetReactionTimer().interval = 0.4f;
  c.GetBrainInfo().helpTimer = 10.0f;
  c.Update(kArmyTestStep, *f.t.level);
  EXPECT_FLOAT_EQ(c.GetBrainInfo().helpTimer, 9.6f);
}

// With no path object to be found the controller changes the order's kind where it has to:
// attacker and defender become kind 3, the others keep theirs. The adjusted order goes into the
// brain's info, while the control still holds the one it was given.
TEST(aiArmyTest, SetupBrainWithoutPathsMakesSelfDefendersAtTheirOwnPlace) {
  ArmyTestFixture f;
  struct SCase {
    int32_t kind;
    int32_t brain;
  };
  // An attacker with nothing to attack defends; a defender without a path object holds its own position.
  const SCase cases[] = {{0, 3}, {1, 3}, {5, 5}, {4, 4}, {6, 6}, {8, 8}};
  int32_t id = 1;
  for (const SCase& k : cases) {
    CPlayer* p = f.t.Spawn(id, 2, 20.0f + float(id), 30);
    // Each soldier stands at its own x, so a post copied from the wrong soldier or left at the
    // origin would show.
    CAIOrder order;
    order.kind = k.kind;
    order.second.id = 99;  // no such path object
    ASSERT_TRUE(f.controller.AddControl(*p, *f.t.level, order, CAIOrderTarget()));
    CPlayerControlAI& c = *f.controller.GetControl(id);
    EXPECT_EQ(c.GetBrainInfo().order.kind, k.brain) << k.kind;
    EXPECT_EQ(c.GetOrder().kind, k.kind) << "the control keeps the order it was given";
    EXPECT_TRUE(c.IsAIDriven());
    EXPECT_EQ(c.GetBrainPtr() != nullptr, k.brain <= 7) << k.kind;
    EXPECT_EQ(&c.GetBrainInfo().control == nullptr ? nullptr : c.GetBrainInfo().control, &c);
    // Whoever holds no path stays around his own place, not the world origin.
    if (k.brain >= 3 && k.brain <= 7) {
      EXPECT_EQ(c.GetBrainInfo().target.post.x, p->GetPosition().x) << k.kind;
      EXPECT_EQ(c.GetBrainInfo().target.post.z, p->GetPosition().z) << k.kind;
    }
    // A militia order without a free path keeps its order and an empty target.
    if (k.kind == 5) EXPECT_EQ(c.GetBrainInfo().target.group, nullptr);
    ++id;
  }
}

// A rate of 0.1 a second gives a chance of one in 600 for a tick of a sixtieth of a second. Over
// 36000 ticks that makes 60 swaps on average, and the bounds allow 15 either way.
TEST(aiArmyTest, DefenderSwapsComeAboutOnceAnIntervalOnAverage) {
  ArmyTestFixture f;
  f.controller.GetTemplates().swapRate = 0.1f;  // "DefenderSwapInterval" 10
  CPlayer* p = f.t.Spawn(1, 2, 20, 20);
  CPlayerControlAI& c = f.Bare(*p);
  // Kind 2 with a target of kind 0 makes this soldier eligible for a swap. As the only one he has
  // no partner, but the pick is still drawn, which is what the count below relies on.
  c.GetBrainInfo().order.kind = 2;
  c.GetBrainInfo().target.kind = 0;
  int swaps = 0;
  const int ticks = 60 * 600;
  for (int i = 0; i < ticks; ++i) {
    // A copy of the generator before the tick, from which the number of draws made within the tick
    // is worked out afterwards.
    const CBaseRandom before = f.controllerRandom;
    f.controller.Update(kArmyTestStep, f.t.level.get());
    const int draws = ArmyTestDraws(before, f.controllerRandom);
    // Each tick draws once for the chance of a swap. A second draw appears only if the chance came
    // up.
    ASSERT_TRUE(draws == 1 || draws == 2) << draws;
    swaps += draws == 2;  // the swap's pick draws once more
  }
  EXPECT_GE(swaps, 45);
  EXPECT_LE(swaps, 75) << "about one tick in 600";
}

// The index is the number of candidates times a 32-bit draw, shifted down by 32 bits. With three
// candidates a draw of half the range gives 1, and the largest possible draw gives 2, so the index
// stays within the list.
TEST(aiArmyTest, PickRandomControlTakesTheScaledDraw) {
  ArmyTestFixture f;
  // Candidates: area defenders holding a post, active, alive, of a side allied to 2.
  struct SCase {
    int32_t side;
    int32_t brain;
    int32_t targetKind;
    uint32_t flags;
    bool candidate;
  };
  // The excluded rows each differ from a candidate in one point: target kind, brain kind, side or
  // the dying flag. The last row shows that a candidate after them is still found.
  const SCase cases[] = {{2, 2, 0, 0, true},  {2, 2, 0, 0, true},  {2, 2, 1, 0, false},
                         {2, 1, 0, 0, false}, {0, 2, 0, 0, false}, {2, 2, 0, CHARFLAG_DYING, false},
                         {2, 2, 0, 0, true}};
  std::vector<CPlayerControlAI*> expected;
  int32_t id = 1;
  for (const SCase& k : cases) {
    const int32_t own = id++;
    CPlayer* p = f.t.Spawn(own, k.side, 10.0f + float(own), 10);
    p->GetCharacter().flags |= k.flags;
    CPlayerControlAI& c = f.Bare(*p);
    c.GetBrainInfo().order.kind = k.brain;
    c.GetBrainInfo().target.kind = k.targetKind;
    // Collected in the order of the ids, which has to match the order in which the controller
    // walks its controls, or the same index would name another soldier.
    if (k.candidate) expected.push_back(&c);
  }
  for (int i = 0; i < 20; ++i) {
    CBaseRandom copy = f.controllerRandom;
    // Held in 64 bits, so that the product with the number of candidates does not overflow before
    // the shift.
    const uint64_t r = copy.NextU32();
    EXPECT_EQ(f.controller.PickRandomControl(2, 0, 2), expected[size_t((expected.size() * r) >> 32)]);
  }
  EXPECT_EQ(f.controller.PickRandomControl(2, 0, 5), nullptr);
  EXPECT_NE(f.controller.PickRandomControl(6, 2, 2), nullptr) << "side 6: any side";
}

// The lowest score is the best. Distance adds 1 for each 200, flag 8 or a health that rounds to
// less than 15 adds 5, and a building defender adds 1 for kinds 0 and 1 but not for 2. At distance
// 100 with flag 8 that is 0.5 plus 5, so 5.5.
TEST(aiArmyTest, HelpScoresCountDistanceWoundsAndBuildingDefenders) {
  struct SCase {
    const char* what;
    float distance;
    float health;
    uint32_t flags;
    int32_t brain;
    int32_t kind;
    int32_t alert;
    float score;
  };
  const SCase cases[] = {
      {"distance only", 200, 40, 0, 3, 0, 1, 1.0f},
      {"flag 8", 100, 40, 8, 3, 0, 1, 5.5f},
      {"health 14.5 rounds to 15", 0, 14.5f, 0, 3, 0, 1, 0.0f},
      {"health 14.49 rounds to 14", 0, 14.49f, 0, 3, 0, 1, 5.0f},
      {"building defender", 100, 40, 0, 1, 1, 1, 1.5f},
      {"building defender, kind 2", 100, 40, 0, 1, 2, 1, 0.5f},
      {"alert 9 still scores", 100, 40, 0, 3, 0, 9, 0.5f},
      {"alert 10 never chosen", 100, 40, 0, 3, 0, 10, FLT_MAX},
  };
  for (const SCase& k : cases) {
    ArmyTestFixture f;
    CPlayer* p = f.t.Spawn(1, 2, 20, 20);
    p->GetCharacter().health = k.health;
    p->GetCharacter().flags |= k.flags;
    CPlayerControlAI& c = f.Bare(*p);
    c.GetBrainInfo().order.kind = k.brain;
    p->SetAlertLevel(k.alert);
    CSharedCommand request;
    request.kind = k.kind;
    // The caller is placed away from the soldier along x, which makes the distance exactly the
    // number in the row.
    request.callerPosition = p->GetPosition() + CMatVector3(k.distance, 0, 0);
    EXPECT_FLOAT_EQ(c.GetHelpScore(request), k.score) << k.what;
    // Asking for the score is not a plain query: it sets the help timer to 15 s and lifts the
    // alert level to at least 4, even for a soldier whose score rules him out.
    EXPECT_EQ(c.GetBrainInfo().helpTimer, 15.0f) << k.what;
    EXPECT_EQ(p->GetAlertLevel(), std::max(4, k.alert)) << k.what;
  }
}

// Records what the decision listener is told.
class CArmyTestDecisions : public CAIDecisionLog {
 public:
  // Stored as text of the form id, old level, new level and cause, as in 3 1>11 followed by the
  // cause. The tests search these lines for the new level, so the form has to stay in step with
  // them.
  void OnAlertChanged(const CPlayer& soldier, int32_t from, int32_t to, const std::string& cause) override {
    alerts.push_back(std::to_string(soldier.GetId()) + " " + std::to_string(from) + ">" + std::to_string(to) +
                     " " + cause);
  }
  void OnPlanStarted(const CPlayer& soldier, const CBrainPlan& plan) override {
    plans.push_back(std::to_string(soldier.GetId()) + " " + std::to_string(plan.behaviour));
  }
  // Both lists grow together, so the answers at an index belong to the caller at the same index.
  void OnHelpCalled(const CSharedCommand& call, const std::vector<int32_t>& answering) override {
    callers.push_back(call.callerId);
    answers.push_back(answering);
  }
  std::vector<std::string> alerts, plans;
  std::vector<int32_t> callers;
  std::vector<std::vector<int32_t>> answers;
};

// A civilian without a path gets his own place as post, and his strolls are measured from there.
TEST(aiArmyTest, ACivilianStrollsAroundHisOwnPlace) {
  ArmyTestFixture f;
  CPlayer* p = f.t.Spawn(1, 4, 150, 80);
  CPlayerControlAI& c = f.WithBrain(*p, BRAIN_CIVILIAN);
  const CMatVector3 home = p->GetPosition();
  EXPECT_EQ(c.GetBrainInfo().target.post, home);
  ASSERT_NE(c.GetBrainPtr(), nullptr);
  // The goal is drawn at random, so a number of plans are looked at. Nothing is updated in
  // between, and each one is planned from the same spot.
  for (int i = 0; i < 20; ++i) {
    const CBrainPlan plan = PlanStrollAround(*c.GetBrainPtr(), 30.0f, 0.0f, 3.0f, 12.0f);
    ASSERT_GE(plan.commands.size(), 2u) << i;
    EXPECT_EQ(plan.commands[1].type, CMD_GOTO);
    // The radius asked for is 30, and half a unit is allowed beyond it.
    EXPECT_LE(CMatVector3::Distance(plan.commands[1].point0, home), 30.5f) << i;
  }
}

// All listeners have the same health and brain, so the score comes down to distance and the best
// placed are simply the nearest. Kind 0 takes three to five of them, the other kinds take all that
// qualify, and kind 2 has no limit on distance.
TEST(aiArmyTest, CallsForHelpReachTheBestPlacedListeners) {
  for (int32_t kind : {0, 1, 2}) {
    ArmyTestFixture f;
    CArmyTestDecisions decisions;
    f.controller.SetDecisionLog(&decisions);
    CSharedCommand request;
    request.kind = kind;
    request.callerId = 99;
    request.callerPosition = CMatVector3(10, 0, 10);
    request.targetPosition = CMatVector3(15, 0, 10);
    // Eight that qualify (nearest first by id), one too far for kinds 0 and 1, one that is not asked.
    std::vector<CPlayerControlAI*> listeners;
    for (int32_t i = 0; i < 10; ++i) {
      // The first eight stand 20 to 90 from the caller. The last two stand at 1000, one of them
      // asked and the other left out of the list of those who heard.
      const float distance = i < 8 ? 20.0f + 10.0f * float(i) : 1000.0f;
      CPlayer* p = f.t.Spawn(i + 1, 2, 10.0f + distance, 10);
      listeners.push_back(&f.WithBrain(*p, 3));
      if (i != 9) request.heard.push_back(i + 1);
    }
    // Copied after the soldiers are set up and just before the call, so its next draw is the one
    // that settles how many may answer.
    CBaseRandom copy = f.controllerRandom;
    // Three times a 32-bit draw shifted down by 32 gives 0, 1 or 2, so 3 to 5 answer a call of
    // kind 0. Nine stands for no limit, as that is how many are asked.
    const size_t count = kind == 0 ? 3 + size_t((uint64_t(3) * copy.NextU32()) >> 32) : 9;
    f.controller.DistributeSharedCommand(request);
    for (size_t i = 0; i < listeners.size(); ++i) {
      const bool qualifies = i < 8 || (i == 8 && kind == 2);
      // Index order is distance order here, so being among the best placed means having an index
      // below the count.
      const bool receives = qualifies && i < count;
      EXPECT_EQ(listeners[i]->GetBrainInfo().sharedCommand.callerId == 99, receives) << kind << " " << i;
      // Whoever answers is set to the level for following a shared command at once, without
      // waiting for his next reaction.
      EXPECT_EQ(listeners[i]->GetPlayer().GetAlertLevel() == ALERT_FOLLOWING_SHARED_COMMAND, receives);
      // Every one asked is scored, and scoring sets its help timer.
      EXPECT_EQ(listeners[i]->GetBrainInfo().helpTimer, i == 9 ? 0.0f : 15.0f) << kind << " " << i;
    }
    if (kind == 0) {
      EXPECT_GE(count, 3u);
      EXPECT_LE(count, 5u);
    }
    // The listener hears of the call once, with those who answer it, best placed first.
    ASSERT_EQ(decisions.callers, std::vector<int32_t>{99});
    std::vector<int32_t> expected;
    // The ninth soldier is expected for kind 2 alone, where his distance of 1000 does not rule him
    // out.
    for (size_t i = 0; i < 9 && i < count; ++i)
      if (i < 8 || kind == 2) expected.push_back(int32_t(i + 1));
    EXPECT_EQ(decisions.answers[0], expected) << kind;
    size_t answered = 0;
    for (const std::string& a : decisions.alerts)
      answered += a.find(">10 answers a call for help") != std::string::npos;
    EXPECT_EQ(answered, expected.size()) << kind;
    // The log is declared after the fixture and is destroyed before it, so the controller has to
    // let go of it first.
    f.controller.SetDecisionLog(nullptr);
  }
}

// Calling for help makes the soldiers within earshot wait as well, or each of them could call
// again about the same enemy. The one 50 away is reached, the one 390 away is not.
TEST(aiArmyTest, ACallForHelpSetsTheListenersBrainsWaitingThroughTheController) {
  ArmyTestFixture f;
  CPlayer* caller = f.t.Spawn(1, 2, 10, 10);
  CPlayer* near = f.t.Spawn(2, 2, 60, 10);
  CPlayer* far = f.t.Spawn(3, 2, 400, 10);  // beyond the 200 a call carries
  CPlayerControlAI& callerControl = f.WithBrain(*caller, 3);
  CPlayerControlAI& nearControl = f.WithBrain(*near, 3);
  CPlayerControlAI& farControl = f.WithBrain(*far, 3);
  ASSERT_NE(callerControl.GetBrainPtr(), nullptr);
  ASSERT_NE(nearControl.GetBrainPtr(), nullptr);
  for (CPlayerControlAI* c : {&callerControl, &nearControl, &farControl})
    c->GetBrainPtr()->GetInfo().helpTimer = -1.0f;
  BuildCallHelp(*callerControl.GetBrainPtr(), CMatVector3(30, 0, 10), 0);
  EXPECT_FLOAT_EQ(callerControl.GetBrainPtr()->GetInfo().helpTimer, 3.5f);
  EXPECT_FLOAT_EQ(nearControl.GetBrainPtr()->GetInfo().helpTimer, 3.5f) << "the listener's brain waits too";
  EXPECT_FLOAT_EQ(farControl.GetBrainPtr()->GetInfo().helpTimer, -1.0f) << "one out of earshot does not";
}

// The first plan depends on side, brain kind and weapon. For side 4 a civilian brain puts the
// weapon away and any other takes one up from the backpack, a soldier with a magazine that is not
// full reloads, and one without a weapon gets no plan.
TEST(aiArmyTest, AttachBrainGivesCiviliansAndHalfEmptyWeaponsTheirFirstPlan) {
  ArmyTestFixture f;
  // A definition of side 4 with a civilian brain puts the weapon away; another brain takes it up.
  CPlayer* civilian = f.t.Spawn(1, 4, 20, 20, LogicTest::kCharRifle);
  CPlayerControlAI& c = f.WithBrain(*civilian, 6);
  EXPECT_EQ(civilian->GetCharacter().inventory.GetWeapon(), nullptr);
  CPlayer* armed = f.t.Spawn(2, 4, 30, 20, LogicTest::kCharRifle);
  // Moves the rifle to the backpack, so that attaching a brain that is not a civilian's finds
  // something to take up.
  armed->GetCharacter().inventory.UnequipToBackpack(SLOT_WEAPON, 0);
  ASSERT_EQ(armed->GetCharacter().inventory.GetWeapon(), nullptr);
  CPlayerControlAI& a = f.WithBrain(*armed, 3);
  EXPECT_NE(armed->GetCharacter().inventory.GetWeapon(), nullptr);
  // The inventory has already changed when the brain is attached, and the plan with its one
  // command follows for both directions alike.
  for (CPlayerControlAI* k : {&c, &a}) {
    const CBrainPlan& plan = k->GetBrainInfo().plan;
    EXPECT_EQ(plan.level, 12);
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_CHANGE_ARMAMENT);
    EXPECT_EQ(plan.priority, 5);
    ASSERT_EQ(plan.commands.size(), 1u);
    EXPECT_EQ(plan.commands[0].type, CMD_CHANGE_ARMAMENT);
  }
  // An empty magazine: a wait of u seconds, then the reload.
  CPlayer* soldier = f.t.Spawn(3, 2, 40, 20, LogicTest::kCharRifle);
  // Guards the assumption of the case: a full magazine would give no reload plan, and the checks
  // below would fail for a misleading reason.
  ASSERT_LT(soldier->GetCharacter().inventory.GetClipFill(), 0.999f);
  CPlayerControlAI& r = f.WithBrain(*soldier, 3);
  const CBrainPlan& plan = r.GetBrainInfo().plan;
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_RELOAD);
  EXPECT_EQ(plan.level, 12);
  EXPECT_EQ(plan.priority, 5);
  ASSERT_EQ(plan.commands.size(), 2u);
  EXPECT_EQ(plan.commands[0].type, CMD_WAIT);
  // The wait is a random number of seconds from 0 up to but not including 1, so soldiers set up
  // together do not all reload at the same moment.
  EXPECT_GE(plan.commands[0].GetValue0(), 0.0f);
  EXPECT_LT(plan.commands[0].GetValue0(), 1.0f);
  EXPECT_EQ(plan.commands[1].type, CMD_RELOAD);
  // Unarmed: no plan.
  CPlayer* bare = f.t.Spawn(4, 2, 50, 20);
  EXPECT_EQ(f.WithBrain(*bare, 3).GetBrainInfo().plan.priority, 0);
  // A null brain changes nothing.
  r.AttachBrain(nullptr);
  EXPECT_NE(r.GetBrainPtr(), nullptr);
}

namespace {

// A level whose path manager holds one place (location id 7) with one group: reference position (60, 40).
struct ArmyTestPlaces : ArmyTestFixture {
  // The place belongs to side 0, which is hostile to the side 2 used by most soldiers here. The
  // box adds its half extent to its position, 40 plus 20 and 20 plus 20, which gives the reference
  // position of the group.
  ArmyTestPlaces() : location(WOBJ_LOCATION, 7, nullptr) {
    location.side = 0;
    object = &t.level->GetPathManager().CreateGroup(t.sector, location, nullptr);
    Logic::CObject marker;
    marker.m_shape = Logic::CObject::kShapeBox;
    marker.m_position = CMatVector3(40, 0, 20);
    marker.m_halfExtent = CMatVector3(20, 10, 20);
    object->AddGroup(marker, nullptr);
  }
  // Relies on the constructor having added exactly one group.
  CPathGroup& Group() { return *object->GetGroups()[0]; }
  CGroupPath& AddPost(int32_t category, const CMatVector3& at) {
    Logic::CObject post;
    post.m_value = static_cast<uint16_t>(category);
    post.m_position = at;
    auto path = std::make_unique<CGroupPath>(post, nullptr, 1.0f);
    // The reference is taken before the pointer is moved into the group. The path itself stays
    // where it is in memory, so the reference remains good after the move.
    CGroupPath& ref = *path;
    Group().InsertPath(std::move(path));
    return ref;
  }
  CGroupPath& AddRoute(int32_t category) {
    Logic::CPath route;
    route.m_category = static_cast<uint16_t>(category);
    // Two points make this a path to walk and not a post, which is what turns its holder into an
    // area defender.
    route.m_points = {CMatVector3(50, 0, 30), CMatVector3(70, 0, 30)};
    auto path = std::make_unique<CGroupPath>(route, nullptr, 1.0f);
    CGroupPath& ref = *path;
    Group().InsertPath(std::move(path));
    return ref;
  }
  CPlayerControlAI& Order(CPlayer& p, int32_t kind) {
    CAIOrder order;
    order.kind = kind;
    // The id in the order is how the controller finds the place. Without it the soldier would be
    // treated like those that have no path object.
    order.second.id = object->GetId();
    EXPECT_TRUE(controller.AddControl(p, *t.level, order, CAIOrderTarget()));
    return *controller.GetControl(p.GetId());
  }

  CWorldObject location;
  // Belongs to the path manager of the level. The fixture just keeps the address.
  CPathObject* object = nullptr;
};

}  // namespace

// Each block builds a place of its own, as a path taken in one would not be free in the next. A
// free post within 150 of its group makes a building defender, one beyond that or a route makes an
// area defender, and with nothing free the soldier defends himself.
TEST(aiArmyTest, SetupBrainTakesFreePathsAndTellsBuildingFromAreaDefenders) {
  {
    ArmyTestPlaces f;
    // From the reference position (60, 40) this post is 5 away along each axis, about 7 in all and
    // far inside the limit of 150.
    CGroupPath& near = f.AddPost(0, CMatVector3(55, 0, 35));
    CPlayer* p = f.t.Spawn(1, 2, 50, 30);
    CPlayerControlAI& c = f.Order(*p, 1);
    const CAIOrderTarget& t = c.GetBrainInfo().target;
    EXPECT_EQ(c.GetBrainInfo().order.kind, 1) << "a post near its group: a building defender";
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.group, &f.Group());
    EXPECT_EQ(t.post.x, near.post.position.x);
    EXPECT_EQ(near.owner, 1);
    EXPECT_EQ(t.routeGroupId, 7);
    EXPECT_EQ(t.routeIndex, 0);
    // Setting it up again gives the post up first and takes a free one again: the same.
    f.controller.SetupBrain(c, c.GetOrder(), CAIOrderTarget());
    EXPECT_EQ(near.owner, 1);
    EXPECT_EQ(f.Group().GetOwnedCount(0), 1);
  }
  {
    ArmyTestPlaces f;
    // One unit past the limit along x, with the same z as the group, so the distance is exactly
    // 151.
    f.AddPost(0, CMatVector3(60 + 151, 0, 40));
    CPlayer* p = f.t.Spawn(1, 2, 50, 30);
    EXPECT_EQ(f.Order(*p, 1).GetBrainInfo().order.kind, 2) << "a post beyond 150: an area defender";
  }
  {
    ArmyTestPlaces f;
    f.AddRoute(0);
    CPlayer* p = f.t.Spawn(1, 2, 50, 30);
    CPlayerControlAI& c = f.Order(*p, 1);
    EXPECT_EQ(c.GetBrainInfo().order.kind, 2) << "a route: an area defender";
    ASSERT_NE(c.GetBrainInfo().target.route, nullptr);
    EXPECT_EQ(c.GetBrainInfo().target.route->m_points.size(), 2u);
  }
  {
    ArmyTestPlaces f;
    CGroupPath& taken = f.AddPost(0, CMatVector3(55, 0, 35));
    // Owner 50 need not exist as a soldier: an owner other than none is enough to make the path
    // taken.
    f.Group().SetPathOwner(taken, 50);
    CPlayer* p = f.t.Spawn(1, 2, 50, 30);
    CPlayerControlAI& c = f.Order(*p, 1);
    EXPECT_EQ(c.GetBrainInfo().order.kind, 3) << "no free path: a self defender";
    EXPECT_EQ(c.GetBrainInfo().target.group, nullptr);
    const float d = (c.GetBrainInfo().target.post - f.Group().GetPosition()).Length();
    // Without a path the post is either the group's own position or a point 150 to 450 away from
    // it. Both are accepted, with a tenth allowed for rounding at the edges.
    EXPECT_TRUE(d < 1e-3f || (d >= 149.9f && d <= 450.1f)) << d;
  }
  {
    // A militia order takes a category-2 path.
    ArmyTestPlaces f;
    CGroupPath& yard = f.AddPost(2, CMatVector3(55, 0, 35));
    CPlayer* p = f.t.Spawn(1, 5, 50, 30);
    CPlayerControlAI& c = f.Order(*p, 5);
    EXPECT_EQ(c.GetBrainInfo().order.kind, 5);
    // The kind of the target is the category of the path, so a militia soldier holds a target of
    // kind 2 and not 0.
    EXPECT_EQ(c.GetBrainInfo().target.kind, 2);
    EXPECT_EQ(yard.owner, 1);
  }
}

// The controller checks on each of its updates whether an attacker's goal is still hostile. Once
// the group belongs to his own side he is set up anew as a defender and takes the free post there.
TEST(aiArmyTest, AnAttackerDefendsWhatItTookOnTheNextTick) {
  ArmyTestPlaces f;
  f.AddPost(0, CMatVector3(55, 0, 35));
  f.Group().SetSide(0);
  CPlayer* p = f.t.Spawn(1, 2, 50, 30);
  CPlayerControlAI& c = f.Order(*p, 0);
  EXPECT_EQ(c.GetBrainInfo().order.kind, 0);
  EXPECT_EQ(c.GetBrainInfo().target.group, &f.Group()) << "the hostile group nearest";
  EXPECT_EQ(c.GetBrainInfo().target.kind, 3);
  f.controller.Update(kArmyTestStep, f.t.level.get());
  EXPECT_EQ(c.GetBrainInfo().order.kind, 0) << "still held by the enemy";
  // The sides of the place and of its group are kept apart, so taking it means setting both.
  f.object->SetSide(2);
  f.Group().SetSide(2);
  f.controller.Update(kArmyTestStep, f.t.level.get());
  // Looked up again by id instead of using the earlier reference, as the change of role runs the
  // set-up a second time.
  CPlayerControlAI& now = *f.controller.GetControl(1);
  EXPECT_EQ(now.GetBrainInfo().order.kind, 1);
  EXPECT_EQ(now.GetBrainInfo().target.group, &f.Group());
  EXPECT_EQ(now.GetBrainInfo().target.kind, 0);
  // An attacker with no hostile group at all defends from the start.
  CPlayer* late = f.t.Spawn(2, 2, 52, 30);
  // The one group is now held by his own side, so there is no target for an attack order and it is
  // changed during set-up.
  EXPECT_NE(f.Order(*late, 0).GetBrainInfo().order.kind, 0);
}

// Both posts lie more than 150 from the group at x 60, one 240 and the other 360 away, so both
// soldiers become area defenders and can be picked for a swap.
TEST(aiArmyTest, ADefenderSwapMovesBothPosts) {
  ArmyTestPlaces f;
  CGroupPath& a = f.AddPost(0, CMatVector3(300, 0, 40));
  CGroupPath& b = f.AddPost(0, CMatVector3(-300, 0, 40));
  CPlayer* first = f.t.Spawn(1, 2, 50, 30);
  CPlayer* second = f.t.Spawn(2, 2, 52, 30);
  CPlayerControlAI& c1 = f.Order(*first, 1);
  CPlayerControlAI& c2 = f.Order(*second, 1);
  ASSERT_EQ(c1.GetBrainInfo().order.kind, 2);
  ASSERT_EQ(c2.GetBrainInfo().order.kind, 2);
  const int32_t owner1 = a.owner;
  // A try can end without an exchange, so it is repeated until the owner of the first post
  // changes.
  for (int i = 0; i < 40 && a.owner == owner1; ++i) f.controller.SwapDefenderPaths();
  ASSERT_NE(a.owner, owner1) << "a swap within 40 tries";
  // Owner and target have to change together: each soldier's own target must name the post that
  // now lists him as its owner, or he would walk to a place held by the other.
  for (CPlayerControlAI* c : {&c1, &c2}) {
    const CGroupPath& held = a.owner == c->GetPlayer().GetId() ? a : b;
    EXPECT_EQ(c->GetBrainInfo().target.post.x, held.post.position.x);
    EXPECT_EQ(c->GetBrainInfo().target.group, &f.Group());
  }
}

namespace {

// What one run of the harbour scenario left: every character event heard (tick, soldier, type) and every
// defender's alert levels in the order it took them.
struct ArmyTestHarbourRun {
  std::vector<std::string> events;
  std::vector<std::vector<int32_t>> levels;
  CArmyTestDecisions decisions;
  uint32_t refused = 0;  // searches the controller's budget put off
  // Set at the very end of a run. An early return leaves it false, so a test can tell a scene or
  // definition that was not found from a run without events.
  bool ok = false;
};

// The harbour's posts: the two quay posts and the start and middle of the quay patrol.
const std::vector<CMatVector3> kArmyTestHarbourPosts = {{20, 0, 60}, {280, 0, 20}, {20, 0, 30}, {150, 0, 30}};

// Builds the harbour, places one defender at each post, sends two mercenaries along the quay and
// then steps everything at 60 ticks a second. As all draws come from the world's generator, seeded
// at the start, the same arguments give the same record.
ArmyTestHarbourRun ArmyTestRunHarbour(uint32_t seed,
                                      const std::vector<CMatVector3>& posts = kArmyTestHarbourPosts,
                                      int seconds = 40) {
  ArmyTestHarbourRun run;
  CNavBuild build;
  CNavBuildSettings settings;
  if (!LogicTest::ReadHarbourScene(build, settings)) return run;
  LogicTest::CTacticalTestLevel t(build, false, settings);
  if (!t.meshLoaded) return run;
  // Seeded before the first soldier or control exists, since setting those up already draws
  // numbers.
  t.world.random.Seed(seed);
  t.world.perception = CPerceptionConfig();
  t.world.perception.Parse(LogicTest::ReadSampleText("configs/perception.txt"));
  t.world.database.LoadCharacters(LogicTest::ReadSampleText("configs/main_characters.txt"));
  CArmy army(t.world.random, "");
  army.GetController().RegisterLevel(t.level.get(), nullptr);
  std::vector<std::string> trace;
  std::vector<std::unique_ptr<LogicTest::CRecordingPlayerListener>> listeners;
  army.GetController().SetDecisionLog(&run.decisions);
  const CCharacterDefinition* garrison = t.world.database.FindCharacterDefinition("Garrison Soldier");
  if (!garrison) return run;
  std::vector<CPlayer*> defenders;
  int32_t id = 0;
  for (const CMatVector3& post : posts) {
    // Ids count up from 1 in the order of the posts, so the defender at index i has the id i plus
    // 1. The names of the events and the checks in the tests rely on this.
    CPlayer* p = t.SpawnFrom(*garrison, ++id, post.x, post.z);
    // Looking along the quay, towards the middle of the harbour.
    p->SetHeading(std::atan2(100.0f - post.z, 150.0f - post.x));
    CAIOrder order;
    order.kind = 3;  // holding its own place
    CAIOrderTarget target;
    target.post = post;
    army.AssignControl(*p, *t.level, order, target);
    // The id is the tag that the listener puts in front of each line, which is how events are
    // later told apart by soldier.
    listeners.push_back(std::make_unique<LogicTest::CRecordingPlayerListener>(trace, std::to_string(id)));
    p->AddListener(listeners.back().get());
    defenders.push_back(p);
  }
  run.levels.resize(defenders.size());
  for (const char* name : {"Ansel Brook", "Corra Fenn"}) {
    const CCharacterDefinition* def = t.world.database.FindCharacterDefinition(name);
    if (!def) return run;
    ++id;
    // The id is added to z, so the two do not start on the same spot.
    CPlayer* merc = t.SpawnFrom(*def, id, 290.0f, 180.0f + float(id));
    CAIOrder order;
    order.first.id = 0;
    army.AssignControl(*merc, *t.level, order);
    CPlayerControlLocal* local = army.FindLocalControl(merc->GetId());
    // Both walks are queued while planning is on, and switching it off again releases them.
    local->SetPlanning(true);
    local->QueueGoto(CMatVector3(270, 0, 40));
    local->QueueGoto(CMatVector3(150, 0, 40));
    local->SetPlanning(false);
  }
  army.RebuildIndex();
  const float dt = 1.0f / 60.0f;
  for (int step = 0; step < 60 * seconds; ++step) {
    // The order within a tick is fixed: the crowd moves first, then the level, then the army
    // decides on what they left. Changing it would change the events of each run.
    t.crowd->Update(dt);
    t.level->Update(dt);
    army.Update(false, dt, t.level.get());
    for (size_t i = 0; i < defenders.size(); ++i) {
      const int32_t level = defenders[i]->GetAlertLevel();
      // Only changes are noted, so each list is the sequence of levels taken and starts with the
      // one held after the first tick.
      if (run.levels[i].empty() || run.levels[i].back() != level) run.levels[i].push_back(level);
    }
    // The listeners know nothing of time, so the step is put in front here, and the trace is
    // emptied for the next tick.
    for (std::string& line : trace) run.events.push_back(std::to_string(step) + " " + line);
    trace.clear();
  }
  run.refused = army.GetController().searchesRefused;
  // The log belongs to the result that is handed back, so the controller lets go of it first.
  army.GetController().SetDecisionLog(nullptr);
  run.ok = true;
  return run;
}

}  // namespace

// Each of the four defenders must reach contact at some time and must shout it. For one who passed
// through level 2 the shout 73 is expected too. A second run with the same seed has to give the
// same events and levels, down to the tick.
TEST(aiArmyTest, HarbourDefendersRiseToContactAsMercenariesWalkIn) {
  const ArmyTestHarbourRun run = ArmyTestRunHarbour(11);
  ASSERT_TRUE(run.ok);
  for (size_t i = 0; i < run.levels.size(); ++i) {
    const std::vector<int32_t>& levels = run.levels[i];
    const std::string tag = std::to_string(i + 1) + ":OnCharacterEvent(";
    auto heard = [&](int32_t type) {
      for (const std::string& e : run.events)
        if (e.find(" " + tag + std::to_string(type) + ")") != std::string::npos) return true;
      return false;
    };
    ASSERT_FALSE(levels.empty());
    // The last level may already have fallen again by the end, so the whole history is searched
    // for 11.
    EXPECT_EQ(levels.back() == ALERT_ENEMY_CONTACT || std::count(levels.begin(), levels.end(), 11) > 0, true)
        << "defender " << i + 1 << " never reached 11";
    EXPECT_TRUE(heard(74)) << "defender " << i + 1 << " shouts its contact";
    if (std::count(levels.begin(), levels.end(), ALERT_HEARD_STH) > 0)
      EXPECT_TRUE(heard(73)) << "defender " << i + 1 << " passed through 2";
  }
  const ArmyTestHarbourRun again = ArmyTestRunHarbour(11);
  EXPECT_EQ(again.events, run.events) << "the same seed, the same events";
  EXPECT_EQ(again.levels, run.levels);
}

// Taking local control replaces the AI control of the soldier. Seven are given to squad 4 and the
// seventh finds it full: he still gets his control and the index, but is not among the members.
TEST(aiArmyTest, GiveLocalControlFillsSquadsUpToSixAndHelpTimersAreSet) {
  CTacticalTestLevel t;
  CArmy army(t.world.random, "");
  army.GetController().RegisterLevel(t.level.get(), nullptr);
  std::vector<CPlayer*> soldiers;
  for (int32_t id = 1; id <= 8; ++id) soldiers.push_back(t.Spawn(id, 2, 10.0f * float(id), 20));
  CAIOrder order;
  order.kind = 3;
  for (CPlayer* p : soldiers) army.AssignControl(*p, *t.level, order);
  // The calls for help of the brain wait 3.5 s.
  army.GetController().SetHelpTimer({soldiers[0], soldiers[1], nullptr});
  EXPECT_EQ(army.GetController().GetControl(1)->GetBrainInfo().helpTimer, 3.5f);
  EXPECT_EQ(army.GetController().GetControl(3)->GetBrainInfo().helpTimer, 0.0f);
  for (size_t i = 0; i < 7; ++i) {
    CPlayerControlLocal* c = army.GiveLocalControl(*soldiers[i], *t.level, 4);
    EXPECT_EQ(army.GetController().GetControl(soldiers[i]->GetId()), nullptr);
    EXPECT_EQ(c->GetSquadIndex(), 4);
    EXPECT_EQ(army.GetSquads().GetSquad(4)->members.ContainsControl(c), i < 6)
        << "a full squad leaves it out";
  }
  CPlayerControlLocal* loose = army.GiveLocalControl(*soldiers[7], *t.level, -1);
  const CPlayerSquad* own = army.GetSquads().FindSquadOfPlayer(8);
  ASSERT_NE(own, nullptr) << "a new squad for a negative index";
  EXPECT_NE(own, army.GetSquads().GetSquad(4));
  army.RemoveControl(8);
  EXPECT_FALSE(own->members.ContainsControl(loose)) << "a removed control leaves its squad";
}

// The two soldiers differ in the roof alone. Each is also the caller's position, so distance adds
// nothing: a building defender scores 1 for a call of kind 0, and the roof adds 1 more.
TEST(aiArmyTest, ABuildingDefenderUnderARoofScoresOneMore) {
  LogicTest::CShootingScene s;
  CAIArmyController controller(s.world.random, "");
  CPlayer* open = s.Soldier(1, 2, 50, 50);
  CPlayer* covered = s.Soldier(2, 2, 150, 50);
  s.Wall(CMatVector3(150, 50, 50), CMatVector3(10, 1, 10), 0);  // a roof 50 up
  CSharedCommand request;
  request.kind = 0;
  for (CPlayer* p : {open, covered}) {
    // The controller takes the control over and deletes it in Clear, which has to run while the
    // scene still exists.
    auto* c = new CPlayerControlAI(*s.level, *p, &controller);
    controller.AddControl(p->GetId(), c);
    c->GetBrainInfo().order.kind = 1;
    request.callerPosition = p->GetPosition();
    EXPECT_FLOAT_EQ(c->GetHelpScore(request), p == covered ? 2.0f : 1.0f) << p->GetId();
  }
  controller.Clear();
}

// Before the first tick the controller answers with the worst case: side 1 under threat and level
// 11 for a side. From then on the figures are worked out anew on each update, and a side with
// nobody counted has level 1.
TEST(aiArmyTest, TheControllerKeepsEachSidesHighestAlertAndSideOnesThreat) {
  ArmyTestFixture f;
  EXPECT_TRUE(f.controller.IsSide1UnderThreat()) << "until the first tick";
  EXPECT_EQ(f.controller.GetHighestAlert(2), 11);
  CPlayer* a = f.t.Spawn(1, 2, 20, 20);
  CPlayer* b = f.t.Spawn(2, 2, 30, 20);
  CPlayer* dying = f.t.Spawn(3, 2, 40, 20);
  CPlayer* militia = f.t.Spawn(4, 1, 50, 20);
  for (CPlayer* p : {a, b, dying, militia}) f.Bare(*p);
  a->SetAlertLevel(3);
  b->SetAlertLevel(6);
  dying->SetAlertLevel(11);
  // Set to 11 and then marked as dying, this soldier would hide the 6 of his comrade if he were
  // counted.
  dying->GetCharacter().flags |= CHARFLAG_DYING;
  militia->SetAlertLevel(5);
  f.controller.Update(kArmyTestStep, f.t.level.get());
  EXPECT_TRUE(f.controller.IsSide1UnderThreat()) << "side 2 is hostile to side 1";
  EXPECT_EQ(f.controller.GetHighestAlert(2), 6) << "the dying do not count";
  EXPECT_EQ(f.controller.GetHighestAlert(1), 5);
  EXPECT_EQ(f.controller.GetHighestAlert(0), 1);
  // Without the active flag the three count neither for their side nor as a threat to side 1. The
  // soldier of side 1 himself stays active.
  for (CPlayer* p : {a, b, dying}) p->SetFlags(0);
  f.controller.Update(kArmyTestStep, f.t.level.get());
  EXPECT_FALSE(f.controller.IsSide1UnderThreat()) << "inactive soldiers are no threat";
  EXPECT_EQ(f.controller.GetHighestAlert(2), 1);
}

namespace {

// Who looked for an attack position on which controller tick, and who fell back on an attack.
struct ArmyTestSearchLog {
  // Pairs of the controller's tick and the soldier's id, appended as the searches happen, so the
  // list also shows their order within a tick.
  std::vector<std::pair<uint32_t, int32_t>> searches;
  std::vector<int32_t> attacks;
};
// The builders live in a static table that outlasts a single case, so they reach the log of the
// current case through this pointer. It has to be set before the first update.
ArmyTestSearchLog* g_armyTestSearchLog = nullptr;

// Unalerted, it looks for an attack position where it stands, and attacks when it finds none.
class CArmyTestSearcher : public LogicTest::CIdleBrain {
 public:
  using CIdleBrain::CIdleBrain;
  // Both calls are made without looking at the first one's result. If a search that was refused
  // did not hold the brain back, the second call would leave an entry in the list of attacks.
  void OnUnalerted() override {
    CPlacement here;
    here.position = GetPlayer().GetPosition();
    TryTakeAttackPosition(4, here);
    TryAttack(1);
  }
};

const CBehaviourBuilders& ArmyTestSearchBuilders() {
  static const CBehaviourBuilders builders = [] {
    // Starts from the default builders and replaces the two that are recorded, so the others work
    // as usual.
    CBehaviourBuilders b = GetDefaultBuilders();
    b.takeAttackPosition = [](CBrain& brain, const CPlacement&) {
      // The count of updates is already raised when the brains think, so the first tick is logged
      // as 1.
      g_armyTestSearchLog->searches.emplace_back(brain.GetControl().GetController()->updates,
                                                 brain.GetPlayer().GetId());
      // A wait of 30 s keeps the brain busy for the rest of the case, so no soldier searches twice
      // within the 8 ticks.
      return MakePlan(brain, BEHAVIOUR_TAKE_ATTACK_POS, {MakeWaitCommand(30.0f)});
    };
    b.attack = [](CBrain& brain, uint8_t) {
      g_armyTestSearchLog->attacks.push_back(brain.GetPlayer().GetId());
      return MakePlan(brain, BEHAVIOUR_ATTACK);
    };
    return b;
  }();
  return builders;
}

}  // namespace

// A brain refused for lack of budget is put in a queue and served ahead of those that come later.
// With a budget of 2 and four brains at once, 1 and 2 search on the first tick, and 3 and 4 on the
// second. Soldier 5, new on that tick, has to wait for the third.
TEST(aiArmyTest, OnlyTheBudgetOfBrainsSearchesInATickAndTheRefusedSearchLaterInTheOrderTheyWaited) {
  struct Case {
    int32_t budget;
    std::vector<uint32_t> ticks;  // of the searches of soldiers 1..5
  } cases[] = {{1, {1, 2, 3, 4, 5}}, {2, {1, 1, 2, 2, 3}}};
  for (const Case& c : cases) {
    ArmyTestSearchLog log;
    g_armyTestSearchLog = &log;
    ArmyTestFixture f;
    f.controller.SetSearchBudget(c.budget);
    for (int32_t id = 1; id <= 5; ++id) {
      CPlayer* p = f.t.Spawn(id, 2, 10.0f + 10.0f * float(id), 10.0f);
      CPlayerControlAI& control = f.Bare(*p);
      CBrainInfo info;
      info.control = &control;
      auto brain = std::make_unique<CArmyTestSearcher>(info);
      brain->SetBuilders(&ArmyTestSearchBuilders());
      control.AttachBrain(std::move(brain));
      // Four think on the first tick; the fifth comes fresh on the second, behind those still waiting.
      control.GetReactionTimer().remaining = id < 5 ? 0.0f : 1.5f * kArmyTestStep;
    }
    for (int tick = 0; tick < 8; ++tick) f.controller.Update(kArmyTestStep, f.t.level.get());
    std::vector<int32_t> order;
    std::vector<uint32_t> ticks;
    for (const auto& [tick, id] : log.searches) {
      order.push_back(id);
      ticks.push_back(tick);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5})) << "budget " << c.budget;
    EXPECT_EQ(ticks, c.ticks) << "budget " << c.budget;
    EXPECT_TRUE(log.attacks.empty()) << "a refused brain falls back on nothing while it waits";
    EXPECT_GT(f.controller.searchesRefused, 0u);
    // Whoever has had his search must be off the queue, or he would go on taking a place ahead of
    // others.
    for (int32_t id = 1; id <= 5; ++id) EXPECT_FALSE(f.controller.IsWaitingToSearch(id)) << id;
    // The log is a local of the loop, so the pointer is cleared before it goes.
    g_armyTestSearchLog = nullptr;
  }
}

// Twelve defenders close together see the mercenaries at about the same time, so more of them want
// to search in one tick than the budget allows. Which one is put off must depend on nothing but
// the seed, so a second run has to agree in plans, alerts, events and refusals.
TEST(aiArmyTest, AGarrisonOfTwelveMeetsTheSearchBudgetAndTheSameSeedDecidesTheSame) {
  std::vector<CMatVector3> posts;
  // The posts run from x 20 to 273 in steps of 23 and alternate between z 30 and 60.
  for (int i = 0; i < 12; ++i) posts.push_back({20.0f + 23.0f * float(i), 0.0f, i % 2 ? 60.0f : 30.0f});
  const ArmyTestHarbourRun run = ArmyTestRunHarbour(23, posts, 30);
  ASSERT_TRUE(run.ok);
  EXPECT_GT(run.refused, 0u) << "searches of one tick met the budget";
  // Counts the entries that end at level 11. These are rises and not soldiers, so one who falls
  // back and makes contact again is counted twice.
  const auto contact =
      std::count_if(run.decisions.alerts.begin(), run.decisions.alerts.end(),
                    [](const std::string& a) { return a.find(">11 ") != std::string::npos; });
  EXPECT_GE(contact, 6) << "the garrison meets the mercenaries";
  EXPECT_FALSE(run.decisions.plans.empty());
  const ArmyTestHarbourRun again = ArmyTestRunHarbour(23, posts, 30);
  EXPECT_EQ(again.decisions.plans, run.decisions.plans);
  EXPECT_EQ(again.decisions.alerts, run.decisions.alerts);
  EXPECT_EQ(again.events, run.events);
  EXPECT_EQ(again.refused, run.refused);
}
