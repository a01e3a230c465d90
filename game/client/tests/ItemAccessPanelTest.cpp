// The inventory panel of the item overlays over a sample mercenary: its elements and slot parameters on
// either side, the working copy it writes back, and the pieces it takes out of a stack.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/inventory/CInventoryPanel.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

using namespace Client::Interface;
using namespace ItemAccessTesting;
using Logic::BK::CItemStack;

namespace {

// Follows one panel from binding to write-back. Make binds the texts, creates the slots and
// attaches the containers, in that order; SetCharacter then fills a copy of the mercenary's
// inventory, on which peeking, taking and removing work by slot position. The live inventory stays
// as it was until WriteBack, after which the panel holds no character. Slot positions 0 to 3 stand
// for backpack places 0, 3, 4 and 5, and the expected values rest on that mapping.
class ItemAccessPanelTest : public ItemAccessSampleTest {
 protected:
  void SetUp() override {
    ItemAccessSampleTest::SetUp();
    if (HasFatalFailure()) return;
    Logic::BK::CWorldCharacterInventory& inv = merc->inventory;
    // Slots 0 to 9 have one place each and slot 10, the backpack, has 18. All are emptied because
    // the expected weights count nothing but what a test puts in itself.
    for (int32_t slot = 0; slot < 10; ++slot) inv.GetSlotStack(slot, 0) = CItemStack{};
    for (int32_t place = 0; place < 18; ++place) inv.GetSlotStack(10, place) = CItemStack{};
  }
  // A panel whose template made four backpack slots (backpack places 0, 3, 4 and 5) and its three texts.
  std::unique_ptr<CInventoryPanel> Make(int32_t side) {
    auto panel = std::make_unique<CInventoryPanel>(nullptr, nullptr, side, side ? kTagOther : kTagPlayer,
                                                   nullptr, database, &Finances());
    const char* suffix = side ? "_Other" : "";
    for (const char* name : {"LOOT_Portrait", "LOOT_PlayerName", "LOOT_LoadWeight"}) {
      auto* element = new CUIWindowElement(CUIRect{0, 0, 10, 10}, 0, nullptr);
      overlay.AddChild(element);
      EXPECT_TRUE(panel->BindElement(std::string(name) + suffix, element)) << name;
    }
    int16_t x = 0;
    for (int32_t index : {0, 3, 4, 5}) {
      CPlayerInventorySlot* slot =
          panel->CreateSlot(CUIRect{x, 100, int16_t(x + 64), 164}, nullptr, &overlay);
      // Has to be set before AttachContainers: the slot keeps it as its index, while the parameter
      // afterwards holds the position. The second slot ends with index 3 and parameter 1 on the
      // first side.
      slot->m_parameter = index;  // the template element's parameter
      overlay.AddChild(slot);
      x = int16_t(x + 70);
    }
    panel->AttachContainers(&overlay, side == 0);
    return panel;
  }
  const std::u16string& Text(CInventoryPanel& panel, uint32_t n) {
    return panel.GetElements().GetWindow(n)->m_text;
  }

  CSoundRecorder overlay;
};

}  // namespace

TEST_F(ItemAccessPanelTest, EachSideNamesItsElementsAndNumbersItsSlots) {
  for (int32_t side : {0, 1}) {
    SCOPED_TRACE(side);
    std::unique_ptr<CInventoryPanel> panel = Make(side);
    // The name carries the other side's form, so the panel has to refuse it.
    EXPECT_FALSE(panel->BindElement(side ? "LOOT_PlayerName" : "LOOT_PlayerName_Other", nullptr));
    ASSERT_EQ(panel->GetSlotCount(), 4u);
    for (size_t n = 0; n < 4; ++n) {
      CPlayerInventorySlot* slot = panel->GetSlot(n);
      EXPECT_EQ(slot->m_parameter, int32_t(n) | (side ? CPlayerInventorySlot::kSecondSide : 0));
      EXPECT_EQ(slot->m_command, CPlayerInventorySlot::kCommand);
      EXPECT_EQ(slot->GetSlotKind(), INVENTORY_BAG);
      EXPECT_EQ(slot->m_priceMode,
                side ? CPlayerInventorySlot::PRICE_NONE : CPlayerInventorySlot::PRICE_SELL);
      ASSERT_NE(panel->GetContainer(n), nullptr);
      EXPECT_EQ(panel->GetContainer(n)->m_notifyCommand, CInventoryPanel::kNotifyCommand);
      EXPECT_EQ(panel->GetContainer(n)->GetAccess(), &panel->GetAccess());
    }
    EXPECT_EQ(panel->GetSlot(1)->GetIndex(), 3);
    EXPECT_EQ(panel->GetAccess().GetTag(), side ? kTagOther : kTagPlayer);
    EXPECT_TRUE(panel->GetAccess().m_swapAllowed);
  }
}

TEST_F(ItemAccessPanelTest, ThePanelWorksOnACopyAndWritesItBack) {
  Logic::BK::CWorldCharacterInventory& inv = merc->inventory;
  for (int32_t place : {3, 4, 5}) inv.SetSlot({kVest, 1, 100, 0}, 10, place);
  inv.SetSlot({kRounds9, 40, 0, 0}, 10, 6);  // 3 x 4000 g and 40 x 10 g
  std::unique_ptr<CInventoryPanel> panel = Make(0);
  panel->SetCharacter(*merc);
  EXPECT_EQ(Text(*panel, CInventoryPanel::kName), u"Ansel Brook");
  // Place 6 has no slot in this panel, yet its 400 g count: 12000 + 400 = 12400. The copy is of
  // the whole inventory, not just the shown places.
  ASSERT_EQ(panel->GetCopy().GetWeight(), 12400);
  // 12400 g is shown as 13 kg, so the load is rounded up, while the maximum is cut to whole
  // kilograms.
  const std::string load =
      std::to_string(13) + " (" + std::to_string(panel->GetMaximumLoad() / 1000) + ") kg";
  EXPECT_EQ(Text(*panel, CInventoryPanel::kLoad), std::u16string(load.begin(), load.end()));
  EXPECT_EQ(panel->GetSlot(1)->GetStack(), (CItemStack{kVest, 1, 100, 0}));
  EXPECT_EQ(panel->GetSlot(0)->GetDescription(), nullptr);

  // Position 0 is an empty place and 9 is past the four slots; both give an empty stack. Position
  // 2 is backpack place 4.
  EXPECT_EQ(panel->PeekSlot(0), CItemStack{});
  EXPECT_EQ(panel->PeekSlot(9), CItemStack{});
  EXPECT_EQ(panel->PeekSlot(2), (CItemStack{kVest, 1, 100, 0}));
  CItemStack taken;
  EXPECT_FALSE(panel->TakeSlot(0, taken));
  ASSERT_TRUE(panel->TakeSlot(2, taken));
  EXPECT_EQ(taken, (CItemStack{kVest, 1, 100, 0}));
  EXPECT_EQ(panel->GetCopy().GetWeight(), 8400);
  // The live inventory has not changed until the panel writes back.
  EXPECT_EQ(inv.GetSlotStack(10, 4).id, kVest);
  panel->WriteBack();
  EXPECT_TRUE(inv.GetSlotStack(10, 4).IsEmpty());
  EXPECT_EQ(panel->GetLive(), nullptr);
  panel->WriteBack();  // nothing held: nothing written
}

TEST_F(ItemAccessPanelTest, RemovingPiecesStopsAtAnEmptyOrUnstackedPlace) {
  merc->inventory.SetSlot({kRounds9, 3, 0, 0}, 10, 3);
  merc->inventory.SetSlot({kMedikit, 1, 0, 3}, 10, 4);
  merc->inventory.SetSlot({kRounds9, 10, 0, 0}, 10, 5);
  std::unique_ptr<CInventoryPanel> panel = Make(0);
  panel->SetCharacter(*merc);
  struct SCase {
    int32_t position, pieces;
    bool all;
    CItemStack left;
  };
  // The cases share one panel and build on each other: position 3 keeps its 10 rounds, then falls
  // to 6. Asking for 5 of the 3 rounds at position 1 takes all three and returns false. The
  // medikit does not stack and stays whole; the empty and the out-of-range position return false
  // too.
  for (const SCase& c : {SCase{3, 0, true, {kRounds9, 10, 0, 0}}, SCase{3, 4, true, {kRounds9, 6, 0, 0}},
                         SCase{1, 5, false, {}}, SCase{2, 1, false, {kMedikit, 1, 0, 3}},
                         SCase{0, 1, false, {}}, SCase{7, 1, false, {}}}) {
    SCOPED_TRACE(testing::Message() << c.position << " less " << c.pieces);
    EXPECT_EQ(panel->RemovePieces(c.position, c.pieces), c.all);
    EXPECT_EQ(panel->PeekSlot(c.position), c.left);
  }
  // The three rounds taken by the request that fell short are gone from the weight as well.
  EXPECT_EQ(panel->GetCopy().GetWeight(), 6 * 10 + Item(kMedikit).GetWeight());
}
