/*
 * Checks experience awards, the spending of free points on a character's values, and the 42
 * counters kept per character. Experience tests raise points across level limits, then move spent
 * points from pending to the character's base values. Counter tests write through Add and Set and
 * watch a recording network, which receives increases and achievement requests for a mercenary but
 * nothing for an enemy. Both kinds of record are also read back from memory streams, including
 * counter records of a different length.
 */
#include "game/logic/strategic/CWorldCharacterStatistics.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/strategic/CWorldCharacterExperience.h"
#include "game/logic/tests/CharacterTestItems.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

// Builds a stored counter record: the count first, then that many values, with counter i holding
// 100 + i so that a shifted read shows up at once.
std::vector<uint8_t> StatisticsBody(uint32_t count) {
  CBaseMemoryStreamOut out;
  out << count;
  for (uint32_t i = 0; i < count; ++i) out << uint32_t(100 + i);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace

TEST(CWorldCharacterExperienceTest, AwardsScaleByWisdomAndLevelsFollowTheTable) {
  // The results fit a factor that grows from one half at wisdom 0 to the full award at 100. At 50
  // it is three quarters: 22.5, rounded to 23.
  EXPECT_EQ(ScaleExperienceAward(50, 30), 23);
  EXPECT_EQ(ScaleExperienceAward(0, 30), 15);
  EXPECT_EQ(ScaleExperienceAward(100, 1), 1);

  CWorldCharacterExperience nine(9);
  EXPECT_EQ(nine.points, 18000);
  nine.points = 22990;
  // Level 10 is reached between 22990 and 23090 points and pays 7 free points. It is also the end:
  // the next award returns false and adds nothing.
  EXPECT_TRUE(GainExperience(nine, 100));
  EXPECT_EQ(nine.points, 23090);
  EXPECT_EQ(nine.level, 10);
  EXPECT_EQ(nine.freePoints, 7);
  EXPECT_FALSE(GainExperience(nine, 100));
  EXPECT_EQ(nine.points, 23090);

  CWorldCharacterExperience one(1);
  EXPECT_EQ(one.points, 0);
  EXPECT_FALSE(GainExperience(one, 0));
  EXPECT_FALSE(GainExperience(one, 499));
  // The 499 points of the refused level-up were still kept, so 499 + 801 = 1300. That passes
  // levels 2 and 3 in one call, with 7 free points for each.
  EXPECT_TRUE(GainExperience(one, 801));  // 1300: two levels at once
  EXPECT_EQ(one.level, 3);
  EXPECT_EQ(one.freePoints, 14);
  EXPECT_EQ(CWorldCharacterExperience(4).points, 2500);
}

TEST(CWorldCharacterExperienceTest, PointsAreSpentBelowOneHundredAndRoundTrip) {
  CCharacterTestWorld world;
  world.definition.values[CHARVAL_AGILITY] = 98;
  auto ch = world.Make();
  ch->penalties[CHARVAL_AGILITY] = 10;
  ch->experience.freePoints = 20;
  int32_t raised = 0;
  while (RaiseValue(CHARVAL_AGILITY, *ch, ch->experience)) ++raised;
  // The limit of 100 stops the loop, not a lack of points: 8 of the 20 are left. The penalty
  // counts here, so the start is 98 - 10 = 88.
  EXPECT_EQ(raised, 12);  // 88 effective + 12 pending reaches 100
  EXPECT_TRUE(RaiseSkill(CHARVAL_MEDICAL, *ch, ch->experience));
  ch->experience.reservedSkills[4] = 77;
  ch->experience.freePoints = 0;
  EXPECT_FALSE(RaiseValue(CHARVAL_DEXTERITY, *ch, ch->experience));

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, ch->experience));
  CWorldCharacterExperience loaded(1);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(ReadObject(in, loaded));
  EXPECT_EQ(loaded.pending[CHARVAL_AGILITY], 12);
  EXPECT_EQ(loaded.pending[CHARVAL_MEDICAL], 1);
  EXPECT_EQ(loaded.reservedSkills[4], 77);
  EXPECT_EQ(loaded.freePoints, 0);

  // Committing adds pending points to the base value, not the effective one: 98 + 12 = 110, which
  // is still 100 after the penalty of 10. Pending is cleared so that a second commit cannot add
  // the points again.
  CommitPendingValues(*ch, ch->experience);
  EXPECT_EQ(ch->values[CHARVAL_AGILITY], 110);
  EXPECT_EQ(ch->values[CHARVAL_MEDICAL], 51);
  EXPECT_EQ(ch->experience.pending[CHARVAL_AGILITY], 0);
}

TEST(CWorldCharacterStatisticsTest, MercenariesForwardIncreasesByStatisticId) {
  struct SCase {
    int32_t counter;
    int32_t stat;
  };
  const SCase cases[] = {{0, NETSTAT_MELEEATTACKS}, {7, NETSTAT_BULLETSFIRED},   {11, NETSTAT_ENEMIESKILLED},
                         {15, NETSTAT_DAMAGETAKEN}, {36, NETSTAT_DAYSOFSERVICE}, {41, NETSTAT_WALLSBLASTED},
                         {6, NETSTAT_NONE},         {18, NETSTAT_NONE}};
  for (const SCase& c : cases) {
    CRecordingNetwork network;
    CWorldCharacterStatistics merc(0, &network);
    merc.Add(c.counter, 3);
    // Going from 3 to 1 stores the new value but sends no negative amount, so the network still
    // holds the single entry of 3.
    merc.Set(c.counter, 1);  // a decrease reports nothing
    EXPECT_EQ(merc.Get(c.counter), 1);
    if (c.stat == NETSTAT_NONE) {
      EXPECT_TRUE(network.added.empty()) << c.counter;
    } else {
      ASSERT_EQ(network.added.size(), 1u) << c.counter;
      EXPECT_EQ(network.added[0], std::make_pair(c.stat, 3));
      EXPECT_STRNE(GetNetworkStatName(c.stat), nullptr);
    }

    CRecordingNetwork quiet;
    CWorldCharacterStatistics enemy(2, &quiet);
    enemy.Add(c.counter, 300);
    EXPECT_EQ(enemy.Get(c.counter), 300);
    EXPECT_TRUE(quiet.added.empty());
    EXPECT_TRUE(quiet.achievements.empty());
  }
  // A null network is allowed. Indices 42 and -1 lie just outside the valid 0 to 41: writes to
  // them are ignored and reads give 0.
  CWorldCharacterStatistics stats(0, nullptr);
  stats.Add(42, 1);
  stats.Add(-1, 1);
  EXPECT_EQ(stats.Get(42), 0);
  EXPECT_STREQ(GetNetworkStatName(NETSTAT_DAMAGETAKEN), "DAMAGETAKEN");
}

TEST(CWorldCharacterStatisticsTest, AchievementsAreRequestedAtEverySetWhileTheConditionHolds) {
  CRecordingNetwork network;
  CWorldCharacterStatistics stats(0, &network);
  stats.Set(11, 199);
  EXPECT_TRUE(network.achievements.empty());
  stats.Set(11, 200);
  stats.Add(11, 1);
  stats.Add(11, 1);
  // One request for each of the three writes at 200 or more. Nothing remembers that 77 was already
  // requested.
  EXPECT_EQ(network.achievements, (std::vector<int32_t>{77, 77, 77}));
  stats.Set(11, 150);  // below the mark again: no request
  EXPECT_EQ(network.achievements.size(), 3u);

  network.achievements.clear();
  stats.Set(18, 25);
  stats.Add(18, 1);
  // Achievement 79 needs 10 in counter 36 while counter 11 is zero. Counter 11 stands at 150 here,
  // so the list keeps just the two requests for 78.
  stats.Set(36, 10);  // an enemy was killed: no 79
  EXPECT_EQ(network.achievements, (std::vector<int32_t>{78, 78}));

  CRecordingNetwork pacifist;
  CWorldCharacterStatistics quiet(0, &pacifist);
  quiet.Set(36, 9);
  quiet.Set(36, 10);
  quiet.Add(36, 1);
  EXPECT_EQ(pacifist.achievements, (std::vector<int32_t>{79, 79}));

  CRecordingNetwork enemy;
  CWorldCharacterStatistics hostile(2, &enemy);  // only a mercenary reports
  hostile.Set(11, 300);
  EXPECT_TRUE(enemy.achievements.empty());
}

TEST(CWorldCharacterStatisticsTest, StoredCountsShorterOrLongerThanTheRecord) {
  for (uint32_t count : {40u, 42u, 50u}) {
    std::vector<uint8_t> body = StatisticsBody(count);
    body.push_back(0xAB);  // what follows the record stays unread
    CWorldCharacterStatistics stats(0, nullptr);
    // A nonzero start value shows that a short record resets the counters it does not contain:
    // with 40 stored, counter 41 ends at 0, not 5.
    stats.Set(41, 5);
    CBaseMemoryStreamIn in(body.data(), uint32_t(body.size()), false, false);
    ASSERT_TRUE(stats.Load(in, 1)) << count;
    // With 50 stored, the eight surplus values are read past, so the stream stands exactly at the
    // next record.
    EXPECT_EQ(in.Remaining(), 1u);
    EXPECT_EQ(stats.Get(0), 100);
    EXPECT_EQ(stats.Get(39), 139);
    EXPECT_EQ(stats.Get(40), count > 40 ? 140 : 0);
    EXPECT_EQ(stats.Get(41), count > 40 ? 141 : 0);
  }
  // A count beyond the bytes present is refused and changes nothing.
  std::vector<uint8_t> body = StatisticsBody(42);
  CWorldCharacterStatistics stats(0, nullptr);
  stats.Set(3, 9);
  // Cuts into the last value. The count is checked against the remaining bytes before anything is
  // stored, so counter 3 keeps its 9.
  CBaseMemoryStreamIn in(body.data(), uint32_t(body.size() - 2), false, false);
  EXPECT_FALSE(stats.Load(in, 1));
  EXPECT_EQ(stats.Get(3), 9);

  CBaseMemoryStreamOut out;
  stats.Save(out);
  // Saving writes the full 42 counters after the 4-byte count, 172 bytes in all.
  EXPECT_EQ(out.GetPosition(), 4u + 42u * 4u);
}
