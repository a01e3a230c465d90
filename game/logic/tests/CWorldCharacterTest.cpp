/*
 * Builds single characters from an editable definition, puts them through damage, dying, morale,
 * stamina, gas, map time and saving, and compares the resulting state with fixed numbers. A test
 * first edits the shared world (definition, difficulty, clock) and then calls Make, because
 * values, items, side and traits are taken from the definition at that moment. It then sets fields
 * of the character directly to reach a wanted state before calling a method. Where a test leaves
 * them alone, Strength and Agility are 50, which gives the starting health and stamina behind many
 * of the expected figures.
 */
#include "game/logic/strategic/CWorldCharacter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/tests/CharacterTestItems.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

class CWorldCharacterTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each TEST_F, so edits to the definition do not reach other
  // tests. Within one test they stay in force for later Make calls.
  CCharacterTestWorld world;
};

struct SBoostCase {
  int32_t side;
  int32_t difficulty;
  int32_t strength;
  int32_t marksmanship;
};

}  // namespace

TEST_F(CWorldCharacterTest, HostileSidesGetTheDifficultyBoost) {
  // Both conditions are needed: sides 2 and 3 at difficulty 1 go from 55 to 66 and from 60 to 80,
  // while side 2 at difficulty 0 and sides 0 and 5 keep 55 and 60.
  const SBoostCase cases[] = {{2, 1, 66, 80}, {3, 1, 66, 80}, {2, 0, 55, 60}, {0, 1, 55, 60}, {5, 1, 55, 60}};
  world.definition.values[CHARVAL_STRENGTH] = 55;
  world.definition.values[CHARVAL_MARKSMANSHIP] = 60;
  world.definition.values[CHARVAL_AGILITY] = 40;
  for (const SBoostCase& c : cases) {
    world.definition.side = c.side;
    world.options.difficulty = c.difficulty;
    auto ch = world.Make();
    EXPECT_EQ(ch->values[CHARVAL_STRENGTH], c.strength) << c.side << "/" << c.difficulty;
    EXPECT_EQ(ch->values[CHARVAL_MARKSMANSHIP], c.marksmanship) << c.side << "/" << c.difficulty;
    // Health starts from the boosted Strength, so side 2 at difficulty 1 begins with 66 and not
    // 55. Stamina comes from Agility, which stays at 40.
    EXPECT_EQ(ch->health, float(c.strength));
    EXPECT_EQ(ch->stamina, 40.0f);
    EXPECT_EQ(ch->statistics.GetOwnerFlag(), c.side);
    EXPECT_EQ(ch->playerId, 7);
    EXPECT_EQ(ch->name, "Ramirez");
  }
}

TEST_F(CWorldCharacterTest, ArmourNeverTakesAHitBelowOneAndAZeroHitIsIgnored) {
  world.definition.items = {kCharVest};
  auto ch = world.Make();
  ASSERT_EQ(ch->inventory.GetSlotStack(SLOT_VEST, 0).id, kCharVest);
  uint32_t amount = 0;
  uint32_t flags = CHARFLAG_MAY_WOUND;
  // The amount goes in by reference and comes back as what got through the armour. A hit of 0 has
  // to leave no trace in health, statistic 15, the network list or the flags.
  ch->TakeDamage(1, amount, flags, 100.0f, 0);
  EXPECT_EQ(ch->health, 50.0f);
  EXPECT_EQ(ch->statistics.Get(15), 0);
  EXPECT_TRUE(world.network.added.empty());
  EXPECT_EQ(flags, uint32_t(CHARFLAG_MAY_WOUND));

  amount = 30;
  flags = 0;
  // The vest takes 30 down to 1 and no lower, so the hit still costs health (50 to 49) and is
  // counted once in statistic 15 and once on the network.
  ch->TakeDamage(1, amount, flags, 100.0f, 0);
  EXPECT_EQ(amount, 1u);
  EXPECT_EQ(ch->health, 49.0f);
  EXPECT_EQ(ch->statistics.Get(15), 1);
  ASSERT_EQ(world.network.added.size(), 1u);
  EXPECT_EQ(world.network.added[0], std::make_pair(int32_t(NETSTAT_DAMAGETAKEN), 1));
  EXPECT_LE(ch->inventory.GetSlotStack(SLOT_VEST, 0).condition, 100);

  // Legs are not covered by the vest.
  amount = 5;
  ch->TakeDamage(2, amount, flags, 100.0f, 0);
  EXPECT_EQ(amount, 5u);
}

TEST_F(CWorldCharacterTest, ClothingWithoutArmourDoesNotDivideByZero) {
  world.definition.items = {kCharShirt};
  auto ch = world.Make();
  uint32_t amount = 10;
  uint32_t flags = 0;
  ch->TakeDamage(1, amount, flags, 1.0f, 0);
  EXPECT_EQ(amount, 10u);
  EXPECT_EQ(ch->inventory.GetSlotStack(SLOT_TORSO, 0).condition, 100);

  // Strength 0: the wound chance has no missing share and stays finite.
  world.definition.values[CHARVAL_STRENGTH] = 0;
  // The new Strength counts only for a character made after the change. Health would start at 0
  // with it, hence the 5 set by hand to leave something to hit.
  auto weak = world.Make();
  weak->health = 5.0f;
  amount = 1;
  flags = CHARFLAG_MAY_WOUND;
  weak->TakeDamage(1, amount, flags, 0.0f, 0);
  EXPECT_TRUE(std::isfinite(weak->health));
  EXPECT_EQ(weak->GetConditionMaximum(0), 0);
}

TEST_F(CWorldCharacterTest, FirstWoundBleedsAndTheSecondInjures) {
  // With Strength 1000 and 100 health every hit of 20 wounds: 20 + 90 >= 100.
  world.definition.values[CHARVAL_STRENGTH] = 1000;
  auto ch = world.Make();
  ch->health = 100.0f;
  uint32_t amount = 20;
  uint32_t flags = CHARFLAG_MAY_WOUND;
  ch->TakeDamage(1, amount, flags, 0.0f, 0);
  // A tenth of 20 would be 2, so the expected 3 is a floor for the bleeding rate.
  EXPECT_EQ(ch->bleeding, 3);
  EXPECT_EQ(ch->bleedingTimer, 15.0f);
  EXPECT_EQ(flags, uint32_t(CHARFLAG_MAY_WOUND | CHARFLAG_BLEEDING));
  EXPECT_EQ(ch->statistics.Get(16), 1);
  EXPECT_EQ(ch->statistics.Get(17), 0);

  amount = 20;
  // The first call added BLEEDING to the flags. They are reset so that the exact comparison below
  // shows what the second hit adds, which is INJURED.
  flags = CHARFLAG_MAY_WOUND;
  ch->TakeDamage(1, amount, flags, 0.0f, 0);
  EXPECT_EQ(ch->bleeding, 3);
  EXPECT_EQ(ch->penalties[CHARVAL_DEXTERITY], 15);
  // An injury adds 0.3 of Strength as health damage: 0.3 x 1000 = 300.
  EXPECT_EQ(ch->healthDamage, 300.0f);
  EXPECT_EQ(flags, uint32_t(CHARFLAG_MAY_WOUND | CHARFLAG_INJURED));
  EXPECT_EQ(ch->statistics.Get(17), 1);

  // A big hit bleeds by a tenth of it.
  auto other = world.Make();
  other->health = 500.0f;
  amount = 200;
  flags = CHARFLAG_MAY_WOUND;
  other->TakeDamage(0, amount, flags, 0.0f, 0);
  EXPECT_EQ(other->bleeding, 20);
}

TEST_F(CWorldCharacterTest, InjuriesPenaliseByZoneAndZoneFourOnlyCutsThePools) {
  auto ch = world.Make();
  ch->health = 40.6f;
  ch->ApplyInjury(5);
  EXPECT_EQ(ch->flags, uint32_t(CHARFLAG_INJURED));
  for (int32_t p : ch->penalties) EXPECT_EQ(p, 0);
  EXPECT_EQ(ch->health, 41.0f);
  EXPECT_EQ(ch->healthDamage, 0.0f);

  // Each 15 is 0.3 x 50. The health maximum becomes 50 - 15 = 35 and the current 41 is pulled down
  // to it; the fatigue cuts stamina from 50 to 35 in the same way.
  ch->ApplyInjury(CHARVAL_AGILITY);
  EXPECT_EQ(ch->penalties[CHARVAL_AGILITY], 15);
  EXPECT_FLOAT_EQ(ch->healthDamage, 15.0f);
  EXPECT_FLOAT_EQ(ch->fatigue, 15.0f);
  EXPECT_EQ(ch->GetConditionMaximum(0), 35);
  EXPECT_EQ(ch->health, 35.0f);
  EXPECT_EQ(ch->stamina, 35.0f);
  // An attribute already penalised adds nothing; health damage stops at 0.9 x Strength.
  ch->ApplyInjury(CHARVAL_AGILITY);
  EXPECT_FLOAT_EQ(ch->healthDamage, 15.0f);
  for (int32_t i = 1; i < 5; ++i) ch->ApplyInjury(i);
  EXPECT_FLOAT_EQ(ch->healthDamage, 45.0f);

  ch->CureInjuries();
  EXPECT_EQ(ch->flags & CHARFLAG_INJURED, 0u);
  EXPECT_EQ(ch->fatigue, 0.0f);
  EXPECT_FLOAT_EQ(ch->healthDamage, 45.0f);
}

namespace {

struct SDeathCase {
  int32_t side;
  int32_t gender;
  uint32_t extraFlags;
  float seconds;
  uint32_t flagsAfter;  // dying / dead bits
  // A negative value means that health is not checked.
  float healthAfter;
};

}  // namespace

TEST_F(CWorldCharacterTest, ZeroHealthDyingAndDeathBySide) {
  // The times straddle each limit: side 0 dies after 60 s, side 1 after 30 s, sides 2 and 4 on the
  // first step. Side 5 also lies for 60 s but then recovers with 1 health. KEPT_ALIVE holds death
  // off, so side 0 is still dying after 100 s.
  const SDeathCase cases[] = {
      {0, 0, 0, 59.5f, CHARFLAG_DYING, 0.0f},
      {0, 0, 0, 61.0f, CHARFLAG_DEAD, 0.0f},
      {0, 0, CHARFLAG_KEPT_ALIVE, 100.0f, CHARFLAG_DYING, 0.0f},
      {1, 0, 0, 29.5f, CHARFLAG_DYING, 0.0f},
      {1, 0, 0, 31.0f, CHARFLAG_DEAD, 0.0f},
      {2, 0, 0, 0.5f, CHARFLAG_DEAD, 0.0f},
      {4, 0, 0, 0.5f, CHARFLAG_DEAD, 0.0f},
      {5, 0, 0, 59.5f, CHARFLAG_DYING, 0.0f},
      {5, 0, 0, 61.0f, 0, 1.0f},
      {2, 2, 0, 100.0f, 0, -1.0f},  // a child lies at 0 health and the rules leave it be
  };
  for (const SDeathCase& c : cases) {
    world.definition.side = c.side;
    world.definition.gender = c.gender;
    auto ch = world.Make();
    ch->health = 0.0f;
    ch->bleeding = 4;
    ch->flags = c.extraFlags | CHARFLAG_BLEEDING;
    // This makes seconds / 0.5 steps, 119 for 59.5. Multiples of 0.5 are exact in a float, so no
    // step is gained or lost near a limit.
    for (float t = 0.0f; t < c.seconds; t += 0.5f) ch->Update(0.5f, 31, 0, false);
    EXPECT_EQ(ch->flags & (CHARFLAG_DYING | CHARFLAG_DEAD), c.flagsAfter) << c.side << " " << c.seconds;
    if (c.healthAfter >= 0.0f) {
      EXPECT_EQ(ch->health, c.healthAfter) << c.side << " " << c.seconds;
    }
    if (c.healthAfter > 0.0f) {
      EXPECT_EQ(ch->bleeding, 0);
      EXPECT_EQ(ch->flags & CHARFLAG_BLEEDING, 0u);
    }
  }
}

TEST_F(CWorldCharacterTest, MoraleLevelsFromRelationsTraitsAndCondition) {
  struct SCase {
    int32_t disliked0, disliked1, liked0, liked1, hated0;
    bool bleeding;
    int32_t level;
  };
  // The level starts at 2. A disliked mate takes one off and a second takes no more, a liked mate
  // adds one, and bleeding takes one off: liked and bleeding give 2 + 1 - 1 = 2. Liked mates in
  // state 3 do not make up for disliked ones, which leaves 1, or 0 with bleeding. A hated mate in
  // state 2 changes nothing.
  const SCase cases[] = {
      {0, 0, 0, 0, 0, false, 2}, {2, 0, 0, 0, 0, false, 1}, {0, 0, 2, 0, 0, false, 3},
      {0, 0, 0, 0, 2, false, 2}, {1, 1, 0, 0, 0, false, 1}, {0, 0, 1, 0, 0, true, 2},
      {2, 2, 3, 3, 0, false, 1}, {2, 2, 3, 3, 0, true, 0},  {0, 0, 2, 2, 0, false, 3},
  };
  for (const SCase& c : cases) {
    auto ch = world.Make();
    ch->relations[REL_DISLIKED][0] = c.disliked0;
    ch->relations[REL_DISLIKED][1] = c.disliked1;
    ch->relations[REL_LIKED][0] = c.liked0;
    ch->relations[REL_LIKED][1] = c.liked1;
    ch->relations[REL_HATED][0] = c.hated0;
    ch->bleeding = c.bleeding ? 3 : 0;
    EXPECT_EQ(ch->GetMoraleLevel(), c.level) << c.disliked0 << c.disliked1 << c.liked0 << c.liked1;
  }

  // Four levels of the modifier on 100.
  auto ch = world.Make();
  uint32_t v = 100;
  ch->ApplyMoraleModifier(v);
  EXPECT_EQ(v, 100u);
  ch->relations[REL_LIKED][0] = 2;
  ch->relations[REL_LIKED][1] = 2;
  ch->ApplyMoraleModifier(v);
  EXPECT_EQ(v, 110u);
}

TEST_F(CWorldCharacterTest, NightOpsCountsTheNightHours) {
  world.definition.traits = {TRAIT_NIGHT_OPS};
  auto ch = world.Make();
  for (uint32_t hour = 0; hour < 24; ++hour) {
    // Whole days and odd seconds must not matter, only the hour: hour 23 gives 432000 + 82800 + 59
    // = 514859 and still counts as night.
    world.clock = 5 * 86400 + hour * 3600 + 59;
    const bool night = hour < 6 || hour == 23;
    EXPECT_EQ(ch->GetMoraleLevel(), night ? 3 : 2) << hour;
  }
}

TEST_F(CWorldCharacterTest, RelationsPostRemarksAndKeepSquadLists) {
  CCharacterDefinition friendDef = world.definition;
  friendDef.name = "Lopez";
  friendDef.gender = 1;
  world.definition.relations[REL_LIKED][1] = "Lopez";
  world.definition.relations[REL_DISLIKED][0] = "Lopez";
  auto ch = world.Make();
  auto mate = world.Make(friendDef);

  ch->NotifyRelation(*mate, 2);
  EXPECT_EQ(ch->relations[REL_LIKED][1], 2);
  EXPECT_EQ(ch->relations[REL_DISLIKED][0], 2);
  ASSERT_EQ(ch->events.GetEvents().size(), 1u);
  EXPECT_EQ(ch->events.GetEvents()[0].type, 70);
  EXPECT_EQ(ch->events.GetEvents()[0].value, 0);
  EXPECT_EQ(ch->squadMates[1], std::vector<std::string>{"Lopez"});

  ch->NotifyRelation(*mate, 4);  // a level-up: a remark, no state change
  EXPECT_EQ(ch->events.GetEvents().back().type, 68);
  EXPECT_EQ(ch->events.GetEvents().back().value, 1);
  EXPECT_EQ(ch->relations[REL_LIKED][1], 2);

  ch->NotifyRelation(*mate, 3);
  EXPECT_EQ(ch->events.GetEvents().back().type, 67);
  EXPECT_EQ(ch->relations[REL_LIKED][1], 3);
  EXPECT_TRUE(ch->squadMates[1].empty());
}

TEST_F(CWorldCharacterTest, DerivedValuesAndChecks) {
  world.definition.items = {kCharRifle, kCharMedikit};
  world.definition.traits = {4, 5};  // assault rifle adept and expert
  auto ch = world.Make();
  float d = 0.0f;
  EXPECT_FLOAT_EQ(ch->GetDerivedValue(DERIVED_HEARING_DISTANCE, nullptr), 20.0f);
  EXPECT_FLOAT_EQ(ch->GetDerivedValue(DERIVED_ACTION_SPEED, nullptr), 0.85f);
  EXPECT_FLOAT_EQ(ch->GetDerivedValue(DERIVED_CARRYING_CAPACITY, nullptr), 30000.0f);
  // The factors of the two traits multiply: 10 x 1.1 x 1.2 = 13.2.
  EXPECT_FLOAT_EQ(ch->GetDerivedValue(DERIVED_WEAPON_RANGE, nullptr), 10.0f * 1.1f * 1.2f);
  EXPECT_FLOAT_EQ(ch->GetDerivedValue(DERIVED_AIMING, nullptr), 0.5f);
  // Medikit: (50 + 50) / 2 + 30 = 80, + 50 - difficulty, clamped.
  d = 40.0f;
  EXPECT_EQ(ch->GetDerivedValue(DERIVED_HEAL_CHANCE, &d), 90.0f);
  d = 0.0f;
  EXPECT_EQ(ch->GetDerivedValue(DERIVED_HEAL_CHANCE, &d), 100.0f);
  // Another item type counts as v = 0; kinds 13 to 15 below 50 become 0.
  EXPECT_EQ(ch->GetDerivedValue(DERIVED_REPAIR_CHANCE, &d), 50.0f);
  // With v = 0 and difficulty 1 the chance is 0 + 50 - 1 = 49, just below the 50 that the disarm
  // check needs.
  d = 1.0f;
  EXPECT_EQ(ch->GetDerivedValue(DERIVED_DISARM_CHANCE, &d), 0.0f);
  EXPECT_EQ(ch->GetDerivedValue(19, &d), 0.0f);
  d = float(kCharMedikit);
  EXPECT_EQ(ch->GetDerivedValue(DERIVED_HOLDS_ITEM, &d), 100.0f);
  // Below the item's requirement nothing works.
  ch->values[CHARVAL_MEDICAL] = 10;
  d = 0.0f;
  EXPECT_EQ(ch->GetDerivedValue(DERIVED_HEAL_CHANCE, &d), 0.0f);

  // The margin check returns the roll itself at d = 1 and 0 at d = 0.
  CBaseRandom replay(1234);
  for (int i = 0; i < 20; ++i) {
    d = 1.0f;
    const int32_t expected = int32_t((uint64_t(replay.NextU32()) * 100) >> 32);
    EXPECT_EQ(ch->RollCheck(6, &d), expected);
    d = 0.0f;
    // RollCheck draws a number even when its result is 0, so the replay has to use one up too.
    replay.NextU32();
    EXPECT_EQ(ch->RollCheck(6, &d), 0);
  }
}

TEST_F(CWorldCharacterTest, OverloadCostsPerGramOver) {
  world.definition.values[CHARVAL_STRENGTH] = 10;  // capacity 6000 g
  auto ch = world.Make();
  ch->inventory.AddStack(kCharRounds, 1201, 0, 0);  // 6005 g: five grams over
  ASSERT_EQ(ch->inventory.GetWeight(), 6005);
  ch->stamina = 50.0f;
  ch->Update(0.5f, 1, 0, true);
  // (5 g + 1) x (0.5 x 2) x 2 = 12 points.
  EXPECT_FLOAT_EQ(ch->stamina, 38.0f);
  EXPECT_NE(ch->flags & CHARFLAG_OVERLOADED, 0u);
  EXPECT_EQ(ch->staminaRestTimer, 3.0f);

  // Without enemies the rest timer runs down first, then stamina returns at 5 a second.
  ch->Update(2.0f, 31, 0, false);
  EXPECT_FLOAT_EQ(ch->stamina, 38.0f);
  // One second of rest is left here, yet the whole step counts for recovery once the timer runs
  // out within it: 38 + 1.5 x 5 = 45.5.
  ch->Update(1.5f, 31, 0, false);
  EXPECT_FLOAT_EQ(ch->stamina, 45.5f);

  // A kilogram over drains the whole pool in one step; at the limit the normal cost applies.
  ch->inventory.AddStack(kCharRounds, 199, 0, 0);  // 7000 g
  // 1000 g over would cost (1000 + 1) x 1 x 2 = 2002 points, so this also checks that stamina
  // stops at 0.
  ch->Update(0.5f, 1, 0, true);
  EXPECT_FLOAT_EQ(ch->stamina, 0.0f);
  auto light = world.Make();
  light->inventory.AddStack(kCharRounds, 1200, 0, 0);  // 6000 g
  light->stamina = 50.0f;
  light->Update(0.5f, 1, 0, true);
  EXPECT_FLOAT_EQ(light->stamina, 49.0f);
  EXPECT_EQ(light->flags & CHARFLAG_OVERLOADED, 0u);
}

TEST_F(CWorldCharacterTest, GasStunsAndHurtsUnlessMasked) {
  for (bool masked : {false, true}) {
    world.definition.items = masked ? std::vector<int16_t>{kCharMask} : std::vector<int16_t>{};
    auto ch = world.Make();
    for (int i = 0; i < 30; ++i) {
      // The exposure is renewed before each step so that it cannot fade during the 3 s.
      ch->gasExposure = 3.0f;
      ch->Update(0.1f, 31, 0, false);
    }
    EXPECT_EQ(ch->HasLockoutTime(), !masked);
    EXPECT_EQ(ch->health < 50.0f, !masked);
  }
}

TEST_F(CWorldCharacterTest, MapUpdateHealsAndKeepsFatigueWithinAgility) {
  auto ch = world.Make();
  ch->health = 10.0f;
  // Fatigue starts just below Agility 50, so that one map update would pass it and has to be cut
  // off there. Stamina is what fatigue leaves: 50 - 50 = 0.
  ch->fatigue = 49.98f;
  ch->flags = CHARFLAG_DYING;
  ch->UpdateOnMap(true);
  EXPECT_EQ(ch->fatigue, 50.0f);
  EXPECT_EQ(ch->stamina, 0.0f);
  EXPECT_EQ(ch->flags, 0u);
  EXPECT_NEAR(ch->health, 11.046296f, 1e-4f);
  ch->UpdateOnMap(false);
  EXPECT_FLOAT_EQ(ch->fatigue, 49.7f);
}

TEST_F(CWorldCharacterTest, SaveAndLoadRoundTripEveryStoredField) {
  world.definition.items = {kCharRifle, kCharRounds, kCharCap};
  auto ch = world.Make();
  ch->name = "Renamed";
  ch->health = 12.5f;
  ch->stamina = 7.25f;
  for (int32_t i = 0; i < 10; ++i) ch->values[i] = 10 + i;
  ch->healthDamage = 3.5f;
  ch->fatigue = 1.5f;
  for (int32_t i = 0; i < 5; ++i) ch->penalties[i] = i + 1;
  ch->bleeding = 4;
  ch->SetSide(0);
  ch->flags = CHARFLAG_DYING | CHARFLAG_BLEEDING | CHARFLAG_MAY_JOIN;
  for (int32_t g = 0; g < 3; ++g) ch->relations[g][0] = g + 1, ch->relations[g][1] = 3 - g;
  ch->fireMode = 2;
  GainExperience(ch->experience, 600);
  ch->statistics.Set(41, 9);
  ch->stunTimer = 4.0f;
  CCharacterEvent e;
  InitCharacterEventAtOrigin(e, 3, 0.0f);
  ch->events.Post(e);

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, *ch));

  // The target is built for side 2, so loading has to overwrite both its side and the owner flag
  // of its statistics with 0.
  world.definition.side = 2;
  auto loaded = world.Make();
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(ReadObject(in, *loaded));
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(loaded->name, "Renamed");
  EXPECT_EQ(loaded->health, 12.5f);
  EXPECT_EQ(loaded->stamina, 7.25f);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(loaded->values[i], 10 + i);
  EXPECT_EQ(loaded->healthDamage, 3.5f);
  EXPECT_EQ(loaded->fatigue, 1.5f);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(loaded->penalties[i], i + 1);
  EXPECT_EQ(loaded->bleeding, 4);
  EXPECT_EQ(loaded->GetSide(), 0);
  EXPECT_EQ(loaded->statistics.GetOwnerFlag(), 0);
  EXPECT_EQ(loaded->flags, ch->flags);
  // The test set no dying timer; a loaded character of side 0 with the DYING flag gets that side's
  // full 60 s.
  EXPECT_EQ(loaded->dyingTimer, 60.0f);
  EXPECT_EQ(loaded->stunTimer, 0.0f);
  for (int32_t g = 0; g < 3; ++g) {
    EXPECT_EQ(loaded->relations[g][0], g + 1);
    EXPECT_EQ(loaded->relations[g][1], 3 - g);
  }
  EXPECT_EQ(loaded->fireMode, 2);
  EXPECT_EQ(loaded->experience.level, 2);
  EXPECT_EQ(loaded->experience.points, 600);
  EXPECT_EQ(loaded->statistics.Get(41), 9);
  for (int32_t s = 0; s < 10; ++s) {
    EXPECT_EQ(loaded->inventory.GetSlotStack(s, 0), ch->inventory.GetSlotStack(s, 0)) << s;
  }
  for (int32_t p = 0; p < 18; ++p) {
    EXPECT_EQ(loaded->inventory.GetSlotStack(10, p), ch->inventory.GetSlotStack(10, p)) << p;
  }
  EXPECT_EQ(loaded->inventory.GetWeight(), ch->inventory.GetWeight());
  EXPECT_TRUE(loaded->events.GetEvents().empty());

  // Version 1 has no fire mode; every shorter stream is refused.
  auto old = world.Make();
  // This skips the 6 bytes of header and leaves out the last 4, which hold the fire mode, hence 10
  // less in all. The version goes to Load as an argument instead.
  CBaseMemoryStreamIn v1(out.GetBuffer() + 6, out.GetPosition() - 10, false, false);
  EXPECT_TRUE(old->Load(v1, 1));
  EXPECT_EQ(old->fireMode, 0);
  // A step of 7 makes the cuts fall inside fields as well as between them, beginning with a bare
  // header.
  for (uint32_t size = 6; size < out.GetPosition(); size += 7) {
    auto cut = world.Make();
    CBaseMemoryStreamIn part(out.GetBuffer(), size, false, false);
    EXPECT_FALSE(ReadObject(part, *cut)) << size;
  }
}

TEST_F(CWorldCharacterTest, RandomNamesDrawFromTheGenerator) {
  CBaseRandom a(99);
  CBaseRandom b(99);
  // The last argument picks the form: 2 gives one word, 0 a full name with a space in it, 1 a name
  // that begins with a space.
  const std::string last = PickRandomName(0, a, 2);
  EXPECT_EQ(last.find(' '), std::string::npos);
  EXPECT_FALSE(last.empty());
  const std::string full = PickRandomName(0, a, 0);
  EXPECT_NE(full.find(' '), std::string::npos);
  EXPECT_EQ(PickRandomName(0, b, 2), last);
  EXPECT_EQ(PickRandomName(0, b, 0), full);
  const std::string female1 = PickRandomName(1, a, 1);
  ASSERT_GE(female1.size(), 2u);
  EXPECT_EQ(female1[0], ' ');

  const CMatVector2 v = DirectionFromAngle(0.0f);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 0.0f);
}
