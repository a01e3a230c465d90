// The bullet shot: damage by distance, part hits and zone, friendly hits, kills and the miss remark.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemBulletImpact.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "game/logic/tests/ShootingRange.h"
#include "game/logic/tests/TacticalTestListeners.h"

namespace {

using Logic::BK::CPlayerActionAttack;

using LogicTest::CShotTestRange;

// Each case builds the range twice. The first scene only measures how far the bullet flies to the
// chosen point; the second gets a weapon whose best range puts that distance at the wanted place
// on the falloff line.
TEST(shootingShotTest, DamageByPartHitZoneAndDistance) {
  struct Case {
    int32_t part;
    float sideways;
    float fullRangeOverDistance;  // effective best range x 10 over the hit distance
    float zoneFactor;
    bool critical;
  };
  // The head part hit deals twice the base; a torso hit off every part point 0.75 x (0.9 .. 1.1); damage
  // is full to ten times the effective best range, falls linearly to 0 at twenty times.
  for (const Case& c :
       {Case{0, 0.0f, 4.0f, 1.0f, true}, Case{1, 0.0f, 4.0f, 0.75f, true}, Case{1, 1.8f, 4.0f, 0.75f, false},
        Case{0, 0.0f, 1.0f / 1.5f, 1.0f, true}, Case{0, 0.0f, 1.0f / 2.5f, 1.0f, true}}) {
    float bestRange = 10.0f;
    float distance = 0.0f;
    {
      CShotTestRange probe(0, 2, 100);
      distance = probe.HitDistance(probe.PartPoint(c.part, c.sideways));
      const float perUnit =
          probe.shooter->GetCharacter().GetDerivedValue(Logic::BK::DERIVED_WEAPON_RANGE, nullptr) / 10.0f;
      // Solves for the best range at which ten times the effective range equals the distance times
      // the case's ratio. With a distance of 40, a ratio of 4 and perUnit 1 this gives 16, so
      // damage stays full up to 160.
      bestRange = distance * c.fullRangeOverDistance / (10.0f * perUnit);
    }
    CShotTestRange t(0, 2, 100, bestRange);
    auto& queue = t.shooter->GetCharacter().events;
    const CMatVector3 at = t.PartPoint(c.part, c.sideways);
    CPlayerActionAttack attack(*t.s.level, *t.shooter, at, 1);
    ASSERT_TRUE(attack.Fire(queue));
    const float full =
        t.shooter->GetCharacter().GetDerivedValue(Logic::BK::DERIVED_WEAPON_RANGE, nullptr) * 10.0f;
    // A ratio of 1/1.5 makes distance / full 1.5 and the falloff 0.5, so a critical head hit deals
    // 100 instead of 200. A ratio of 1/2.5 makes it 2.5, and the outer max holds the result at 0
    // instead of -0.5.
    const float falloff = std::max(0.0f, 1.0f - std::max(0.0f, distance / full - 1.0f));
    const float base = 100.0f * falloff * c.zoneFactor;
    const float dealt = t.Damage(attack);
    // A critical hit has no random part, so its damage is exact: 200 for the head and 150 for the
    // torso at full range. The torso hit off the part points varies around 75, from 68 to 83 after
    // rounding. Zero falloff fits the exact branch too, since floor(0.5) is 0.
    if (c.critical || falloff == 0.0f) {
      EXPECT_NEAR(dealt, std::floor(2.0f * base + 0.5f), 0.01f) << c.part << " " << c.fullRangeOverDistance;
    } else {
      EXPECT_GE(dealt, std::floor(0.9f * base + 0.5f) - 0.01f);
      EXPECT_LE(dealt, std::floor(1.1f * base + 0.5f) + 0.01f);
    }
    if (falloff == 0.0f) {
      EXPECT_EQ(dealt, 0.0f);
    } else {
      ASSERT_EQ(attack.GetDamageRecords().size(), 1u);
      EXPECT_EQ((attack.GetDamageRecords()[0].flags & CPlayerActionAttack::kCriticalHitFlag) != 0,
                c.critical);
      EXPECT_FLOAT_EQ(t.target->GetCharacter().health, 1000.0f - dealt);
    }
    // beyond twenty times the best range the bullet does not even reach
    const bool reached = falloff > 0.0f;
    // Counter 7 goes up for the shot itself, even when the bullet falls short. Counter 8 needs a
    // hit, 9 a head hit and 10 a critical one, while event 12 appears only when nothing was
    // reached.
    EXPECT_EQ(t.Counter(7), 1);
    EXPECT_EQ(t.Counter(8), reached ? 1 : 0);
    EXPECT_EQ(t.Counter(9), reached && c.part == 0 ? 1 : 0);
    EXPECT_EQ(t.Counter(10), reached && c.critical ? 1 : 0);
    EXPECT_EQ(t.Events(12), reached ? 0 : 1);
  }
}

TEST(shootingShotTest, FriendlyHitsDropOneInFiveOutsideSideZero) {
  struct Case {
    int32_t shooterSide, targetSide;
    bool drops;
  };
  for (const Case& c : {Case{2, 2, true}, Case{0, 0, false}, Case{2, 0, false}}) {
    int dropped = 0;
    for (int i = 0; i < 200; ++i) {
      CShotTestRange t(c.shooterSide, c.targetSide, 10);
      // Seeded after the scene is built, so random numbers drawn while building it cannot shift
      // the shot's own. The seeds 100 to 299 are fixed, which makes the count of dropped hits
      // repeatable.
      t.s.world.random.Seed(static_cast<uint32_t>(100 + i));
      CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(1), 0);
      ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
      const bool gone = attack.GetDamageRecords().empty();
      dropped += gone;
      // a dropped hit is out of the list: the bullet leaves no mark on the comrade
      EXPECT_EQ(t.Items(Logic::BK::ITEMKIND_BULLET_IMPACT).size(), gone ? 0u : 1u);
    }
    // One in five of 200 shots is 40. The bounds of 20 and 65 leave more than three standard
    // deviations (about 5.7 each) on both sides, so another random sequence should still pass
    // while a rate of one in two would not.
    if (c.drops) {
      EXPECT_GT(dropped, 20);
      EXPECT_LT(dropped, 65);
    } else {
      EXPECT_EQ(dropped, 0) << c.shooterSide << " " << c.targetSide;
    }
  }
}

TEST(shootingShotTest, AKillIsToldCountedAndPushed) {
  struct Case {
    int32_t part;
    float sideways;
    int32_t event;
    int32_t value;
  };
  // The critical torso hit ends in event 19 and tells the listener 1; the hit 1.8 to the side is
  // not critical and gives event 18 and 0. Both deal far more than the 5 health left.
  for (const Case& c : {Case{1, 0.0f, 19, 1}, Case{1, 1.8f, 18, 0}}) {
    std::vector<std::string> trace;
    LogicTest::CRecordingCombatListener listener(trace);
    // Declared after the trace and the listener, so it is destroyed before them and the level
    // never holds a pointer to a dead listener.
    CShotTestRange t(0, 2, 100);
    t.target->GetCharacter().health = 5.0f;
    t.s.level->AddListener(&listener);
    auto& queue = t.shooter->GetCharacter().events;
    CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(c.part, c.sideways), 1);
    ASSERT_TRUE(attack.Fire(queue));
    // the kill is told before the bullet's impact is created
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], "level:OnKill(4,7," + std::to_string(c.value) + ")");
    EXPECT_EQ(trace[1].rfind("level:OnCombatItemCreated(", 0), 0u) << trace[1];
    EXPECT_EQ(t.Events(c.event), 1);
    EXPECT_EQ(t.Counter(11), 1);
    EXPECT_EQ(t.Counter(12), static_cast<int32_t>(t.Damage(attack)));
    EXPECT_EQ(t.Counter(13), 0);
    const float push = t.target->GetHitImpulse().Length();
    EXPECT_GE(push, 120000.0f);
    EXPECT_LT(push, 170000.0f);
    EXPECT_GT(t.target->GetHitImpulse().x, 0.0f);  // away from the shooter
    EXPECT_EQ(t.target->GetHitImpulseZone(), 1);
    // a second killing shot on the fallen: no second kill
    t.target->GetCharacter().flags |= 2u;
    ASSERT_TRUE(attack.Fire(queue));
    EXPECT_EQ(trace.size(), 3u);  // only the second impact
    EXPECT_EQ(t.Counter(11), 1);
  }
}

TEST(shootingShotTest, AMissRemarksAndAHitTakesItBack) {
  CShotTestRange t(0, 2, 10);
  auto& queue = t.shooter->GetCharacter().events;
  CPlayerActionAttack remark(*t.s.level, *t.shooter, CMatVector3(90, 10, 20), 1);
  ASSERT_TRUE(remark.Fire(queue));
  EXPECT_EQ(t.Events(12), 1);
  // The remark waits 0.7 seconds in the shooter's own queue, and that delay is what lets a later
  // hit remove it before it is spoken.
  EXPECT_FLOAT_EQ(queue.GetEvents().back().delay, 0.7f);
  EXPECT_EQ(t.Counter(8), 0);
  // The last argument asks for a remark on a miss. With 0 this miss adds none, and it also leaves
  // the one already waiting, so the count stays at 1.
  CPlayerActionAttack silent(*t.s.level, *t.shooter, CMatVector3(90, 10, 20), 0);
  ASSERT_TRUE(silent.Fire(queue));
  EXPECT_EQ(t.Events(12), 1);
  CPlayerActionAttack hit(*t.s.level, *t.shooter, t.PartPoint(1), 1);
  ASSERT_TRUE(hit.Fire(queue));
  EXPECT_EQ(t.Events(12), 0);  // a hit takes the remark back
}

TEST(shootingShotTest, EveryHitLeavesAnImpactHeardByItsSilencer) {
  struct Case {
    int32_t silencing;
    float loudness;  // noise[0] = 4, silencer factor 0.25
  };
  for (const Case& c : {Case{0, 4.0f}, Case{50, 1.0f}}) {
    CShotTestRange t(0, 2, 10);
    t.s.world.perception.noise[0] = 4.0f;
    t.s.world.perception.values[Logic::BK::PERC_SILENCER_FACTOR] = 0.25f;
    Logic::BK::SWeaponAttachmentData silencer;
    silencer.weaponClass = 0;
    silencer.accuracy = 100;
    silencer.silencing = c.silencing;
    t.s.world.Add(std::make_unique<Logic::BK::CItemDescription>(96, 0, silencer), 100);
    // The attachment is fitted in both cases, so it is its silencing value that decides: with 0
    // the impact keeps the full 4, with 50 it is heard at 4 x 0.25 = 1.
    t.shooter->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_ATTACHMENT, 0) =
        Logic::BK::CItemStack{96, 1, 0, 0};
    t.s.Wall(CMatVector3(130, 10, 80), CMatVector3(2, 10, 10), 4);
    CPlayerActionAttack wall(*t.s.level, *t.shooter, CMatVector3(130, 10, 80), 0);
    ASSERT_TRUE(wall.Fire(t.shooter->GetCharacter().events));
    auto impacts = t.Items(Logic::BK::ITEMKIND_BULLET_IMPACT);
    ASSERT_EQ(impacts.size(), 1u);
    auto* impact = static_cast<Logic::BK::CCombatItemBulletImpact*>(impacts[0]);
    EXPECT_EQ(impact->GetSurfaceKind(), 14);  // the wall material's user id
    // The wall is centred at x 130 with a half width of 2, so the bullet coming from lower x meets
    // its face at 128. The effect vector is that face's normal, pointing back at the shooter.
    EXPECT_NEAR(impact->GetPosition().x, 128.0f, 1e-3f);
    EXPECT_NEAR((impact->GetEffectVector() - CMatVector3(-1, 0, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(impact->GetOwnerId(), 4);
    EXPECT_EQ(impact->GetOwnerSide(), 0);
    EXPECT_FLOAT_EQ(impact->noiseInput, c.loudness) << c.silencing;
    // one second, then it goes
    EXPECT_TRUE(impact->Update(0.5f));
    EXPECT_TRUE(impact->Update(0.5f));
    EXPECT_FALSE(impact->Update(0.1f));
    // a soldier hit is marked with the body's surface
    CPlayerActionAttack body(*t.s.level, *t.shooter, t.PartPoint(1), 0);
    ASSERT_TRUE(body.Fire(t.shooter->GetCharacter().events));
    impacts = t.Items(Logic::BK::ITEMKIND_BULLET_IMPACT);
    // Update was called on the first impact directly, not through the level, so the expired mark
    // is still listed and the soldier's mark is the second entry.
    ASSERT_EQ(impacts.size(), 2u);
    EXPECT_EQ(static_cast<Logic::BK::CCombatItemBulletImpact*>(impacts[1])->GetSurfaceKind(), 3);
  }
}

TEST(shootingShotTest, AFullyAbsorbedHitCountsAndLeavesSurfaceKind22) {
  CShotTestRange t(0, 2, 40);
  t.LoadRounds(11, 1);  // gas rounds
  t.target->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_GLASSES, 0) =
      Logic::BK::CItemStack{LogicTest::kCharMask, 1, 100, 0};
  CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(1), 1);
  ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
  EXPECT_EQ(t.target->GetCharacter().health, 1000.0f);
  // An absorbed hit keeps its record, with damage 0. That sets it apart from a dropped friendly
  // hit, whose list is empty, and it is why the shot still counts and no miss remark is queued.
  ASSERT_EQ(attack.GetDamageRecords().size(), 1u);
  EXPECT_EQ(attack.GetDamageRecords()[0].damage, 0.0f);
  const auto impacts = t.Items(Logic::BK::ITEMKIND_BULLET_IMPACT);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_EQ(static_cast<Logic::BK::CCombatItemBulletImpact*>(impacts[0])->GetSurfaceKind(), 22);
  EXPECT_EQ(t.Counter(8), 1);  // still a hit
  EXPECT_EQ(t.Events(12), 0);
}

TEST(shootingShotTest, VehicleDamageGoesThroughItsArmour) {
  struct Case {
    // Armour is subtracted first: 150 leaves nothing, 151 takes 1 and 350 takes all 200. Damage of
    // type 1 does nothing here, even at 900. Attacker -1 still hurts, 300 - 150 = 150, but is not
    // listed, and neither is an attacker whose shot did no damage.
    int32_t damage, type, attacker;
    int32_t health, state;
    size_t attackers;
  };
  // a tank's 200 health behind 150 armour
  for (const Case& c : {Case{150, 0, 4, 200, 0, 0}, Case{151, 0, 4, 199, 1, 1}, Case{350, 0, 4, 0, 2, 1},
                        Case{900, 1, 4, 200, 0, 0}, Case{300, 0, -1, 50, 1, 0}}) {
    Logic::BK::CVehicle tank(1, CMatVector3(), 0.0f, Logic::BK::VEHICLE_TANK, 200, 150, 500);
    tank.TakeDamage(c.attacker, c.damage, c.type);
    EXPECT_EQ(tank.GetHealth(), c.health) << c.damage;
    EXPECT_EQ(tank.GetState(), c.state) << c.damage;
    EXPECT_EQ(tank.GetAttackers().size(), c.attackers) << c.damage;
  }
  Logic::BK::CVehicle plain(2, CMatVector3(), 0.0f);
  plain.TakeDamage(4, 30, 0);
  plain.TakeDamage(4, 30, 0);
  EXPECT_EQ(plain.GetHealth(), 40);
  // Two hits by the same soldier leave one entry, since an attacker is listed once.
  EXPECT_EQ(plain.GetAttackers(), std::vector<int32_t>{4});
  // a target dummy's huge health does not wrap
  Logic::BK::CVehicle dummy(3, CMatVector3(), 0.0f, Logic::BK::VEHICLE_TARGET_DUMMY, 2147483647, 0);
  dummy.TakeDamage(4, 2147483647, 0);
  // The first hit brings the health to 0 and the second to -2147483647, which still fits in 32
  // bits. Health is therefore not held at 0, and code that reads it must expect negative values.
  dummy.TakeDamage(4, 2147483647, 0);
  EXPECT_LT(dummy.GetHealth(), 0);
  EXPECT_EQ(dummy.GetState(), Logic::BK::VEHICLE_DESTROYED);
}

TEST(shootingShotTest, AShotOnAVehicleHurtsItAndCountsAsAHit) {
  CShotTestRange t(0, 2, 30, 100.0f);
  // The box and the vehicle are separate objects joined by the id 5: the ray hits the box, and the
  // id on its body leads to the vehicle that takes the damage. With different ids the shot would
  // not find it.
  t.s.VehicleBox(5, CMatVector3(90, 10, 20), CMatVector3(5, 10, 5));
  auto* vehicle = new Logic::BK::CVehicle(5, CMatVector3(90, 0, 20), 0.0f, Logic::BK::VEHICLE_PLAIN, 100, 10);
  t.s.level->AddVehicle(vehicle);
  CPlayerActionAttack attack(*t.s.level, *t.shooter, CMatVector3(90, 10, 20), 1);
  ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
  EXPECT_EQ(vehicle->GetHealth(), 80);  // 30 less the armour of 10
  EXPECT_EQ(vehicle->GetState(), Logic::BK::VEHICLE_DAMAGED);
  EXPECT_EQ(vehicle->GetAttackers(), std::vector<int32_t>{4});
  EXPECT_EQ(t.Counter(8), 1);
  EXPECT_EQ(t.Events(12), 0);
  // Damage records are kept for soldiers. A vehicle takes its damage directly, so the list stays
  // empty although the shot counts as a hit and leaves an impact.
  EXPECT_TRUE(attack.GetDamageRecords().empty());
  EXPECT_EQ(t.Items(Logic::BK::ITEMKIND_BULLET_IMPACT).size(), 1u);
}

TEST(shootingShotTest, TheHitSoldierAndTheShooterLearnOfEachOther) {
  CShotTestRange t(0, 2, 10);
  auto& targetKnows = t.target->GetPerception()->GetKnowledge();
  auto& shooterKnows = t.shooter->GetPerception()->GetKnowledge();
  // The miss comes first to show that firing alone tells neither soldier anything here; the
  // entries found below can then only come from the hit.
  CPlayerActionAttack miss(*t.s.level, *t.shooter, CMatVector3(90, 10, 20), 0);
  ASSERT_TRUE(miss.Fire(t.shooter->GetCharacter().events));
  EXPECT_EQ(targetKnows.FindPlayer(4), nullptr);
  EXPECT_EQ(shooterKnows.FindPlayer(7), nullptr);
  CPlayerActionAttack hit(*t.s.level, *t.shooter, t.PartPoint(1), 0);
  ASSERT_TRUE(hit.Fire(t.shooter->GetCharacter().events));
  const Logic::BK::CKnowledgePlayer* shooter = targetKnows.FindPlayer(4);
  ASSERT_NE(shooter, nullptr);
  EXPECT_EQ(shooter->observer, 7);
  EXPECT_EQ(shooter->kind, Logic::BK::PERCEIVED_SEEN);
  EXPECT_EQ(shooter->certainty, 100.0f);
  EXPECT_EQ(shooter->side, 0);
  const Logic::BK::CKnowledgePlayer* target = shooterKnows.FindPlayer(7);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->observer, 4);
  EXPECT_EQ(target->side, 2);
}

TEST(shootingShotTest, DamageIsReportedAtTheEndOfTheBurstOrOnceTheSoldierIsDown) {
  for (const float health : {1000.0f, 5.0f}) {
    CShotTestRange t(0, 2, 10);
    t.target->GetCharacter().health = health;
    t.shooter->GetCharacter().fireMode = 1;
    CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(1), 0);
    // Fire mode 1 gives a burst of three shots. The soldier with 1000 health survives all three,
    // at about 15 each, while the one with 5 is down after the first, so the two runs reach the
    // report by different ways.
    ASSERT_EQ(attack.GetShotsInAttack(), 3u);
    auto& queue = t.shooter->GetCharacter().events;
    ASSERT_TRUE(attack.Fire(queue));
    attack.ApplyHitReports();
    ASSERT_EQ(attack.GetDamageRecords().size(), 1u);
    const auto& record = attack.GetDamageRecords()[0];
    if (health > 10.0f) {
      EXPECT_GT(record.damage, 0.0f);  // standing, with shots to come: it waits
      ASSERT_TRUE(attack.Fire(queue));
      ASSERT_TRUE(attack.Fire(queue));
      EXPECT_GT(record.damage, 0.0f);
      attack.ApplyHitReports();
    }
    // ApplyHitReports clears the damage once it has been reported, so a non-zero value means it is
    // still waiting. The flags are left in the record, and the critical mark can be read
    // afterwards.
    EXPECT_EQ(record.damage, 0.0f) << health;
    EXPECT_NE(record.flags & CPlayerActionAttack::kCriticalHitFlag, 0);
  }
}

TEST(shootingShotTest, AnAttackOrderedAtAPointRemarksOnAMiss) {
  CShotTestRange t(0, 2, 10);
  Logic::BK::CPlayerControlLocal control(*t.s.level, *t.shooter);
  Logic::BK::CPlayerCommand command;
  command.InitAttackPosition(CMatVector3(90, 10, 20));
  control.ExecuteCommand(command);
  // The cast gives null if the command started some other action, which the next check catches.
  // The 1 expected below is the value the other tests pass to the constructor to ask for a remark.
  auto* attack = dynamic_cast<CPlayerActionAttack*>(t.shooter->GetAction());
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->GetMissComment(), 1);
}

}  // namespace

TEST(shootingShotTest, CriticalBulletsWoundAtTheCharactersRate) {
  // A head hit of 2 x 10 is critical and may wound; the chance is the character's own rule for flag 64:
  // the damage plus the share of strength already lost (health 30 of strength 50: 20 + 40).
  struct Case {
    int32_t part;
    float sideways;
    float health;
    bool critical;
  };
  constexpr int kRuns = 200;
  for (const Case& c :
       {Case{0, 0.0f, 30.0f, true}, Case{0, 0.0f, 1000.0f, true}, Case{1, 1.8f, 30.0f, false}}) {
    // Two counts are gathered over the same number of runs: wounds from real shots, and wounds
    // from the character's rule called directly. Their seeds differ, so they are compared as rates
    // and not run by run.
    int shotWounds = 0, ruleWounds = 0;
    for (int i = 0; i < kRuns; ++i) {
      CShotTestRange t(0, 2, 10);
      Logic::BK::CWorldCharacter& victim = t.target->GetCharacter();
      victim.values[Logic::BK::CHARVAL_STRENGTH] = 50;
      victim.health = c.health;
      t.s.world.random.Seed(static_cast<uint32_t>(500 + i));
      CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(c.part, c.sideways), 1);
      ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
      ASSERT_EQ(attack.GetDamageRecords().size(), 1u);
      const auto& record = attack.GetDamageRecords()[0];
      ASSERT_EQ((record.flags & CPlayerActionAttack::kCriticalHitFlag) != 0, c.critical);
      const bool wounded = victim.bleeding > 0;
      shotWounds += wounded;
      EXPECT_EQ((record.flags & Logic::BK::CHARFLAG_BLEEDING) != 0, wounded)
          << "the record keeps what it did";
      // The same damage handed to the character's rule with the wound flag, from a fresh state.
      CShotTestRange r(0, 2, 10);
      Logic::BK::CWorldCharacter& same = r.target->GetCharacter();
      same.values[Logic::BK::CHARVAL_STRENGTH] = 50;
      same.health = c.health;
      r.s.world.random.Seed(static_cast<uint32_t>(900 + i));
      // The recorded damage already holds the doubling of the critical hit, so the rule is given
      // the final amount, 20 for the head, and nothing is multiplied twice.
      uint32_t amount = static_cast<uint32_t>(record.damage);
      uint32_t flags = Logic::BK::CHARFLAG_MAY_WOUND;
      same.TakeDamage(c.part == 0 ? 0 : 1, amount, flags, 1.0f, 0);
      ruleWounds += same.bleeding > 0;
    }
    // With health 1000 and strength 50 the lost share is far below zero and outweighs the damage
    // of 20, so not even a critical hit can wound.
    if (!c.critical || c.health > 50.0f) {
      EXPECT_EQ(shotWounds, 0) << c.part << " " << c.health;  // not critical, or no chance at all
      // The rule's count is left out for the plain hit: it was called with the wound flag, which
      // the shot itself does not pass without a critical hit, so it may well wound.
      if (c.critical) {
        EXPECT_EQ(ruleWounds, 0);
      }
    } else {
      // A chance of 20 + 40 = 60 percent makes 120 wounds in 200 runs, with 20 allowed either way.
      // Two random counts vary more against each other, so their difference may reach 24.
      EXPECT_NEAR(shotWounds, 0.6 * kRuns, 0.1 * kRuns);
      EXPECT_NEAR(shotWounds, ruleWounds, 0.12 * kRuns);
    }
  }
}

TEST(shootingShotTest, DamageAtTheEndOfItsRangeIsHeldThere) {
  // A weapon "Damage" at the 32-bit limit: a critical head hit doubles it past every integer type.
  for (const int32_t part : {0, 1}) {
    CShotTestRange t(0, 2, std::numeric_limits<int32_t>::max());
    // Less health than the held damage but still huge: had the damage wrapped to a small number,
    // the health would stay above zero and the last check would fail.
    t.target->GetCharacter().health = 1.0e9f;
    CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(part), 1);
    ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
    ASSERT_EQ(attack.GetDamageRecords().size(), 1u) << part;
    EXPECT_GT(attack.GetDamageRecords()[0].damage, 1.0e9f)
        << "held at the limit, not wrapped to nothing " << part;
    EXPECT_LT(t.target->GetCharacter().health, 0.0f) << part;
  }
}
