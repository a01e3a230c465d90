// Handle tables: slots, the first-free hint and iteration.
#include <gtest/gtest.h>

#include "engine/display/CDspHandleTable.h"

namespace {

int a, b, c;

TEST(CDspHandleTableTest, TablesWithoutSlotsHoldNothing) {
  CDspHandleTable never, freed;
  freed.Init(4);
  freed.Add(&a);
  freed.Free();
  for (const CDspHandleTable* table : {&never, &freed}) {
    EXPECT_FALSE(table->IsUsed(0));
    EXPECT_EQ(table->Get(0), nullptr);
    EXPECT_EQ(table->Get(-1), nullptr);
  }
  EXPECT_EQ(never.Add(&a), -1);
}

TEST(CDspHandleTableTest, CapacityTwo) {
  CDspHandleTable table;
  table.Init(2);
  EXPECT_EQ(table.Add(&a), 0);
  EXPECT_EQ(table.Add(&b), 1);
  EXPECT_EQ(table.Add(&c), -1);
  table.Remove(0);
  EXPECT_EQ(table.Add(&c), 0);
  EXPECT_EQ(table.Get(0), &c);
  table.Remove(5);  // ignored
  EXPECT_EQ(table.GetCount(), 2);
}

// A full table leaves its hint on a used slot; freeing a slot above it must not let the next add
// overwrite the used one.
TEST(CDspHandleTableTest, FullTableNeverOverwritesAUsedSlot) {
  CDspHandleTable table;
  table.Init(3);
  table.Add(&a);
  table.Add(&b);
  table.Add(&c);
  table.Remove(0);
  EXPECT_EQ(table.Add(&a), 0);  // full again
  table.Remove(2);
  EXPECT_EQ(table.Add(&c), 2);
  EXPECT_EQ(table.Get(0), &a);
  EXPECT_EQ(table.Get(1), &b);
}

TEST(CDspHandleTableTest, IterationAndHighestIndex) {
  CDspHandleTable table;
  table.Init(8);
  for (int* p : {&a, &b, &c}) table.Add(p);
  table.Remove(1);
  EXPECT_EQ(table.GetHighestUsed(), 2);
  std::vector<void*> seen;
  for (void* p = table.First(); p; p = table.Next()) seen.push_back(p);
  EXPECT_EQ(seen, (std::vector<void*>{&a, &c}));
  table.Remove(2);
  EXPECT_EQ(table.GetHighestUsed(), 0);
  table.Remove(0);
  EXPECT_EQ(table.First(), nullptr);
}

}  // namespace
