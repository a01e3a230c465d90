// The brain base: the brain kinds it makes, its re-planning by level and priority, the feeding of planned
// commands, the enemy-contact routine and the following of a call for help, with a recording set of
// builders; and the brain info's saved record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/brains/CBrainBuildingAttacker.h"
#include "game/logic/ai/brains/CBrainBuildingDefender.h"
#include "game/logic/ai/brains/CBrainChild.h"
#include "game/logic/ai/brains/CBrainCivilian.h"
#include "game/logic/ai/brains/CBrainDefaultDefender.h"
#include "game/logic/ai/brains/CBrainSelfDefender.h"
#include "game/logic/ai/brains/CBrainWanderer.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tests/RecordRoundTrip.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "tools/savegame/CBrainInfoWriter.h"

using namespace Logic::BK;

namespace {

// What the recording builders were asked, in order, and which of them answer with a plan.
struct BrainTestRecorder {
  // Names of the builders asked, oldest first. Tests clear it between steps, so its content is
  // what one step asked for.
  std::vector<std::string> calls;
  // Builder names that answer with a command. A builder not named here still records its call but
  // returns a plan without commands, which the brain's wrappers treat as nothing to do.
  std::vector<std::string> answering;
  // Written by the tacticalMove builder alone, so read it only after checking that this builder
  // was called.
  CMoveRequest lastMove;
  std::vector<float> lastArguments;
  // Grows in step with calls, but the tests clear calls without clearing this. Entries for the
  // latest calls therefore have to be counted from the end, not from index 0.
  std::vector<std::vector<float>> arguments;  // of every call
};
// The way from the shared, static builder set to the recorder of the running test. The fixture
// sets it in SetUp and clears it in TearDown; a builder run outside that span would dereference
// null.
BrainTestRecorder* g_brainTestRecorder = nullptr;

// Common end of the recording builders: it notes the name and arguments, then returns a plan of
// the given behaviour. The plan holds one wait of 1 second if the name is in answering, and no
// added command otherwise. A name listed twice would add two waits.
CBrainPlan BrainTestAnswer(CBrain& brain, int32_t behaviour, const std::string& name,
                           std::vector<float> args = {}) {
  g_brainTestRecorder->calls.push_back(name);
  // Copied here before the move into lastArguments below; the other way round, this list would get
  // an emptied vector.
  g_brainTestRecorder->arguments.push_back(args);
  g_brainTestRecorder->lastArguments = std::move(args);
  CBrainPlan plan = MakePlan(brain, behaviour);
  for (const std::string& a : g_brainTestRecorder->answering)
    if (a == name) {
      CPlayerCommand wait;
      wait.InitWait(1.0f);
      plan.commands.push_back(wait);
    }
  return plan;
}

// The builder set given to the brains under test. It starts from the default builders and swaps in
// recording ones, so a builder not replaced here keeps its default work. Being a function static,
// it is built once and outlives the brains that hold its address.
const CBehaviourBuilders& BrainTestBuilders() {
  static const CBehaviourBuilders builders = [] {
    CBehaviourBuilders b = GetDefaultBuilders();
    b.attack = [](CBrain& brain, uint8_t check) {
      return BrainTestAnswer(brain, BEHAVIOUR_ATTACK, "attack", {float(check)});
    };
    b.berserk = [](CBrain& brain, float range) {
      return BrainTestAnswer(brain, BEHAVIOUR_BERSERK, "berserk", {range});
    };
    b.melee = [](CBrain& brain, float range) {
      return BrainTestAnswer(brain, BEHAVIOUR_MELEE, "melee", {range});
    };
    b.grenade = [](CBrain& brain, int32_t g) {
      return BrainTestAnswer(brain, BEHAVIOUR_GRENADE, "grenade", {float(g)});
    };
    b.heal = [](CBrain& brain, float radius, float ratio) {
      return BrainTestAnswer(brain, BEHAVIOUR_HEAL, "heal", {radius, ratio});
    };
    b.tacticalMove = [](CBrain& brain, const CMoveRequest& request) {
      // The request is a struct and does not fit the float argument list, so it is kept whole for
      // the test to look into.
      g_brainTestRecorder->lastMove = request;
      return BrainTestAnswer(brain, BEHAVIOUR_TACTICAL_MOVE, "tacticalMove");
    };
    // The position and heading are flattened to four floats, so a test can compare them with one
    // vector.
    b.takeAttackPosition = [](CBrain& brain, const CPlacement& p) {
      return BrainTestAnswer(brain, BEHAVIOUR_TAKE_ATTACK_POS, "takeAttackPosition",
                             {p.position.x, p.position.y, p.position.z, p.heading});
    };
    b.investigate = [](CBrain& brain, float, float, float) {
      return BrainTestAnswer(brain, BEHAVIOUR_INVESTIGATE, "investigate");
    };
    b.lookAtNoise = [](CBrain& brain, const CLookRequest&) {
      return BrainTestAnswer(brain, BEHAVIOUR_LOOK_AT_NOISE, "lookAtNoise");
    };
    b.takeCoverPreCombat = [](CBrain& brain, const CCoverRequest&) {
      return BrainTestAnswer(brain, BEHAVIOUR_TAKE_COVER_PRECOMBAT, "takeCoverPreCombat");
    };
    b.takeCover = [](CBrain& brain, const CTakeCoverParams&) {
      return BrainTestAnswer(brain, BEHAVIOUR_TAKE_COVER, "takeCover");
    };
    // Shares its behaviour with takeCover; only the recorded name tells the two builders apart.
    b.stanceCycle = [](CBrain& brain, const std::vector<int32_t>&, float) {
      return BrainTestAnswer(brain, BEHAVIOUR_TAKE_COVER, "stanceCycle");
    };
    b.strollAround = [](CBrain& brain, float, float, float, float) {
      return BrainTestAnswer(brain, BEHAVIOUR_STROLL_AROUND, "strollAround");
    };
    b.runToFrom = [](CBrain& brain, const CRunToFromRequest&) {
      return BrainTestAnswer(brain, BEHAVIOUR_RUN_TO_FROM, "runToFrom");
    };
    b.evadeGrenade = [](CBrain& brain) {
      return BrainTestAnswer(brain, BEHAVIOUR_EVADE_GRENADE, "evadeGrenade");
    };
    return b;
  }();
  return builders;
}

// A brain whose reactions write down that they ran; the contact reaction tries an attack.
class BrainTestBrain : public CBrain {
 public:
  using CBrain::CBrain;

  // The numbers pushed by these reactions are the alert levels they belong to, so a test can
  // compare the list directly with the level it re-planned at. There is no 10 among them: that
  // level follows a shared command instead of calling one of these reactions.
  void OnUnalerted() override { reactions.push_back(1); }
  void OnHeardSomething() override { reactions.push_back(2); }
  void OnNoticedSomething() override { reactions.push_back(3); }
  void OnHadEnemyContact() override {
    reactions.push_back(4);
    // Makes level 4 the one reaction here that reaches for a plan. Whether it gets one depends on
    // the attack builder being in answering and on the level and priority of the plan already
    // held.
    TryAttack(1);
  }
  void OnSeenDeadAlly() override { reactions.push_back(5); }
  void OnSeenMerc() override { reactions.push_back(6); }
  void OnNearCombat() override { reactions.push_back(7); }
  void OnKnowsEnemyOutOfRange() override { reactions.push_back(9); }
  void OnKnowsEnemyInRange() override { reactions.push_back(8); }
  void OnEnemyContact() override { reactions.push_back(11); }

  std::vector<int32_t> reactions;
};

// A running step that refuses to be cancelled at level 0.
class BrainTestStubbornStep : public CPlayerAction {
 public:
  // Lasts 10 seconds, far longer than the 0.2 second updates used with it, so it does not run out
  // by itself during a test.
  BrainTestStubbornStep(CCombat& level, CPlayer& player) : CPlayerAction(level, player, 10.0f, ACTION_WAIT) {}
  int32_t Update(float, CCharacterEventQueue&, const CListeners& listeners) override {
    return UpdateTimed(listeners);
  }
  void Notify(CPlayerListener&) override {}
  // Protection 1 is what makes the brain's ResetPlan fail while this step runs, and with it the
  // re-planning.
  int32_t GetInterruptProtection() override { return 1; }
};

// Owns one soldier's control and brain in a small tactical level. The members are destroyed in
// reverse order, so the brain goes before the control it points to, and both go before the level
// and the recorder. Keep that order when adding members.
class AiBrainFixture : public ::testing::Test {
 protected:
  void SetUp() override { g_brainTestRecorder = &recorder; }
  void TearDown() override { g_brainTestRecorder = nullptr; }

  // The soldier, its AI control and a recording brain of the type.
  BrainTestBrain& Make(int32_t side = 2, int16_t weapon = LogicTest::kCharRifle,
                       int32_t type = BRAIN_BUILDING_DEFENDER, int32_t id = 1) {
    // The old brain holds a raw pointer to the old control, so it must be gone before the control
    // is.
    brain.reset();
    control.reset();
    soldier = t.Spawn(id, side, 50, 50, weapon);
    control = std::make_unique<CPlayerControlAI>(*t.level, *soldier, nullptr);
    CBrainInfo info;
    info.control = control.get();
    info.order.kind = type;
    // Built directly and not through CreateBrain, so the recording class stands in for the kind
    // while the alert manager is still the one belonging to the type.
    brain = std::make_unique<BrainTestBrain>(info, CreateAlertManager(type));
    // Without this the brain would plan with its own builders and nothing would be recorded.
    brain->SetBuilders(&BrainTestBuilders());
    return *brain;
  }

  // Writes the plan fields straight into the brain, past the level and priority checks of the
  // wrappers. The commands are waits of 1, 2, 3... seconds, so GetValue0 of a queued command tells
  // which one was sent: the second of three reads 2.0.
  void SetPlan(int32_t level, int32_t behaviour, int32_t priority, int32_t commands) {
    CBrainPlan& plan = brain->GetPlan();
    plan.level = level;
    plan.behaviour = behaviour;
    plan.priority = priority;
    plan.commands.clear();
    for (int32_t i = 0; i < commands; ++i) {
      CPlayerCommand c;
      c.InitWait(float(i + 1));
      plan.commands.push_back(c);
    }
  }

  // Goes through SetAlertLevel with the brain's own info, which also carries the level over to the
  // soldier.
  void SetLevel(int32_t level) { SetAlertLevel(level, brain->GetAlert(), brain->GetInfo()); }

  BrainTestRecorder recorder;
  LogicTest::CTacticalTestLevel t;
  // Points to the soldier spawned last; a second Make in one test replaces it.
  CPlayer* soldier = nullptr;
  std::unique_ptr<CPlayerControlAI> control;
  std::unique_ptr<BrainTestBrain> brain;
};

}  // namespace

// Runs one step past both ends of the valid range 0 to 7, where both factories have to return
// null. Inside it, the brain class and the alert manager are checked separately because they do
// not map one to one.
TEST(aiBrainTest, CreateBrainMakesTheKindOfTheOrder) {
  LogicTest::CTacticalTestLevel t;
  CPlayer* p = t.Spawn(1, 2, 0, 0);
  CPlayerControlAI control(*t.level, *p, nullptr);
  for (int32_t type = -1; type <= 9; ++type) {
    CBrainInfo info;
    info.control = &control;
    info.order.kind = type;
    info.waypointIndex = 5;
    std::unique_ptr<CBrain> brain = CreateBrain(info);
    if (type < 0 || type > 7) {
      EXPECT_EQ(brain, nullptr) << type;
      EXPECT_EQ(CreateAlertManager(type), nullptr) << type;
      continue;
    }
    ASSERT_NE(brain, nullptr) << type;
    CBrain* b = brain.get();
    // Indexed by order kind. Kinds 5 and 6 both give a civilian brain, so a table of eight casts
    // has only seven different classes.
    const bool kindMatches[8] = {dynamic_cast<CBrainBuildingAttacker*>(b) != nullptr,
                                 dynamic_cast<CBrainBuildingDefender*>(b) != nullptr,
                                 dynamic_cast<CBrainDefaultDefender*>(b) != nullptr,
                                 dynamic_cast<CBrainSelfDefender*>(b) != nullptr,
                                 dynamic_cast<CBrainWanderer*>(b) != nullptr,
                                 dynamic_cast<CBrainCivilian*>(b) != nullptr,
                                 dynamic_cast<CBrainCivilian*>(b) != nullptr,
                                 dynamic_cast<CBrainChild*>(b) != nullptr};
    EXPECT_TRUE(kindMatches[type]) << type;
    const CAlertManager& a = b->GetAlert();
    // Kinds 1, 2 and 3 share the building defender's alert manager although their brain classes
    // differ.
    const bool alertMatches[8] = {dynamic_cast<const CAlertManagerBuildingAttacker*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerBuildingDefender*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerBuildingDefender*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerBuildingDefender*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerWanderer*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerCivilian*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerCivilian*>(&a) != nullptr,
                                  dynamic_cast<const CAlertManagerChild*>(&a) != nullptr};
    EXPECT_TRUE(alertMatches[type]) << type;
    EXPECT_EQ(a.GetLevel(), 1);
    EXPECT_FLOAT_EQ(a.GetTimer(), 0.0f);
    EXPECT_EQ(b->GetInfo().waypointIndex, 5);
    // The brain works on its own copy of the info: the copy names the brain as its owner, while
    // the info passed in stays without one.
    EXPECT_EQ(b->GetInfo().owner.brain, b);
    EXPECT_EQ(info.owner.brain, nullptr);
    EXPECT_EQ(b->GetPlan().behaviour, BEHAVIOUR_NONE);
  }
}

// A new plan needs a strictly higher priority than the one held. At 4 an attack, also 4, is
// refused and a melee at 5 gets in; at 5 none of the wrappers below gets in, since none of them
// asks for more than 5.
TEST_F(AiBrainFixture, PriorityFourGivesWayToMeleeAndFiveBlocksEveryWrapper) {
  Make();
  recorder.answering = {"melee", "attack", "heal", "evadeGrenade", "strollAround"};
  SetPlan(1, BEHAVIOUR_EVADE_OTHER_PLAYER, 4, 1);
  EXPECT_FALSE(brain->TryAttack(0));  // same priority
  EXPECT_TRUE(brain->TryMelee(20.0f));
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_MELEE);
  EXPECT_EQ(brain->GetPlan().priority, 5);
  EXPECT_EQ(brain->GetPlan().commands.size(), 1u);

  recorder.calls.clear();
  // The builders would now answer if they were asked, so a false result below can only come from
  // the priority check.
  recorder.answering = {"melee",
                        "attack",
                        "heal",
                        "grenade",
                        "berserk",
                        "tacticalMove",
                        "takeAttackPosition",
                        "investigate",
                        "lookAtNoise",
                        "takeCoverPreCombat",
                        "takeCover",
                        "stanceCycle",
                        "strollAround",
                        "runToFrom",
                        "evadeGrenade"};
  CBrain& b = *brain;
  EXPECT_FALSE(b.TryMelee(20.0f));
  EXPECT_FALSE(b.TryAttack(1));
  EXPECT_FALSE(b.TryGrenade(3));
  EXPECT_FALSE(b.TryHeal(5, 1.0f, 1.0f));
  EXPECT_FALSE(b.TryBerserk(5, 1.0f));
  EXPECT_FALSE(b.TryTacticalMove(5, CMoveRequest()));
  EXPECT_FALSE(b.TryTakeAttackPosition(5, CPlacement()));
  EXPECT_FALSE(b.TryInvestigate(5, 1.0f, 1.0f, 1.0f));
  EXPECT_FALSE(b.TryLookAtNoise(5, CLookRequest()));
  EXPECT_FALSE(b.TryTakeCoverPreComb(CCoverRequest()));
  EXPECT_FALSE(b.TryTakeCover(5, CTakeCoverParams()));
  EXPECT_FALSE(b.TryTakeCoverStances(5, {1, 0}, 1.0f));
  EXPECT_FALSE(b.TryStroll(1.0f, 0.0f, 1.0f, 2.0f));
  EXPECT_FALSE(b.TryRunToFrom(CRunToFromRequest()));
  // The free form of a wrapper, with the priority and the builder passed in, obeys the same rule
  // as the named ones.
  EXPECT_FALSE(b.TryCallback(5, BrainTestBuilders().evadeGrenade));
  EXPECT_TRUE(recorder.calls.empty());  // refused before any builder runs
  EXPECT_EQ(b.GetPlan().behaviour, BEHAVIOUR_MELEE);
}

// Pins the priority built into the wrappers that take none as an argument. Each is tried against a
// plan one below its own and then against an equal one: a grenade gets past 3 and is refused at 4.
TEST_F(AiBrainFixture, FixedPrioritiesOfTheWrappers) {
  Make();
  recorder.answering = {"attack", "grenade", "takeCoverPreCombat", "strollAround", "runToFrom", "melee"};
  struct Row {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    bool (*run)(CBrain&);
    int32_t priority;
  } rows[] = {
      {"attack", [](CBrain& b) { return b.TryAttack(0); }, 4},
      {"grenade", [](CBrain& b) { return b.TryGrenade(3); }, 4},
      {"takeCoverPreCombat", [](CBrain& b) { return b.TryTakeCoverPreComb(CCoverRequest()); }, 1},
      {"strollAround", [](CBrain& b) { return b.TryStroll(1, 0, 1, 2); }, 1},
      {"runToFrom", [](CBrain& b) { return b.TryRunToFrom(CRunToFromRequest()); }, 3},
      {"melee", [](CBrain& b) { return b.TryMelee(1); }, 5},
  };
  for (const Row& row : rows) {
    SetPlan(1, BEHAVIOUR_NONE, row.priority - 1, 0);
    // On success the wrapper has overwritten the plan, so the plan must be set again before the
    // refusal is tried.
    EXPECT_TRUE(row.run(*brain)) << row.name;
    EXPECT_EQ(brain->GetPlan().priority, row.priority) << row.name;
    SetPlan(1, BEHAVIOUR_NONE, row.priority, 0);
    EXPECT_FALSE(row.run(*brain)) << row.name;
  }
  // A plan without commands leaves the old plan.
  recorder.answering.clear();
  // Priority 0 would let the attack in, so the refusal here comes from its empty plan alone.
  SetPlan(1, BEHAVIOUR_GUARD, 0, 2);
  EXPECT_FALSE(brain->TryAttack(0));
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_GUARD);
  EXPECT_EQ(brain->GetPlan().commands.size(), 2u);
}

// A plan made at a higher alert level is not dropped when the level falls. Here the plan is from
// level 11 and the alert is 4: the waits of 1 and 2 seconds still go out one per update, and only
// then can the level 4 reaction put its attack in place.
TEST_F(AiBrainFixture, LevelDropLetsTheOldPlanRunOut) {
  Make();
  recorder.answering = {"attack"};
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);  // a defender holds 4
  SetPlan(ALERT_ENEMY_CONTACT, BEHAVIOUR_TAKE_COVER, 2, 2);
  brain->Update(0.2f);
  EXPECT_EQ(brain->reactions, std::vector<int32_t>{4});
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_TAKE_COVER);  // the attack was refused by the plan's level
  ASSERT_EQ(control->GetQueue().size(), 1u);
  EXPECT_FLOAT_EQ(control->GetQueue().front().GetValue0(), 1.0f);
  // The control is not updated in this test, so the queue is emptied by hand; otherwise the brain
  // would hold back its next command.
  control->GetQueue().clear();  // taken by the control
  brain->Update(0.2f);
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_TAKE_COVER);
  EXPECT_TRUE(brain->GetPlan().commands.empty());
  ASSERT_EQ(control->GetQueue().size(), 1u);
  EXPECT_FLOAT_EQ(control->GetQueue().front().GetValue0(), 2.0f);
  control->GetQueue().clear();
  brain->Update(0.2f);  // run out and idle: the reaction's plan now wins
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_ATTACK);
  EXPECT_EQ(brain->GetPlan().level, ALERT_HAS_HAD_ENEMY_CONTACT);
  EXPECT_EQ(brain->GetPlan().priority, 4);
  // The same update that adopts the attack plan also sends its first command.
  EXPECT_EQ(control->GetQueue().size(), 1u);
}

// The opposite of a falling level: with the alert at 4 and the plan from level 1, the old plan is
// thrown away at once, along with what it had already queued.
TEST_F(AiBrainFixture, RisenLevelResetsThePlanAndReplans) {
  Make();
  recorder.answering = {"attack"};
  SetPlan(ALERT_UNALERTED, BEHAVIOUR_STROLL_AROUND, 1, 3);
  CPlayerCommand queued;
  // 9 seconds differs from the 1 second of the attack's wait, so the value at the front of the
  // queue shows which of the two survived.
  queued.InitWait(9.0f);
  control->QueueCommand(queued);
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);
  brain->Update(0.2f);
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_ATTACK);
  // The attack plan had one command, and it has already moved to the control's queue.
  EXPECT_TRUE(brain->GetPlan().commands.empty());
  ASSERT_EQ(control->GetQueue().size(), 1u);  // the old queue was cleared, the attack's command sent
  EXPECT_FLOAT_EQ(control->GetQueue().front().GetValue0(), 1.0f);
}

// Resetting a plan means cancelling the running action first. While that action refuses, the plan,
// its level and its commands stay, and so even a melee at priority 5 cannot replace a plan of
// priority 1.
TEST_F(AiBrainFixture, ActionThatRefusesCancelKeepsThePlan) {
  Make();
  recorder.answering = {"attack", "melee"};
  SetPlan(ALERT_UNALERTED, BEHAVIOUR_STROLL_AROUND, 1, 2);
  soldier->SetAction(new BrainTestStubbornStep(*t.level, *soldier));
  // A failed reset must change nothing: both commands are still there, none is lost half way.
  EXPECT_FALSE(brain->ResetPlan());
  EXPECT_EQ(brain->GetPlan().commands.size(), 2u);
  // Risen above the plan's level, the brain does not re-plan this time; the wrappers leave the plan too.
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);
  brain->Update(0.2f);
  EXPECT_TRUE(brain->reactions.empty());
  EXPECT_FALSE(brain->TryMelee(20.0f));
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_STROLL_AROUND);
  EXPECT_EQ(brain->GetPlan().commands.size(), 1u);  // the next command still goes out
  soldier->SetAction(nullptr);
  // With the action gone the reset goes through. It stamps the empty plan with the current alert
  // level, so the plan no longer counts as older than the alert, and it also clears the command
  // sent above.
  EXPECT_TRUE(brain->ResetPlan());
  EXPECT_EQ(brain->GetPlan().level, ALERT_HAS_HAD_ENEMY_CONTACT);
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_NONE);
  EXPECT_TRUE(brain->GetPlan().commands.empty());
  EXPECT_TRUE(control->GetQueue().empty());
}

// Commands are fed one at a time, and only when the control's queue is empty. Of three planned
// waits, the first call sends one and leaves two; a second call and an update leave both counts as
// they are until the control takes the wait.
TEST_F(AiBrainFixture, OneCommandPerUpdateAndOnlyOntoAnEmptyQueue) {
  Make();
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);
  // The plan's level 11 lies above the alert's 4, so the update does not reset it and the counts
  // below show the feeding alone.
  SetPlan(ALERT_ENEMY_CONTACT, BEHAVIOUR_GUARD, 3, 3);
  brain->SendNextCommand();
  brain->SendNextCommand();
  EXPECT_EQ(control->GetQueue().size(), 1u);
  EXPECT_EQ(brain->GetPlan().commands.size(), 2u);
  brain->Update(0.2f);
  EXPECT_EQ(control->GetQueue().size(), 1u);
  EXPECT_EQ(brain->GetPlan().commands.size(), 2u);
  // A step of 0 seconds starts the wait without using up any of its time.
  control->Update(0.0f, *t.level);  // the soldier takes the wait
  EXPECT_TRUE(control->GetQueue().empty());
  ASSERT_NE(soldier->GetAction(), nullptr);
  CPlayerAction* running = soldier->GetAction();
  brain->Update(0.2f);
  EXPECT_EQ(control->GetQueue().size(), 1u);
  EXPECT_EQ(brain->GetPlan().commands.size(), 1u);
  // The next planned command waits behind the running one instead of cutting it short.
  EXPECT_EQ(soldier->GetAction(), running);
}

// With no enemy in the level, an allied soldier asked to re-plan at level 4 falls back to having
// noticed something, before any reaction runs. The attack builder would answer, so the empty plan
// shows it was not asked.
TEST_F(AiBrainFixture, AlliedSoldierWithoutThreatNeverStaysAtFour) {
  Make(SIDE_ALLIES);
  recorder.answering = {"attack"};
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);
  brain->Replan(ALERT_HAS_HAD_ENEMY_CONTACT);
  EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_NOTICED_STH);
  EXPECT_EQ(soldier->GetAlertLevel(), ALERT_NOTICED_STH);
  EXPECT_TRUE(brain->reactions.empty());
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_NONE);

  // An enemy 100 units away is enough of a threat: the same call now keeps level 4 and runs its
  // reaction.
  t.Spawn(2, SIDE_ARMY, 150, 50);
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);
  brain->Replan(ALERT_HAS_HAD_ENEMY_CONTACT);
  EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_HAS_HAD_ENEMY_CONTACT);
  EXPECT_EQ(brain->reactions, std::vector<int32_t>{4});
}

// The reaction follows the level passed to Replan, not the one held by the alert, which stays at
// enemy contact throughout. Levels 4 and 10 have tests of their own, and numbers outside the
// range, 0 and 12, run no reaction.
TEST_F(AiBrainFixture, ReplanDispatchesByLevel) {
  Make();
  SetLevel(ALERT_ENEMY_CONTACT);
  const int32_t levels[] = {1, 2, 3, 5, 6, 7, 8, 9, 11};
  for (int32_t level : levels) {
    brain->reactions.clear();
    recorder.calls.clear();
    brain->Replan(level);
    EXPECT_EQ(brain->reactions, std::vector<int32_t>{level}) << level;
    ASSERT_FALSE(recorder.calls.empty());
    // Evading a grenade is asked before the level's reaction, whatever the level.
    EXPECT_EQ(recorder.calls.front(), "evadeGrenade") << level;
  }
  brain->reactions.clear();
  brain->Replan(0);
  brain->Replan(12);
  EXPECT_TRUE(brain->reactions.empty());
}

// The evade builder gives no commands here, so an evade plan still held has nothing to run from.
// It must be dropped with its priority: left at 4, it would keep out an attack or anything weaker.
TEST_F(AiBrainFixture, EvadeGrenadePlanEndsWithoutAGrenade) {
  Make();
  SetPlan(ALERT_UNALERTED, BEHAVIOUR_EVADE_GRENADE, 4, 2);
  brain->Replan(ALERT_UNALERTED);
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_NONE);
  EXPECT_EQ(brain->GetPlan().priority, 0);
  EXPECT_TRUE(brain->GetPlan().commands.empty());
}

// Checks the chance draw by draw and not only on average. A copy of the level's generator, taken
// before Replan, yields the number Replan is about to draw, so a draw of 0.10 must ask for healing
// and one of 0.20 must not.
TEST_F(AiBrainFixture, AlliedHealChanceAtLevelOne) {
  Make(SIDE_ALLIES);
  SetLevel(ALERT_UNALERTED);
  int32_t heals = 0;
  const int32_t rounds = 2000;
  for (int32_t i = 0; i < rounds; ++i) {
    // Has to be copied before Replan, which moves the level's generator on.
    CBaseRandom copy = *t.level->GetRandom();
    recorder.calls.clear();
    brain->Replan(ALERT_UNALERTED);
    const bool expected = copy.NextUnit() < 0.15;
    // Two calls: the grenade check first, then heal. No builder answers, so the plan stays empty
    // and each round starts from the same state.
    const bool healed = recorder.calls.size() == 2 && recorder.calls[1] == "heal";
    EXPECT_EQ(healed, expected) << i;
    if (healed) {
      EXPECT_EQ(recorder.lastArguments, (std::vector<float>{400.0f, 1.0f}));
      ++heals;
    }
  }
  // Allows 240 to 360 heals in 2000 rounds, around the expected 300.
  EXPECT_NEAR(heals / double(rounds), 0.15, 0.03);
}

// Replays the routine's random draws on a copy of the generator and builds the expected list of
// builder calls from them. No builder answers, so no try wins and a round walks the whole chain:
// melee, perhaps grenade, perhaps heal, then either berserk or an optional attack position and an
// attack.
TEST_F(AiBrainFixture, EnemyContactRoutineTriesInOrder) {
  // A grenade in the backpack; a knife-only soldier fights berserk.
  t.world.Add(
      [] {
        SItemData grenade;
        grenade.itemKind = 1;
        return std::make_unique<CItemDescription>(int16_t(45), 0, grenade);
      }(),
      400);
  SWeaponData knife;
  // Class 3 is also what a soldier without any weapon reports, so the knife and the unarmed case
  // both end in berserk.
  knife.weaponClass = 3;
  t.world.Add(std::make_unique<CItemDescription>(int16_t(12), 0, knife), 300);

  struct Case {
    int16_t weapon;
    bool grenade;
    bool used;
  } cases[] = {{LogicTest::kCharRifle, true, false},
               {LogicTest::kCharRifle, true, true},
               {LogicTest::kCharRifle, false, false},
               {12, true, false},
               {-1, false, false}};
  for (const Case& c : cases) {
    // Assigned in place: the global pointer still leads to this object, and the arguments of the
    // previous case are dropped.
    recorder = BrainTestRecorder();
    // The soldiers share one level, so each case gets its own id, 1 to 5, from its place in the
    // table.
    Make(2, c.weapon, BRAIN_BUILDING_DEFENDER, int32_t(&c - cases) + 1);
    if (c.grenade) soldier->GetCharacter().inventory.AddItemById(45, false);
    brain->GetInfo().grenadeUsed = c.used ? 1 : 0;
    SetLevel(ALERT_ENEMY_CONTACT);
    // Each branch comes often enough over a few hundred draws.
    bool sawGrenade = false, sawHeal = false, sawPosition = false, sawNoPosition = false;
    for (int32_t round = 0; round < 400; ++round) {
      CBaseRandom copy = *t.level->GetRandom();
      recorder.calls.clear();
      EnemyContactRoutine(*brain, 1);
      std::vector<std::string> expected = {"melee"};
      // The draw stands first in the condition on purpose. The routine spends it even when there
      // is no grenade or it has been used; moved behind the other tests, it would be skipped and
      // the copy would fall out of step for the draws after it.
      if (copy.NextUnit() < 0.05 && !c.used && c.grenade) expected.push_back("grenade");
      if (copy.NextUnit() < 0.05) expected.push_back("heal");
      if (c.weapon != LogicTest::kCharRifle) {
        expected.push_back("berserk");
      } else {
        // Drawn for the rifle only; the berserk branch uses no third number.
        if (copy.NextUnit() < 0.9) expected.push_back("takeAttackPosition");
        expected.push_back("attack");
      }
      // Has to stop the test on a mismatch, because the indexing below relies on both lists having
      // the same length.
      ASSERT_EQ(recorder.calls, expected) << "weapon " << c.weapon << " round " << round;
      const CMatVector3 at = soldier->GetPosition();
      for (size_t i = 0; i < expected.size(); ++i) {
        // arguments still holds the earlier rounds, so the offset picks the last expected.size()
        // entries. With 10 entries and 3 expected calls, i = 0 reads index 7.
        const std::vector<float>& a = recorder.arguments[recorder.arguments.size() - expected.size() + i];
        const std::string& s = expected[i];
        if (s == "melee") EXPECT_EQ(a, std::vector<float>{20.0f});
        if (s == "grenade") EXPECT_EQ(a, std::vector<float>{3.0f});
        if (s == "heal") EXPECT_EQ(a, (std::vector<float>{100.0f, 0.8f}));
        if (s == "berserk") EXPECT_EQ(a, std::vector<float>{250.0f});
        // The position handed over is the soldier's own, with heading 0.
        if (s == "takeAttackPosition") EXPECT_EQ(a, (std::vector<float>{at.x, at.y, at.z, 0.0f}));
        if (s == "attack") EXPECT_EQ(a, std::vector<float>{1.0f});
      }
      for (const std::string& s : recorder.calls) {
        sawGrenade |= s == "grenade";
        sawHeal |= s == "heal";
        sawPosition |= s == "takeAttackPosition";
      }
      sawNoPosition |= c.weapon == LogicTest::kCharRifle &&
                       std::find(expected.begin(), expected.end(), "takeAttackPosition") == expected.end();
    }
    EXPECT_EQ(sawGrenade, c.grenade && !c.used);
    // With a chance of 0.05, 400 rounds without a single heal would come up about once in a
    // billion runs.
    EXPECT_TRUE(sawHeal);
    EXPECT_EQ(sawPosition, c.weapon == LogicTest::kCharRifle);
    EXPECT_EQ(sawNoPosition, c.weapon == LogicTest::kCharRifle);
    // This also covers the case where the grenade counts as used: ChooseGrenade looks at the
    // backpack and not at that mark, which only the routine respects.
    if (c.grenade) {
      // Asked for a grenade, the soldier has it in hand.
      EXPECT_EQ(ChooseGrenade(brain->GetInfo()), 3);
      const CItemDescription* held = soldier->GetCharacter().inventory.GetEquippedItem();
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(held->GetId(), 45);
    } else {
      // 6 is the answer when the soldier carries no grenade.
      EXPECT_EQ(ChooseGrenade(brain->GetInfo()), 6);
    }
  }
}

// The routine's second argument reaches the attack builder unchanged: 0 here, 1 in the test above.
// As no builder answers, the attack is the last call of a round whatever the draws were.
TEST_F(AiBrainFixture, EnemyContactRoutineArguments) {
  Make();
  SetLevel(ALERT_ENEMY_CONTACT);
  std::vector<std::vector<float>> args;
  for (int32_t round = 0; round < 200; ++round) {
    recorder.calls.clear();
    EnemyContactRoutine(*brain, 0);
    ASSERT_EQ(recorder.calls.back(), "attack");
    EXPECT_EQ(recorder.lastArguments, std::vector<float>{0.0f});
  }
  // A melee plan (priority 5) keeps every later try from its builder.
  recorder.answering = {"melee"};
  recorder.calls.clear();
  EnemyContactRoutine(*brain, 1);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"melee"});
  EXPECT_EQ(recorder.lastArguments, std::vector<float>{20.0f});
  EXPECT_EQ(brain->GetPlan().priority, 5);
}

// Following a call either ends on arrival, with the alert going from 10 to 4, or asks for a move
// towards the caller's target. The limit is 70 for kinds 0 and 1 and 20 for kind 2, and it is
// exclusive: 69.9 has arrived, 70.0 still moves.
TEST_F(AiBrainFixture, FollowSharedCommandArrivesOrMoves) {
  struct Case {
    int32_t kind;
    float distance;
    bool arrives;
    float keepAway, radius;
    int32_t stance;
  } cases[] = {{0, 69.9f, true, 0, 0, 0}, {0, 70.0f, false, 50.0f, 100.0f, 2},
               {1, 69.0f, true, 0, 0, 0}, {1, 71.0f, false, 50.0f, 100.0f, 2},
               {2, 19.9f, true, 0, 0, 0}, {2, 20.0f, false, 15.0f, 15.0f, 3}};
  Make();
  recorder.answering = {"tacticalMove"};
  for (const Case& c : cases) {
    recorder.calls.clear();
    // The case before may have left a move plan of priority 2 and level 10. Both must go, since a
    // new call is taken only below 10 and an equal priority would refuse the next move.
    SetPlan(ALERT_UNALERTED, BEHAVIOUR_NONE, 0, 0);
    SetLevel(ALERT_UNALERTED);
    CSharedCommand call;
    call.callerId = 7;
    call.kind = c.kind;
    call.targetPosition = soldier->GetPosition() + CMatVector3(c.distance, 0, 0);
    ReceiveSharedCommand(*brain, call);
    EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_FOLLOWING_SHARED_COMMAND);
    EXPECT_EQ(brain->GetInfo().sharedCommand.callerId, 7);
    brain->Replan(ALERT_FOLLOWING_SHARED_COMMAND);
    if (c.arrives) {
      EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_HAS_HAD_ENEMY_CONTACT) << c.kind << " " << c.distance;
      // No attack call either: the reaction of level 4 does not run in the re-plan that arrives,
      // only in a later one.
      EXPECT_EQ(recorder.calls, std::vector<std::string>{"evadeGrenade"});
      continue;
    }
    EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_FOLLOWING_SHARED_COMMAND);
    // The grenade check and then the move; only now is lastMove known to belong to this case.
    ASSERT_EQ(recorder.calls.size(), 2u);
    const CMoveRequest& m = recorder.lastMove;
    EXPECT_EQ(m.point, call.targetPosition);
    EXPECT_FLOAT_EQ(m.keepAway, c.keepAway);
    EXPECT_EQ(m.reach.mode, 0);
    EXPECT_FLOAT_EQ(m.reach.radius, c.radius);
    EXPECT_EQ(m.reach.tries, 10);
    EXPECT_EQ(m.coverMode, 3);
    EXPECT_EQ(m.stance, c.stance);
    EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_TACTICAL_MOVE);
    EXPECT_EQ(brain->GetPlan().priority, 2);
  }
  // At 10 without a call to follow (kind 3) the soldier has nowhere to go and stays.
  recorder.calls.clear();
  brain->GetInfo().sharedCommand = CSharedCommand();
  SetLevel(ALERT_FOLLOWING_SHARED_COMMAND);
  brain->Replan(ALERT_FOLLOWING_SHARED_COMMAND);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"evadeGrenade"});
  EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_FOLLOWING_SHARED_COMMAND);
  // A call for help reaches a soldier only below level 10.
  SetLevel(ALERT_ENEMY_CONTACT);
  CSharedCommand other;
  other.callerId = 9;
  ReceiveSharedCommand(*brain, other);
  EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_ENEMY_CONTACT);
  // A refused call must not overwrite the one stored before it.
  EXPECT_NE(brain->GetInfo().sharedCommand.callerId, 9);
}

// Walks one soldier from empty hands to a weapon and a medikit. Without a weapon there is no
// description, yet a class is still reported, 3, so callers of GetWeaponClass need no null check
// of their own.
TEST_F(AiBrainFixture, WeaponClassAndHealingItem) {
  Make(2, -1);
  EXPECT_EQ(GetWeaponDescription(brain->GetInfo()), nullptr);
  EXPECT_EQ(GetWeaponClass(brain->GetInfo()), 3);
  EXPECT_FALSE(EquipHealingItem(brain->GetInfo()));
  CWorldCharacterInventory& inventory = soldier->GetCharacter().inventory;
  inventory.AddItemById(LogicTest::kCharPistol, true);
  inventory.AddItemById(LogicTest::kCharMedikit, false);
  ASSERT_NE(GetWeaponDescription(brain->GetInfo()), nullptr);
  EXPECT_EQ(GetWeaponClass(brain->GetInfo()), 1);
  // Carrying the medikit does not put it in hand; EquipHealingItem does.
  EXPECT_EQ(inventory.GetEquippedItem(), nullptr);
  EXPECT_TRUE(EquipHealingItem(brain->GetInfo()));
  ASSERT_NE(inventory.GetEquippedItem(), nullptr);
  EXPECT_EQ(inventory.GetEquippedItem()->GetId(), LogicTest::kCharMedikit);
  // Asking again with the medikit already in hand also succeeds.
  EXPECT_TRUE(EquipHealingItem(brain->GetInfo()));
  // An info without a control has no soldier to look at and gives the same answers as one with
  // nothing on him.
  CBrainInfo alone;
  EXPECT_EQ(GetWeaponClass(alone), 3);
  EXPECT_EQ(ChooseGrenade(alone), 6);
}

// The timer loses the time passed to each update: 1.0 - 0.25 - 0.5 leaves 0.25.
TEST_F(AiBrainFixture, HelpTimerCountsDownWithTheUpdates) {
  Make();
  brain->GetInfo().helpTimer = 1.0f;
  brain->Update(0.25f);
  brain->Update(0.5f);
  EXPECT_FLOAT_EQ(brain->GetInfo().helpTimer, 0.25f);
}

namespace {

// The bytes come from the savegame tool's writer and not from the game's own saving code, so the
// loading tests do not depend on the two halves of the game agreeing with each other.
std::vector<uint8_t> BrainTestBytes(const SavegameTool::SBrainInfoRecord& record) {
  return SavegameTool::WriteBrainInfo(record);
}

// Reads an info from the first length bytes, so a caller can pass a cut copy without building one.
// Success needs both the reader's answer and a stream that never ran short.
bool BrainTestRead(CBrainInfo& info, const std::vector<uint8_t>& bytes, size_t length) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(length), false, false);
  return ReadObject(in, info) && !in.HasFailed();
}

SavegameTool::SBrainCommand BrainTestCommand(uint8_t type, float x) {
  SavegameTool::SBrainCommand c;
  c.id = 4;
  c.type = type;
  c.points[0] = x;
  c.first = 2;
  // The bits of the float 1.0; the record stores the value raw and GetValue0 gives it back as a
  // number.
  c.value0 = 0x3F800000u;
  return c;
}

}  // namespace

// What the three versions restore. Version 3 brings back both levels, with a saved alert of 0 or
// 12 loading as 1; version 2 keeps the plan level 9 but puts the alert at 1; version 1 also leaves
// the plan level at 0.
TEST_F(AiBrainFixture, BrainInfoLoadsEveryVersion) {
  Make();
  struct Case {
    uint16_t version;
    uint32_t savedAlert;
    int32_t alert;
    int32_t planLevel;
  } cases[] = {{3, 0, 1, 9},   {3, 3, 3, 9},  {3, 4, 4, 9},  {3, 7, 7, 9},
               {3, 11, 11, 9}, {3, 12, 1, 9}, {2, 11, 1, 9}, {1, 11, 1, 0}};
  for (const Case& c : cases) {
    // Starts from a level other than 1, so an expected 1 shows that loading set it and did not
    // just leave the old value.
    SetLevel(ALERT_NEAR_COMBAT);
    SavegameTool::SBrainInfoRecord r;
    r.version = c.version;
    r.waypointIndex = 3;
    r.alertLevel = c.savedAlert;
    r.planLevel = 9;
    r.behaviour = BEHAVIOUR_TAKE_COVER;
    r.priority = 3;
    r.commands = {BrainTestCommand(CMD_GOTO, 5.0f), BrainTestCommand(CMD_WAIT, 6.0f)};
    const std::vector<uint8_t> bytes = BrainTestBytes(r);
    CBrainInfo& info = brain->GetInfo();
    ASSERT_TRUE(BrainTestRead(info, bytes, bytes.size())) << c.version << " " << c.savedAlert;
    EXPECT_EQ(info.waypointIndex, 3);
    EXPECT_EQ(brain->GetAlert().GetLevel(), c.alert) << c.version << " " << c.savedAlert;
    // Loading into a brain's own info reaches the soldier as well, who must not keep the level
    // from before.
    EXPECT_EQ(soldier->GetAlertLevel(), c.alert);
    // The timer restarts at the level's fall-back time.
    EXPECT_FLOAT_EQ(brain->GetAlert().GetTimer(), brain->GetAlert().GetFallback(c.alert).seconds);
    EXPECT_EQ(info.plan.level, c.planLevel);
    EXPECT_EQ(info.plan.behaviour, BEHAVIOUR_TAKE_COVER);
    EXPECT_EQ(info.plan.priority, 3);
    ASSERT_EQ(info.plan.commands.size(), 2u);
    EXPECT_EQ(info.plan.commands[0].type, CMD_GOTO);
    EXPECT_FLOAT_EQ(info.plan.commands[0].point0.x, 5.0f);
    EXPECT_EQ(info.plan.commands[1].type, CMD_WAIT);
    EXPECT_EQ(info.plan.commands[1].first, 2);
    EXPECT_FLOAT_EQ(info.plan.commands[1].GetValue0(), 1.0f);
  }
  // An info outside a brain keeps no alert level to set.
  SavegameTool::SBrainInfoRecord r;
  r.alertLevel = 11;
  CBrainInfo alone;
  const std::vector<uint8_t> bytes = BrainTestBytes(r);
  EXPECT_TRUE(BrainTestRead(alone, bytes, bytes.size()));
}

// Compares the game's saving with the tool's record and then loads the result again. The tool's
// head carries no commands, so the game's three must account for the rest of the length, at 73
// bytes apiece or 219 together.
TEST_F(AiBrainFixture, BrainInfoSavesVersionThreeAndReadsItBack) {
  Make();
  SetLevel(ALERT_ENEMY_CONTACT);
  SetPlan(ALERT_KNOWS_ENEMY_IN_RANGE, BEHAVIOUR_ATTACK, 4, 3);
  brain->GetInfo().waypointIndex = 2;
  const std::vector<uint8_t> saved = LogicTest::SaveRecord(brain->GetInfo());
  SavegameTool::SBrainInfoRecord r;
  r.waypointIndex = 2;
  r.alertLevel = 11;
  r.planLevel = 8;
  r.behaviour = 0;
  r.priority = 4;
  const std::vector<uint8_t> head = BrainTestBytes(r);
  ASSERT_EQ(saved.size(), head.size() + 3 * 73);
  // The head as the writer has it, apart from the count.
  EXPECT_TRUE(std::equal(head.begin(), head.end() - 4, saved.begin()));
  // Every field read back into a fresh brain of the soldier (at 4, which loads as itself); every cut copy
  // fails.
  SetLevel(ALERT_HAS_HAD_ENEMY_CONTACT);
  // One wait becomes a goto with a point, so the round trip also covers a position and not only
  // wait times.
  brain->GetPlan().commands[1].InitGoto(CMatVector3(1, 2, 3), 1);
  LogicTest::ExpectRoundTripAndCuts(brain->GetInfo(), [&] {
    CBrainInfo info;
    info.control = control.get();
    info.order.kind = BRAIN_BUILDING_DEFENDER;
    std::shared_ptr<CBrain> fresh = CreateBrain(info);
    // The aliasing form of shared_ptr: it points to the info but keeps the whole brain alive,
    // which the info lives in.
    return std::shared_ptr<CBrainInfo>(fresh, &fresh->GetInfo());
  });
  CBrainInfo outside;
  EXPECT_EQ(LogicTest::SaveRecord(outside)[10], 0);  // alert 0 without a brain
}

// Loading is all or nothing. A record that fails anywhere, even in its last byte, must leave the
// waypoint, the plan and the alert as they were, so nothing may be stored before the whole record
// has been read.
TEST_F(AiBrainFixture, BrainInfoRefusesDamagedRecordsAndKeepsThePlan) {
  Make();
  SetLevel(ALERT_NEAR_COMBAT);
  SetPlan(ALERT_UNALERTED, BEHAVIOUR_GUARD, 2, 1);
  brain->GetInfo().waypointIndex = 1;
  auto expectUnchanged = [&](const char* what) {
    const CBrainInfo& info = brain->GetInfo();
    EXPECT_EQ(info.waypointIndex, 1) << what;
    EXPECT_EQ(info.plan.behaviour, BEHAVIOUR_GUARD) << what;
    EXPECT_EQ(info.plan.priority, 2) << what;
    EXPECT_EQ(info.plan.commands.size(), 1u) << what;
    EXPECT_EQ(brain->GetAlert().GetLevel(), ALERT_NEAR_COMBAT) << what;
  };
  SavegameTool::SBrainInfoRecord good;
  // The values differ from those in the brain, so a field stored too early would show in
  // expectUnchanged.
  good.waypointIndex = 6;
  good.behaviour = BEHAVIOUR_ATTACK;
  good.commands = {BrainTestCommand(CMD_GOTO, 1.0f), BrainTestCommand(CMD_GOTO, 2.0f)};
  const std::vector<uint8_t> bytes = BrainTestBytes(good);
  // Covers the lengths from 0 up to one byte short of the full record.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(BrainTestRead(brain->GetInfo(), bytes, size)) << size;
    expectUnchanged("cut");
  }
  // A count beyond the bytes left is refused before anything is read.
  SavegameTool::SBrainInfoRecord huge = good;
  huge.overrideCount = true;
  huge.count = 0x40000000u;
  EXPECT_FALSE(BrainTestRead(brain->GetInfo(), BrainTestBytes(huge), BrainTestBytes(huge).size()));
  expectUnchanged("count");
  // Just one too many: three commands need 219 bytes and the two present give 146.
  huge.count = 3;
  EXPECT_FALSE(BrainTestRead(brain->GetInfo(), BrainTestBytes(huge), BrainTestBytes(huge).size()));
  expectUnchanged("count 3");
  // A command of another tag.
  SavegameTool::SBrainInfoRecord wrong = good;
  // Damages the second command, so the first has already been read well when the failure comes.
  wrong.commands[1].tag[3] = 'x';
  EXPECT_FALSE(BrainTestRead(brain->GetInfo(), BrainTestBytes(wrong), BrainTestBytes(wrong).size()));
  expectUnchanged("tag");
  // Versions without a layout.
  for (uint16_t version : {uint16_t(0), uint16_t(4)}) {
    SavegameTool::SBrainInfoRecord other = good;
    other.version = version;
    EXPECT_FALSE(BrainTestRead(brain->GetInfo(), BrainTestBytes(other), BrainTestBytes(other).size()));
    expectUnchanged("version");
  }
}

// Unlike a damaged record, an unknown behaviour does not fail the load; it turns into none. 26 is
// the last number kept. The two largest values would be negative as int32_t, so a check for the
// upper end alone after the conversion would let them through.
TEST_F(AiBrainFixture, BrainInfoBehaviourBeyondTheTableIsNone) {
  Make();
  for (uint32_t behaviour : {25u, 26u, 27u, 1000u, 0x80000000u, 0xFFFFFFFFu}) {
    SavegameTool::SBrainInfoRecord r;
    r.behaviour = behaviour;
    const std::vector<uint8_t> bytes = BrainTestBytes(r);
    ASSERT_TRUE(BrainTestRead(brain->GetInfo(), bytes, bytes.size()));
    EXPECT_EQ(brain->GetPlan().behaviour, behaviour <= 26 ? int32_t(behaviour) : BEHAVIOUR_NONE) << behaviour;
    // The loaded number must be fit for the name lookup whatever was in the record.
    EXPECT_STRNE(GetBehaviourName(brain->GetPlan().behaviour), nullptr);
  }
}
