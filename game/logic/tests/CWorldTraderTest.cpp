// Traders: the stock at creation, the hourly schedule, the chance at midnight, the money the clock pays,
// the lock, and the trader's record.
#include "game/logic/strategic/CWorldTrader.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/LogicTestItems.h"
#include "game/logic/tests/RecordRoundTrip.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

// Five plain integers go in, so two swapped arguments still compile; the order is id, count, first
// hour, interval, maximum.
STradeItem TradeItem(int16_t id, int16_t count, int32_t first, int32_t interval, int32_t maximum) {
  STradeItem item;
  item.itemId = id;
  item.count = count;
  item.firstHour = first;
  item.interval = interval;
  item.maximum = maximum;
  return item;
}

// The trader is built from the other two members, so it must stay declared after them. It draws
// from this same generator, which lets a test reseed it and predict the outcome.
class CWorldTraderTest : public ::testing::Test {
 protected:
  CTestItems items;
  CBaseRandom random{5};
  CWorldTrader trader{"Dealer", random, &items.database};
};

}  // namespace

TEST_F(CWorldTraderTest, FillStockGivesCountStacksAndTheHourlyScheduleSkipsItemsWithoutAFirstHour) {
  // Three rifles under a maximum of 5 leave room for more, so only the first hour of -1 can hold
  // them back. Item 999 does have a valid schedule.
  const std::vector<STradeItem> list = {TradeItem(kRifle, 3, -1, 24, 5), TradeItem(999, 2, 0, 1, 5)};
  EXPECT_EQ(trader.locked, 1);
  EXPECT_EQ(trader.GetStock().GetKind(), 3);
  trader.FillStock(list);
  EXPECT_EQ(trader.GetStock().CountStacksOf(kRifle), 3);
  EXPECT_EQ(trader.GetStock().GetSlots().at(0), (CItemStack{kRifle, 1, 100, 0}));
  for (uint32_t hour = 0; hour < 200; ++hour) trader.RestockHourly(list, hour * 3600);
  EXPECT_EQ(trader.GetStock().GetSlots().size(), 3u);  // undescribed 999 is skipped too
}

TEST_F(CWorldTraderTest, HourlyRestockComesOnMultiplesOfTheIntervalFromTheFirstHourBelowTheMaximum) {
  struct SCase {
    int32_t first;
    std::vector<uint32_t> hours;
  };
  // The first hour is a lower bound, not an offset. With an interval of 24, a first hour of 10
  // gives 24, 48, 72 and not 10, 34, 58; a first hour of 30 rules out 24; 0 lets hour 0 itself
  // count.
  const SCase cases[] = {{10, {24, 48, 72}}, {30, {48, 72}}, {0, {0, 24, 48, 72}}};
  for (const SCase& c : cases) {
    CWorldTrader t("T", random, &items.database);
    const std::vector<STradeItem> list = {TradeItem(kRifle, 0, c.first, 24, 2)};
    std::vector<uint32_t> restocked;
    for (uint32_t hour = 0; hour <= 80; ++hour) {
      const int32_t before = t.GetStock().CountStacksOf(kRifle);
      // Half past the hour shows that a restock depends on the whole hour, not on hitting its
      // exact second.
      t.RestockHourly(list, hour * 3600 + 1800);
      // The growth has to be noted before the removal below, which would bring the count back to
      // where it was and hide the restock.
      if (t.GetStock().CountStacksOf(kRifle) > before) restocked.push_back(hour);
      // Sold at once from the second stack on, so the stock stays under its maximum of 2.
      if (t.GetStock().CountStacksOf(kRifle) == 2)
        t.GetStock().RemoveSlot(t.GetStock().GetSlots().rbegin()->first);
    }
    EXPECT_EQ(restocked, c.hours) << c.first;
  }
  // At the maximum nothing comes.
  const std::vector<STradeItem> full = {TradeItem(kRifle, 2, 0, 1, 2)};
  // With first hour 0 and interval 1, hour 24 is due, so only the maximum can stop this delivery.
  trader.FillStock(full);
  trader.RestockHourly(full, 24 * 3600);
  EXPECT_EQ(trader.GetStock().CountStacksOf(kRifle), 2);
}

TEST_F(CWorldTraderTest, MergedRestocksKeepTheStackCount) {
  const std::vector<STradeItem> list = {TradeItem(kRounds, 1, 0, 1, 2)};
  trader.FillStock(list);
  for (uint32_t hour = 1; hour <= 3; ++hour) trader.RestockHourly(list, hour * 3600);
  // The maximum counts stacks, not rounds. The fill and three hourly deliveries merge into one
  // slot of 40, so the count stays at 1, under the maximum of 2, and no delivery is refused.
  EXPECT_EQ(trader.GetStock().CountStacksOf(kRounds), 1);
  EXPECT_EQ(trader.GetStock().GetSlots().at(0).count, 40);
}

TEST_F(CWorldTraderTest, MidnightReplacesOneMissingStackOnADrawAboveTheMissingShare) {
  // 0.6 - 0.1 x missing: one missing needs a draw above 0.5, five above 0.1, six and more always come.
  for (int16_t missing = 1; missing <= 7; ++missing) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      random.Seed(seed);
      // A second generator with the same seed yields the number the trader is about to draw. This
      // works only while building a trader uses up no draw.
      CBaseRandom replay(seed);
      CWorldTrader t("T", random, &items.database);
      // The stock was never filled, so the whole count is missing. The schedule fields of -1 play
      // no part at midnight.
      t.RestockDaily({TradeItem(kRifle, missing, -1, -1, 0)});
      const bool expected = replay.NextUnit() > 0.6 - 0.1 * missing;
      // Even with seven missing, one midnight brings a single stack. For two missing the bound is
      // 0.6 - 0.2 = 0.4, so a draw of 0.45 restocks and 0.35 does not.
      EXPECT_EQ(t.GetStock().CountStacksOf(kRifle), expected ? 1 : 0) << missing << " " << seed;
    }
  }
  // A full stock draws nothing.
  random.Seed(3);
  const std::vector<STradeItem> list = {TradeItem(kRifle, 2, -1, -1, 0)};
  trader.FillStock(list);
  trader.RestockDaily(list);
  CBaseRandom replay(3);
  // The next raw numbers agree only if neither the fill nor the midnight check took one from the
  // shared generator.
  EXPECT_EQ(random.NextU32(), replay.NextU32());
}

TEST_F(CWorldTraderTest, TheClockRestocksAndPaysOnlyUnlockedTraders) {
  // Apart from their names the two definitions differ only in UnlockTrader, so any difference in
  // the results comes from the lock.
  items.database.LoadCharacters(R"(
Character("Open Dealer", 5)
{
  TraderMoney 7000
  UnlockTrader
  AddTradeItem 10 2 0 1 4
}
Character("Shut Dealer", 5)
{
  TraderMoney 7000
  AddTradeItem 10 2 0 1 4
}
)");
  CGameOptions options;
  CRecordingNetwork network;
  CWorld world(0, options, items.database, nullptr, random, network, nullptr);
  ASSERT_NE(world.CreateCharacter("Open Dealer", -1), nullptr);
  ASSERT_NE(world.CreateCharacter("Shut Dealer", -1), nullptr);
  CWorldTrader* open = world.FindTrader("Open Dealer");
  CWorldTrader* shut = world.FindTrader("Shut Dealer");
  ASSERT_TRUE(open && shut);
  EXPECT_EQ(open->locked, 0);
  EXPECT_EQ(shut->locked, 1);
  EXPECT_EQ(open->money, 7000);
  EXPECT_EQ(open->GetStock().CountStacksOf(kRifle), 2);
  // Both start below their defined 7000. The open trader's 7500 then shows a gain of 1000 that
  // does not stop at the starting sum.
  open->money = 6500;
  shut->money = 6500;
  // One second before 22:00, so the run crosses 22:00, 23:00 and midnight. Two deliveries lift the
  // open stock from 2 to its maximum of 4, and a third finds no room.
  world.seconds = 86400 - 2 * 3600 - 1;
  while (world.seconds < 86400) world.Advance(1.0f);
  EXPECT_EQ(open->money, 7500);
  EXPECT_EQ(open->GetStock().CountStacksOf(kRifle), 4);
  EXPECT_EQ(shut->money, 6500);
  EXPECT_EQ(shut->GetStock().CountStacksOf(kRifle), 2);
}

TEST_F(CWorldTraderTest, RecordIsNameLockMoneyAndStock) {
  trader.FillStock({TradeItem(kRifle, 2, -1, -1, 0), TradeItem(kRounds, 1, -1, -1, 0)});
  trader.money = 1234;
  // A new trader is locked, so reading back 0 proves that the lock came from the record.
  trader.locked = 0;
  ExpectRoundTripAndCuts(trader, [&] { return std::make_unique<CWorldTrader>("", random, &items.database); });
  const std::vector<uint8_t> saved = SaveRecord(trader);
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  bool loaded = false;
  CWorldTrader read(&items.database, random, in, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(read.name, "Dealer");
  EXPECT_EQ(read.locked, 0);
  EXPECT_EQ(read.money, 1234);
  EXPECT_EQ(read.GetStock().GetSlots(), trader.GetStock().GetSlots());
  CBaseMemoryStreamIn cut(saved.data(), uint32_t(saved.size() - 1), false, false);
  // The flag is still true from the full read, so the constructor must itself set it to false when
  // the last byte is lacking.
  CWorldTrader partial(&items.database, random, cut, &loaded);
  EXPECT_FALSE(loaded);
}
