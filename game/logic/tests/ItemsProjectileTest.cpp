// Bullet impacts, missiles, grenades and the blast: lifetimes, flight, bounces, what goes off by type, and
// the damage a blast deals to soldiers and vehicles.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemBulletImpact.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CCombatItemMissile.h"
#include "game/logic/tactical/CCombatItemSmokePlume.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tests/ItemsScene.h"

namespace {

using namespace Logic::BK;
using LogicTest::CItemsScene;

// Follows things that fly and go off, from impacts, missiles and grenades to the blast they leave
// and the harm it does. ItemsOfKind asks the level which items of a kind exist, which is how the
// tests find a blast or plume made by another item. Flight tests step time until the item is gone,
// while blast tests create the explosion directly and check at once, because the damage is dealt
// inside its Create. Since spent items leave the level, their ids are kept and looked up again
// instead of their pointers.
std::vector<CCombatItem*> ItemsOfKind(CCombat& level, int32_t kind) {
  std::vector<CCombatItem*> out;
  level.GetCombatItemsOfKind(out, kind);
  return out;
}

// Steps physics and rules together, as the game does.
void FlyFor(CItemsScene& s, int steps, float dt = 1.0f / 60.0f) {
  // CItemsScene::Run calls only the level's update; grenades with a body also need physics
  // stepped, and first, so that the rules see the velocity of the same step.
  for (int i = 0; i < steps; ++i) {
    s.physics->Simulate(dt);
    s.level->Update(dt);
  }
}

TEST(itemsProjectileTest, ImpactsLiveASecond) {
  CItemsScene s;
  auto* impact =
      CCombatItemBulletImpact::Create(*s.level, 1, -1, false, CMatVector3(5, 1, 5), 3, CMatVector3(0, 1, 0));
  const int32_t id = impact->GetId();
  EXPECT_EQ(impact->GetSurfaceKind(), 3);
  // Ten steps reach 1.0 s with the impact still there, and two more, at 1.2 s, must have removed
  // it.
  s.Run(10, 0.1f);
  EXPECT_NE(s.level->GetCombatItem(id), nullptr);
  s.Run(2, 0.1f);
  EXPECT_EQ(s.level->GetCombatItem(id), nullptr);
}

TEST(itemsProjectileTest, AMissileSpeedsUpAndVanishesUnexplodedAfterTenSeconds) {
  CItemsScene s;
  // At a height of 1000 nothing is in the way, so only the lifetime can end the flight.
  auto* missile =
      CCombatItemMissile::Create(*s.level, 1, -1, 50, CMatVector3(10, 1000, 10), CMatVector3(10, 1000, 20));
  const int32_t id = missile->GetId();
  s.level->Update(1.0f);
  EXPECT_FLOAT_EQ(missile->GetSpeed(), 25.0f);
  EXPECT_NEAR(missile->GetPose().translation.z, 35.0f, 1e-3f);  // speed units per update
  s.Run(8, 1.0f);
  // After nine seconds a steady gain of 25 a second would give 225, so the speed is capped at 100.
  EXPECT_FLOAT_EQ(missile->GetSpeed(), 100.0f);
  // The updates add up to 1 + 8 + 1.01 = 10.01 s, just over the limit.
  s.level->Update(1.01f);
  EXPECT_EQ(s.level->GetCombatItem(id), nullptr);
  // Running out of time removes the missile without a blast, unlike a hit.
  EXPECT_TRUE(ItemsOfKind(*s.level, ITEMKIND_EXPLOSION).empty());
}

TEST(itemsProjectileTest, AMissileBlowsUpAtWhatItHits) {
  CItemsScene s;
  s.Wall(CMatVector3(50, 10, 60), CMatVector3(20, 10, 1), 0);
  CCombatItemMissile::Create(*s.level, 1, 7, 50, CMatVector3(50, 10, 20), CMatVector3(50, 10, 60));
  s.Run(2, 0.5f);
  const std::vector<CCombatItem*> blasts = ItemsOfKind(*s.level, ITEMKIND_EXPLOSION);
  ASSERT_EQ(blasts.size(), 1u);
  auto* blast = static_cast<CCombatItemExplosion*>(blasts[0]);
  EXPECT_EQ(blast->GetExplosionKind(), EXPLOSION_ROCKET);
  // The radius belongs to the rocket blast, while the damage of 50 and the owner 7 are handed on
  // from the missile's Create.
  EXPECT_FLOAT_EQ(blast->GetRadius(), 60.0f);
  EXPECT_EQ(blast->GetDamage(), 50);
  EXPECT_EQ(blast->GetOwnerId(), 7);
  // The wall is centred on z 60 with a half depth of 1, so the blast sits on its near face at 59.
  EXPECT_NEAR(blast->GetPosition().z, 59.0f, 1e-2f);
}

TEST(itemsProjectileTest, BouncesAreHeardOnlyAfterThreeSamplesAndNeverInFreeFlight) {
  CItemsScene s;
  auto* flying = CCombatItemGrenade::Create(*s.level, GRENADE_LAUNCHER, 1, -1, -1, CMatVector3(50, 800, 50));
  flying->SetLaunchVector(CMatVector3(3000, 0, 0));
  // Half a second of fast flight: gravity changes the velocity a little at each step, and that
  // must not be taken for a bounce.
  FlyFor(s, 30);
  EXPECT_NE(s.level->GetCombatItem(flying->GetId()), nullptr);
  EXPECT_GT(flying->GetFuse(), 5.0f);

  // a launcher grenade on the floor goes off at its first bounce
  s.Wall(CMatVector3(100, -1, 50), CMatVector3(100, 1, 50), 0);
  auto* falling = CCombatItemGrenade::Create(*s.level, GRENADE_LAUNCHER, 1, -1, LogicTest::kItemsLauncher,
                                             CMatVector3(100, 8, 50));
  EXPECT_FLOAT_EQ(falling->GetFuse(), CCombatItemGrenade::kDefaultFuse);
  const int32_t id = falling->GetId();
  // One step at a time, so that the loop ends as soon as the grenade is gone. The limit is 2
  // seconds, while the flying grenade still had over 5 on its fuse, so the floor and not the fuse
  // sets this one off.
  for (int i = 0; i < 120 && s.level->GetCombatItem(id); ++i) FlyFor(s, 1);
  EXPECT_EQ(s.level->GetCombatItem(id), nullptr);
  const std::vector<CCombatItem*> blasts = ItemsOfKind(*s.level, ITEMKIND_EXPLOSION);
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(static_cast<CCombatItemExplosion*>(blasts[0])->GetDamage(), 90);  // the launcher's "Damage"
  EXPECT_FLOAT_EQ(static_cast<CCombatItemExplosion*>(blasts[0])->GetRadius(), 60.0f);
}

TEST(itemsProjectileTest, TheFirstThreeSamplesNeverBounce) {
  CItemsScene s;
  auto* g = CCombatItemGrenade::Create(*s.level, GRENADE_LAUNCHER, 1, -1, -1, CMatVector3(50, 800, 50));
  // Spawned by hand to get a body without a level update, which leaves the calls below as the
  // samples being counted.
  g->Spawn();
  ASSERT_NE(g->GetBody(), nullptr);
  // sudden velocity changes right away
  for (float v : {0.0f, 500.0f, -500.0f}) {
    // Jumps of 500 and 1000 would pass for bounces later on; the first three samples only build up
    // the history to compare with.
    g->GetBody()->SetLinearVelocity(CMatVector3(v, 0, 0));
    EXPECT_FALSE(g->DetectBounce());
  }
  // The velocity flips from -500 to 500, and as the fourth sample this is reported.
  g->GetBody()->SetLinearVelocity(CMatVector3(500, 0, 0));
  EXPECT_TRUE(g->DetectBounce());
}

// A level without physics: grenades have no body.
struct CBareLevel {
  CBareLevel() {
    // The items are registered up front because grenades look up their damage and radius in this
    // database.
    LogicTest::AddCombatTestItems(world);
    level = std::make_unique<CCombat>(nullptr, &world.database, nullptr, nullptr, &world.random, nullptr,
                                      false, &world.perception, &world.clock, &world.network);
  }
  // Declared before the level, and so destroyed after it: the level holds pointers to the world's
  // database, clock and other parts.
  LogicTest::CCharacterTestWorld world;
  std::unique_ptr<CCombat> level;
};

TEST(itemsProjectileTest, WhatAGrenadeMakesByItsType) {
  struct Case {
    int32_t type;
    int16_t item;
    int32_t kind;     // of the item it leaves
    int32_t subKind;  // explosion kind or plume kind; -1 none
  };
  // The type picks what is made, but the item must fit as well: a medikit yields nothing even as a
  // fragmentation grenade, and type 9 yields nothing with a proper item.
  const Case cases[] = {
      {GRENADE_SMOKE, LogicTest::kItemsSmoke, ITEMKIND_SMOKE_PLUME, 0},
      {GRENADE_TEAR_GAS, LogicTest::kItemsTearGas, ITEMKIND_SMOKE_PLUME, 1},
      {GRENADE_STUN, LogicTest::kItemsStun, ITEMKIND_EXPLOSION, EXPLOSION_STUN},
      {GRENADE_FRAGMENTATION, LogicTest::kItemsFrag, ITEMKIND_EXPLOSION, EXPLOSION_FRAGMENTATION},
      {GRENADE_FRAGMENTATION, LogicTest::kCharMedikit, -1, -1},  // no hand grenade: nothing
      {GRENADE_LAUNCHER, -1, ITEMKIND_EXPLOSION, EXPLOSION_FRAGMENTATION},
      {9, LogicTest::kItemsFrag, -1, -1},
  };
  for (const Case& c : cases) {
    CBareLevel b;
    auto* g = CCombatItemGrenade::Create(*b.level, c.type, 1, -1, c.item, CMatVector3(10, 2, 10));
    const int32_t id = g->GetId();
    // Shorter than one update of 0.1 s, so the fuse runs out in the first.
    g->SetFuse(0.05f);
    b.level->Update(0.1f);
    b.level->Update(0.1f);
    // without a body it goes off where it was made
    EXPECT_EQ(b.level->GetCombatItem(id), nullptr);
    // Both kinds are gathered into one list, so a grenade that left a blast and a plume together
    // would fail the size check.
    std::vector<CCombatItem*> made;
    for (int32_t kind : {ITEMKIND_SMOKE_PLUME, ITEMKIND_EXPLOSION})
      for (CCombatItem* item : ItemsOfKind(*b.level, kind)) made.push_back(item);
    if (c.kind < 0) {
      EXPECT_TRUE(made.empty()) << c.type;
      continue;
    }
    ASSERT_EQ(made.size(), 1u) << c.type << " " << c.item;
    EXPECT_EQ(made[0]->GetKind(), c.kind);
    // For a blast the effect id is the explosion kind, for a plume 0 is smoke and 1 is tear gas.
    EXPECT_EQ(made[0]->GetEffectId(), c.subKind);
    if (c.kind == ITEMKIND_EXPLOSION) {
      // A blast is raised 1 above the grenade, from y 2 to 3; a plume starts at the grenade
      // itself.
      EXPECT_EQ(made[0]->GetPosition(), CMatVector3(10, 3, 10));
      auto* blast = static_cast<CCombatItemExplosion*>(made[0]);
      // Hand grenades take damage and radius from the item's efficiency and range, 60 and 30 for
      // the fragmentation one. The launcher grenade has item -1 here and falls back to 100, where
      // a real launcher item gave its own 90.
      EXPECT_EQ(blast->GetDamage(), c.type == GRENADE_LAUNCHER ? 100 : c.type == GRENADE_STUN ? 0 : 60);
      EXPECT_FLOAT_EQ(blast->GetRadius(), c.type == GRENADE_LAUNCHER ? 60.0f
                                          : c.type == GRENADE_STUN   ? 40.0f
                                                                     : 30.0f);
    } else {
      EXPECT_EQ(made[0]->GetPosition(), CMatVector3(10, 2, 10));
    }
  }
}

// A thrower of side 0 and a victim; the blast centre lies at a chosen distance from the victim's torso.
struct CBlastFixture {
  CBlastFixture() {
    // About 85 units from the victim, so blasts of radius 40 around the victim do not reach the
    // thrower.
    thrower = s.Soldier(1, 0, 20, 20);
    victim = s.Soldier(2, 2, 100, 50);
    CPlayerPose pose;
    pose.InitFromPlayer(*victim);
    torso = pose.GetBodyPoint(3, true);
    s.level->Update(0.0f);  // the level's grid learns where the soldiers are
  }
  // Rounded to whole points, so that float error in the health does not upset the comparison.
  int32_t Lost(float health) const {
    return static_cast<int32_t>(std::lround(health - victim->GetCharacter().health));
  }
  CItemsScene s;
  CPlayer* thrower;
  CPlayer* victim;
  CMatVector3 torso;
};

TEST(itemsBlastTest, DamageFallsFromTheCentreToATenthAtTheRadius) {
  struct Case {
    float at;  // of the radius
    int32_t damage;
    bool traits;
    int32_t expected;
  };
  // The damage falls evenly by nine tenths over the radius: 20 * (1 - 0.9 * 0.5) = 11 halfway, and
  // 30 * 0.1 = 3 at the edge. Just outside, at 1.01, it is cut to 0 and does not continue the
  // slope.
  for (const Case& c : {Case{0.5f, 20, false, 11}, Case{1.0f, 30, false, 3}, Case{0.0f, 10, true, 16},
                        Case{1.01f, 30, false, 0}}) {
    CBlastFixture f;
    // Traits 12 and 13 together raise the full 10 at the centre to 16.
    if (c.traits) f.s.definitions.front().traits = {12, 13};
    const float health = f.victim->GetCharacter().health;
    // straight below the torso, so that the soldier itself lies within the radius
    CCombatItemExplosion::Create(*f.s.level, 0, 1, f.torso - CMatVector3(0, 40.0f * c.at, 0), 40.0f, c.damage,
                                 EXPLOSION_FRAGMENTATION);
    EXPECT_EQ(f.Lost(health), c.expected) << c.at;
    // The owner's counter 12 adds up the damage done to enemies and must match the health lost.
    EXPECT_EQ(f.thrower->GetCharacter().statistics.Get(12), c.expected) << c.at;
  }
}

TEST(itemsBlastTest, NoRadiusHurtsNobody) {
  CBlastFixture f;
  const float health = f.victim->GetCharacter().health;
  // The centre is the torso itself, so the distance is 0 and does not exceed a radius of 0; the
  // radius has to be refused on its own account.
  for (float radius : {0.0f, -5.0f})
    CCombatItemExplosion::Create(*f.s.level, 0, 1, f.torso, radius, 50, EXPLOSION_FRAGMENTATION);
  EXPECT_FLOAT_EQ(f.victim->GetCharacter().health, health);
}

TEST(itemsBlastTest, AStunGrenadeStunsThoseItSeesAndHurtsNobody) {
  CBlastFixture f;
  // The blast is at z 60, so this soldier is only about 20 away, well within the radius of 40.
  // Just the wall at z 70 keeps the stun from it.
  CPlayer* hidden = f.s.Soldier(3, 2, 100, 80);
  f.s.Wall(CMatVector3(100, 15, 70), CMatVector3(20, 15, 1), 0);
  // Run again because this soldier was added after the fixture's own update.
  f.s.level->Update(0.0f);
  const float health = f.victim->GetCharacter().health;
  CCombatItemExplosion::Create(*f.s.level, 0, 1, f.torso + CMatVector3(0, 0, 10), 40.0f, 0, EXPLOSION_STUN);
  EXPECT_FLOAT_EQ(f.victim->GetCharacter().stunTimer, 10.0f);
  EXPECT_FLOAT_EQ(f.victim->GetCharacter().health, health);
  EXPECT_FLOAT_EQ(hidden->GetCharacter().stunTimer, 0.0f);
}

TEST(itemsBlastTest, AlliesAreHurtTooAndKillsAreCounted) {
  CBlastFixture f;
  // The blast at z 45 lies 5 from both the ally at z 40 and the victim at z 50.
  CPlayer* ally = f.s.Soldier(4, 0, 100, 40);
  f.s.level->Update(0.0f);
  // Low enough to die: 5 of 40 units away, about 26 of the 30 damage is left.
  f.victim->GetCharacter().health = 5.0f;
  CCombatItemExplosion::Create(*f.s.level, 0, 1, f.torso + CMatVector3(0, 0, -5), 40.0f, 30, EXPLOSION_MINE);
  const CWorldCharacterStatistics& st = f.thrower->GetCharacter().statistics;
  // Damage to the thrower's own side goes to counter 13, apart from the enemy damage in 12.
  EXPECT_GT(st.Get(13), 0);
  EXPECT_LT(ally->GetCharacter().health, 40.0f);
  EXPECT_GT(st.Get(12), 0);
  EXPECT_EQ(st.Get(11), 1);
  // Kills count in 11 and once more by the kind of blast: 39 for a mine, while 38, which
  // fragmentation uses, stays at 0.
  EXPECT_EQ(st.Get(39), 1);
  EXPECT_EQ(st.Get(38), 0);
}

TEST(itemsBlastTest, VehiclesTakeTwiceTheDamageByTheRaysThatReachThem) {
  CItemsScene s;
  auto* open = new CVehicle(5, CMatVector3(100, 0, 50), 0.0f, VEHICLE_PLAIN, 1000, 0);
  s.level->AddVehicle(open);
  // a box that fills the whole fan of rays from the centre 20 away
  s.VehicleBox(5, CMatVector3(100, 0, 32), CMatVector3(200, 200, 1));
  CCombatItemExplosion::Create(*s.level, 0, -1, CMatVector3(100, 0, 30), 60.0f, 40, EXPLOSION_FRAGMENTATION);
  // All rays hit, so the loss is 40 * 2 = 80. Distance takes nothing off: with the soldiers'
  // falloff, 20 of 60 units would leave only 28 to be doubled.
  EXPECT_EQ(open->GetHealth(), 1000 - 80);

  CItemsScene t;
  auto* hidden = new CVehicle(6, CMatVector3(100, 0, 50), 0.0f, VEHICLE_PLAIN, 1000, 0);
  t.level->AddVehicle(hidden);
  t.VehicleBox(6, CMatVector3(100, 0, 36), CMatVector3(200, 200, 1));
  // Stands at z 32 between the centre at 30 and the box at 36 and covers the whole fan, so no ray
  // gets through although the vehicle is within the radius.
  t.Wall(CMatVector3(100, 0, 32), CMatVector3(200, 200, 1), 0);
  CCombatItemExplosion::Create(*t.level, 0, -1, CMatVector3(100, 0, 30), 60.0f, 40, EXPLOSION_FRAGMENTATION);
  EXPECT_EQ(hidden->GetHealth(), 1000);
}

TEST(itemsBlastTest, DestroyingATankUnlocksItsAchievement) {
  CItemsScene s;
  auto* tank = new CVehicleTank(5, CMatVector3(100, 0, 50), 0.0f);
  s.level->AddVehicle(tank);
  s.VehicleBox(5, CMatVector3(100, 17, 32), CMatVector3(300, 300, 1));
  // Doubled for vehicles, 175 becomes 350, enough to destroy the tank in one blast.
  CCombatItemExplosion::Create(*s.level, 0, -1, CMatVector3(100, 17, 30), 60.0f, 175, EXPLOSION_CHARGE);
  EXPECT_EQ(tank->GetState(), VEHICLE_DESTROYED);
  // Comparing the whole list also shows that the achievement is unlocked once and no other comes
  // with it.
  EXPECT_EQ(s.world.network.achievements, (std::vector<int32_t>{7}));
}

}  // namespace
