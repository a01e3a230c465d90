// The ground lists over the sample's sectors: pages with a free one after the last, the ground that
// cannot be used, the category that follows a dropped stack, and the militia's fixed kinds.
#include <gtest/gtest.h>

#include <memory>

#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerCharacterContainer.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/CSectorInventory.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

using namespace Client::Interface;
using namespace ItemAccessTesting;
using Logic::BK::CItemStack;

namespace {

// Fills the farm's first container, shows a list or page for the mercenary, and checks what the
// slots hold and what reaches the container or the sector's piles. Show reads the ground at the
// mercenary's position, so it runs again after the stacks or the position change. Drags are built
// by hand from an access, a kind and an index and handed to the containers under the slots. Stacks
// put down land in a pile, while takes come out of wherever the stack lies.
class ItemAccessGroundTest : public ItemAccessSampleTest {
 protected:
  void SetUp() override {
    ItemAccessSampleTest::SetUp();
    // A failed ASSERT in the base set-up returns from that function only, so without this check
    // the code below would go on with a null world.
    if (HasFatalFailure()) return;
    for (int32_t sector : {1, 3}) {
      // Only the contents go. The containers stay, since FarmContainer takes the first one of
      // sector 3 without checking that there is one.
      for (auto& [id, container] : world->GetWorldMap().GetSectorSetting(sector)->containers)
        container.items.clear();
      world->GetWorldMap().GetSectorSetting(sector)->piles.clear();
    }
  }
  std::vector<CItemStack>& FarmContainer() {
    return world->GetWorldMap().GetSectorSetting(3)->containers.begin()->second.items;
  }
  // The embedded list with slots of the backpack places 0..n-1 and a page selector.
  std::unique_ptr<CSectorInventory> MakeList(int32_t mask, int32_t slots) {
    auto list = std::make_unique<CSectorInventory>(nullptr, database, mask, nullptr);
    for (int32_t n = 0; n < slots; ++n) {
      CPlayerInventorySlot* slot =
          list->CreateSlot(CUIRect{int16_t(n * 40), 0, int16_t(n * 40 + 38), 38}, nullptr, &screen);
      // Set before AttachContainers, which comes last. A shown list answers 3 | kGroundList for
      // slot 3, so the plain place does not survive as the parameter.
      slot->m_parameter = n;
      screen.AddChild(slot);
    }
    screen.AddChild(list->CreateSelector(CUIRect{0, 50, 200, 60}, nullptr, CSectorInventory::kCommandSelect));
    list->AttachContainers(&screen, nullptr);
    return list;
  }
  std::unique_ptr<CPlayerCharacterContainer> MakePage(int32_t slots) {
    auto page = std::make_unique<CPlayerCharacterContainer>(nullptr, database, CUIRect{0, 0, 400, 200},
                                                            nullptr, nullptr);
    for (int32_t n = 0; n < slots; ++n) {
      CPlayerInventorySlot* slot = page->CreateSlot(CUIRect{int16_t(n * 40), 0, int16_t(n * 40 + 38), 38},
                                                    nullptr, page.get(), nullptr);
      slot->m_parameter = n;
      page->AddChild(slot);
    }
    page->AttachContainers(page.get(), nullptr);
    return page;
  }
  // The item names the place a drag starts from, not the stack, so whatever lies there at the drop
  // is what moves. It keeps a pointer to access, which must outlive it.
  CPlayerInventoryDragDropItem From(CPlayerItemAccess& access, int32_t kind, int32_t index) {
    CPlayerInventoryDragDropItem item(nullptr);
    item.m_access = &access;
    item.m_sourceKind = kind;
    item.m_sourceIndex = index;
    return item;
  }

  CSoundRecorder screen;
};

}  // namespace

// The count is stacks / slots + 1 in whole numbers: on twelve slots 11 stacks give 1 page, 12 fill
// it and give 2, and 24 give 3. A drop at the end therefore finds a free slot.
TEST_F(ItemAccessGroundTest, ThereIsAlwaysAFreePageAfterTheLastUsedSlot) {
  struct SCase {
    int32_t stacks, pages;
  };
  for (const SCase& c : {SCase{0, 1}, SCase{11, 1}, SCase{12, 2}, SCase{13, 2}, SCase{24, 3}}) {
    SCOPED_TRACE(c.stacks);
    FarmContainer().assign(size_t(c.stacks), CItemStack{kMedikit, 1, 0, 3});
    std::unique_ptr<CSectorInventory> list = MakeList(CGroundItemList::kAllKinds, 12);
    list->Show(*merc, world, nullptr);
    EXPECT_EQ(list->GetPageCount(), c.pages);
    EXPECT_EQ(list->GetSelector()->GetCount(), c.pages);
    EXPECT_EQ(list->GetSelector()->GetSelected(), 0);
  }
  // Turning to the second page shows the slots from 12 on; past the last, the last.
  FarmContainer().assign(14, CItemStack{kMedikit, 1, 0, 3});
  // Index 13 less the base index 12 is slot 1 of the second page, so the one cap among the
  // medikits proves the turn.
  FarmContainer()[13] = {kCap, 1, 100, 0};
  std::unique_ptr<CSectorInventory> list = MakeList(CGroundItemList::kAllKinds, 12);
  list->Show(*merc, world, nullptr);
  EXPECT_TRUE(list->OnCommand(CSectorInventory::kCommandNext, 0));
  EXPECT_EQ(list->GetPage(), 1);
  EXPECT_EQ(list->GetAccess().m_baseIndex, 12);
  EXPECT_EQ(list->GetSlot(1)->GetStack(), (CItemStack{kCap, 1, 100, 0}));
  EXPECT_EQ(list->GetSlot(2)->GetDescription(), nullptr);
  EXPECT_TRUE(list->OnCommand(CSectorInventory::kCommandNext, 0));
  EXPECT_EQ(list->GetPage(), 1);
  // Positions count within the twelve slots and ignore the page: 5 stays 5 though the base index
  // is 12, and 12 is one past the end.
  EXPECT_EQ(list->FindPosition(5), 5);
  EXPECT_EQ(list->FindPosition(12), -1);
  EXPECT_EQ(list->GetSlot(3)->m_parameter, int32_t(3u | CPlayerInventorySlot::kGroundList));
}

TEST_F(ItemAccessGroundTest, GroundThatCannotBeUsedIsTintedAndNeitherGivesNorTakes) {
  world->GetTroops().FindPlayerObject(merc->name)->position = kHarbour;  // held by the enemy
  world->GetWorldMap().GetSectorSetting(1)->containers.begin()->second.items.assign(
      13, CItemStack{kCap, 1, 100, 0});
  std::unique_ptr<CSectorInventory> list = MakeList(CGroundItemList::kAllKinds, 12);
  list->Show(*merc, world, nullptr);
  ASSERT_FALSE(list->GetView().IsUsable());
  EXPECT_EQ(list->GetPageCount(), 2);  // it still pages
  // The content stays visible on such ground: the slot keeps its description, and only dragging
  // and dropping are refused.
  EXPECT_FALSE(list->GetSlot(0)->m_usable);
  EXPECT_NE(list->GetSlot(0)->GetDescription(), nullptr);
  EXPECT_FALSE(list->GetContainer(0)->CanDrag());
  merc->inventory.SetSlot({kVest, 1, 100, 0}, 10, 3);
  CPlayerItemAccessInventory inventory(&screen, kTagPlayer, &merc->inventory, database, &Finances());
  inventory.m_swapAllowed = true;
  CPlayerInventoryDragDropItem vest = From(inventory, INVENTORY_BAG, 3);
  EXPECT_FALSE(list->GetContainer(1)->CanDrop(&vest));

  // Usable ground takes it and gives it back.
  world->GetTroops().FindPlayerObject(merc->name)->position = kFarm;
  // Shown again so that the list reads the farm, whose container SetUp emptied: slot 0 is free
  // there.
  list->Show(*merc, world, nullptr);
  ASSERT_TRUE(list->GetView().IsUsable());
  EXPECT_TRUE(list->GetSlot(0)->m_usable);
  ASSERT_TRUE(list->GetContainer(0)->CanDrop(&vest));
  EXPECT_TRUE(list->GetContainer(0)->Drop(&vest, nullptr));
  EXPECT_TRUE(merc->inventory.GetSlotStack(10, 3).IsEmpty());
  // The vest goes to a new pile, not into the farm's container. SetUp removed the piles, so
  // exactly one is expected.
  ASSERT_EQ(world->GetWorldMap().GetSectorSetting(3)->piles.size(), 1u);
  EXPECT_EQ(world->GetWorldMap().GetSectorSetting(3)->piles[0].items,
            (std::vector<CItemStack>{{kVest, 1, 100, 0}}));
  EXPECT_EQ(list->GetSlot(0)->GetStack(), (CItemStack{kVest, 1, 100, 0}));
}

TEST_F(ItemAccessGroundTest, ADroppedStackTakesThePageToItsCategoryAndItsPage) {
  FarmContainer().assign(6, CItemStack{kRounds9, 20, 0, 0});
  FarmContainer().push_back({kPistol, 1, 100, 0});
  std::unique_ptr<CPlayerCharacterContainer> page = MakePage(4);
  page->Show(*merc, world, nullptr);
  EXPECT_EQ(page->GetCategory(), CPlayerCharacterContainer::kCategoryAll);
  EXPECT_TRUE(page->OnCommand(false, CPlayerCharacterContainer::kCommandCategory + 1, 0));
  // The mask is what proves that the pistol is hidden, since 7 / 4 + 1 and 6 / 4 + 1 both give two
  // pages.
  EXPECT_EQ(page->GetView().kindMask, 1 << 1);
  EXPECT_EQ(page->GetPageCount(), 2);  // six stacks of rounds on pages of four
  merc->inventory.SetSlot({kRifle, 1, 90, 0}, 10, 1);
  CPlayerItemAccessInventory inventory(&screen, kTagPlayer, &merc->inventory, database, &Finances());
  inventory.m_swapAllowed = true;
  inventory.m_callbacks = page.get();  // as the sheet sets it: the page hears of stacks leaving the backpack
  CPlayerInventoryDragDropItem rifle = From(inventory, INVENTORY_BAG, 1);
  // Onto rounds it would be a swap the weapon place cannot take; onto the free end of the second page.
  EXPECT_FALSE(page->GetContainer(2)->CanDrop(&rifle));
  EXPECT_TRUE(page->OnCommand(false, CScrollList::kCommandNext, 0));
  // The second page starts at index 4, so slots 0 and 1 hold the last two stacks of rounds and
  // slot 2, index 6, is free.
  ASSERT_TRUE(page->GetContainer(2)->CanDrop(&rifle));
  ASSERT_TRUE(page->GetContainer(2)->Drop(&rifle, nullptr));
  EXPECT_EQ(page->GetCategory(), Logic::BK::ITEM_KIND_WEAPON);
  // The view numbers slots across pages: a result of 5 would mean page 5 / 4 = 1 and slot 5 % 4 =
  // 1. A negative one must stop the test, as it would become a huge slot index below.
  const int32_t lies = page->GetView().FindSlotOfStack({kRifle, 1, 90, 0});
  ASSERT_GE(lies, 0);
  EXPECT_EQ(page->GetPage(), lies / 4);
  EXPECT_EQ(page->GetSlot(size_t(lies % 4))->GetStack(), (CItemStack{kRifle, 1, 90, 0}));

  // Taken back from the ground: the take is applied to where the rifle lay.
  ASSERT_TRUE(MoveItemStack(page->GetAccess(), INVENTORY_BAG, lies % 4, inventory, INVENTORY_BAG, 2));
  EXPECT_TRUE(page->GetView().GetPending().empty());
  EXPECT_TRUE(world->GetWorldMap().GetSectorSetting(3)->piles.empty() ||
              world->GetWorldMap().GetSectorSetting(3)->piles[0].items.empty());
  EXPECT_EQ(merc->inventory.GetSlotStack(10, 2), (CItemStack{kRifle, 1, 90, 0}));
}

TEST_F(ItemAccessGroundTest, TheMilitiasListShowsOnlyWeaponsAndClothing) {
  FarmContainer() = {{kRounds9, 20, 0, 0}, {kMedikit, 1, 0, 3},  {kScope, 1, 0, 0}, {kFood, 2, 0, 0},
                     {kIdol, 1, 0, 0},     {kPistol, 1, 100, 0}, {kVest, 1, 100, 0}};
  std::unique_ptr<CSectorInventory> list = MakeList(CSectorInventory::kMilitiaKinds, 12);
  list->Show(*merc, world, nullptr);
  std::vector<int16_t> shown;
  // A slot without a description is empty, so this gathers the visible ids in slot order; of the
  // seven stacks only the last two pass the mask.
  for (size_t n = 0; n < list->GetSlotCount(); ++n)
    if (list->GetSlot(n)->GetDescription()) shown.push_back(list->GetSlot(n)->GetStack().id);
  EXPECT_EQ(shown, (std::vector<int16_t>{kPistol, kVest}));
}

TEST_F(ItemAccessGroundTest, TheOverlaysTakeFromTheGroundAtOnceAndPutOnTheFirstFreeSlot) {
  FarmContainer() = {{kMedikit, 1, 0, 3}, {kCap, 1, 100, 0}, {kVest, 1, 100, 0}};
  std::unique_ptr<CSectorInventory> list = MakeList(CGroundItemList::kAllKinds, 12);
  list->Show(*merc, world, nullptr);
  ASSERT_NE(list->StackAt(1), nullptr);
  EXPECT_EQ(*list->StackAt(1), (CItemStack{kCap, 1, 100, 0}));
  EXPECT_EQ(list->StackAt(12), nullptr);
  // A take is applied to the container at once, nothing stays pending.
  list->TakeAt(1);
  EXPECT_TRUE(list->GetView().GetPending().empty());
  EXPECT_EQ(FarmContainer(), (std::vector<CItemStack>{{kMedikit, 1, 0, 3}, {kVest, 1, 100, 0}}));
  // The container closes up to two stacks but the list does not: slot 1 stays empty and the vest
  // keeps slot 2, so a slot number is not an index into the container.
  EXPECT_EQ(list->GetSlot(1)->GetDescription(), nullptr);
  list->TakeAt(1);  // nothing there: nothing happens
  EXPECT_EQ(FarmContainer().size(), 2u);
  // The first free slot is the one the cap left; then the one after the last.
  list->PutFirstFree({kRounds9, 20, 0, 0});
  EXPECT_EQ(list->GetSlot(1)->GetStack(), (CItemStack{kRounds9, 20, 0, 0}));
  list->PutFirstFree({kFood, 2, 0, 0});
  // Medikit, rounds and vest now fill slots 0 to 2, so the food takes slot 3.
  EXPECT_EQ(list->GetSlot(3)->GetStack(), (CItemStack{kFood, 2, 0, 0}));
  ASSERT_EQ(world->GetWorldMap().GetSectorSetting(3)->piles.size(), 1u);
  EXPECT_EQ(world->GetWorldMap().GetSectorSetting(3)->piles[0].items,
            (std::vector<CItemStack>{{kRounds9, 20, 0, 0}, {kFood, 2, 0, 0}}));
}
