// A burst across the sample harbour's quay: the level's boxes stand in the physics scene, a mercenary with
// the sample rifle aims at a garrison soldier and fires its three shots at the rifle's cadence.
#include <gtest/gtest.h>

#include <memory>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tests/ShootingScene.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "platform/win32/WinKernel.h"

namespace {

// Plays one complete attack in the sample harbour and measures it from outside. FireHarbourBurst
// builds the scene from the harbour's navigation source, spawns a shooter and a target from the
// sample characters, ticks the attack until it ends and gathers the results in an SHarbourBurst.
// The test runs it twice with the same clock and seed, so anything that draws random numbers in a
// different order shows up as a difference between the runs.
constexpr int16_t kHarbourRifle = 202;
constexpr int16_t kHarbourRounds = 302;

// A global because the performance counter hook is a plain function and cannot carry state of its
// own.
int64_t g_harbourShotClock = 0;
int64_t HarbourShotClock() { return g_harbourShotClock; }

// The sample rifle and its rounds as "weapons.txt" and "ammunition.txt" describe them, until the equipment
// readers exist.
void RegisterHarbourRifle(LogicTest::CCharacterTestWorld& world) {
  Logic::BK::SWeaponData rifle;
  rifle.weaponClass = 0;
  rifle.gunType = 2;
  rifle.caliber = 11;
  rifle.quality = 100;
  rifle.damage = 30;
  rifle.burst = 3;
  rifle.autoFire = 1;
  rifle.rpm = 650;
  rifle.clipSize = 30;
  rifle.bestRange = 16.0f;
  rifle.spread = 0.04f;
  rifle.stanceFactors[0] = 0.9f;
  world.Add(std::make_unique<Logic::BK::CItemDescription>(kHarbourRifle, 0, rifle), 3500);
  Logic::BK::SAmmunitionData rounds;
  rounds.caliber = 11;
  rounds.boxSize = 10;
  world.Add(std::make_unique<Logic::BK::CItemDescription>(kHarbourRounds, rounds), 16);
}

// A result of -1 means the attack has not ended; the firing loop runs on that value, and it
// remains if the time runs out.
struct SHarbourBurst {
  int32_t fired = 0, hits = 0, impacts = 0;
  float damage = 0.0f;
  bool knowsShooter = false;
  int16_t rounds = 0;
  int32_t result = -1;
  float seconds = 0.0f;
};

SHarbourBurst FireHarbourBurst(int64_t clock) {
  SHarbourBurst run;
  g_harbourShotClock = clock;
  // The counter stands still at the given value, with 1000 ticks to the second, so real time
  // cannot influence the run.
  Win32::SetPerformanceCounterHook(&HarbourShotClock, 1000);
  CNavBuild build;
  CNavBuildSettings settings;
  EXPECT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  EXPECT_GT(build.GetBoxes().size(), 10u);
  LogicTest::CShootingScene s(build, settings);
  s.world.random.Seed(77);
  RegisterHarbourRifle(s.world);
  s.world.database.LoadCharacters(LogicTest::ReadSampleText("configs/main_characters.txt"));
  const Logic::BK::CCharacterDefinition* mercenary = s.world.database.FindCharacterDefinition("Ansel Brook");
  const Logic::BK::CCharacterDefinition* garrison =
      s.world.database.FindCharacterDefinition("Garrison Soldier");
  // ASSERT macros need a function returning void, so a missing character is reported here and the
  // function then returns by hand.
  EXPECT_TRUE(mercenary && garrison);
  if (!mercenary || !garrison) return run;
  // along the quay between the bollards and the sheds
  Logic::BK::CPlayer* shooter = s.SpawnFrom(*mercenary, 1, 30, 60);
  Logic::BK::CPlayer* target = s.SpawnFrom(*garrison, 2, 130, 60);
  s.GiveBody(*shooter);
  s.GiveBody(*target);
  shooter->SetHeading(0.0f);
  // Far more health than three shots of damage 30 should take, so the target outlasts the burst
  // and the loss can be read as the damage dealt.
  target->GetCharacter().health = 1000.0f;
  Logic::BK::CWorldCharacter& c = shooter->GetCharacter();
  EXPECT_NE(c.inventory.GetWeapon(), nullptr);
  c.fireMode = 1;
  // At full condition the rifle cannot jam, which would add a delay.
  c.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).condition = 100;
  c.inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0) = Logic::BK::CItemStack{kHarbourRounds, 30, 0, 0};
  Logic::BK::CPlayerPose aim;
  aim.InitFromPlayer(*target);
  // The target's pose is used just to find a point on its body; the attack aims at that fixed
  // point, not at the soldier.
  Logic::BK::CPlayerActionAttack attack(*s.level, *shooter, aim.GetBodyPartPoint(1), 1);
  EXPECT_EQ(attack.GetShotsInAttack(), 3u);
  const float dt = 1.0f / 60.0f;
  // At most 600 steps of 1/60 s, ten seconds, so an attack that never ends cannot hang the test.
  for (int step = 0; step < 600 && run.result < 0; ++step) {
    // Tick, unlike a direct Update, works through the queued aim first. Three shots span just two
    // gaps of 60 / 650 s, about 0.18 s, so a total above 0.5 s shows that the aim took place.
    const int32_t status = attack.Tick(dt, c.events, shooter->GetListeners());
    run.seconds += dt;
    if (status != Logic::BK::ACTION_RUNNING) run.result = status;
  }
  run.fired = c.statistics.Get(7);
  run.hits = c.statistics.Get(8);
  run.rounds = c.inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0).count;
  std::vector<Logic::BK::CCombatItem*> impacts;
  s.level->GetCombatItemsOfKind(impacts, Logic::BK::ITEMKIND_BULLET_IMPACT);
  run.impacts = static_cast<int32_t>(impacts.size());
  run.damage = 1000.0f - target->GetCharacter().health;
  run.knowsShooter = target->GetPerception()->GetKnowledge().FindPlayer(1) != nullptr;
  // The hook is global to the process and would freeze the clock for later tests.
  Win32::SetPerformanceCounterHook(nullptr, 0);
  return run;
}

TEST(shootingHarbourTest, ABurstAcrossTheQuay) {
  const SHarbourBurst run = FireHarbourBurst(40000);
  EXPECT_EQ(run.result, Logic::BK::ACTION_FINISHED);
  EXPECT_EQ(run.fired, 3);
  EXPECT_EQ(run.rounds, 27);
  // the aim takes its time first; the three shots then follow 60 / 650 s apart
  EXPECT_GT(run.seconds, 0.5f);
  EXPECT_GE(run.hits, 1);
  EXPECT_GT(run.damage, 0.0f);
  EXPECT_TRUE(run.knowsShooter);
  // Impacts may outnumber hits, since a bullet that misses the soldier can still strike something
  // else.
  EXPECT_GE(run.impacts, run.hits);
  // with the clock and the generator fixed the burst repeats exactly
  const SHarbourBurst again = FireHarbourBurst(40000);
  // The damage is compared exactly, without a tolerance, because identical draws must give
  // identical floats.
  EXPECT_EQ(again.hits, run.hits);
  EXPECT_EQ(again.damage, run.damage);
  EXPECT_EQ(again.impacts, run.impacts);
}

}  // namespace
