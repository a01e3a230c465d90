// Vehicles: damage through armour, the shared reward, the "cvhl" record, and the tank's gun.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tactical/CVehicleTargetDummy.h"
#include "game/logic/tests/ItemsScene.h"

namespace {

using namespace Logic::BK;
using LogicTest::CItemsScene;

// The numbers follow from a tank with 200 health and 150 armour, where armour is subtracted from
// every hit. The first hit of 150 is absorbed whole, so neither the state changes nor is the
// attacker noted.
TEST(itemsVehicleTest, ArmourStatesAndKinds) {
  CVehicleTank tank(1, CMatVector3(), 0.0f);
  tank.TakeDamage(3, 150, 0);
  EXPECT_EQ(tank.GetHealth(), 200);
  EXPECT_EQ(tank.GetState(), VEHICLE_INTACT);
  EXPECT_TRUE(tank.GetAttackers().empty());
  // Damage of kind 1 does nothing to the tank, however large the amount.
  tank.TakeDamage(3, 1000, 1);  // gas
  EXPECT_EQ(tank.GetHealth(), 200);
  // 200 - 150 = 50 gets through and leaves 150 health, enough to count as damaged.
  tank.TakeDamage(3, 200, 0);
  EXPECT_EQ(tank.GetState(), VEHICLE_DAMAGED);
  CVehicleTank fresh(2, CMatVector3(), 0.0f);
  // 350 - 150 = 200 takes the health to exactly 0, which already means destroyed. The attacker id
  // -1 stands for nobody and is not put in the list.
  fresh.TakeDamage(-1, 350, 0);
  EXPECT_EQ(fresh.GetHealth(), 0);
  EXPECT_EQ(fresh.GetState(), VEHICLE_DESTROYED);
  EXPECT_TRUE(fresh.GetAttackers().empty());

  CVehicleTargetDummy dummy(3, CMatVector3(0, 0, 0), 0.0f);
  EXPECT_TRUE(dummy.IsAttackable());
  EXPECT_FALSE(tank.IsAttackable());
  EXPECT_EQ(dummy.GetTargetPoint(), CMatVector3(0, 15, 0));
  EXPECT_EQ(tank.GetTargetPoint(), CMatVector3(0, 17, 0));
  // A single point of damage is enough here, so the dummy has no armour to absorb it.
  dummy.TakeDamage(4, 1, 0);
  EXPECT_EQ(dummy.GetState(), VEHICLE_DAMAGED);
  // An unknown kind such as 9 falls back to the plain vehicle instead of returning null. The
  // unique_ptr takes over the raw pointer so that it is deleted.
  EXPECT_EQ(std::unique_ptr<CVehicle>(CVehicle::CreateOfKind(9, 1, CMatVector3(), 0.0f))->GetKind(),
            VEHICLE_PLAIN);
}

TEST(itemsVehicleTest, ADestroyedVehicleSharesItsRewardAmongTheMercenaries) {
  CItemsScene s;
  CPlayer* a = s.Soldier(1, 0, 20, 20);
  CPlayer* b = s.Soldier(2, 0, 40, 20);
  s.Soldier(3, 2, 60, 20);
  // This car has 100 health, no armour and a reward of 300. The hits of 30, 30 and 50 add up to
  // 110 and destroy it.
  auto* car = new CVehicle(5, CMatVector3(100, 0, 50), 0.0f, VEHICLE_PLAIN, 100, 0, 300);
  s.level->AddVehicle(car);
  car->TakeDamage(1, 30, 0);
  car->TakeDamage(3, 30, 0);
  car->TakeDamage(2, 50, 0);
  const int32_t before = a->GetCharacter().experience.points;
  // The reward is paid in Update and not in TakeDamage, so the points noted just above are still
  // those from before the payment.
  car->Update(0.1f, *s.level);
  EXPECT_GT(a->GetCharacter().experience.points, before);
  // The same starting value is subtracted on both sides, which works because both soldiers begin
  // with equal points. Attacker 3 is of side 2 and not a mercenary.
  EXPECT_EQ(a->GetCharacter().experience.points - before, b->GetCharacter().experience.points - before);
  // Emptying the list after the payment keeps later updates from paying the same attackers again.
  EXPECT_TRUE(car->GetAttackers().empty());
}

TEST(itemsVehicleTest, ADestroyedTankPaysItsReward) {
  CItemsScene s;
  CPlayer* a = s.Soldier(1, 0, 20, 20);
  auto* tank = new CVehicleTank(5, CMatVector3(100, 0, -300), 0.0f);
  s.level->AddVehicle(tank);
  const int32_t before = a->GetCharacter().experience.points;
  // 400 - 150 = 250 is more than the tank's 200 health, so one hit destroys it.
  tank->TakeDamage(1, 400, 0);
  tank->Update(0.1f, *s.level);
  EXPECT_GT(a->GetCharacter().experience.points, before);
  EXPECT_TRUE(tank->GetAttackers().empty());
}

// A tank whose every stored field differs from a fresh one's.
std::unique_ptr<CVehicleTank> ItemsWornTank() {
  // The hits let 50 and 10 through, 200 - 60 = 140 health, and leave attackers 7 and 8 in that
  // order. The record tests rely on these values.
  auto tank = std::make_unique<CVehicleTank>(1, CMatVector3(), 0.0f);
  tank->TakeDamage(7, 200, 0);
  tank->TakeDamage(8, 160, 0);
  tank->GetWeapon().SetTurretYaw(1.25f);
  return tank;
}

TEST(itemsVehicleTest, TheRecordRoundTripsWithTheTurret) {
  auto worn = ItemsWornTank();
  const std::vector<uint8_t> bytes = LogicTest::TacticalBytesOf(*worn);
  CVehicleTank loaded(1, CMatVector3(), 0.0f);
  ASSERT_TRUE(LogicTest::TacticalLoad(loaded, bytes, bytes.size()));
  // Comparing the bytes written again covers every stored field, including those without a check
  // of their own below.
  EXPECT_EQ(LogicTest::TacticalBytesOf(loaded), bytes);
  EXPECT_FLOAT_EQ(loaded.GetTurretYaw(), 1.25f);
  EXPECT_EQ(loaded.GetHealth(), 140);
  EXPECT_EQ(loaded.GetAttackers(), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(loaded.GetWeapon().GetState(), TANKGUN_AIM);
  // a tank stored destroyed comes back with its gun dead
  auto wreck = ItemsWornTank();
  // 300 - 150 = 150 is more than the 140 health left. The wreck is saved without an update, so the
  // dead gun comes from the loading and not from the gun's own steps.
  wreck->TakeDamage(7, 300, 0);
  const std::vector<uint8_t> wreckBytes = LogicTest::TacticalBytesOf(*wreck);
  CVehicleTank reloaded(1, CMatVector3(), 0.0f);
  ASSERT_TRUE(LogicTest::TacticalLoad(reloaded, wreckBytes, wreckBytes.size()));
  EXPECT_EQ(reloaded.GetWeapon().GetState(), TANKGUN_DEAD);
}

TEST(itemsVehicleTest, ACutOrOverstatedRecordChangesNothing) {
  auto worn = ItemsWornTank();
  std::vector<uint8_t> bytes = LogicTest::TacticalBytesOf(*worn);
  CVehicleTank fresh(1, CMatVector3(), 0.0f);
  const std::vector<uint8_t> freshBytes = LogicTest::TacticalBytesOf(fresh);
  // Every shorter length has to fail, and the target must still write the bytes of a fresh tank. A
  // loader that set fields while reading would break this at the first cut after a field.
  for (size_t length = 0; length < bytes.size(); ++length) {
    CVehicleTank target(1, CMatVector3(), 0.0f);
    EXPECT_FALSE(LogicTest::TacticalLoad(target, bytes, length)) << length;
    EXPECT_EQ(LogicTest::TacticalBytesOf(target), freshBytes) << length;
  }
  // header (6 bytes) + 5 values, then the count: claim more ids than the record holds
  bytes[6 + 20 + 3] = 0x40;
  CVehicleTank target(1, CMatVector3(), 0.0f);
  // The count of 2 attackers has become 0x40000002. Multiplied by 4 bytes in 32 bits it wraps to
  // 8, just what the record really holds, so the count has to be checked without such an overflow.
  EXPECT_FALSE(LogicTest::TacticalLoad(target, bytes, bytes.size()));
  EXPECT_EQ(LogicTest::TacticalBytesOf(target), freshBytes);
}

TEST(itemsVehicleTest, ValuesOutsideTheirTablesAreRefused) {
  // side, state, previous state and the turret yaw, at their offsets after the 6-byte header.
  struct Case {
    size_t offset;
    uint32_t value;
    const char* what;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  uint32_t nanBits = 0, infBits = 0;
  // The bit patterns are copied because the table holds integers. NaN needs its own case: every
  // ordered comparison with it is false, so a check of the form "below minimum or above maximum"
  // lets it pass.
  std::memcpy(&nanBits, &nan, 4);
  std::memcpy(&infBits, &inf, 4);
  auto worn = ItemsWornTank();
  const std::vector<uint8_t> bytes = LogicTest::TacticalBytesOf(*worn);
  for (const Case& c :
       {Case{6, 77u, "side 77"}, Case{6, uint32_t(-1), "side -1"}, Case{18, 99u, "state 99"},
        Case{22, uint32_t(-5), "previous state -5"}, Case{bytes.size() - 4, nanBits, "NaN yaw"},
        Case{bytes.size() - 4, infBits, "infinite yaw"}}) {
    // Each case starts again from the good record, so exactly one field is wrong at a time.
    std::vector<uint8_t> bad = bytes;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    CVehicleTank target(1, CMatVector3(), 0.0f);
    const std::vector<uint8_t> before = LogicTest::TacticalBytesOf(target);
    EXPECT_FALSE(LogicTest::TacticalLoad(target, bad, bad.size())) << c.what;
    EXPECT_EQ(LogicTest::TacticalBytesOf(target), before) << c.what;
  }
  // The control case: the unchanged record loads, so the refusals above are due to the altered
  // field alone.
  CVehicleTank same(1, CMatVector3(), 0.0f);
  EXPECT_TRUE(LogicTest::TacticalLoad(same, bytes, bytes.size())) << "the record itself loads";
}

// A tank south of the floor, its turret facing +x, and soldiers on the floor to the north.
struct CTankFixture {
  explicit CTankFixture(float yaw = 0.0f) {
    // The level receives the tank as a raw pointer, and the fixture keeps the same pointer only to
    // reach it.
    tank = new CVehicleTank(9, CMatVector3(100, 0, -300), yaw);
    s.level->AddVehicle(tank);
  }
  CTankWeapon& Gun() { return tank->GetWeapon(); }
  CItemsScene s;
  CVehicleTank* tank;
};

TEST(itemsTankTest, TargetsOnlyBetweenItsRangesAndPrefersTheNearer) {
  struct Case {
    float z1, z2;  // two soldiers at x 100
    int32_t expected;
  };
  // With the tank at z -300, a soldier at -201 is about 99 away and too close, while 399 is 699
  // away and still in range but farther than 330. In the last case x 102 puts soldier 2 slightly
  // farther off, so soldier 1 wins.
  for (const Case& c : {Case{-201.0f, 50, 2}, Case{399, 30, 2}, Case{30, 50, 1}, Case{50, 50, 1}}) {
    CTankFixture f;
    CPlayer* a = f.s.Soldier(1, 0, c.z1 < 0 ? 105 : 100, c.z1);
    CPlayer* b = f.s.Soldier(2, 0, c.z2 == c.z1 ? 102 : 100, c.z2);
    (void)a;
    (void)b;
    EXPECT_EQ(f.Gun().SelectTarget(*f.s.level), c.expected) << c.z1 << " " << c.z2;
  }
  CTankFixture f;
  f.s.Soldier(1, 0, 100, 450);  // 750 away
  EXPECT_EQ(f.Gun().SelectTarget(*f.s.level), -1);
}

TEST(itemsTankTest, TurnsNinetyDegreesInTenSecondsWaitsFiresAndReloads) {
  CTankFixture f;
  f.s.Soldier(1, 0, 100, 50);
  float t = 0.0f;
  // The limit of 20 s ends the loop if the turret never comes round; the check of the time then
  // fails.
  while (f.Gun().GetState() == TANKGUN_AIM && t < 20.0f) {
    f.tank->Update(0.05f, *f.s.level);
    t += 0.05f;
  }
  // Yaw 0 faces +x and the soldier stands due +z, a quarter turn away, so 10 s means 9 degrees a
  // second.
  EXPECT_NEAR(t, 10.0f, 0.2f);
  EXPECT_EQ(f.Gun().GetState(), TANKGUN_DELAY);
  EXPECT_EQ(f.Gun().GetTargetPoint(), CMatVector3(100, 0, 50));
  float delay = 0.0f;
  while (f.Gun().GetState() == TANKGUN_DELAY) {
    f.tank->Update(0.05f, *f.s.level);
    delay += 0.05f;
  }
  // The time is counted in steps of 0.05 s, so the tolerance allows for one step and a little
  // rounding.
  EXPECT_NEAR(delay, 1.0f, 0.06f);
  ASSERT_EQ(f.Gun().GetState(), TANKGUN_FIRE);
  // The firing state lasts for one update, which makes the shell and moves on to reloading.
  f.tank->Update(0.05f, *f.s.level);
  EXPECT_EQ(f.Gun().GetState(), TANKGUN_RELOAD);
  std::vector<CCombatItem*> shells;
  f.s.level->GetCombatItemsOfKind(shells, ITEMKIND_GRENADE);
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(static_cast<CCombatItemGrenade*>(shells[0])->GetGrenadeType(), GRENADE_LAUNCHER);
  EXPECT_GT(shells[0]->GetLaunchVector().z, 0.0f);
  float reload = 0.0f;
  while (f.Gun().GetState() == TANKGUN_RELOAD) {
    f.tank->Update(0.05f, *f.s.level);
    reload += 0.05f;
  }
  EXPECT_NEAR(reload, 4.0f, 0.06f);
}

TEST(itemsTankTest, KeepsTurningTwoSecondsAfterLosingSight) {
  CTankFixture f;
  f.s.Soldier(1, 0, 100, 50);
  f.tank->Update(0.1f, *f.s.level);
  ASSERT_EQ(f.Gun().GetTargetId(), 1);
  // The wall stands at z 0, between the tank at -300 and the soldier at 50, and is wide enough to
  // hide him from the turning turret.
  f.s.Wall(CMatVector3(100, 20, 0), CMatVector3(300, 60, 1), 0);
  float yaw = f.Gun().GetTurretYaw();
  // 19 * 0.1 = 1.9 s without sight is still inside the two seconds; the 0.15 s below brings it to
  // 2.05 and drops the target.
  for (int i = 0; i < 19; ++i) f.tank->Update(0.1f, *f.s.level);
  EXPECT_EQ(f.Gun().GetTargetId(), 1);
  EXPECT_GT(f.Gun().GetTurretYaw(), yaw);
  f.tank->Update(0.15f, *f.s.level);
  EXPECT_EQ(f.Gun().GetTargetId(), -1);
  EXPECT_FALSE(f.tank->IsEngaged());
}

TEST(itemsTankTest, DestroyedWhileFiringItStillFiresThenDies) {
  CTankFixture f(1.5707964f);  // already facing the soldier
  f.s.Soldier(1, 0, 100, 50);
  // Aiming is done at once at this yaw, so 40 updates of 0.1 s easily cover the 1 s delay.
  for (int i = 0; i < 40 && f.Gun().GetState() != TANKGUN_FIRE; ++i) f.tank->Update(0.1f, *f.s.level);
  ASSERT_EQ(f.Gun().GetState(), TANKGUN_FIRE);
  EXPECT_TRUE(f.tank->IsEngaged());
  f.tank->TakeDamage(-1, 350, 0);
  // The damage alone leaves the gun's state as it was. This update still fires the shell and then
  // marks the gun destroyed; the next one makes it dead and ends the engagement.
  f.tank->Update(0.1f, *f.s.level);
  EXPECT_EQ(f.Gun().GetState(), TANKGUN_DESTROYED);
  std::vector<CCombatItem*> shells;
  f.s.level->GetCombatItemsOfKind(shells, ITEMKIND_GRENADE);
  EXPECT_EQ(shells.size(), 1u);
  f.tank->Update(0.1f, *f.s.level);
  EXPECT_EQ(f.Gun().GetState(), TANKGUN_DEAD);
  EXPECT_FALSE(f.tank->IsEngaged());
}

TEST(itemsTankTest, ATargetBeyondTheArcSendsTheGunBackToSearching) {
  CTankFixture f(1.5707964f);
  // straight above the muzzle's reach: no 5-degree arc climbs to it
  f.s.Soldier(1, 0, 100, 50);
  f.tank->Update(0.1f, *f.s.level);
  ASSERT_EQ(f.Gun().GetState(), TANKGUN_DELAY);
  // The gun keeps its target point through the delay, so writing through the returned reference
  // moves it to 100 units ahead and 500 up, which a real soldier could not do here.
  const_cast<CMatVector3&>(f.Gun().GetTargetPoint()) = CMatVector3(100, 500, -200);
  for (int i = 0; i < 20 && f.Gun().GetState() == TANKGUN_DELAY; ++i) f.tank->Update(0.1f, *f.s.level);
  // The loop stops at the first state after the delay, so this shows that the gun went straight
  // back to aiming without passing through firing.
  EXPECT_EQ(f.Gun().GetState(), TANKGUN_AIM);
}

}  // namespace
