// Hits, feedback, stun and gas, death with shared experience, witnesses and dropped items, and the call
// for help, on soldiers with real crowd agents.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterExperience.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/ShootingScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Deals a hit with the defaults the tests need: attacker -1 is nobody, and type 1 is gas. The
// local flags are not handed back, so tests read the outcome from the player.
void MovementHit(CMovementScene& s, CPlayer& p, uint32_t damage, int32_t attacker = -1, int32_t type = 0) {
  uint32_t flags = 0;
  p.TakeDamage(*s.t.level, 1, damage, flags, 0.0f, attacker, true, type);
}

// The cast holds because the level is asked for items of the container kind alone.
std::vector<CCombatItemContainer*> MovementContainers(CMovementScene& s) {
  std::vector<CCombatItem*> items;
  s.t.level->GetCombatItemsOfKind(items, ITEMKIND_CONTAINER);
  std::vector<CCombatItemContainer*> out;
  for (CCombatItem* i : items) out.push_back(static_cast<CCombatItemContainer*>(i));
  return out;
}

}  // namespace

// A hit does not replace a running Goto. The stagger goes in front of it as a pre-step, the Goto
// stays the player's action with its time set back to 0, and it walks on once the pre-step is
// done.
TEST(movementDamageTest, AHitDuringAGotoResetsItBehindAStaggerThatRefusesOrders) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 2, 20, 50);
  s.Listen(*p, "p");
  CPlayerActionGoto* walk = s.Goto(*p, 180.0f, 50.0f);
  s.Frames(30);
  MovementHit(s, *p, 3, 7);
  ASSERT_EQ(p->GetAction(), walk);
  ASSERT_EQ(walk->GetPreSteps().size(), 1u);
  EXPECT_EQ(walk->GetPreSteps().front()->GetType(), ACTION_STAGGER);
  EXPECT_EQ(walk->GetElapsed(), 0.0f) << "the Goto starts its time over";
  EXPECT_EQ(p->GetAttackers(), std::vector<int32_t>{7});
  EXPECT_FALSE(p->CancelAction(1)) << "no order cancels a stagger";
  const float speed = GetActionSpeed(*p);
  int frames = 0;
  while (!walk->GetPreSteps().empty() && frames < 200) {
    s.Frame();
    ++frames;
  }
  EXPECT_EQ(s.Count("p:OnStagger()"), 1);
  const float lasted = float(frames) * LogicTest::kMovementStep;
  // The stagger's 0.5 s are action time, so its real length depends on the speed: at a speed of
  // 0.5 it would last 1 s. The tolerance of 2.5 steps covers counting in whole frames.
  EXPECT_NEAR(lasted, 0.5f / speed, 2.5f * LogicTest::kMovementStep) << "0.5 s at the action speed";
  EXPECT_EQ(p->GetAction(), walk) << "and walks on";

  // Without an action to go in front of, the stagger becomes the action itself.
  CPlayer* idle = s.t.Spawn(2, 2, 100, 80);
  MovementHit(s, *idle, 3);
  ASSERT_NE(idle->GetAction(), nullptr);
  EXPECT_EQ(idle->GetAction()->GetType(), ACTION_STAGGER);
}

TEST(movementDamageTest, AnOrderGivenDuringAStaggerStartsWhenTheStaggerEnds) {
  // The stagger refuses the new order's cancel; the control retries until it is over, whether the hit
  // soldier was walking elsewhere or guarding.
  for (const bool guarding : {false, true}) {
    CMovementScene s;
    CPlayer* p = s.t.Spawn(1, 2, 20, 50);
    CPlayerControlLocal control(*s.t.level, *p);
    // The control updates before the scene, as it must to retry a refused order and have the new
    // action run in the same frame.
    const auto frame = [&] {
      control.Update(LogicTest::kMovementStep, *s.t.level);
      s.Frame();
    };
    if (guarding)
      control.ToggleGuard();
    else
      control.QueueGoto(CMatVector3(180, 0, 50));
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_NE(p->GetAction(), nullptr);
    ASSERT_EQ(p->GetAction()->GetType(), guarding ? ACTION_GUARD : ACTION_GOTO);
    MovementHit(s, *p, 3, 7);
    // The current leaf is checked instead of the action, because the stagger may sit inside the
    // interrupted Goto or guard.
    ASSERT_EQ(p->GetAction()->GetCurrentLeaf()->GetType(), ACTION_STAGGER) << guarding;
    const float hitX = p->GetPosition().x;
    control.QueueGoto(CMatVector3(30, 0, 80));
    // Superseded means that the running action no longer belongs to the current order. The mark
    // has to stay up through the stagger and is checked to be gone once the new Goto runs.
    EXPECT_TRUE(control.IsActionSuperseded()) << guarding;
    int staggerFrames = 0;
    while (p->GetAction() && p->GetAction()->GetCurrentLeaf() &&
           p->GetAction()->GetCurrentLeaf()->GetType() == ACTION_STAGGER && staggerFrames < 200) {
      frame();
      ++staggerFrames;
    }
    ASSERT_LT(staggerFrames, 200) << guarding;
    // A few frames of grace let the control get its cancel accepted and start the new walk after
    // the stagger.
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_NE(p->GetAction(), nullptr) << guarding;
    ASSERT_EQ(p->GetAction()->GetType(), ACTION_GOTO) << guarding;
    // Both orders are Gotos, so the type alone would not tell them apart; z is 80 for the new one
    // and 50 for the old.
    EXPECT_NEAR(static_cast<CPlayerActionGoto*>(p->GetAction())->GetDestination().z, 80.0f, 0.5f) << guarding;
    EXPECT_EQ(control.GetCurrent().type, CMD_GOTO) << guarding;
    EXPECT_FALSE(control.IsActionSuperseded()) << guarding;
    float furthest = p->GetPosition().x;
    for (int i = 0; i < 900 && p->GetAction(); ++i) {
      frame();
      furthest = std::max(furthest, p->GetPosition().x);
    }
    // The soldier may drift a little past where he was hit, but not head for x 180. If he was hit
    // at x 25, for example, he must stay below 30 + 10 = 40.
    EXPECT_LT(furthest, std::max(hitX, 30.0f) + 10.0f)
        << "no walk on toward the old point at x 180 " << guarding;
    EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(30, 0, 80)), 5.0f) << guarding;
  }
}

TEST(movementDamageTest, WhoIsRecordedAsAttackerAndWhatMakesNoise) {
  CMovementScene s;
  s.t.world.perception.noise[6] = 4.0f;
  CPlayer* p = s.t.Spawn(1, 2, 50, 50);
  // Health is raised so that the hits below do not bring him down, which would clear what is being
  // checked.
  p->GetCharacter().health = 200.0f;
  // The first hit names an attacker but does no damage, the second does damage but names nobody,
  // so neither is recorded. Both still make noise: 4 + 4 = 8.
  MovementHit(s, *p, 0, 5);
  MovementHit(s, *p, 4, -1);
  EXPECT_TRUE(p->GetAttackers().empty()) << "no damage, or nobody";
  EXPECT_EQ(p->noiseInput, 8.0f) << "the noise of being hit, each time";
  p->noiseInput = 0.0f;
  MovementHit(s, *p, 4, 6, 1);
  EXPECT_EQ(p->noiseInput, 0.0f) << "gas hurts silently";
  // Attacker 6 has now hit three times, the gas included, and is listed once.
  MovementHit(s, *p, 4, 6);
  MovementHit(s, *p, 4, 6);
  EXPECT_EQ(p->GetAttackers(), std::vector<int32_t>{6});

  CPlayer* dying = s.t.Spawn(2, 1, 80, 50);
  dying->GetCharacter().flags |= CHARFLAG_DYING;
  MovementHit(s, *dying, 5, 9);
  EXPECT_EQ(dying->GetAction(), nullptr) << "no stagger for the dying";
  EXPECT_TRUE(dying->GetAttackers().empty());
}

TEST(movementDamageTest, ReportDamageTellsTheListenersThenPostsItsEvents) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 50, 50);
  // The fraction is cut off in the report, so 23.4 shows as 23. Further down, a health of -3 is
  // shown as 0.
  p->GetCharacter().health = 23.4f;
  s.Listen(*p, "p");
  s.trace.clear();
  p->GetCharacter().events.Clear();
  p->ReportDamage(0, 0);
  EXPECT_TRUE(s.trace.empty());
  EXPECT_TRUE(p->GetCharacter().events.GetEvents().empty());
  // The order of the trace is part of the check: the feedback message comes first, then the
  // progress.
  p->ReportDamage(7, CHARFLAG_STUNNED | CHARFLAG_DYING | CHARFLAG_BLEEDING | CHARFLAG_INJURED);
  const std::vector<std::string> expected = {
      "p:ShowFeedbackMessagePlain(7,58)",
      "p:OnProgress(23," + std::to_string(p->GetCharacter().GetConditionMaximum(0)) + ")",
  };
  EXPECT_EQ(s.trace, expected);
  s.trace.clear();
  p->GetCharacter().health = -3.0f;
  p->ReportDamage(2, 0);
  EXPECT_EQ(s.trace[1], "p:OnProgress(0," + std::to_string(p->GetCharacter().GetConditionMaximum(0)) + ")");
  // The queue keeps the weightiest remark of those posted at once; alone, each flag's event stays, at the
  // ground position after 0.2 s.
  const struct {
    uint32_t flags;
    int32_t event;
  } cases[] = {
      {0, 0}, {CHARFLAG_INJURED, 1}, {CHARFLAG_BLEEDING, 2}, {CHARFLAG_DYING, 3}, {CHARFLAG_STUNNED, 5}};
  int32_t id = 10;
  for (const auto& c : cases) {
    ++id;
    // A fresh soldier for each case, with his queue emptied first, leaves just the events of this
    // one report, so a weightier remark from another case cannot push out the one looked for.
    CPlayer* q = s.t.Spawn(id, 0, 20.0f + float(id), 80);
    q->GetCharacter().events.Clear();
    q->ReportDamage(1, c.flags);
    bool found = false;
    for (const CCharacterEvent& e : q->GetCharacter().events.GetEvents()) {
      if (e.type != c.event) continue;
      found = true;
      EXPECT_FLOAT_EQ(e.delay, 0.2f);
      EXPECT_EQ(e.position[0], q->GetGroundPosition().x);
    }
    EXPECT_TRUE(found) << "flags " << c.flags;
  }
}

// Damage adds up over hits: 60 unlocks nothing, 60 + 40 = 100 reaches the threshold, and 105
// reports it again. The health of 400 outlasts these three, while the hit of 1000 takes him down,
// which sets the sum to 0 and reports nothing.
TEST(movementDamageTest, AMercenarysDamageThisLevelUnlocksTheAchievementAndGoingDownResetsIt) {
  CMovementScene s;
  CPlayer* merc = s.t.Spawn(1, 0, 50, 50);
  merc->GetCharacter().health = 400.0f;
  MovementHit(s, *merc, 60);
  EXPECT_EQ(merc->GetDamageThisLevel(), 60u);
  EXPECT_TRUE(s.t.world.network.achievements.empty());
  MovementHit(s, *merc, 40);
  EXPECT_EQ(s.t.world.network.achievements, std::vector<int32_t>{18});
  MovementHit(s, *merc, 5);
  EXPECT_EQ(s.t.world.network.achievements, (std::vector<int32_t>{18, 18})) << "again while at 100 or more";
  MovementHit(s, *merc, 1000);
  EXPECT_EQ(merc->GetDamageThisLevel(), 0u) << "down";
  EXPECT_EQ(s.t.world.network.achievements.size(), 2u);

  // An enemy's damage is summed as well; 150 is past the threshold, so it is the side that keeps
  // the achievement from being reported.
  CPlayer* enemy = s.t.Spawn(2, 2, 80, 50);
  enemy->GetCharacter().health = 400.0f;
  MovementHit(s, *enemy, 150);
  EXPECT_EQ(enemy->GetDamageThisLevel(), 150u);
  EXPECT_EQ(s.t.world.network.achievements.size(), 2u) << "only for the own side";
}

TEST(movementDamageTest, AHurtMercenaryEndsThePeaceAndAnEnemyDoesNot) {
  for (int32_t side : {0, 2}) {
    CMovementScene s;
    CPlayer* merc = s.t.Spawn(1, 0, 50, 50);
    CPlayer* enemy = s.t.Spawn(2, 2, 150, 50);
    merc->GetCharacter().health = enemy->GetCharacter().health = 300.0f;
    // Lets the peace time build up first, so that the 0 after the mercenary's hit shows a reset
    // and not a clock that never ran.
    s.Frames(30);
    const float before = s.t.level->GetPeaceTime();
    MovementHit(s, side == 0 ? *merc : *enemy, 3);
    s.Frame();
    if (side == 0)
      EXPECT_EQ(s.t.level->GetPeaceTime(), 0.0f);
    else
      EXPECT_GT(s.t.level->GetPeaceTime(), before);
  }
}

TEST(movementDamageTest, StunTakesTheLongerTimeAndAGasMaskKeepsTheGasOut) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 2, 50, 50);
  p->GetCharacter().stunTimer = 3.0f;
  // Stun times do not add up; the larger one stays. Against the 3 s already running, 2 s change
  // nothing and 5 s replace them.
  p->ApplyEffect(0, 4, 2.0f);
  EXPECT_EQ(p->GetCharacter().stunTimer, 3.0f);
  p->ApplyEffect(0, -1, 5.0f);
  EXPECT_EQ(p->GetCharacter().stunTimer, 5.0f);
  EXPECT_EQ(p->GetAttackers(), (std::vector<int32_t>{4, -1})) << "every effect records its source, even none";
  p->ApplyEffect(1, 4, 2.5f);
  EXPECT_EQ(p->GetCharacter().gasExposure, 2.5f);
  // Effect 7 is neither the stun (0) nor the gas (1), yet its source is recorded. Source 4 came
  // twice but counts once, so the list is 4, -1 and 8.
  p->ApplyEffect(7, 8, 9.0f);
  EXPECT_EQ(p->GetAttackers().size(), 3u);

  CPlayer* masked = s.t.Spawn(2, 2, 80, 50);
  masked->GetCharacter().inventory.AddItemById(LogicTest::kCharMask, true);
  ASSERT_TRUE(masked->GetCharacter().WearsGasMask());
  masked->ApplyEffect(1, 4, 2.5f);
  EXPECT_EQ(masked->GetCharacter().gasExposure, 0.0f) << "the mask on the glasses slot stops the gas";
}

TEST(movementDeathTest, ThreeMercenariesShareTheKillAndTheDeadIsReleased) {
  CMovementScene s;
  std::vector<CPlayer*> killers;
  for (int32_t id = 1; id <= 3; ++id) killers.push_back(s.t.Spawn(id, 0, 20.0f * id, 20));
  CPlayer* ally = s.t.Spawn(4, 2, 100, 80);
  CPlayer* victim = s.t.Spawn(5, 2, 100, 50);
  s.Listen(*victim, "v");
  ASSERT_EQ(victim->GetCharacter().GetDefinition().values[CHARVAL_XP_FOR_KILLING], 100);
  std::vector<int32_t> before;
  for (CPlayer* k : killers) before.push_back(k->GetCharacter().experience.points);
  const int32_t allyBefore = ally->GetCharacter().experience.points;
  // A stun of 0 s leaves each id in the attackers' list without hurting the victim. Ally 4 and the
  // absent 9 are mixed in to show that they neither get a share nor shrink the others: 100 / 3 =
  // 33 in whole numbers, where five sharers would get 20.
  for (int32_t id : {1, 2, 4, 3, 9}) victim->ApplyEffect(0, id, 0.0f);
  victim->RecordHitImpulse(CMatVector3(0, 0, 30), 3);
  // Setting the flag is enough; the death itself is handled in the next frame, which shares the
  // experience, tells the listeners and gives up the crowd agent.
  victim->GetCharacter().flags |= CHARFLAG_DEAD;
  s.Frame();
  for (size_t i = 0; i < killers.size(); ++i)
    EXPECT_EQ(killers[i]->GetCharacter().experience.points - before[i],
              ScaleExperienceAward(killers[i]->GetCharacter().values[CHARVAL_WISDOM], 33));
  EXPECT_EQ(ally->GetCharacter().experience.points, allyBefore) << "only the own side's attackers share";
  EXPECT_TRUE(victim->GetAttackers().empty());
  EXPECT_EQ(s.Count("v:OnDied(3)"), 1);
  EXPECT_FALSE(victim->IsActive());
  EXPECT_EQ(victim->GetAgent(), nullptr);
  EXPECT_EQ(s.t.level->CountDeadByName(victim->GetCharacter().GetDefinition().name), 1);
  EXPECT_EQ(s.t.level->GetPlayer(5), victim) << "stays in the level until the army removes it";
  s.Frames(3);
  EXPECT_EQ(s.Count("v:OnDied(3)"), 1) << "once";
}

// The near ally and the enemy both stand 12 units from the victim, so only the side tells them
// apart. For a u from 0 to 1 the reach is 20 to 80: 12 is inside whatever u is drawn, and the far
// ally's 90 is outside.
TEST(movementDeathTest, OnlyAlliedWitnessesNearEnoughAreAskedAboutTheDeath) {
  LogicTest::CShootingScene t;
  CPlayer* victim = t.Soldier(1, 2, 100, 50);
  CPlayer* nearAlly = t.Soldier(2, 2, 112, 50);
  CPlayer* enemy = t.Soldier(3, 0, 88, 50);
  CPlayer* farAlly = t.Soldier(4, 2, 190, 50);
  t.crowd->Update(LogicTest::kMovementStep);
  t.level->Update(LogicTest::kMovementStep);
  victim->GetCharacter().flags |= CHARFLAG_DEAD;
  t.level->Update(LogicTest::kMovementStep);
  ASSERT_FALSE(victim->IsActive());
  EXPECT_EQ(enemy->GetPerception()->GetKnowledge().FindPlayer(1), nullptr) << "not allied";
  EXPECT_EQ(farAlly->GetPerception()->GetKnowledge().FindPlayer(1), nullptr) << "beyond 20 + 60u";
  // The near ally with a clear view learns of the death.
  EXPECT_NE(nearAlly->GetPerception()->GetKnowledge().FindPlayer(1), nullptr);
}

// The rifle the mercenary carried must turn up as a single stack in one container within a unit of
// where he stood, and the human side must know of it without anyone having to find it.
TEST(movementDeathTest, ADeadMercenaryDropsIntoAContainerTheHumanSideKnows) {
  CMovementScene s;
  CPlayer* merc = s.t.Spawn(1, 0, 100, 50, LogicTest::kCharRifle);
  merc->GetCharacter().flags |= CHARFLAG_DEAD;
  s.Frame();
  const std::vector<CCombatItemContainer*> containers = MovementContainers(s);
  ASSERT_EQ(containers.size(), 1u);
  EXPECT_LT(LogicTest::HorizontalDistance(containers[0]->GetPosition(), CMatVector3(100, 0, 50)), 1.0f);
  EXPECT_EQ(containers[0]->GetContainer().CountStacksOf(LogicTest::kCharRifle), 1);
  EXPECT_TRUE(s.t.level->GetHumanKnowledge().KnowsItem(containers[0]->GetId()));
}

TEST(movementDeathTest, AboutHalfTheDeadCarryAnExtraStackOfItem809) {
  CMovementScene s;
  SItemData coins;
  coins.itemKind = 6;
  // The extra stack needs a description under its id, so this test adds one to its own world.
  s.t.world.Add(std::make_unique<CItemDescription>(int16_t(809), 0, coins), 1);
  int32_t id = 0;
  // Places 21 soldiers on a grid of 7 by 3, from x 10 to 190 and z 15 to 85, far enough apart to
  // keep clear of each other.
  for (int x = 0; x < 7; ++x)
    for (int z = 0; z < 3; ++z) s.t.Spawn(++id, 2, 10.0f + 30.0f * x, 15.0f + 35.0f * z);
  s.Frame();
  for (auto& [pid, p] : s.t.level->GetPlayers()) p->GetCharacter().flags |= CHARFLAG_DEAD;
  s.Frame();
  int with = 0;
  for (CCombatItemContainer* c : MovementContainers(s)) {
    for (const auto& [key, stack] : c->GetContainer().GetSlots()) {
      if (stack.id != 809) continue;
      ++with;
      EXPECT_TRUE(stack.count == 12 || stack.count == 24 || stack.count == 36 || stack.count == 48)
          << stack.count;
    }
  }
  // The bounds are wide because the drop is random. At even odds the mean of 21 is 10.5, and a
  // count outside 4 to 17 comes up about 0.15 percent of the time.
  EXPECT_GE(with, 4) << "of 21";
  EXPECT_LE(with, 17) << "of 21";
}

TEST(movementCallHelpTest, TheCallGoesOutOnceAfterOnePointTwoSecondsAndAlarmsTheArmy) {
  CMovementScene s;
  s.t.world.perception.noise[6] = 3.0f;
  CAIArmyController army(s.t.world.random, "");
  CPlayer* caller = s.t.Spawn(1, 1, 10, 50);
  CPlayer* friendOf = s.t.Spawn(2, 1, 100, 50);
  CPlayer* merc = s.t.Spawn(3, 0, 150, 20);
  CPlayer* third = s.t.Spawn(4, 2, 180, 50);
  // Only the friend gets a control in this army, so his brain shows what the controller does with
  // a call.
  auto* helper = new CPlayerControlAI(*s.t.level, *friendOf, &army);
  army.AddControl(friendOf->GetId(), helper);
  caller->GetCharacter().values[CHARVAL_AGILITY] = 20;  // a slow action speed
  caller->SetStance(STANCE_CROUCHING);
  s.Listen(*caller, "c");
  s.Frame();
  auto* call = new CPlayerActionCallHelp(*s.t.level, *caller, CMatVector3(60, 0, 60), 1, &army);
  caller->SetAction(call);
  s.Frame();
  ASSERT_FALSE(call->GetPreSteps().empty());
  EXPECT_EQ(call->GetPreSteps().front()->GetType(), ACTION_CHANGE_STANCE) << "stands up first";
  int frames = 0;
  while (s.Count("c:OnCallHelp()") == 0 && frames < 120) {  // standing up first takes 0.6 s of action time
    s.Frame();
    ++frames;
  }
  ASSERT_EQ(s.Count("c:OnCallHelp()"), 1);
  bool posted = false;
  for (const CCharacterEvent& e : caller->GetCharacter().events.GetEvents()) posted = posted || e.type == 76;
  EXPECT_TRUE(posted);
  // Starts at 1 because the frame that reported OnCallHelp was already the first update of the
  // wait.
  int updates = 1;
  while (!call->HasCalled() && updates < 200) {
    EXPECT_EQ(caller->noiseInput, 3.0f) << "the noise of a shout on every update";
    s.Frame();
    ++updates;
  }
  ASSERT_TRUE(call->HasCalled());
  const float waited = float(updates) * LogicTest::kMovementStep;
  EXPECT_GT(waited, 1.2f);
  EXPECT_LE(waited, 1.2f + 1.5f * LogicTest::kMovementStep) << "real time, not the slow action time";
  const CSharedCommand request = call->MakeSharedCommand();
  EXPECT_EQ(request.callerId, 1);
  EXPECT_EQ(request.kind, 1);
  EXPECT_EQ(request.targetPosition.x, 60.0f);
  EXPECT_EQ(request.callerPosition.x, caller->GetGroundPosition().x);
  // The fourth soldier, of side 2, is not among those who heard, although he too learns of the
  // caller below: knowing of the shout and being called on are separate things.
  EXPECT_EQ(std::set<int32_t>(request.heard.begin(), request.heard.end()), (std::set<int32_t>{2, 3}));
  // The controller scored the ally it commands: that sets its help timer and raises its alert.
  EXPECT_EQ(helper->GetBrainInfo().helpTimer, 15.0f);
  EXPECT_EQ(friendOf->GetAlertLevel(), 4);
  // Set back to 0 so that a second call during the remaining frames would show up as a new 15.
  helper->GetBrainInfo().helpTimer = 0.0f;
  for (CPlayer* p : {friendOf, merc, third})
    EXPECT_NE(p->GetPerception()->GetKnowledge().FindPlayer(1), nullptr) << p->GetId() << " heard the call";
  s.RunUntilIdle(*caller, 600);
  EXPECT_EQ(helper->GetBrainInfo().helpTimer, 0.0f) << "never twice";
  EXPECT_EQ(s.Count("c:OnCallHelp()"), 1);
  EXPECT_EQ(caller->GetStance(), STANCE_UPRIGHT);
}

// The army has no controls here, so being reached does not depend on being commanded. The caller
// of side 0 reaches side 1 and his own side but not side 5. Comparing as sets leaves the order of
// the list open.
TEST(movementCallHelpTest, AMercenarysCallReachesTheMilitiaAndItsOwnSide) {
  CMovementScene s;
  CAIArmyController army(s.t.world.random, "");
  CPlayer* merc = s.t.Spawn(1, 0, 10, 50);
  s.t.Spawn(2, 1, 100, 50);
  s.t.Spawn(3, 0, 150, 50);
  s.t.Spawn(4, 5, 180, 50);
  auto* call = new CPlayerActionCallHelp(*s.t.level, *merc, CMatVector3(), 0, &army);
  merc->SetAction(call);
  for (int frames = 0; !call->HasCalled() && frames < 600; ++frames) s.Frame();
  ASSERT_TRUE(call->HasCalled());
  const std::vector<int32_t>& reached = call->GetReached();
  EXPECT_EQ(std::set<int32_t>(reached.begin(), reached.end()), (std::set<int32_t>{2, 3}));
}
