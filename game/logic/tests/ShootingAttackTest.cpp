// The attack: the shots it prepares, its cadence, and the shots that cannot go.
#include <gtest/gtest.h>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "game/logic/tests/ShootingScene.h"

namespace {

using Logic::BK::CPlayerActionAttack;

// Drives the attack action against a fixed point and checks how many shots it prepares, when they
// leave and what they cost in rounds and weapon condition. A fresh CAttackTestShooter per case
// supplies a scene and one soldier already facing the point. The tests mostly call Update or Fire
// directly, so shots go off without waiting for the aim that Start queues. The last two tests
// cover a jam, which delays the attack, and shots that are refused outright.
constexpr int16_t kAttackTestGun = 96;

struct CAttackTestShooter {
  explicit CAttackTestShooter(const Logic::BK::SWeaponData& w, int16_t loaded = 30, int32_t fireMode = 0) {
    // The weapon has to be in the world before the soldier is spawned with its id.
    s.world.Add(std::make_unique<Logic::BK::CItemDescription>(kAttackTestGun, 0, w), 3000);
    p = s.Soldier(4, 1, 50, 50, kAttackTestGun);
    p->SetHeading(0.0f);
    Logic::BK::CWorldCharacter& c = p->GetCharacter();
    c.fireMode = fireMode;
    // Full condition keeps the jam test out of the way: a weapon at 0.9 x Quality or above never
    // jams.
    c.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).condition = static_cast<int16_t>(w.quality);
    // An unloaded weapon gets an empty stack, not a stack of zero rounds.
    c.inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0) =
        loaded > 0 ? Logic::BK::CItemStack{LogicTest::kCharRounds, loaded, 0, 0} : Logic::BK::CItemStack{};
  }
  // A reference into the inventory, so a test sees what the attack has spent without fetching the
  // stack again.
  Logic::BK::CItemStack& Loaded() {
    return p->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0);
  }
  Logic::BK::CItemStack& Weapon() {
    return p->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0);
  }

  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = nullptr;
};

Logic::BK::SWeaponData AttackTestWeapon(int32_t rpm = 600, int32_t burst = 3, int32_t autoFire = 10) {
  Logic::BK::SWeaponData w;
  w.weaponClass = 0;
  w.caliber = 11;
  w.quality = 100;
  w.damage = 30;
  w.bestRange = 10.0f;
  w.rpm = rpm;
  w.burst = burst;
  w.autoFire = autoFire;
  return w;
}

TEST(shootingAttackTest, ShotsByFireModeAndLoadedRounds) {
  struct Case {
    int32_t fireMode, burst, autoFire;
    int16_t loaded;
    uint32_t shots;
  };
  // Mode 0 fires one shot, mode 1 the burst, mode 2 the automatic count, all capped by the loaded
  // rounds: a burst of 3 with 2 rounds gives 2. A burst of 0 still fires once, but an automatic
  // count of 0 gives no shots even with 30 rounds loaded.
  for (const Case& c : {Case{0, 3, 10, 30, 1}, Case{1, 3, 10, 30, 3}, Case{1, 3, 10, 2, 2},
                        Case{1, 0, 10, 30, 1}, Case{2, 3, 10, 30, 10}, Case{2, 3, 10, 4, 4},
                        Case{2, 3, 0, 30, 0}, Case{0, 3, 10, 0, 0}, Case{1, 3, 10, 0, 0}}) {
    CAttackTestShooter t(AttackTestWeapon(600, c.burst, c.autoFire), c.loaded, c.fireMode);
    CPlayerActionAttack attack(*t.s.level, *t.p, CMatVector3(100, 10, 50));
    EXPECT_EQ(attack.GetShotsInAttack(), c.shots) << c.fireMode << " " << c.loaded;
    EXPECT_EQ(attack.GetShotsLeft(), c.shots);
    // no shots: reload before the aim
    auto& queue = t.p->GetCharacter().events;
    EXPECT_EQ(attack.Start(queue), 1);
    ASSERT_EQ(attack.GetPreSteps().size(), c.shots == 0 ? 2u : 1u);
    EXPECT_EQ(attack.GetPreSteps().front()->GetType(),
              c.shots == 0 ? Logic::BK::ACTION_RELOAD : Logic::BK::ACTION_AIM);
    EXPECT_EQ(attack.GetPreSteps().back()->GetType(), Logic::BK::ACTION_AIM);
    // Update is called without the queued reload having run, so an attack with no shots fails.
    if (c.shots == 0) EXPECT_EQ(attack.Update(0.1f, queue, {}), 0);
  }
}

TEST(shootingAttackTest, ShotsFollowTheCadence) {
  struct Case {
    int32_t rpm;
    float gap;
  };
  // a cadence of 0 or less in the data reads as 600, as in the aim time
  for (const Case& c : {Case{600, 0.1f}, Case{300, 0.2f}, Case{0, 0.1f}}) {
    CAttackTestShooter t(AttackTestWeapon(c.rpm, 5), 30, 1);
    auto& queue = t.p->GetCharacter().events;
    CPlayerActionAttack attack(*t.s.level, *t.p, CMatVector3(100, 10, 50));
    ASSERT_EQ(attack.GetShotsInAttack(), 5u);
    // At 600 rounds a minute the gap is 0.1 s. The first update of 0.05 s fires at once and leaves
    // 0.05 on the timer, 0.04 more fires nothing, and the last 0.01 releases the second shot.
    EXPECT_EQ(attack.Update(c.gap * 0.5f, queue, {}), 1);
    EXPECT_EQ(attack.GetShotsLeft(), 4u) << c.rpm;
    EXPECT_NEAR(attack.GetNextShotTimer(), c.gap * 0.5f, 1e-5f);
    EXPECT_EQ(attack.Update(c.gap * 0.4f, queue, {}), 1);
    EXPECT_EQ(attack.GetShotsLeft(), 4u);
    EXPECT_EQ(attack.Update(c.gap * 0.1f, queue, {}), 1);
    EXPECT_EQ(attack.GetShotsLeft(), 3u);
    // a long update lags behind and fires several shots, never more than are left
    EXPECT_EQ(attack.Update(c.gap * 10.0f, queue, {}), 1);
    EXPECT_EQ(attack.GetShotsLeft(), 0u);
    // The update that fires the last shot still reports 1; it takes one more to report the end.
    EXPECT_EQ(attack.Update(0.01f, queue, {}), 2);
    EXPECT_EQ(t.Loaded().count, 25);
    // Five shots cost one point each. The condition stays above 90 throughout, so no jam can upset
    // the count.
    EXPECT_EQ(t.Weapon().condition, 95);
    EXPECT_EQ(t.p->GetCharacter().statistics.Get(7), 5);
  }
}

TEST(shootingAttackTest, AJamRestartsTheAttackOnce) {
  CAttackTestShooter t(AttackTestWeapon(), 30, 1);
  auto& queue = t.p->GetCharacter().events;
  t.Weapon().condition = 10;  // far below 0.9 x Quality: jams on most draws
  t.s.world.random.Seed(5);
  CPlayerActionAttack attack(*t.s.level, *t.p, CMatVector3(100, 10, 50));
  // With condition 10 the chance is 80 x 80 / (90 x 90), about 0.79, so this makes sure that the
  // seed does jam. The call uses up a draw, and seeding again lets Update meet the same one.
  ASSERT_TRUE(attack.CheckJam());
  t.s.world.random.Seed(5);
  EXPECT_EQ(attack.Update(0.1f, queue, {}), 1);
  EXPECT_TRUE(attack.IsNotStarted());
  ASSERT_EQ(attack.GetPreSteps().size(), 1u);
  EXPECT_EQ(attack.GetPreSteps().front()->GetType(), Logic::BK::ACTION_JAMMING);
  EXPECT_EQ(attack.GetShotsLeft(), 3u);
  // the jam test runs once per attack: the next update fires
  EXPECT_EQ(attack.Update(0.05f, queue, {}), 1);
  EXPECT_EQ(attack.GetShotsLeft(), 2u);
  // One point for the one shot fired; the jam itself cost neither condition nor a round.
  EXPECT_EQ(t.Weapon().condition, 9);
}

TEST(shootingAttackTest, ShotsThatCannotGoSpendNothing) {
  {  // a worn-out weapon: event 43
    CAttackTestShooter t(AttackTestWeapon());
    auto& queue = t.p->GetCharacter().events;
    t.Weapon().condition = 0;
    CPlayerActionAttack attack(*t.s.level, *t.p, CMatVector3(100, 10, 50));
    // Fire is called directly because at condition 0 the jam chance is 1, and Update would stop at
    // the jam instead.
    EXPECT_FALSE(attack.Fire(queue));
    ASSERT_EQ(queue.GetEvents().size(), 1u);
    EXPECT_EQ(queue.GetEvents().front().type, 43);
    EXPECT_EQ(t.Loaded().count, 30);
  }
  {  // no best range gives no cone to deviate in: no shot, nothing spent
    Logic::BK::SWeaponData w = AttackTestWeapon();
    w.bestRange = 0.0f;
    CAttackTestShooter t(w);
    auto& queue = t.p->GetCharacter().events;
    CPlayerActionAttack attack(*t.s.level, *t.p, CMatVector3(100, 10, 50));
    EXPECT_FALSE(attack.Fire(queue));
    EXPECT_EQ(t.Loaded().count, 30);
    EXPECT_EQ(t.Weapon().condition, 100);
    EXPECT_EQ(attack.GetShotsLeft(), 1u);
    // The refused shot stays in the count, and Update reports the attack as failed instead of
    // trying forever.
    EXPECT_EQ(attack.Update(0.1f, queue, {}), 0);
  }
  {  // a wall right before the muzzle blocks the sample line
    CAttackTestShooter t(AttackTestWeapon());
    auto& queue = t.p->GetCharacter().events;
    // Two units in front of the shooter at x 50, on the line to the aim point.
    t.s.Wall(CMatVector3(52, 10, 50), CMatVector3(0.5f, 20, 20), 0);
    CPlayerActionAttack attack(*t.s.level, *t.p, CMatVector3(100, 10, 50));
    EXPECT_FALSE(attack.Fire(queue));
    EXPECT_EQ(t.Loaded().count, 30);
  }
}

}  // namespace
