// Dragging stacks between the item screens' slots over the sample's rules: the placement rules, a drag
// run through the toolkit's controls, the drop-to-remove area and the mercenary entry.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessCallbacks.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/CPlayerItemAccessSector.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

using namespace Client::Interface;
using namespace ItemAccessTesting;
using Logic::BK::CItemStack;

namespace {

// The screen the slots live in: it hears the commands the slots and containers send.
class CScreen : public CSoundRecorder {
 public:
  // Keeps command and parameter together in order of arrival, so a test can compare the whole list
  // and notice an extra or missing command as well as a wrong one.
  bool OnCommand(bool, int32_t command, int32_t parameter) override {
    commands.push_back({command, parameter});
    return true;
  }
  std::vector<std::pair<int32_t, int32_t>> commands;
};

// Refuses any move it is asked about. Set on an access whose place would otherwise take the stack,
// it shows that the target's callbacks are consulted.
class CVeto : public CPlayerItemAccessCallbacks {
 public:
  bool CanMove(uint32_t, uint32_t, const CItemStack&, int32_t, int32_t) override { return false; }
  void OnItemMoved(uint32_t, uint32_t, const CItemStack&) override {}
};

class ItemAccessDragDropTest : public ItemAccessSampleTest {
 protected:
  void SetUp() override {
    ItemAccessSampleTest::SetUp();
    // A fatal assertion in the base's SetUp only leaves that function, so without this return the
    // lines below could use a mercenary that was never set up.
    if (HasFatalFailure()) return;
    // Slots 0 to 9 are cleared at one place each and slot 10, the bag, at its 18 places, so a test
    // finds only the stacks it puts in itself.
    for (int32_t slot = 0; slot < 10; ++slot) merc->inventory.GetSlotStack(slot, 0) = CItemStack{};
    for (int32_t place = 0; place < 18; ++place) merc->inventory.GetSlotStack(10, place) = CItemStack{};
    inventory = std::make_unique<CPlayerItemAccessInventory>(&screen, kTagPlayer, &merc->inventory, database,
                                                             &Finances());
    // A swap needs the permission of both accesses. It is granted here for the player's side, so
    // the tests only have to vary the other one.
    inventory->m_swapAllowed = true;
  }
  // A drag item as the slot's container fills it.
  CPlayerInventoryDragDropItem From(CPlayerItemAccess& access, int32_t kind, int32_t index) {
    // The item names a place, not a stack: it keeps the access, the kind and the index, and the
    // stack is looked up when a rule is asked. The access is held by pointer and must outlive the
    // item.
    CPlayerInventoryDragDropItem item(nullptr);
    item.m_access = &access;
    item.m_sourceKind = kind;
    item.m_sourceIndex = index;
    return item;
  }
  // A slot of the screen showing a place of the access, with its container.
  CPlayerInventorySlot* AddSlot(CPlayerItemAccess& access, int32_t kind, int32_t index, int16_t x) {
    // Slots are 64 pixels square at the top of the screen. The tests put them at x = 0, 100 and
    // 200 and point at 10, 110 and 210, which is inside each.
    auto* slot =
        new CPlayerInventorySlot(nullptr, &screen, kind, CUIRect{x, 0, int16_t(x + 64), 64}, index, true);
    slot->m_command = CPlayerInventorySlot::kCommand;
    screen.AddChild(slot);
    // The fixture keeps the container for the length of the test. 423 is the command the screen
    // hears once a drop has been made.
    containers.push_back(
        std::make_unique<CPlayerInventoryDragDropContainer>(nullptr, &access, slot, &screen, 423));
    // Brings the stack of the place into the slot, so the inventory has to be filled before
    // AddSlot is called.
    containers.back()->Refresh();
    return slot;
  }
  // One frame of the pointer over the screen.
  void Frame(int16_t x, bool held, bool shift = false) {
    // The scripted device is filled first, then the controls read it, then the screen hands the
    // result to its slots; in another order the slots would act on the previous frame. A press or
    // release is the change between two calls, so a press needs a frame with the button up before
    // it.
    keys.m_cursorX = x;
    keys.m_cursorY = 32;
    keys.m_buttons[0] = held ? 1 : 0;
    keys.m_keys[kInventoryKeyLeftShift] = shift ? 1 : 0;
    controls.m_device = &keys;
    controls.Update();
    screen.Update(controls, 0.016f);
  }
  void Drag(int16_t from, int16_t to) {
    Frame(from, false);
    Frame(from, true);
    Frame(to, true);
    Frame(to, false);
    Frame(to, false);
  }

  // Members are destroyed in reverse order: the containers go first, then the inventory and the
  // controls, and last the device and the screen they point to. The controls also need the device
  // declared before them, as they take its address on construction.
  CScreen screen;
  CScriptedInput keys;
  CUIControls controls{&keys};
  std::unique_ptr<CPlayerItemAccessInventory> inventory;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> containers;
};

}  // namespace

TEST_F(ItemAccessDragDropTest, AnItemGoesOnlyToItsOwnPlaceOrIntoTheBackpack) {
  Logic::BK::CWorldCharacterInventory& inv = merc->inventory;
  // The stacks lie in the bag, slot 10, whose places 0 to 2 the cases treat as weapon places and
  // those from 3 on as backpack places.
  inv.SetSlot({kCap, 1, 100, 0}, 10, 4);
  inv.SetSlot({kRounds9, 30, 0, 0}, 10, 5);
  inv.SetSlot({kRounds9, 10, 0, 0}, 10, 6);
  inv.SetSlot({kMedikit, 1, 0, 3}, 10, 7);
  inv.SetSlot({kRifle, 1, 100, 0}, 10, 0);
  struct SCase {
    const char* what;
    int32_t sourceKind, sourceIndex, targetKind, targetIndex;
    bool accepted;
  };
  // Rounds onto their like are accepted because they merge: 30 and 10 make 40, and a stack of
  // these holds up to 60, as the test of the mercenary entry shows.
  const SCase cases[] = {
      {"a cap on the head", INVENTORY_BAG, 4, INVENTORY_HEAD, 0, true},
      {"a cap on the torso", INVENTORY_BAG, 4, INVENTORY_TORSO, 0, false},
      {"a cap into a weapon place", INVENTORY_BAG, 4, INVENTORY_BAG, 1, false},
      {"a cap into a backpack place", INVENTORY_BAG, 4, INVENTORY_BAG, 3, true},
      {"a rifle into the weapon place", INVENTORY_BAG, 0, INVENTORY_PRIMARY, 0, true},
      {"a rifle into a backpack place for items", INVENTORY_BAG, 0, INVENTORY_BAG, 3, false},
      {"rounds onto the ammunition place", INVENTORY_BAG, 5, INVENTORY_PRIMARY_AMMO, 0, false},
      {"a rifle onto the ammunition place", INVENTORY_BAG, 0, INVENTORY_PRIMARY_AMMO, 0, false},
      {"rounds onto their like", INVENTORY_BAG, 5, INVENTORY_BAG, 6, true},
      {"rounds onto a medikit: the medikit cannot go to the weapon place", INVENTORY_BAG, 5,
       INVENTORY_PRIMARY, 0, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // CanDropOnPlace only answers and moves nothing, so the cases can share one inventory and use
    // the same cap or rifle again after an accepted drop.
    const CPlayerInventoryDragDropItem item = From(*inventory, c.sourceKind, c.sourceIndex);
    EXPECT_EQ(CanDropOnPlace(item, *inventory, c.targetKind, c.targetIndex), c.accepted);
  }
  // Nothing carried, or an empty place, is never dropped.
  EXPECT_FALSE(CanDropOnPlace(From(*inventory, INVENTORY_NONE, 0), *inventory, INVENTORY_BAG, 3));
  EXPECT_FALSE(CanDropOnPlace(From(*inventory, INVENTORY_BAG, 9), *inventory, INVENTORY_BAG, 3));
}

TEST_F(ItemAccessDragDropTest, TheAmmunitionPlaceGivesOnlyToAFreeBackpackPlaceOrToItsLike) {
  Logic::BK::CWorldCharacterInventory& inv = merc->inventory;
  inv.SetSlot({kPistol, 1, 100, 0}, 0, 0);
  // Place 0 of slot 8 is what INVENTORY_PRIMARY_AMMO refers to: the ammunition belonging to the
  // weapon in slot 0.
  inv.GetSlotStack(8, 0) = {kRounds9, 12, 0, 0};
  inv.SetSlot({kRounds9, 20, 0, 0}, 10, 5);
  inv.SetSlot({kMedikit, 1, 0, 3}, 10, 6);
  const CPlayerInventoryDragDropItem ammo = From(*inventory, INVENTORY_PRIMARY_AMMO, 0);
  // Place 3 is free. Place 2 is just as empty but is a weapon place. Place 5 holds the same
  // rounds, and 20 + 12 = 32 fits one stack. Place 6 holds a medikit, and the ammunition place
  // does not swap even though the inventory allows swaps.
  EXPECT_TRUE(CanDropOnPlace(ammo, *inventory, INVENTORY_BAG, 3));
  EXPECT_FALSE(CanDropOnPlace(ammo, *inventory, INVENTORY_BAG, 2));
  EXPECT_TRUE(CanDropOnPlace(ammo, *inventory, INVENTORY_BAG, 5));
  EXPECT_FALSE(CanDropOnPlace(ammo, *inventory, INVENTORY_BAG, 6));
  // The weapon leaving its place needs room in the backpack for its attachment.
  inv.GetSlotStack(9, 0) = {kScope, 1, 0, 0};
  const CPlayerInventoryDragDropItem pistol = From(*inventory, INVENTORY_PRIMARY, 0);
  EXPECT_TRUE(CanDropOnPlace(pistol, *inventory, INVENTORY_BAG, 1));
  // Fills the backpack places that are still empty and leaves place 1, the target, free. The
  // refusal that follows therefore comes from the scope having nowhere to go, not from the target.
  for (int32_t place = 3; place < 18; ++place)
    if (inv.GetSlotStack(10, place).IsEmpty()) inv.GetSlotStack(10, place) = {kFood, 1, 0, 0};
  EXPECT_FALSE(CanDropOnPlace(pistol, *inventory, INVENTORY_BAG, 1));
}

TEST_F(ItemAccessDragDropTest, SwapsNeedBothSidesAndTheTargetsCallbacksMayVeto) {
  Logic::BK::CContainer loot(1, database);
  loot.SetSlot(0, {kCap, 1, 100, 0});
  CPlayerItemAccessContainer box(&screen, kTagContainer, &loot);
  merc->inventory.SetSlot({kVest, 1, 100, 0}, 10, 3);
  const CPlayerInventoryDragDropItem vest = From(*inventory, INVENTORY_BAG, 3);
  EXPECT_FALSE(CanDropOnPlace(vest, box, INVENTORY_BAG, 0));  // the container allows no swap
  // Place 1 of the container is empty, so nothing has to come back and no permission to swap is
  // needed.
  EXPECT_TRUE(CanDropOnPlace(vest, box, INVENTORY_BAG, 1));
  box.m_swapAllowed = true;
  EXPECT_TRUE(CanDropOnPlace(vest, box, INVENTORY_BAG, 0));
  CVeto veto;
  box.m_callbacks = &veto;
  // Place 1 took the same vest a few lines up, so only the callbacks can be the reason for the
  // refusal.
  EXPECT_FALSE(CanDropOnPlace(vest, box, INVENTORY_BAG, 1));
}

TEST_F(ItemAccessDragDropTest, ADragThroughTheControlsMovesTheStackAndShiftActivatesInstead) {
  merc->inventory.SetSlot({kCap, 1, 100, 0}, 10, 3);
  CPlayerInventorySlot* bag = AddSlot(*inventory, INVENTORY_BAG, 3, 0);
  CPlayerInventorySlot* head = AddSlot(*inventory, INVENTORY_HEAD, 0, 100);
  CPlayerInventorySlot* empty = AddSlot(*inventory, INVENTORY_BAG, 4, 200);
  ASSERT_NE(bag->GetDescription(), nullptr);
  // The parameter travels with the slot's command, which lets the recorded pair show which slot
  // was activated.
  bag->m_parameter = 7;

  // With Shift held the press itself is the slot's command, and nothing is dragged.
  Frame(10, false, true);
  // The frame before had the button up, so this one counts as a press.
  Frame(10, true, true);
  EXPECT_FALSE(controls.IsDragging());
  EXPECT_EQ(screen.commands, (std::vector<std::pair<int32_t, int32_t>>{{CPlayerInventorySlot::kCommand, 7}}));
  Frame(10, false, true);
  EXPECT_FALSE(controls.IsDragging());
  EXPECT_EQ(merc->inventory.GetSlotStack(10, 3).id, kCap);

  // An empty slot gives nothing to drag.
  screen.commands.clear();
  Frame(210, false);
  Frame(210, true);
  EXPECT_FALSE(controls.IsDragging());
  // Lets the button go again, so that the drag below begins with a fresh press.
  Frame(210, false);

  screen.commands.clear();
  screen.sounds.clear();
  Frame(10, false);
  // The press alone starts the drag, within the same frame and before the pointer has moved.
  Frame(10, true);
  ASSERT_TRUE(controls.IsDragging());
  EXPECT_TRUE(bag->m_dragging);
  // The pointer enters the head slot with the button still down; the drop comes only with the
  // release in the next frame.
  Frame(110, true);
  Frame(110, false);
  EXPECT_FALSE(controls.IsDragging());
  EXPECT_FALSE(bag->m_dragging);
  // INVENTORY_HEAD shows slot 2 of the character's inventory. The stack arrives whole, with its
  // count and condition.
  EXPECT_EQ(merc->inventory.GetSlotStack(2, 0), (CItemStack{kCap, 1, 100, 0}));
  EXPECT_TRUE(merc->inventory.GetSlotStack(10, 3).IsEmpty());
  // Both slots have to follow the move: the target shows the cap and the source no longer
  // describes an item. Reading only the inventory would miss a slot that was not refreshed.
  EXPECT_EQ(head->GetStack(), (CItemStack{kCap, 1, 100, 0}));
  EXPECT_EQ(bag->GetDescription(), nullptr);
  // One drop sends one command, although two containers took part in it.
  EXPECT_EQ(screen.commands, (std::vector<std::pair<int32_t, int32_t>>{{423, 0}}));
  EXPECT_EQ(screen.sounds.size(), 2u);  // picked up and put down
  EXPECT_EQ(empty->GetDescription(), nullptr);
}

TEST_F(ItemAccessDragDropTest, TheRemoveAreaKeepsWhatIsDroppedButRefusesTheGround) {
  merc->inventory.SetSlot({kMedikit, 1, 0, 3}, 10, 3);
  Logic::BK::CSectorInventory view(database);
  view.kindMask = 0x7F;
  view.Init(*merc, world, nullptr);
  // The item taken from the ground below refers to index 0, so the view must have at least one
  // slot.
  ASSERT_FALSE(view.GetSlots().empty());
  CPlayerItemAccessSector ground(&screen, &view, database);
  CPlayerInventoryDragDropContainerRemove remove(nullptr, &screen, 424);
  CPlayerInventoryDragDropItem fromGround = From(ground, INVENTORY_BAG, 0);
  EXPECT_FALSE(remove.CanDrop(&fromGround));
  CPlayerInventoryDragDropItem medikit = From(*inventory, INVENTORY_BAG, 3);
  ASSERT_TRUE(remove.CanDrop(&medikit));
  EXPECT_TRUE(remove.Drop(&medikit, nullptr));
  EXPECT_TRUE(merc->inventory.GetSlotStack(10, 3).IsEmpty());
  // The stack leaves the inventory and is kept in m_removed with all its fields, including the 3
  // of the medikit.
  EXPECT_EQ(remove.m_removed, (std::vector<CItemStack>{{kMedikit, 1, 0, 3}}));
  EXPECT_EQ(screen.commands, (std::vector<std::pair<int32_t, int32_t>>{{424, 0}}));
}

TEST_F(ItemAccessDragDropTest, AMercenaryEntryTakesWhatFitsAndTheRestGoesBack) {
  Logic::BK::CWorldCharacterInventory mate(database);
  // Every backpack place gets a medikit so that no free place can take the rounds. Place 9 is then
  // overwritten, which leaves its stack as the only room.
  for (int32_t place = 3; place < 18; ++place) mate.SetSlot({kMedikit, 1, 0, 3}, 10, place);
  mate.SetSlot({kRounds9, 50, 0, 0}, 10, 9);  // room for 10 more
  merc->inventory.SetSlot({kRounds9, 25, 0, 0}, 10, 3);
  CPlayerInventoryDragDropContainerExchange entry(nullptr, &screen);
  CPlayerInventoryDragDropItem rounds = From(*inventory, INVENTORY_BAG, 3);
  EXPECT_FALSE(entry.Drop(&rounds, nullptr));  // no inventory set yet
  entry.m_target = &mate;
  ASSERT_TRUE(entry.CanDrop(&rounds));
  EXPECT_TRUE(entry.Drop(&rounds, nullptr));
  // A stack of these rounds holds 60, so 10 of the 25 go over to fill the 50, and 15 stay in the
  // place they came from.
  EXPECT_EQ(mate.GetSlotStack(10, 9), (CItemStack{kRounds9, 60, 0, 0}));
  EXPECT_EQ(merc->inventory.GetSlotStack(10, 3), (CItemStack{kRounds9, 15, 0, 0}));
  ASSERT_EQ(screen.sounds.size(), 1u);
  // Either of the two sounds is accepted; that just one was played is checked before.
  EXPECT_TRUE(screen.sounds[0] == 60 || screen.sounds[0] == 61);
  // No room at all: the refusal sound, and the stack stays.
  screen.sounds.clear();
  // The item can be used again because it names the place, which now holds the remaining 15. Drop
  // returns true although nothing moves, so its result does not tell whether a stack was taken.
  EXPECT_TRUE(entry.Drop(&rounds, nullptr));
  EXPECT_EQ(merc->inventory.GetSlotStack(10, 3), (CItemStack{kRounds9, 15, 0, 0}));
  EXPECT_EQ(screen.sounds, std::vector<int32_t>{Client::Interface::kRefusedSound});
  // Three drops but two commands: the first one, without a target, sent none, while the one that
  // found no room still did.
  EXPECT_EQ(screen.commands, (std::vector<std::pair<int32_t, int32_t>>{{423, 0}, {423, 0}}));
  // The target is still set, so the refusal comes from the switch alone.
  entry.m_enabled = false;
  EXPECT_FALSE(entry.CanDrop(&rounds));
}

TEST(ItemAccessDrawingTest, CountsAndColourBlends) {
  // -1 stands for a part that is not shown. A limit alone is put in brackets, a count alone stands
  // bare, and both are joined by a slash.
  struct SCount {
    int32_t count, limit;
    const char16_t* text;
  };
  for (const SCount& c :
       {SCount{-1, -1, u""}, SCount{-1, 30, u"(30)"}, SCount{20, -1, u"20"}, SCount{20, 30, u"20/30"}})
    EXPECT_EQ(FormatItemCount(c.count, c.limit), c.text) << c.count << "/" << c.limit;
  // The weight runs from 0, all own colour, to 255, all other colour, and alpha is blended like
  // the other channels. White against zero at 80 gives 255 * (255 - 80) / 255 = 175 = 0xAF; 0x10
  // against 0xF0 at 128 gives (16 * 127 + 240 * 128) / 255 = 128 = 0x80.
  struct SBlend {
    uint32_t own, other, weight, expected;
  };
  for (const SBlend& b :
       {SBlend{0xFF8C8C8Cu, 0xFF000000u, 0, 0xFF8C8C8Cu}, SBlend{0xFF8C8C8Cu, 0xFF000000u, 255, 0xFF000000u},
        SBlend{0xFFFFFFFFu, 0x00000000u, 80, 0xAFAFAFAFu},
        SBlend{0x10204080u, 0xF0E0C0A0u, 128, 0x80808090u}})
    EXPECT_EQ(BlendColor(b.own, b.other, b.weight), b.expected)
        << std::hex << b.own << " " << b.other << " " << b.weight;
  // The drag's tint: white over a place that takes it, the red tint elsewhere, pulsing with its age.
  EXPECT_EQ(DragItemColour(0.0f, true) >> 24, 0xFFu);
  const uint32_t away = DragItemColour(0.0f, false);
  // The shift binds tighter than the mask, so this compares the red byte with the green one.
  EXPECT_GT(away >> 16 & 0xFF, away >> 8 & 0xFF);
  EXPECT_NE(DragItemColour(0.3f, true), DragItemColour(0.0f, true));
}

TEST(ItemAccessDrawingTest, AnIconStandsCentredInsideItsSlotShrunkWhereItIsTooLarge) {
  // Only the size of the source counts for the result; where it lies on its texture does not.
  struct SFit {
    CUIRect slot, source, expected;
  };
  // The room is the slot less 2 pixels on each side, and an icon is shrunk to it but never
  // enlarged. The first rifle has 56 x 44 for its 128 x 32, so it becomes 56 x 14, centred on y =
  // 220 from 213 to 227. The tall icon of 32 x 64 has 26 x 30, so its height gives 15 x 30, and
  // the half pixel left over in centring is dropped: 7 to 22.
  for (const SFit& f : {
           // Fits 2 pixels inside: its own size, centred.
           SFit{{10, 20, 70, 68}, {32, 0, 64, 32}, {24, 28, 56, 60}},
           SFit{{0, 0, 136, 40}, {64, 0, 192, 32}, {4, 4, 132, 36}},
           // A rifle (128 x 32) in a backpack place and in a weapon place: as wide as the room, its aspect
           // kept.
           SFit{{452, 196, 512, 244}, {64, 0, 192, 32}, {454, 213, 510, 227}},
           SFit{{584, 44, 696, 94}, {64, 0, 192, 32}, {586, 55, 694, 82}},
           // Taller than wide: the height decides.
           SFit{{0, 0, 30, 34}, {0, 0, 32, 64}, {7, 2, 22, 32}},
           // Nothing to draw: an empty or inverted source, or a slot too small for any room.
           SFit{{0, 0, 60, 48}, {5, 5, 5, 40}, {30, 24, 30, 24}},
           SFit{{0, 0, 60, 48}, {40, 40, 8, 8}, {30, 24, 30, 24}},
           SFit{{0, 0, 4, 4}, {0, 0, 32, 32}, {2, 2, 2, 2}},
       }) {
    // With nothing to draw the result is an empty rectangle on the slot's centre, such as 30, 24
    // in a slot of 60 x 48, not one at the origin.
    const CUIRect r = FitItemIcon(f.slot, f.source);
    EXPECT_TRUE(r.left == f.expected.left && r.top == f.expected.top && r.right == f.expected.right &&
                r.bottom == f.expected.bottom)
        << f.slot.left << "," << f.slot.top << " " << f.source.right - f.source.left << " x "
        << f.source.bottom - f.source.top << " -> " << r.left << "," << r.top << "," << r.right << ","
        << r.bottom;
  }
}
