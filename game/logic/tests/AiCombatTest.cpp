// The combat builders of an AI soldier on small built levels: attack with its range check and crouching for
// allies behind, grenades and their arcs, healing, calls for help, investigation, and the attack-position
// scores and flank points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/behaviours/CombatBehaviours.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CTargetChoice.h"
#include "game/logic/tests/AiMovementBlocksScene.h"
#include "game/logic/tests/CharacterTestItems.h"

namespace {

using namespace Logic::BK;

constexpr float kCombatTestPi = 3.14159265358979f;

// Two floors that no path joins: the main one (0..200 x 0..100) and an island at x 300..340.
CNavBuild CombatTestFloors() {
  // Both boxes have their top at y = 0, so the tests place everyone at height 0. The gap between x
  // 200 and 300 is what leaves the island without a path.
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
  build.AddBox(NavTest::Box(300, -1, 0, 340, 0, 40));
  return build;
}

// The soldier lives in the scene, the brain points at the control, and the control is built on the
// soldier and the controller. The members are declared in that order, so destruction runs
// backwards: brain, control, controller, random, scene. Reordering them would leave one of them
// holding a dead object.
class CombatFixture : public ::testing::Test {
 protected:
  CombatFixture() : scene(CombatTestFloors(), CNavBuildSettings()), controller(random, "") {
    // The longest distance on the two floors is about 354, from (0, 100) to (340, 0), so with 400
    // at both ends no test here comes up against the view distance.
    scene.world.perception.values[PERC_MIN_VIEW_DISTANCE] = 400.0f;
    scene.world.perception.values[PERC_MAX_VIEW_DISTANCE] = 400.0f;
    controller.RegisterLevel(scene.level.get(), nullptr);
  }

  // Enters AI soldiers into the controller's grid, as its tick does.
  void FillGrid(const std::vector<const CPlayer*>& soldiers) {
    // The grid stores ids and positions as they were at insertion. It must be filled again after a
    // soldier is added, moved or removed, and clearing it first drops those no longer listed.
    controller.GetGrid()->Clear();
    for (const CPlayer* p : soldiers) controller.GetGrid()->Insert(p->GetId(), p->GetPosition());
  }

  // The AI soldier (side 2, a rifle of best range 10) at (x, z), with its control and brain.
  CPlayer* MakeSoldier(float x, float z) {
    // The soldier has id 1, so tests give other ids to everyone else. The scene keeps ownership,
    // and this pointer is valid until the level removes the player.
    soldier = scene.Soldier(1, 2, x, z, LogicTest::kCharRifle);
    soldier->SetAlertLevel(ALERT_KNOWS_ENEMY_IN_RANGE);
    control = std::make_unique<CPlayerControlAI>(*scene.level, *soldier, &controller);
    CBrainInfo info;
    // The brain gets a plain pointer, so the control has to be built before the brain and
    // destroyed after it.
    info.control = control.get();
    brain = std::make_unique<LogicTest::CIdleBrain>(info);
    return soldier;
  }

  // A fresh sighting of the other soldier, at the given position when one is given, then the scores.
  CKnowledgePlayer& Know(const CPlayer& other, const CMatVector3* at = nullptr, float age = 0.0f) {
    // Feeds one certain sighting into the knowledge, then edits the stored record. The world
    // player stays where he is; only what the soldier remembers changes, which lets a single enemy
    // be tried at many distances and ages. The returned reference points into the knowledge of the
    // control.
    CPerceptionResult seen;
    seen.certainty = 100.0f;
    seen.kind = PERCEIVED_SEEN;
    CKnowledgeAI& knowledge = control->GetKnowledge();
    knowledge.UpdatePlayer(CKnowledgePlayer(99, other, seen));
    CKnowledgePlayer& record = *knowledge.FindPlayer(other.GetId());
    if (at) record.position = *at;
    record.age = age;
    // The scores come last so that they are computed from the overridden position and age, not
    // from those of the raw sighting.
    knowledge.UpdateThreatScores();
    knowledge.UpdateProximityScores();
    return record;
  }

  // The scene and random must stand above the controller, because the constructor passes random to
  // the controller and registers the scene's level with it.
  LogicTest::CShootingScene scene;
  CBaseRandom random{5};
  CAIArmyController controller;
  CPlayer* soldier = nullptr;
  std::unique_ptr<CPlayerControlAI> control;
  std::unique_ptr<LogicTest::CIdleBrain> brain;
};

// First nothing is known at all, then only a soldier of the same side 2. Knowing somebody is not
// enough; the target must be hostile.
TEST_F(CombatFixture, AttackWithoutKnowledgeOrHostileTargetIsEmpty) {
  MakeSoldier(50, 50);
  EXPECT_TRUE(PlanAttack(*brain, 0).commands.empty());
  CPlayer* friendly = scene.Soldier(2, 2, 80, 50);
  Know(*friendly);
  EXPECT_TRUE(PlanAttack(*brain, 0).commands.empty());
}

TEST_F(CombatFixture, RangeCheckNeverAbortsAtTheEngagementDistanceAndAlwaysAtTwice) {
  MakeSoldier(20, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 190, 50);
  // The engagement distance is ten times the rifle's best range of 10, so 100.
  const float r = 10.0f * 10.0f;
  struct Case {
    float distance;
    uint8_t check;
    int lowest, highest;  // attacks out of 100 plans
  };
  // At 100 the check lets every attack pass and at 200 none. At 150 the plan is drawn by chance,
  // and 30 to 70 out of 100 leaves room around a half. The same 150 with check 0 attacks each
  // time, which shows that the check alone causes the refusals.
  for (const Case& c : {Case{r, 1, 100, 100}, Case{1.5f * r, 0, 100, 100}, Case{1.5f * r, 1, 30, 70},
                        Case{2.0f * r, 1, 0, 0}}) {
    // The remembered positions are x 120, 170 and 220. The last one lies over the gap between the
    // floors, which does no harm because only the record is moved there.
    const CMatVector3 at = soldier->GetPosition() + CMatVector3(c.distance, 0, 0);
    Know(*enemy, &at);
    int attacks = 0;
    for (int i = 0; i < 100; ++i) {
      const CBrainPlan plan = PlanAttack(*brain, c.check);
      EXPECT_EQ(plan.behaviour, BEHAVIOUR_ATTACK);
      // The last command is tested, not the first, because a crouch may precede the attack. An
      // aborted plan keeps its behaviour but has no commands.
      if (!plan.commands.empty() && plan.commands.back().type == CMD_ATTACK_PLAYER) ++attacks;
    }
    EXPECT_GE(attacks, c.lowest) << c.distance << " " << int(c.check);
    EXPECT_LE(attacks, c.highest) << c.distance << " " << int(c.check);
  }
}

TEST_F(CombatFixture, AnAllyBehindMakesAStandingSoldierCrouchButNotOneBeside) {
  MakeSoldier(50, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 130, 50);
  Know(*enemy);
  struct Case {
    float x, z;
    int32_t stance;
    bool crouches;
  };
  // The enemy is in the +x direction, so an ally at (40, 50) stands 10 behind the soldier and one
  // at (50, 60) stands 10 beside him. In the third case the ally is behind again, but the soldier
  // already crouches and needs no stance command.
  for (const Case& c : {Case{40, 50, STANCE_UPRIGHT, true}, Case{50, 60, STANCE_UPRIGHT, false},
                        Case{40, 50, STANCE_CROUCHING, false}}) {
    CPlayer* ally = scene.Soldier(3, 2, c.x, c.z);
    soldier->SetStance(c.stance);
    const CBrainPlan plan = PlanAttack(*brain, 0);
    ASSERT_FALSE(plan.commands.empty());
    // Both sides are booleans, so the check works both ways: a crouch must come first where one is
    // expected and must be absent where it is not.
    EXPECT_EQ(
        plan.commands.front().type == CMD_TAKE_STANCE && plan.commands.front().first == STANCE_CROUCHING,
        c.crouches)
        << c.x << " " << c.z;
    EXPECT_EQ(plan.commands.back().type, CMD_ATTACK_PLAYER);
    EXPECT_EQ(plan.commands.back().first, enemy->GetId());
    EXPECT_EQ(plan.commands.size(), c.crouches ? 2u : 1u);
    // The next case uses id 3 again, and an ally left behind the soldier would make him crouch
    // there as well.
    scene.level->RemovePlayer(ally->GetId());
  }
}

// The order of preference by index is 1, 0, 2, 3. With no part visible the answer is still 3, so
// the caller gets a valid index in every case.
TEST(combatBodyPartTest, HeadThenTorsoThenLegs) {
  struct Case {
    bool parts[4];
    int32_t chosen;
  };
  for (const Case& c : {Case{{true, true, true, true}, 1}, Case{{true, false, true, true}, 0},
                        Case{{false, false, true, true}, 2}, Case{{false, false, false, true}, 3},
                        Case{{false, false, false, false}, 3}})
    EXPECT_EQ(ChooseBodyPart(c.parts), c.chosen);
}

TEST_F(CombatFixture, BerserkAndMeleeChaseTheNearestHostileByPath) {
  MakeSoldier(50, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 90, 50);
  // The enemy is remembered 40 away with an age of 2 seconds. That is recent enough for the
  // berserk charge and within its range of 100.
  Know(*enemy, nullptr, 2.0f);
  const CBrainPlan berserk = PlanBerserk(*brain, 100.0f);
  ASSERT_EQ(berserk.commands.size(), 2u);
  EXPECT_EQ(berserk.commands[0].type, CMD_TAKE_STANCE);
  EXPECT_EQ(berserk.commands[0].first, STANCE_UPRIGHT);
  EXPECT_EQ(berserk.commands[1].type, CMD_INTERCEPT);
  EXPECT_EQ(berserk.commands[1].first, enemy->GetId());
  EXPECT_EQ(berserk.commands[1].GetValue0(), 10.0f);
  // Two seconds is too old for a melee, and 30 too short a range for the charge.
  EXPECT_TRUE(PlanMelee(*brain, 100.0f).commands.empty());
  EXPECT_TRUE(PlanBerserk(*brain, 30.0f).commands.empty());
  // The same enemy seen half a second ago. Only the age differs from the refused melee above, so
  // the age is what decides.
  Know(*enemy, nullptr, 0.5f);
  const CBrainPlan melee = PlanMelee(*brain, 100.0f);
  ASSERT_EQ(melee.commands.size(), 2u);
  EXPECT_EQ(melee.commands[1].type, CMD_MELEE_ATTACK);
  EXPECT_EQ(melee.commands[1].first, enemy->GetId());
  EXPECT_EQ(melee.commands[1].second, 1);
}

// The range is the sum of both attributes, 100, and it is inclusive: 100 is thrown at and 101 is
// not. An ally 45 from the target forbids the throw while one at 55 does not, so the distance kept
// from allies lies between the two.
TEST_F(CombatFixture, NoGrenadeNearAnAllyOrBeyondTheThrowRange) {
  MakeSoldier(20, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 100, 50);
  // Strength 50 plus Agility 50.
  struct Case {
    float distance;
    float allyOffset;  // from the target; 0: no ally
    bool thrown;
  };
  for (const Case& c : {Case{80, 0, true}, Case{100, 0, true}, Case{101, 0, false}, Case{80, 45, false},
                        Case{80, 55, true}}) {
    const CMatVector3 at = soldier->GetPosition() + CMatVector3(c.distance, 0, 0);
    Know(*enemy, &at);
    // The ally stands beyond the target as seen from the soldier, at x 145 or 155, so it is his
    // distance to the target that is tested and not a body in the way.
    CPlayer* ally = c.allyOffset > 0 ? scene.Soldier(3, 2, at.x + c.allyOffset, 50) : nullptr;
    std::vector<CMatVector3> targets;
    CollectGrenadeTargets(*brain, targets);
    EXPECT_EQ(targets.size(), c.thrown ? 1u : 0u) << c.distance << " " << c.allyOffset;
    if (ally) scene.level->RemovePlayer(ally->GetId());
  }
}

TEST_F(CombatFixture, AThrowGoesToTheSpotThrowsAtAQuarterTurnAndSaysSo) {
  MakeSoldier(20, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 90, 50);
  const CKnowledgePlayer& record = Know(*enemy);
  // The position is copied before planning, so the comparison below does not depend on what
  // planning may do to the record.
  const CMatVector3 target = record.position;
  const CBrainPlan plan = PlanGrenade(*brain, 3);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_GRENADE);
  ASSERT_EQ(plan.commands.size(), 2u);
  EXPECT_EQ(plan.commands[0].type, CMD_GOTO);
  EXPECT_EQ(plan.commands[0].first, 1);
  // The target is 70 away, within the throw range, so the chosen spot is where the soldier already
  // stands. The GOTO is still part of the plan.
  EXPECT_EQ(plan.commands[0].point0, soldier->GetPosition());
  EXPECT_EQ(plan.commands[1].type, CMD_THROW_GRENADE);
  EXPECT_EQ(plan.commands[1].point0, soldier->GetPosition());
  EXPECT_EQ(plan.commands[1].point1, target);
  // The value is pi / 4 in radians, which is 45 degrees.
  EXPECT_EQ(plan.commands[1].GetValue0(), 0.7853982f);
  // The used mark and the spoken event below are set while the plan is built, before any command
  // has run.
  EXPECT_EQ(brain->GetInfo().grenadeUsed, 1);
  const auto& events = soldier->GetCharacter().events.GetEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 77);
  EXPECT_FLOAT_EQ(events[0].delay, 0.2f);
}

TEST_F(CombatFixture, TheArcIsEightRaysOfSeventyFromFifteenToFiftyDegrees) {
  const CMatVector3 stand(20, 0, 50), aim(90, 0, 50);
  CPlayerPose pose;
  pose.InitFromValues(1, stand, STANCE_UPRIGHT, CMatVector3(1, 0, 0), true);
  pose.SetAimPoint(aim);
  // The boxes are laid out from the throw point of an upright pose that aims at the target, since
  // distances measured from the feet would miss the rays.
  const CMatVector3 origin = pose.GetBodyPoint(CPlayerPose::kPointThrow, true);
  EXPECT_TRUE(IsThrowArcClear(aim, stand, 1));
  // Aiming at one's own position gives no horizontal direction to throw in, and the answer is not
  // clear.
  EXPECT_FALSE(IsThrowArcClear(stand, stand, 1));
  struct Case {
    float degrees, distance;
    bool clear;
  };
  // Boxes on the outer rays at 15 and 50 degrees block the throw when they are nearer than 70. At
  // 78 the box begins beyond the end of the ray. At 58 and 7 degrees it lies 8 degrees outside the
  // fan, about 5.6 units off at distance 40, and at -30 it is on the far side from the target.
  for (const Case& c : {Case{15, 40, false}, Case{50, 60, false}, Case{50, 78, true}, Case{58, 40, true},
                        Case{7, 40, true}, Case{-30, 40, true}}) {
    const float a = c.degrees * kCombatTestPi / 180.0f;
    // The angle is measured from straight up and leans towards the target: the sine gives x and
    // the cosine the height. So 15 degrees is a steep ray and 50 a flatter one.
    const CMatVector3 direction(std::sin(a), std::cos(a), 0.0f);
    CPskActor* box = scene.Wall(origin + direction * c.distance, CMatVector3(1.5f, 1.5f, 1.5f), 0);
    EXPECT_EQ(IsThrowArcClear(aim, stand, 1), c.clear) << c.degrees << " " << c.distance;
    // The box is taken out again so that the next case meets only its own obstacle.
    box->Release();
  }
}

TEST_F(CombatFixture, HealChoosesAnyDyingAllyFirstAndPicksUniformly) {
  MakeSoldier(50, 50);
  CPlayer* wounded = scene.Soldier(2, 2, 60, 50);
  // 5 of 50 is a ratio of 0.1, well under 0.5. He would qualify as a patient, so his absence from
  // the picks shows that dying allies come first.
  wounded->GetCharacter().health = 5.0f;
  CPlayer* dyingA = scene.Soldier(3, 2, 40, 50);
  CPlayer* dyingB = scene.Soldier(4, 2, 50, 60);
  CPlayer* farAway = scene.Soldier(5, 2, 150, 50);
  for (CPlayer* p : {dyingA, dyingB, farAway}) p->GetCharacter().flags |= CHARFLAG_DYING;
  int picks[2] = {0, 0};
  for (int i = 0; i < 200; ++i) {
    const int32_t id = ChooseHealPatient(*brain, 30.0f, 0.5f);
    ASSERT_TRUE(id == dyingA->GetId() || id == dyingB->GetId()) << id;
    ++picks[id == dyingA->GetId() ? 0 : 1];
  }
  // An even choice gives about 100 picks each with a spread of about 7, so 60 is a bound that
  // chance hardly ever crosses.
  EXPECT_GT(picks[0], 60);
  EXPECT_GT(picks[1], 60);
  // Without dying allies the wounded one below the ratio; the soldier itself (health 40 of 50) is not.
  for (CPlayer* p : {dyingA, dyingB}) p->GetCharacter().flags &= ~CHARFLAG_DYING;
  // The far ally is still dying, but at 100 away he is outside the range of 30 and does not take
  // precedence.
  EXPECT_EQ(ChooseHealPatient(*brain, 30.0f, 0.5f), wounded->GetId());
  soldier->GetCharacter().flags |= CHARFLAG_INJURED;
  // The injured flag alone makes the soldier his own patient, ahead of the wounded ally, although
  // his health of 40 of 50 has not changed.
  EXPECT_EQ(ChooseHealPatient(*brain, 30.0f, 0.5f), soldier->GetId());
}

TEST_F(CombatFixture, HealWithNobodyToHealDrawsNothingAndPlansNothing) {
  MakeSoldier(50, 50);
  scene.Soldier(2, 2, 60, 50);  // health 40 of 50: not below 0.5
  // A copy of the generator taken before the call. If both then give the same next number, the
  // call has drawn none, so a search without a patient does not shift later random choices.
  CBaseRandom before = scene.world.random;
  EXPECT_EQ(ChooseHealPatient(*brain, 30.0f, 0.5f), -1);
  EXPECT_EQ(scene.world.random.NextU32(), before.NextU32());
  EXPECT_TRUE(PlanHeal(*brain, 30.0f, 0.5f).commands.empty());
  EXPECT_EQ(PlanHeal(*brain, 30.0f, 0.5f).behaviour, BEHAVIOUR_HEAL);
}

TEST_F(CombatFixture, HealWithAHealingItemTakesItInHandAndHealsThePatient) {
  MakeSoldier(50, 50);
  CPlayer* dying = scene.Soldier(2, 2, 60, 50);
  dying->GetCharacter().flags |= CHARFLAG_DYING;
  CWorldCharacterInventory& inventory = soldier->GetCharacter().inventory;
  EXPECT_TRUE(PlanHeal(*brain, 30.0f, 0.5f).commands.empty()) << "nothing to heal with";
  inventory.AddItemById(LogicTest::kCharMedikit, false);
  const CBrainPlan plan = PlanHeal(*brain, 30.0f, 0.5f);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_HEAL);
  ASSERT_EQ(plan.commands.size(), 1u);
  EXPECT_EQ(plan.commands[0].type, CMD_HEAL);
  EXPECT_EQ(plan.commands[0].first, dying->GetId());
  // Building the plan already changes the item in hand. Whoever plans a heal and then drops the
  // plan is left with the medikit equipped.
  ASSERT_NE(inventory.GetEquippedItem(), nullptr);
  EXPECT_EQ(inventory.GetEquippedItem()->GetId(), LogicTest::kCharMedikit);
}

TEST_F(CombatFixture, ALoneCallForHelpIsEmptyButStillSetsTheTimer) {
  MakeSoldier(50, 50);
  // A negative timer has run out, so a call is allowed. The empty result therefore comes from
  // having nobody to hear it, and the timer still starts, which spaces out the attempts of a lone
  // soldier.
  brain->GetInfo().helpTimer = -1.0f;
  EXPECT_TRUE(BuildCallHelp(*brain, CMatVector3(120, 0, 50), 0).empty());
  EXPECT_FLOAT_EQ(brain->GetInfo().helpTimer, 3.5f);
  // While the timer runs nothing is built.
  scene.Soldier(2, 2, 150, 50);
  // An ally now stands 100 away and could hear, so the running timer is the remaining reason for
  // the empty result.
  EXPECT_TRUE(BuildCallHelp(*brain, CMatVector3(120, 0, 50), 0).empty());
}

TEST_F(CombatFixture, ACallForHelpHeardByAnAllyTurnsTowardsThePathAndCalls) {
  MakeSoldier(50, 50);
  CPlayer* ally = scene.Soldier(2, 2, 150, 90);
  scene.Soldier(3, 2, 320, 20);  // beyond 200
  CPlayer* enemy = scene.Soldier(4, 0, 120, 50);
  // At 10 seconds the sighting is too old for a contact call but still good for a call about a
  // known enemy, so one record serves both checks.
  Know(*enemy, nullptr, 10.0f);
  const CSharedCommand call = MakeHelpCall(*brain, CMatVector3(120, 0, 50), 0);
  EXPECT_EQ(call.callerId, soldier->GetId());
  // The caller is in his own list of hearers. The ally at (150, 90) is about 108 away and hears
  // him too, while the soldier on the island is about 272 away.
  EXPECT_EQ(call.heard, (std::vector<int32_t>{soldier->GetId(), ally->GetId()}));
  brain->GetInfo().helpTimer = -0.5f;
  // A contact call needs a record younger than 3 s.
  EXPECT_TRUE(PlanCallHelpForContact(*brain).commands.empty());
  // The timer is not reset between the two calls. That this one succeeds shows that the refused
  // contact call did not start it.
  const CBrainPlan plan = PlanCallHelpForEnemy(*brain);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_CALL_HELP);
  ASSERT_EQ(plan.commands.size(), 3u);
  EXPECT_EQ(plan.commands[0].type, CMD_ROTATE_TO);
  EXPECT_NEAR(plan.commands[0].point0.x, 120.0f, 0.5f);
  EXPECT_EQ(plan.commands[1].type, CMD_TAKE_STANCE);
  EXPECT_EQ(plan.commands[1].first, STANCE_UPRIGHT);
  EXPECT_EQ(plan.commands[2].type, CMD_CALL_HELP);
  EXPECT_EQ(plan.commands[2].first, 0);
  EXPECT_NEAR(plan.commands[2].point0.x, 120.0f, 0.5f);
  EXPECT_NEAR(plan.commands[2].point0.z, 50.0f, 0.5f);
  EXPECT_FLOAT_EQ(brain->GetInfo().helpTimer, 3.5f);
  // No downed ally known: nothing to call about.
  brain->GetInfo().helpTimer = -1.0f;
  EXPECT_TRUE(PlanCallHelpForDownedAlly(*brain).commands.empty());
}

TEST_F(CombatFixture, InvestigateWithoutAPathIsEmptyAndWithOneWaits) {
  MakeSoldier(50, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 320, 20);  // on the island
  Know(*enemy);
  EXPECT_TRUE(PlanInvestigate(*brain, 1.0f, 1000.0f, 4.0f).commands.empty());
  const CMatVector3 near(90, 0, 50);
  // The enemy himself stays on the island and just his remembered position moves to the main
  // floor, 40 from the soldier. A range of 20 is then too short and 100 is enough.
  Know(*enemy, &near);
  EXPECT_TRUE(PlanInvestigate(*brain, 1.0f, 20.0f, 4.0f).commands.empty());  // longer than the range
  // The opening move is a random choice between walking towards the place and turning to it, so
  // either is accepted in each of the 20 plans. The wait is drawn from 0.5 up to, but not
  // including, the last argument.
  for (int i = 0; i < 20; ++i) {
    const CBrainPlan plan = PlanInvestigate(*brain, 1.0f, 100.0f, 4.0f);
    ASSERT_EQ(plan.commands.size(), 2u);
    const CPlayerCommand& first = plan.commands[0];
    EXPECT_TRUE((first.type == CMD_GOTO && first.first == 1) ||
                (first.type == CMD_ROTATE_TO && first.point0 == near));
    EXPECT_EQ(plan.commands[1].type, CMD_WAIT);
    EXPECT_GE(plan.commands[1].GetValue0(), 0.5f);
    EXPECT_LT(plan.commands[1].GetValue0(), 4.0f);
  }
}

TEST_F(CombatFixture, EvadeGrenadeWithoutAGrenadeIsEmpty) {
  MakeSoldier(50, 50);
  const CBrainPlan plan = PlanEvadeGrenade(*brain);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_EVADE_GRENADE);
  EXPECT_TRUE(plan.commands.empty());
}

TEST_F(CombatFixture, AttackStanceScoreFormula) {
  MakeSoldier(50, 50);
  soldier->SetStance(STANCE_UPRIGHT);
  // The rifle's stance accuracies are 1.0, 0.9, 0.3 and 0.8.
  const float accuracy[4] = {1.0f, 0.9f, 0.3f, 0.8f}, table[4] = {1.0f, 0.6f, 0.0f, 0.1f};
  for (int32_t i = 0; i < 4; ++i) {
    for (float m : {0.0f, 0.5f, 1.0f}) {
      const float f = 0.3f;
      // The stance part stays small, from 0.056 to 0.128 for these tables, while m adds up to 2. A
      // difference in m therefore outweighs the stance, which mostly settles near ties.
      const float expected = (accuracy[i] - table[i] * 0.5f - std::abs(2 - i) * 0.11f) * 0.2f + m * 2.0f + f;
      EXPECT_NEAR(GetAttackStanceScore(*brain, i, m, f), expected, 1e-6f) << i << " " << m;
    }
  }
  // Worked by hand: 0.9 - 0.3 - 0.11 = 0.49, times 0.2 is 0.098, plus 0.5 x 2 and 0.3 gives 1.398.
  // The fixed number guards against the same slip in both formulas.
  EXPECT_NEAR(GetAttackStanceScore(*brain, 1, 0.5f, 0.3f), 1.398f, 1e-6f);
}

TEST(combatTargetTermTest, ProximityTimesChanceOrAHundredthWhenOnlySuppressible) {
  CKnowledgePlayer record;
  record.aiValue2 = 0.6f;
  struct Case {
    bool withRecord;
    float chance;
    bool suppress;
    float term;
  };
  // With a chance above zero the term is 0.6 x 0.5 = 0.3, whether or not the target can be
  // suppressed. At zero or below, a suppressible target still counts 0.6 x 0.01 = 0.006, so it
  // ranks under real shots but above nothing. Without a record the term is 0.
  for (const Case& c :
       {Case{true, 0.5f, false, 0.3f}, Case{true, 0.5f, true, 0.3f}, Case{true, 0.0f, true, 0.006f},
        Case{true, 0.0f, false, 0.0f}, Case{true, -1.0f, true, 0.006f}, Case{false, 0.5f, true, 0.0f}}) {
    CTargetEvaluation choice;
    choice.record = c.withRecord ? &record : nullptr;
    choice.chance = c.chance;
    choice.inCover = c.suppress;
    EXPECT_NEAR(GetAttackTargetTerm(choice), c.term, 1e-7f) << c.chance << " " << c.suppress;
  }
}

TEST_F(CombatFixture, AttackPositionNeedsAFirearmAndRoomAroundIt) {
  MakeSoldier(50, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 130, 50);
  Know(*enemy);
  CPlacement placement;
  placement.position = CMatVector3(70, 0, 50);
  placement.heading = 0.0f;
  const CAttackCandidate scored = ScoreAttackPosition(*brain, placement.position, 0.0f);
  EXPECT_GT(scored.score, 0.0f);
  // The target is the very record in the knowledge, not a copy, so it stays usable only while that
  // record exists.
  EXPECT_EQ(scored.target, control->GetKnowledge().FindPlayer(enemy->GetId()));
  // Another AI soldier within 15 of the point spoils it.
  CPlayer* crowd = scene.Soldier(3, 2, 75, 55);
  FillGrid({soldier, crowd});
  EXPECT_EQ(ScoreAttackPosition(*brain, placement.position, 0.0f).score, 0.0f);
  EXPECT_TRUE(PlanTakeAttackPosition(*brain, placement).commands.empty());
  scene.level->RemovePlayer(crowd->GetId());
  // Removing the player from the level does not take him out of the grid, so it is filled again
  // without him.
  FillGrid({soldier});
  const CBrainPlan plan = PlanTakeAttackPosition(*brain, placement);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_TAKE_ATTACK_POS);
  ASSERT_GE(plan.commands.size(), 2u);
  bool walks = false;
  for (const CPlayerCommand& c : plan.commands)
    walks = walks || (c.type == CMD_GOTO && CMatVector3::Distance(c.point0, placement.position) < 0.5f);
  EXPECT_TRUE(walks);
  EXPECT_EQ(plan.commands.back().type, CMD_ROTATE_TO);
  EXPECT_EQ(plan.commands.back().point0, scored.target->position);
  // Without a firearm in hand there is no attack position.
  soldier->GetCharacter().inventory.GetSlotStack(SLOT_WEAPON, 0) = CItemStack();
  EXPECT_TRUE(PlanTakeAttackPosition(*brain, placement).commands.empty());
}

TEST_F(CombatFixture, FlankPointsLieAcrossTheWayTenApartWithinTheRadius) {
  MakeSoldier(50, 50);
  // The lambda keeps its own list and runs before any enemy is known, when there is no threat to
  // give a direction.
  EXPECT_TRUE([&] {
    std::vector<CAttackCandidate> none;
    CollectFlankPoints(*brain, 200.0f, none);
    return none.empty();
  }());
  CPlayer* enemy = scene.Soldier(2, 0, 170, 50);
  Know(*enemy);
  // The centre lies 10 x best range (100) towards the threat.
  std::vector<CAttackCandidate> points;
  CollectFlankPoints(*brain, 200.0f, points);
  ASSERT_EQ(points.size(), 5u);
  for (size_t k = 0; k < points.size(); ++k) {
    const CMatVector3& p = points[k].pose.GetPosition();
    EXPECT_NEAR(p.x, 150.0f, 0.5f) << k;
    // The points have z 30, 40, 50, 60 and 70. Absolute values are compared because the row may
    // run from either side.
    EXPECT_NEAR(std::fabs(p.z - 50.0f), std::fabs((static_cast<float>(k) - 2.0f) * 10.0f), 0.5f) << k;
    EXPECT_NEAR(points[k].travelDistance, CMatVector3::Distance(p, soldier->GetPosition()), 1e-3f);
  }
  // Only the three within 101 of the soldier.
  points.clear();
  // The outer points are sqrt(100² + 20²), about 102, from the soldier and the next ones about
  // 100.5, so a radius of 101 cuts off just the two ends.
  CollectFlankPoints(*brain, 101.0f, points);
  EXPECT_EQ(points.size(), 3u);
}

TEST_F(CombatFixture, ThrowSpotsAreTheSoldierAndTenAndTwentyFromTheTarget) {
  MakeSoldier(20, 50);
  std::vector<CMatVector3> spots;
  CollectThrowSpots(*brain, CMatVector3(90, 0, 50), spots);
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_EQ(spots[0], soldier->GetPosition());
  EXPECT_NEAR(spots[1].x, 80.0f, 0.5f);
  EXPECT_NEAR(spots[2].x, 70.0f, 0.5f);
  // Off the mesh or out of a straight ray's reach a spot is dropped.
  spots.clear();
  // The island ends at z 40, so the spots at x 320 and 310 with z 50 miss the mesh as well. The
  // soldier's own position remains.
  CollectThrowSpots(*brain, CMatVector3(330, 0, 50), spots);
  EXPECT_EQ(spots.size(), 1u);
}

TEST_F(CombatFixture, OnlyOtherAISoldiersOccupyAnAttackPosition) {
  MakeSoldier(50, 50);
  CPlayer* enemy = scene.Soldier(2, 0, 110, 50);
  Know(*enemy);
  const CMatVector3 spot = soldier->GetPosition();
  FillGrid({soldier});
  // The soldier is in the grid on this very spot and still scores, so he does not block himself.
  // The value is the yardstick for the cases below.
  const float alone = ScoreAttackPosition(*brain, spot, 0.0f).score;
  ASSERT_GT(alone, 0.0f);
  struct Case {
    const char* what;
    int32_t side;
    float x, z;
    bool inGrid;
    bool free;
  };
  // The pairs single out one condition each: the same place with and without a grid entry, and 10
  // against exactly 15, which already counts as free.
  const Case cases[] = {
      // Beside the soldier, off his line of fire.
      {"a second mercenary 10 away", 0, 50, 60, false, true},
      {"an AI soldier 10 away", 2, 50, 60, true, false},
      {"an AI soldier 15 away", 2, 50, 65, true, true},
      {"an AI soldier 10 away that the grid does not hold", 2, 50, 60, false, true},
  };
  // Each case gets a fresh id, clear of the soldier's 1 and the enemy's 2.
  int32_t id = 10;
  for (const Case& c : cases) {
    CPlayer* other = scene.Soldier(id++, c.side, c.x, c.z, LogicTest::kCharRifle);
    std::vector<const CPlayer*> grid{soldier};
    if (c.inGrid) grid.push_back(other);
    FillGrid(grid);
    EXPECT_EQ(IsSpotFree(*brain, spot, 15.0f), c.free) << c.what;
    // A free spot must score the same as when the soldier was alone. Neighbours either spoil the
    // spot completely or have no effect on it.
    EXPECT_FLOAT_EQ(ScoreAttackPosition(*brain, spot, 0.0f).score, c.free ? alone : 0.0f) << c.what;
    scene.level->RemovePlayer(other->GetId());
  }
}

TEST_F(CombatFixture, ContactRoutineFiresFromTheSoldiersOwnBestSpot) {
  MakeSoldier(50, 50);
  soldier->SetAlertLevel(ALERT_ENEMY_CONTACT);
  CPlayer* enemy = scene.Soldier(2, 0, 110, 50);
  Know(*enemy);
  int attacks = 0, turns = 0;
  for (int i = 0; i < 200; ++i) {
    // Each round must start without a plan, or the routine would be judged by what the round
    // before left behind.
    ASSERT_TRUE(brain->ResetPlan());
    EnemyContactRoutine(*brain, 0);
    const CBrainPlan& plan = brain->GetPlan();
    if (plan.behaviour == BEHAVIOUR_ATTACK && !plan.commands.empty() &&
        plan.commands.back().type == CMD_ATTACK_PLAYER)
      ++attacks;
    if (plan.behaviour == BEHAVIOUR_TAKE_ATTACK_POS) ++turns;
  }
  // The routine has random parts, so a tenth of the rounds may end otherwise, but not one may plan
  // a move to a position he already holds.
  EXPECT_GE(attacks, 180);
  EXPECT_EQ(turns, 0);
  // Where the best spot lies away from the soldier, the move there is still planned.
  struct Case {
    float dx;
    bool moves;
  };
  // A spot 1 away counts as already reached and gives an empty plan, while one 20 away gives a
  // walk and a final turn.
  for (const Case& c : {Case{0.0f, false}, Case{1.0f, false}, Case{20.0f, true}}) {
    CPlacement placement;
    placement.position = soldier->GetPosition() + CMatVector3(c.dx, 0, 0);
    placement.heading = 0.0f;
    const CBrainPlan plan = PlanTakeAttackPosition(*brain, placement);
    EXPECT_EQ(!plan.commands.empty(), c.moves) << c.dx;
    if (!c.moves) continue;
    bool walks = false;
    for (const CPlayerCommand& command : plan.commands)
      walks = walks ||
              (command.type == CMD_GOTO && CMatVector3::Distance(command.point0, placement.position) < 0.5f);
    EXPECT_TRUE(walks) << c.dx;
    EXPECT_EQ(plan.commands.back().type, CMD_ROTATE_TO);
  }
}

// A soldier in contact who has nothing to fire at from where he stands does not stand idle: behind a wall he
// moves to a place with a line to the enemy, with the enemy far beyond his range and no place within reach
// he turns to him and aims; each refusal is told with its reason.
TEST_F(CombatFixture, ContactWithoutAShotMovesToFireOrTurnsAndAims) {
  struct SRefusals : CAIDecisionLog {
    void OnAlertChanged(const CPlayer&, int32_t, int32_t, const std::string&) override {}
    void OnPlanStarted(const CPlayer&, const CBrainPlan&) override {}
    void OnHelpCalled(const CSharedCommand&, const std::vector<int32_t>&) override {}
    // The text is copied into a string, so the list does not depend on how long the caller's
    // pointer stays valid.
    void OnAttackRefused(const CPlayer&, const char* why) override { reasons.push_back(why); }
    std::vector<std::string> reasons;
  };
  struct SCase {
    const char* what;
    CMatVector3 enemy;
    bool wall;
    const char* reason;
    int32_t behaviour;
  };
  // The wall case has to come last, because its wall is not taken down and would stand in any case
  // after it.
  for (const SCase& c :
       {SCase{"far out of range", CMatVector3(320, 0, 20), false, "out of range", BEHAVIOUR_GUARD},
        SCase{"behind a wall", CMatVector3(110, 0, 50), true, "no line", BEHAVIOUR_TAKE_ATTACK_POS}}) {
    SCOPED_TRACE(c.what);
    if (soldier) {
      // Taken down from the outside in: the brain points at the control, and the control was built
      // on the player that the level then removes. Ids 1 and 2 are free again for this case.
      brain.reset();
      control.reset();
      scene.level->RemovePlayer(1);
      scene.level->RemovePlayer(2);
    }
    MakeSoldier(50, 50);
    soldier->SetAlertLevel(ALERT_ENEMY_CONTACT);
    // The wall stands halfway between the soldier at x 50 and the enemy at x 110. It leaves floor
    // open at both ends, so there are places with a line to him.
    if (c.wall) scene.Wall(CMatVector3(80, 15, 50), CMatVector3(1, 15, 20), 0);
    CPlayer* enemy = scene.Soldier(2, 0, c.enemy.x, c.enemy.z);
    Know(*enemy);
    SRefusals log;
    controller.SetDecisionLog(&log);
    int fallbacks = 0, tries = 0;
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(brain->ResetPlan());
      EnemyContactRoutine(*brain, 1);
      const CBrainPlan& plan = brain->GetPlan();
      // Rounds in which no attack was refused say nothing about the fallback and are skipped. The
      // bound of 30 below makes sure that enough rounds remain.
      if (!brain->GetAttackRefusal()) continue;
      ++tries;
      EXPECT_STREQ(brain->GetAttackRefusal(), c.reason);
      ASSERT_FALSE(plan.commands.empty()) << "the soldier stands idle";
      EXPECT_EQ(plan.behaviour, c.behaviour);
      if (c.behaviour == BEHAVIOUR_TAKE_ATTACK_POS) {
        bool walks = false;
        for (const CPlayerCommand& command : plan.commands) walks = walks || command.type == CMD_GOTO;
        EXPECT_TRUE(walks);
      } else {
        ASSERT_EQ(plan.commands.front().type, CMD_ROTATE_TO);
        EXPECT_LT(CMatVector3::Distance(plan.commands.front().point0, enemy->GetPosition()), 1.0f);
        EXPECT_EQ(plan.priority, 1);
      }
      ++fallbacks;
    }
    // The log is local to this pass, so the controller must let go of it before it is destroyed.
    controller.SetDecisionLog(nullptr);
    EXPECT_GE(tries, 30);
    EXPECT_EQ(fallbacks, tries);
    // One entry for each refused round: a refusal is told once, neither dropped nor repeated.
    EXPECT_EQ(log.reasons.size(), size_t(tries));
    for (const std::string& why : log.reasons) EXPECT_EQ(why, c.reason);
  }
}

}  // namespace
