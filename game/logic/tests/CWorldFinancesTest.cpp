// The purse: bookings and their statistics, shop carts and orders, deliveries, the assortment and the
// saved form of finances, orders and transactions.
#include "game/logic/strategic/CWorldFinances.h"

#include <gtest/gtest.h>

#include <limits>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/LogicTestItems.h"
#include "game/logic/tests/RecordRoundTrip.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

constexpr int16_t kParcel900 = 300;    // item of 900 g, price 10
constexpr int16_t kParcel2500 = 301;   // item of 2500 g, price 10
constexpr int16_t kFirstFiller = 400;  // 20 items of 1 g
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class CWorldFinancesTest : public ::testing::Test {
 protected:
  CWorldFinancesTest() {
    SItemData parcel;
    items.Add(std::make_unique<CItemDescription>(kParcel900, 0, parcel), 10, 900);
    items.Add(std::make_unique<CItemDescription>(kParcel2500, 0, parcel), 10, 2500);
    for (int16_t i = 0; i < 20; ++i)
      items.Add(std::make_unique<CItemDescription>(int16_t(kFirstFiller + i), 0, parcel), 1, 1);
    // The loop also covers the items that CTestItems brings along, because the tests order rounds,
    // rifles and vests too.
    for (auto& d : items.owned) d->SetDeliverable(true);
  }

  // The finances get pointers to members of the fixture, so they must not outlive the test.
  // Building them also draws the assortment from the shared generator, so a call can move it on.
  std::unique_ptr<CWorldFinances> Make(int32_t money = 10000) {
    SMoneyOption option{money, 1.0f};
    return std::make_unique<CWorldFinances>(&items.database, &mail, option, &random, &network);
  }

  const CItemDescription& Item(int16_t id) { return *items.database.FindItemDescription(id); }

  CTestItems items;
  CRecordingNetwork network;
  // Members are built in the order of declaration. The mail needs the network, and the log needs
  // the clock and the mail, so each must stay below what it uses.
  CWorldCommunication mail{0, network};
  CBaseRandom random{11};
  // The log reads this clock, while Update gets its time as an argument. A test that compares
  // logged events has to set both to the same second.
  uint32_t clock = 0;
  CWorldEventLog log{&clock, &mail};
};

}  // namespace

TEST_F(CWorldFinancesTest, ShippingIsTheRatePerKilogramWithTheRateAsMinimum) {
  struct SCase {
    int16_t item;
    bool express;
    int32_t shipping;
  };
  // The rate is 50 per kilogram, or 180 by express. 900 g would come to 45 and 162, so the minimum
  // of one rate applies; 2500 g gives 2.5 x 50 = 125 and 2.5 x 180 = 450.
  const SCase cases[] = {
      {kParcel900, false, 50}, {kParcel900, true, 180}, {kParcel2500, false, 125}, {kParcel2500, true, 450}};
  for (const SCase& c : cases) {
    CShopOrder order(&items.database, 19);
    ASSERT_EQ(order.AddItem(Item(c.item)), 1);
    order.SetExpress(c.express);
    EXPECT_EQ(order.GetShipping(), c.shipping) << c.item << " " << c.express;
  }
  // Weights and prices from data cannot overflow the totals.
  EXPECT_EQ(CShopOrder::ComputeShipping(kMax, true), int32_t(int64_t(kMax) * 180 / 1000));
}

TEST_F(CWorldFinancesTest, CartsKeepTheirLineLimitsAndAPlacedOrderTakesNoMore) {
  auto finances = Make();
  const int32_t limits[] = {19, 19, 10};
  for (int32_t shop = 0; shop < 3; ++shop) {
    CShopOrder& cart = *finances->GetCart(shop);
    // Each item opens a line of its own, so this fills the cart. AddItem returns the line's new
    // count, or -1 when it refuses.
    for (int16_t i = 0; i < limits[shop]; ++i) ASSERT_EQ(cart.AddItem(Item(int16_t(kFirstFiller + i))), 1);
    EXPECT_EQ(cart.AddItem(Item(int16_t(kFirstFiller + limits[shop]))), -1) << shop;
    EXPECT_EQ(cart.AddItem(Item(kFirstFiller)), 2);  // an existing line still grows
  }
  EXPECT_EQ(finances->GetCart(3), nullptr);
  CShopOrder& cart = *finances->GetCart(0);
  cart.RemoveItem(kFirstFiller);
  cart.RemoveItem(kFirstFiller);
  EXPECT_EQ(cart.GetItemCount(kFirstFiller), 0);
  EXPECT_EQ(cart.GetLines().size(), 18u);
  ASSERT_TRUE(finances->PlaceOrder(0));
  CShopOrder& placed = *finances->GetPendingOrders().front();
  // Only 18 of 19 lines are in use, so the -1 comes from the order being placed and not from the
  // limit. A removal is ignored without a sign, and the count stays 1.
  EXPECT_EQ(placed.AddItem(Item(kFirstFiller)), -1);
  placed.RemoveItem(kFirstFiller + 1);
  EXPECT_EQ(placed.GetItemCount(kFirstFiller + 1), 1);
}

TEST_F(CWorldFinancesTest, PlacingPaysWithTheShopsTypeMailsAndLeavesAnEmptyCart) {
  auto finances = Make(10000);
  finances->Update(100000, &log);
  const int32_t types[] = {2, 0, 1};
  for (int32_t shop = 0; shop < 3; ++shop) {
    network.added.clear();
    mail.GetMails().clear();
    CShopOrder* cart = finances->GetCart(shop);
    EXPECT_FALSE(finances->PlaceOrder(shop));  // nothing in it
    cart->AddItem(Item(kParcel900));
    cart->AddItem(Item(kParcel900));
    cart->SetExpress(shop == 0);
    const int32_t price = cart->GetPrice(), shipping = cart->GetShipping();
    EXPECT_EQ(price, 20);
    const int32_t before = finances->money;
    ASSERT_TRUE(finances->PlaceOrder(shop));
    EXPECT_EQ(finances->money, before - price - shipping);
    const STransaction& booked = finances->GetTransactions().back();
    // The booking holds the cost as a negative amount, with the balance after it; the network and
    // the mail get the same cost as a positive number.
    EXPECT_EQ(booked, (STransaction{types[shop], 100000, -(price + shipping), finances->money, ""}));
    EXPECT_EQ(network.added,
              (std::vector<std::pair<int32_t, int32_t>>{{NETSTAT_MONEYSPENTSHOP, price + shipping}}));
    ASSERT_EQ(mail.GetMails().size(), 1u);
    EXPECT_EQ(mail.GetMails()[0].type, 41);
    EXPECT_EQ(mail.GetMails()[0].date, 100000u);
    EXPECT_EQ(mail.GetMails()[0].text, u"none");
    EXPECT_EQ(mail.GetMails()[0].value, price + shipping);
    // Placing moves the cart object itself into the pending orders and puts a new one in its
    // place, so the old pointer now refers to the order.
    EXPECT_NE(finances->GetCart(shop), cart);
    EXPECT_TRUE(finances->GetCart(shop)->GetLines().empty());
    EXPECT_EQ(finances->GetPendingOrders().back().get(), cart);
  }
  // Express from second 100000 arrives a day later, standard two days.
  EXPECT_EQ(finances->GetPendingOrders().front()->deliveryTime, 186400u);
  EXPECT_EQ(finances->GetPendingOrders().back()->deliveryTime, 272800u);

  // A cart the money cannot cover stays open.
  auto poor = Make(100);
  poor->GetCart(1)->AddItem(Item(kParcel2500));
  EXPECT_FALSE(poor->PlaceOrder(1));
  EXPECT_EQ(poor->money, 100);
  EXPECT_EQ(poor->GetCart(1)->GetItemCount(kParcel2500), 1);
  EXPECT_TRUE(poor->GetPendingOrders().empty());
}

TEST_F(CWorldFinancesTest, BookRefusesUncoveredPaymentsAndSaturates) {
  struct SCase {
    int32_t money, amount;
    bool booked;
    int32_t left;
  };
  // Only payments need cover: 500 may come in at -200, and a payment may bring the balance to
  // exactly 0. Income beyond the range stops at kMax and still counts as booked. An amount of 0 is
  // refused.
  const SCase cases[] = {
      {300, -500, false, 300}, {-200, 500, true, 300},       {300, -300, true, 0},
      {kMax, 10, true, kMax},  {kMax - 5, kMax, true, kMax}, {-10, 0, false, -10},
  };
  for (const SCase& c : cases) {
    auto finances = Make(c.money);
    EXPECT_EQ(finances->Book(c.amount, 3, "x"), c.booked) << c.money << " " << c.amount;
    EXPECT_EQ(finances->money, c.left) << c.money << " " << c.amount;
    EXPECT_EQ(finances->GetTransactions().size(), c.booked ? 1u : 0u);
  }
  // An order total beyond the range saturates, and the purse refuses it.
  auto finances = Make(kMax);
  CShopOrder& cart = *finances->GetCart(0);
  for (int i = 0; i < 3; ++i) cart.AddItem(Item(kFirstFiller));
  items.owned.back()->SetPrice(kMax);
  cart.AddItem(*items.owned.back());
  cart.AddItem(*items.owned.back());
  EXPECT_EQ(cart.GetPrice(), kMax);
  EXPECT_FALSE(finances->PlaceOrder(0));
}

TEST_F(CWorldFinancesTest, LootingsOfOneSecondMergeAndCountAsLooted) {
  auto finances = Make(1000);
  finances->Update(500, &log);
  // Both bookings have type 17 and fall into second 500, so they become one entry: amount 40 + 60
  // = 100, balance 1100, text of the first. The network still gets 40 and 60 separately. The 7 of
  // second 501 opens a new entry.
  ASSERT_TRUE(finances->Book(40, 17, "a"));
  ASSERT_TRUE(finances->Book(60, 17, "b"));
  ASSERT_TRUE(finances->Book(5, 3, ""));
  finances->Update(501, &log);
  ASSERT_TRUE(finances->Book(7, 17, ""));
  ASSERT_EQ(finances->GetTransactions().size(), 3u);
  EXPECT_EQ(finances->GetTransactions()[0], (STransaction{17, 500, 100, 1100, "a"}));
  EXPECT_EQ(finances->GetTransactions()[2].amount, 7);
  EXPECT_EQ(network.added,
            (std::vector<std::pair<int32_t, int32_t>>{
                {NETSTAT_MONEYLOOTED, 40}, {NETSTAT_MONEYLOOTED, 60}, {NETSTAT_MONEYLOOTED, 7}}));
  // Income of a shop type is no spending; a quest reward books its text.
  network.added.clear();
  ASSERT_TRUE(finances->Book(50, 1, ""));
  ASSERT_TRUE(finances->BookWithText(16, u"Wenna Harrow", 5000));
  EXPECT_TRUE(network.added.empty());
  // The balance adds up the whole test: 1000 + 100 + 5 + 7 + 50 + 5000 = 6162. The time is still
  // that of the last Update.
  EXPECT_EQ(finances->GetTransactions().back(), (STransaction{16, 501, 5000, 6162, "Wenna Harrow"}));
}

TEST_F(CWorldFinancesTest, DeliveriesPostTheEventMailAndAPieceStackPerCount) {
  auto finances = Make(10000);
  finances->Update(100000, &log);
  CShopOrder& cart = *finances->GetCart(1);
  cart.AddItem(Item(kRounds));
  cart.AddItem(Item(kRounds));
  cart.AddItem(Item(kRifle));
  cart.SetExpress(true);
  const int32_t total = cart.GetPrice() + cart.GetShipping();
  ASSERT_TRUE(finances->PlaceOrder(1));
  mail.GetMails().clear();
  // One second before 100000 + 86400, so nothing may arrive yet; the next call hits the due time
  // exactly.
  clock = 186399;
  finances->Update(186399, &log);
  EXPECT_TRUE(finances->deliveredItems.empty());
  clock = 186400;
  finances->Update(186400, &log);
  EXPECT_EQ(log.GetEntries(), (std::vector<SWorldEvent>{{186400, 9, -1}}));
  ASSERT_EQ(mail.GetMails().size(), 1u);
  EXPECT_EQ(mail.GetMails()[0].type, 38);
  EXPECT_EQ(mail.GetMails()[0].date, 186400u);
  EXPECT_EQ(mail.GetMails()[0].value, total);
  // Ammunition comes as full boxes, weapons at their quality.
  EXPECT_EQ(finances->deliveredItems,
            (std::vector<CItemStack>{{kRounds, 10, 0, 0}, {kRounds, 10, 0, 0}, {kRifle, 1, 100, 0}}));
  EXPECT_TRUE(finances->GetPendingOrders().empty());
  EXPECT_TRUE(finances->GetCart(1)->GetLines().empty());
}

TEST_F(CWorldFinancesTest, EveryThirdDayRenewsTheAssortmentWithAMailFromDayFour) {
  auto finances = Make();
  finances->Update(86399, &log);
  finances->Update(86400, &log);  // day 1: renewed, no mail
  EXPECT_TRUE(mail.GetMails().empty());
  // Days 1 and 4 are the renewals, three days apart. Each day is passed in turn, and the one mail
  // is dated 4 x 86400 = 345600.
  for (uint32_t day = 2; day <= 4; ++day) finances->Update(day * 86400, &log);
  ASSERT_EQ(mail.GetMails().size(), 1u);
  EXPECT_EQ(mail.GetMails()[0].type, 42);
  EXPECT_EQ(mail.GetMails()[0].date, 4u * 86400);
  EXPECT_EQ(mail.GetMails()[0].value, 1);
}

TEST_F(CWorldFinancesTest, AssortmentOffersAmmunitionItemsAndAttachmentsAlwaysAndTheRestByChance) {
  items.owned[6]->SetDeliverable(true);  // the ration has no price and is never offered
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    // Seeding must come directly before Make, which draws the assortment from this generator; the
    // replay starts from the same seed.
    random.Seed(seed);
    CBaseRandom replay(seed);
    auto finances = Make();
    std::vector<int16_t> expected;
    for (const auto& [id, d] : items.database.GetItems()) {
      // An item without a price is passed over before any draw, since a draw here would shift all
      // later ones.
      if (d->GetValue() < 0) continue;
      const int32_t kind = d->GetKind();
      const bool always =
          kind == ITEM_KIND_AMMUNITION || kind == ITEM_KIND_ITEM || kind == ITEM_KIND_WEAPON_ATTACHMENT;
      // The replay draws only for the kinds left to chance, because || stops when always is true.
      // These draws have to match those of the finances one for one, in the order of the item map.
      // A result above 0.6 puts the item on offer.
      if (always || replay.NextUnit() > 0.6) expected.push_back(int16_t(id));
    }
    EXPECT_EQ(finances->GetAssortment(), expected) << seed;
  }
  // Only what is marked deliverable.
  for (auto& d : items.owned) d->SetDeliverable(false);
  items.owned[1]->SetDeliverable(true);
  auto finances = Make();
  EXPECT_EQ(finances->GetAssortment(), std::vector<int16_t>{kRounds});
}

TEST_F(CWorldFinancesTest, TakingDeliveredGoodsKeepsWhatTheContainerRefuses) {
  auto finances = Make();
  finances->deliveredItems = {{kRounds, 10, 0, 0}, {kRifle, 1, 100, 0}, CItemStack{}, {kVest, 1, 100, 0}};
  CContainer full(1, &items.database);
  // No key is free, but a stack of 45 rounds still has room for more of the same kind.
  for (int32_t key = 0; key < CContainer::kMaxKeys; ++key) full.SetSlot(key, {kRounds, 45, 0, 0});
  finances->TakeDeliveredGoods(full);
  // The box merges into an open one; the rifle and the vest find no key.
  EXPECT_EQ(finances->deliveredItems, (std::vector<CItemStack>{{kRifle, 1, 100, 0}, {kVest, 1, 100, 0}}));
  CContainer harbour(1, &items.database);
  finances->TakeDeliveredGoods(harbour);
  EXPECT_TRUE(finances->deliveredItems.empty());
  EXPECT_EQ(harbour.GetSlots().size(), 2u);
}

TEST_F(CWorldFinancesTest, RecordKeepsOrdersAndGoodsButEmptiesTheCarts) {
  auto finances = Make(50000);
  finances->Update(3600, &log);
  finances->Book(17, 17, "loot");
  // Shop 2 is placed before shop 0, so the limits 10 and 19 read back below show that each order
  // keeps its own line limit and its place in the queue.
  finances->GetCart(2)->AddItem(Item(kRifle));
  ASSERT_TRUE(finances->PlaceOrder(2));
  finances->GetCart(0)->AddItem(Item(kMedikit));
  finances->GetCart(0)->AddItem(Item(kMedikit));
  finances->GetCart(0)->SetExpress(true);
  ASSERT_TRUE(finances->PlaceOrder(0));
  finances->GetCart(1)->AddItem(Item(kVest));  // an open cart is not stored
  finances->deliveredItems = {{kRounds, 10, 0, 0}};
  ExpectRoundTripAndCuts(*finances, [&] { return Make(0); });

  const std::vector<uint8_t> saved = SaveRecord(*finances);
  auto loaded = Make(0);
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  ASSERT_TRUE(ReadObject(in, *loaded));
  EXPECT_EQ(loaded->money, finances->money);
  EXPECT_EQ(loaded->GetTransactions(), finances->GetTransactions());
  ASSERT_EQ(loaded->GetPendingOrders().size(), 2u);
  EXPECT_EQ(loaded->GetPendingOrders().front()->GetLineLimit(), 10u);
  EXPECT_EQ(loaded->GetPendingOrders().back()->GetLineLimit(), 19u);
  EXPECT_EQ(loaded->GetPendingOrders().back()->GetLines(), finances->GetPendingOrders().back()->GetLines());
  EXPECT_TRUE(loaded->GetPendingOrders().back()->IsExpress());
  EXPECT_EQ(loaded->deliveredItems, finances->deliveredItems);
  // The target drew an assortment of its own when it was made; the stored one must replace it.
  EXPECT_EQ(loaded->GetAssortment(), finances->GetAssortment());
  for (int32_t shop = 0; shop < 3; ++shop) EXPECT_TRUE(loaded->GetCart(shop)->GetLines().empty());
}

TEST_F(CWorldFinancesTest, CountsBeyondTheBytesLeftFailWithoutAllocating) {
  auto finances = Make();
  finances->deliveredItems = {{kRounds, 10, 0, 0}};
  const std::vector<uint8_t> saved = SaveRecord(*finances);
  // Each count of the body, in turn, claims far more entries than there are bytes.
  const size_t transactions = 6 + 8 + 6;  // header, time and money, the transactions' header
  // The counts of transactions, orders and delivered stacks stand at 20, 24 and 28, because the
  // first two lists are empty. One stack of 8 bytes puts the next count at 40. Other contents of
  // the finances would shift these places.
  const size_t offsets[] = {transactions, transactions + 4, transactions + 8, transactions + 8 + 4 + 8};
  for (size_t offset : offsets) {
    std::vector<uint8_t> bad = saved;
    ASSERT_LT(offset + 4, bad.size());
    for (size_t i = 0; i < 4; ++i) bad[offset + i] = 0xFF;
    auto fresh = Make();
    CBaseMemoryStreamIn in(bad.data(), uint32_t(bad.size()), false, false);
    EXPECT_FALSE(ReadObject(in, *fresh) && !in.HasFailed()) << offset;
  }
}

TEST_F(CWorldFinancesTest, ALoadedOrderOfAbsurdCountsDeliversNoMoreThanAContainerTakes) {
  auto finances = Make(kMax);
  finances->GetCart(0)->AddItem(Item(kRifle));
  ASSERT_TRUE(finances->PlaceOrder(0));
  std::vector<uint8_t> saved = SaveRecord(*finances);
  // Header, time, money, one transaction, the order count, its line limit and header, state, express,
  // delivery time, four totals, the line count: then the rifle's id and its count, set to the largest.
  const size_t line = 6 + 8 + (6 + 4 + 20) + 4 + 4 + 6 + 4 + 1 + 4 + 16 + 4;
  ASSERT_EQ(saved[line], uint8_t(kRifle));
  // The count follows the two bytes of the id. In little-endian order FF FF FF 7F is 0x7FFFFFFF,
  // which is positive, so a test for negative counts would not stop it.
  saved[line + 2] = saved[line + 3] = saved[line + 4] = 0xFF;
  saved[line + 5] = 0x7F;
  auto loaded = Make();
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  ASSERT_TRUE(ReadObject(in, *loaded));
  // The time is far past the due second, so this call delivers. One stack per piece would mean
  // over two billion entries, but the list ends at kMaxDelivered.
  loaded->Update(1000000, &log);
  EXPECT_EQ(loaded->deliveredItems.size(), CWorldFinances::kMaxDelivered);
}
