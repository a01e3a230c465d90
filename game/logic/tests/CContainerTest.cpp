/*
 * Checks a container that maps integer keys to item stacks, then the free functions that stream,
 * initialise, price and weigh a single stack. The container tests share a fixture that builds a
 * fresh container over a small item database. They lay out slots with SetSlot, run one operation
 * and read the outcome back through GetSlots and GetHighestKey. Keys may have gaps, and a key may
 * hold an empty stack, so much of the checking is about which key an operation picks or drops.
 */
#include "game/logic/strategic/CContainer.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/tests/LogicTestItems.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

class CContainerTest : public ::testing::Test {
 protected:
  // Lists the keys in iteration order. The comparisons with {0, 1, 2} therefore also require the
  // slots to iterate by ascending key.
  std::vector<int32_t> Keys() const {
    std::vector<int32_t> keys;
    for (const auto& [key, stack] : container.GetSlots()) keys.push_back(key);
    return keys;
  }

  // Must stay declared before the container: members are initialised in declaration order, and the
  // container's initialiser takes the address of this database.
  CTestItems items;
  CContainer container{3, &items.database};
};

}  // namespace

TEST_F(CContainerTest, MergeFillsTheOpenBoxAndPutsTheRestAtTheFirstFreeKey) {
  container.SetSlot(0, {kRifle, 1, 100, 0});
  container.SetSlot(1, {kRounds, 45, 0, 0});
  // Key 2 is left out on purpose, so the first free key lies below the highest one.
  container.SetSlot(3, {kVest, 1, 100, 0});
  // A box holds 50 rounds. Key 1 has 45 and takes 5 of the 25, and the remaining 20 open a new
  // stack at key 2. The gap is filled, so the highest key stays 3.
  ASSERT_TRUE(container.AddStack({kRounds, 25, 0, 0}, true));
  EXPECT_EQ(container.GetSlots().at(1).count, 50);
  EXPECT_EQ(container.GetSlots().at(2), (CItemStack{kRounds, 20, 0, 0}));
  EXPECT_EQ(container.GetHighestKey(), 3);

  // Without merge, and for kinds that do not pile up, every add takes an entry of its own.
  ASSERT_TRUE(container.AddStack({kRounds, 5, 0, 0}, false));
  // Keys 0 to 4 are taken by now, so the second rifle lands at key 5 although merging is allowed.
  ASSERT_TRUE(container.AddStack({kRifle, 1, 100, 0}, true));
  EXPECT_EQ(container.GetSlots().at(4).count, 5);
  EXPECT_EQ(container.GetSlots().at(5).id, kRifle);
  EXPECT_EQ(container.CountStacksOf(kRifle), 2);
  EXPECT_EQ(container.GetHighestKey(), 5);
}

TEST_F(CContainerTest, EmptyEntryIsReusedBeforeANewKey) {
  container.SetSlot(0, {kVest, 1, 100, 0});
  // An empty stack still occupies its key. The scope has to land here and not at key 3, the first
  // key without an entry.
  container.SetSlot(1, CItemStack{});
  container.SetSlot(2, {kVest, 1, 100, 0});
  ASSERT_TRUE(container.AddStack({kScope, 1, 0, 0}, true));
  EXPECT_EQ(container.GetSlots().at(1).id, kScope);
  EXPECT_EQ(Keys(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(container.GetItemAt(1), items.database.FindItemDescription(kScope));
  // A key without an entry gives null, and the size check below shows that asking did not create
  // one.
  EXPECT_EQ(container.GetItemAt(7), nullptr);

  EXPECT_TRUE(container.AddStack(CItemStack{}, true));     // nothing to add
  EXPECT_FALSE(container.AddStack({999, 1, 0, 0}, true));  // no description
  EXPECT_EQ(Keys().size(), 3u);
}

TEST_F(CContainerTest, FullContainerRefusesAndKeepsEverything) {
  // Fills each permitted key and leaves room for exactly two rounds, one at key 0 and one at key
  // 1. The cast is needed because braces do not allow narrowing from int to int16_t.
  for (int32_t key = 0; key < CContainer::kMaxKeys; ++key) {
    container.SetSlot(key, {kRounds, int16_t(key < 2 ? 49 : 50), 0, 0});
  }
  // Two of the 5 rounds fit into the open boxes, the rest would need a key of its own: nothing is merged.
  EXPECT_FALSE(container.AddStack({kRounds, 5, 0, 0}, true));
  EXPECT_EQ(container.GetSlots().at(0).count, 49);
  EXPECT_EQ(container.GetSlots().at(1).count, 49);
  EXPECT_EQ(container.GetSlots().size(), size_t(CContainer::kMaxKeys));
  // A vest cannot join the boxes of rounds and no key is left for it, so it is refused as well.
  EXPECT_FALSE(container.AddStack({kVest, 1, 100, 0}, true));
  // What fits into the open boxes still goes in.
  EXPECT_TRUE(container.AddStack({kRounds, 2, 0, 0}, true));
  EXPECT_EQ(container.GetSlots().at(0).count, 50);
  EXPECT_EQ(container.GetSlots().at(1).count, 50);
}

TEST_F(CContainerTest, CompactAndSortRenumber) {
  // Four entries with gaps, one of them empty. Compact drops the empty one and renumbers the
  // others in their old key order: 2 becomes 0, 7 becomes 1 and 9 becomes 2.
  container.SetSlot(2, {kVest, 1, 100, 0});
  container.SetSlot(5, CItemStack{});
  container.SetSlot(7, {kRifle, 1, 100, 0});
  container.SetSlot(9, {kVest, 1, 50, 0});
  container.Compact();
  EXPECT_EQ(Keys(), (std::vector<int32_t>{0, 1, 2}));
  // After renumbering, GetHighestKey gives the number of entries, 3, while the largest key in use
  // is 2. After SetSlot it gives the largest filled key itself.
  EXPECT_EQ(container.GetHighestKey(), 3);
  EXPECT_EQ(container.GetSlots().at(1).id, kRifle);

  container.SortById();
  EXPECT_EQ(container.GetSlots().at(0).id, kRifle);
  EXPECT_EQ(container.GetSlots().at(1).condition, 100);  // equal ids keep their order
  EXPECT_EQ(container.GetSlots().at(2).condition, 50);
  EXPECT_EQ(container.GetHighestKey(), 3);
}

TEST_F(CContainerTest, HighestKeyBookkeeping) {
  container.SetSlot(4, {kVest, 1, 100, 0});
  container.SetSlot(8, {kVest, 1, 100, 0});
  EXPECT_EQ(container.GetHighestKey(), 8);
  // Storing an empty stack keeps the entry but no longer counts it as filled, so the highest key
  // falls back from 8 to 4.
  container.SetSlot(8, CItemStack{});
  EXPECT_EQ(container.GetHighestKey(), 4);
  EXPECT_FALSE(container.IsEmpty());
  CItemStack taken;
  EXPECT_TRUE(container.TakeSlot(4, taken));
  EXPECT_EQ(taken.id, kVest);
  // With no filled slot left the highest key is 0, which a container filled at key 0 alone would
  // report too. IsEmpty tells the two apart.
  EXPECT_EQ(container.GetHighestKey(), 0);
  EXPECT_TRUE(container.IsEmpty());  // key 8 still holds an empty entry
  EXPECT_FALSE(container.TakeSlot(4, taken));
  // RemoveSlot reports whether an entry existed, even an empty one: the first call erases key 8
  // and the second finds nothing.
  EXPECT_TRUE(container.RemoveSlot(8));
  EXPECT_FALSE(container.RemoveSlot(8));

  // Built with kind 1 on purpose: Assign has to carry over the kind along with the slots.
  CContainer copy(1, &items.database);
  container.SetSlot(3, {kCoin, 2, 0, 0});
  copy.Assign(container);
  EXPECT_EQ(copy.GetKind(), 3);
  EXPECT_EQ(copy.GetKindValue(), 0);
  EXPECT_EQ(copy.GetHighestKey(), 3);
  EXPECT_EQ(CContainer(0, nullptr).GetKindValue(), 1);
  EXPECT_EQ(CContainer(1, nullptr).GetKindValue(), 2);
}

TEST_F(CContainerTest, StreamRoundTripKeepsGapsAndDropsEmptyEntries) {
  container.SetSlot(2, {kRifle, 1, 80, 12});
  container.SetSlot(4, CItemStack{});
  container.SetSlot(9, {kRounds, 33, 0, 0});
  for (bool swap : {false, true}) {
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    ASSERT_TRUE(WriteObject(out, container));
    // The header takes 6 bytes, the entry count 4, the two filled entries 12 each (a 4-byte key
    // and four 16-bit fields) and the end of the record 4 more, 38 in total. The empty entry at
    // key 4 is not written.
    EXPECT_EQ(out.GetPosition(), 6u + 4u + 2u * 12u + 4u);
    CContainer loaded(3, &items.database);
    // This vest must be gone after reading, since a successful load replaces the contents and does
    // not add to them.
    loaded.SetSlot(0, {kVest, 1, 100, 0});
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), true, swap);
    ASSERT_TRUE(ReadObject(in, loaded));
    EXPECT_EQ(loaded.GetSlots().size(), 2u);
    EXPECT_EQ(loaded.GetSlots().at(2), (CItemStack{kRifle, 1, 80, 12}));
    EXPECT_EQ(loaded.GetSlots().at(9).count, 33);
    EXPECT_EQ(loaded.GetHighestKey(), 9);
    EXPECT_TRUE(in.IsEnd());
  }
}

TEST_F(CContainerTest, TruncatedOrOversizedRecordIsRefusedAndLeavesTheContainer) {
  container.SetSlot(1, {kRifle, 1, 80, 12});
  CBaseMemoryStreamOut out;
  // Save writes the body without the tag and version header, so Load below is handed version 1
  // directly.
  container.Save(out);
  // Tries each length short of the full record. The vest at key 5 has to survive every failure, so
  // Load may not touch the slots until the whole record has been read.
  for (uint32_t size = 0; size < out.GetPosition(); ++size) {
    CContainer loaded(3, &items.database);
    loaded.SetSlot(5, {kVest, 1, 100, 0});
    CBaseMemoryStreamIn in(out.GetBuffer(), size, true, false);
    EXPECT_FALSE(loaded.Load(in, 1)) << size;
    EXPECT_EQ(loaded.GetSlots().size(), 1u);
    EXPECT_EQ(loaded.GetSlots().count(5), 1u);
  }
  // As a little-endian integer the first four bytes give 2147483647 entries, while just four bytes
  // follow.
  const uint8_t hugeCount[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
  CBaseMemoryStreamIn in(hugeCount, sizeof(hugeCount), true, false);
  EXPECT_FALSE(container.Load(in, 1));
}

TEST(CItemStackTest, StreamOrderIsIdCountChargesCondition) {
  CBaseMemoryStreamOut out;
  // The struct order is id, count, condition, charges, but the stream puts charges before
  // condition, so 3 and 4 change places in the buffer.
  WriteItemStack(out, {1, 2, 3, 4});
  const int16_t* v = reinterpret_cast<const int16_t*>(out.GetBuffer());
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 4);
  EXPECT_EQ(v[3], 3);
  CItemStack back;
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), true, false);
  ASSERT_TRUE(ReadItemStack(back, in));
  EXPECT_EQ(back, (CItemStack{1, 2, 3, 4}));
  // The first read used up the buffer, so a second one has to report failure.
  EXPECT_FALSE(ReadItemStack(back, in));
}

TEST(CItemStackTest, InitValuesAndWeights) {
  CTestItems items;
  const CConfigDatabase& db = items.database;
  CItemStack s;
  InitItemStack(s, *db.FindItemDescription(kRounds), 1);
  EXPECT_EQ(s, (CItemStack{kRounds, 10, 0, 0}));
  InitItemStack(s, *db.FindItemDescription(kRifle), 1);
  EXPECT_EQ(s, (CItemStack{kRifle, 1, 100, 0}));
  InitItemStack(s, *db.FindItemDescription(kVest), 1);
  EXPECT_EQ(s.condition, 100);
  InitItemStack(s, *db.FindItemDescription(kMedikit), 1);
  EXPECT_EQ(s.charges, 4);

  struct SCase {
    CItemStack stack;
    int32_t value;
    int32_t sell;
    int32_t weight;
  };
  // Columns are stack, value, selling value and weight. Value follows what is left of the item: a
  // medikit with 1 of its 4 charges is worth 100, and 25 rounds from a box of 50 are worth 50.
  // Selling mostly gives two thirds, cut to a whole number: 500 x 2 / 3 is 333. Coins and the item
  // with stack size 0 sell at full value.
  const SCase cases[] = {
      {{kRifle, 1, 50, 0}, 500, 333, 3500},
      {{kRifle, 1, 50, 10}, 520, 346, 3550},  // 10 rounds at 100 / 50 each, 5 g each
      {{kVest, 1, 50, 0}, 300, 200, 2000},
      {{kMedikit, 1, 0, 1}, 100, 66, 300},
      {{kScope, 1, 0, 0}, 250, 166, 100},
      {{kRounds, 25, 0, 0}, 50, 33, 125},
      {{kCoin, 1, 0, 0}, 15, 15, 10},
      {{kCoin, 20, 0, 0}, 300, 300, 200},
      {{kRation, 3, 0, 0}, 1, 0, 600},  // no price: the value is held at 1, selling it gives 2 x 1 / 3
      // Data without a scale (Quality 0, Charges 0, StackSize 0) counts at the full price.
      {{kNoQuality, 1, 0, 0}, 700, 466, 1000},
      {{kNoCharges, 1, 0, 0}, 80, 53, 100},
      {{kZeroStack, 4, 0, 0}, 90, 90, 4},
      {CItemStack{}, 0, 0, 0},
      {{999, 1, 0, 0}, 1, 1, 0},  // unknown id: the floor of 1, sold in full
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(GetItemStackValue(c.stack, db), c.value) << c.stack.id;
    EXPECT_EQ(GetItemStackSellValue(db, c.stack), c.sell) << c.stack.id;
    EXPECT_EQ(GetItemStackWeight(db, c.stack), c.weight) << c.stack.id;
  }
}
