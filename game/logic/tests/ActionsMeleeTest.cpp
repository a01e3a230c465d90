// Melee blows, the close-range switch of an attack on a soldier and the repeated attack.
#include <gtest/gtest.h>

#include <string>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"
#include "game/logic/tactical/CPlayerActionAttackRepeated.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Checks what a blow does and when an attack turns into one. Soldier sets strength 60 and health
// 80, so each expected damage can be worked out by hand. A test gives an action to a soldier, lets
// the scene run frame by frame and then reads health, statistics and the script calls, which the
// scene traces under the soldier's id.
class actionsMeleeTest : public ::testing::Test {
 protected:
  CPlayer* Soldier(int32_t id, int32_t side, float x, float z, std::vector<int32_t> traits = {},
                   int16_t weapon = -1) {
    CPlayer* p = scene.t.Spawn(id, side, x, z, weapon);
    // The last definition is the one Spawn has just added, so the traits must be set before the
    // next soldier is spawned.
    scene.t.definitions.back().traits = std::move(traits);
    p->GetCharacter().values[CHARVAL_STRENGTH] = 60;
    p->GetCharacter().health = 80.0f;
    scene.Listen(*p, std::to_string(id));
    return p;
  }
  CMovementScene scene;
};

// One row: both soldiers' traits, the target's alert level, and the damage and flags expected from
// them.
struct SMeleeCase {
  std::vector<int32_t> attackerTraits, targetTraits;
  int32_t alert;
  int32_t damage;
  uint32_t flags;
};

TEST_F(actionsMeleeTest, TheBlowsDamageByStrengthTraitsAndSurprise) {
  const SMeleeCase cases[] = {
      {{}, {}, 2, 20, 0},        // 60 / 3
      {{14}, {}, 2, 24, 0},      // x 1.2
      {{14, 15}, {}, 2, 33, 0},  // x 1.2 x 1.4 = 33.6
      {{}, {}, 1, 60, 64},       // unalerted: x 3, a sneak hit
      {{}, {27}, 2, 16, 0},      // trunc(20 x 0.8)
  };
  int32_t id = 1;
  // Every row spawns a fresh pair, so no trait or alert level carries over. The id printed on
  // failure is already past the pair: 3 for the first row.
  for (const SMeleeCase& c : cases) {
    CPlayer* a = Soldier(id++, 0, 20, 20, c.attackerTraits);
    CPlayer* t = Soldier(id++, 1, 25, 20, c.targetTraits);
    t->SetAlertLevel(c.alert);
    // Filled by the call, so it starts from zero for each row.
    uint32_t flags = 0;
    EXPECT_EQ(GetMeleeDamage(*a, t, flags), c.damage) << id;
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(actionsMeleeTest, AnAttackOnASoldierAt14Point9StrikesInsteadOfShooting) {
  CPlayer* a = Soldier(1, 0, 20, 20, {}, LogicTest::kCharRifle);
  // 34.9 - 20 = 14.9 apart, close enough for a blow although the attacker holds a rifle.
  CPlayer* t = Soldier(2, 2, 34.9f, 20);
  // Alert level 1 makes the blow a sneak hit: 60 / 3 x 3 = 60 damage.
  t->SetAlertLevel(1);
  auto* attack = new CPlayerActionAttackPlayer(*scene.t.level, *a, 2, 1);
  a->SetAction(attack);
  scene.Frame();
  EXPECT_TRUE(attack->IsMelee());
  scene.RunUntilIdle(*a, 1200);
  EXPECT_EQ(scene.Count("1:OnMeleeAttack(2)"), 1);
  // The melee attack makes this call too when it is through, though no shot was fired; the
  // repeated attack below uses it as its mark for one finished blow.
  EXPECT_EQ(scene.Count("1:OnOutOfAmmunition()"), 1);
  EXPECT_EQ(scene.Count("1:OnAttack(0)"), 0);
  EXPECT_FLOAT_EQ(t->GetCharacter().health, 80.0f - 60.0f);
  EXPECT_EQ(a->GetCharacter().statistics.Get(0), 1);
  EXPECT_EQ(a->GetCharacter().statistics.Get(10), 1);
  // This entry takes the damage dealt, the same 60 that health has lost.
  EXPECT_EQ(a->GetCharacter().statistics.Get(12), 60);

  // Farther off the attack aims and shoots as before.
  CPlayer* far = Soldier(3, 2, 80, 20);
  auto* shot = new CPlayerActionAttackPlayer(*scene.t.level, *a, far->GetId(), 1);
  a->SetAction(shot);
  scene.Frame();
  EXPECT_FALSE(shot->IsMelee());
}

TEST_F(actionsMeleeTest, ARangedAttackAimsAtTheVisibleBodyPartAndTheTargetLearnsOfTheShooter) {
  CPlayer* a = Soldier(1, 0, 20, 20, {}, LogicTest::kCharRifle);
  for (int i = 0; i < 3; ++i) a->GetCharacter().inventory.AddItemById(LogicTest::kCharRounds, false);
  CPlayer* t = Soldier(2, 2, 80, 20);
  t->SetHeading(0.0f);
  ASSERT_NE(t->GetPerception(), nullptr);
  auto* shot = new CPlayerActionAttackPlayer(*scene.t.level, *a, 2, 0);
  a->SetAction(shot);
  int frames = 0;
  // Ends with the first shot, when fewer shots are left than the attack began with. The action is
  // compared first, so shot is read only while it is current.
  while (a->GetAction() == shot && shot->GetShotsLeft() == shot->GetShotsInAttack() && frames++ < 1200)
    scene.Frame();
  std::string log;
  // Leaves out the movement calls, so a failure prints only the telling ones.
  for (const std::string& line : scene.trace)
    if (line.rfind("1:OnMove", 0) != 0 && line.rfind("2:OnMove", 0) != 0) log += line + " ";
  ASSERT_EQ(a->GetAction(), shot) << frames << " " << log;
  ASSERT_LT(shot->GetShotsLeft(), shot->GetShotsInAttack());
  // Aimed at the visible torso of the target's pose.
  CPlayerPose pose;
  pose.InitFromPlayer(*t);
  // The pose is taken after the shot, so the aimed point may be off a little.
  EXPECT_LT(CMatVector3::Distance(shot->GetPoint(), pose.GetBodyPartPoint(0)), 3.0f);
  EXPECT_NE(t->GetPerception()->GetKnowledge().FindPlayer(1), nullptr);
}

TEST_F(actionsMeleeTest, ARepeatedAttackEndsOnTheUpdateAfterItsTargetIsDown) {
  CPlayer* a = Soldier(1, 0, 20, 20);
  CPlayer* t = Soldier(2, 2, 30, 20);
  auto* repeated = new CPlayerActionAttackRepeated(*scene.t.level, *a, 2, 1);
  a->SetAction(repeated);
  // Waits for the first finished blow; the repeated attack must still be the soldier's action
  // then.
  int frames = 0;
  while (scene.Count("1:OnOutOfAmmunition()") == 0 && frames++ < 1200) scene.Frame();
  ASSERT_EQ(scene.Count("1:OnOutOfAmmunition()"), 1);
  EXPECT_EQ(a->GetAction(), repeated);
  // The flag is set by hand, so the end hangs on the target's state and not on how many blows it
  // takes.
  t->GetCharacter().flags |= CHARFLAG_DEAD;
  scene.Frames(3);
  EXPECT_EQ(a->GetAction(), nullptr);
}

TEST_F(actionsMeleeTest, OnlyTargetDummiesWithHitPointsTakeBlows) {
  CPlayer* a = Soldier(1, 0, 20, 20);
  // 500 is a dummy with hit points; 501 fails by its type alone and 502 by its zero health alone.
  scene.t.level->AddVehicle(new CVehicle(500, CMatVector3(30, 0, 20), 0.0f, VEHICLE_TARGET_DUMMY, 30));
  scene.t.level->AddVehicle(new CVehicle(501, CMatVector3(30, 0, 40), 0.0f, VEHICLE_PLAIN, 30));
  scene.t.level->AddVehicle(new CVehicle(502, CMatVector3(30, 0, 60), 0.0f, VEHICLE_TARGET_DUMMY, 0));
  for (int32_t id : {501, 502}) {
    a->SetAction(new CPlayerActionMeleeAttack(*scene.t.level, *a, id,
                                              CPlayerActionMeleeAttack::kTargetVehicle, false));
    // A refused target ends the action within one frame, before any walk or blow.
    scene.Frame();
    EXPECT_EQ(a->GetAction(), nullptr) << id;
  }
  a->SetAction(
      new CPlayerActionMeleeAttack(*scene.t.level, *a, 500, CPlayerActionMeleeAttack::kTargetVehicle, false));
  scene.RunUntilIdle(*a, 1200);
  // One blow of 60 / 3 = 20 leaves 10 of the dummy's 30.
  EXPECT_EQ(scene.t.level->GetVehicle(500)->GetHealth(), 10);
}

}  // namespace
