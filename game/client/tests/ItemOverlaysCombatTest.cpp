// The item overlays reached from the combat screen over the sample interface and a small rules level: a
// click on a quickbar's portrait opens that soldier's character sheet, and a container a soldier opens
// comes up in the looting overlay.
#include <gtest/gtest.h>

#include <memory>

#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CPlayerQuickbar.h"
#include "game/client/interface/elements/CPortraitImageButton.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerExchange.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerLooting.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/client/interface/inventory/CSectorInventory.h"
#include "game/client/interface/inventory/ItemOverlayEvents.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/ItemOverlaysWorld.h"
#include "game/client/tests/SampleArchives.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/tactical/CCombatItemContainer.h"

namespace {

// Runs the combat screen on a small rules level and drives it with a scripted pointer. A test sets
// cursor and buttons on device, Frame passes them through the desktop, and the outcome is read
// from the overlay windows, the soldiers and the level's containers.
class ItemOverlaysCombatTest : public ::testing::Test, public CombatHUDTesting::CCombatHUDLevel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            &cursor, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    // The combat module is switched on before the sources are set, so the HUD receives the level's
    // data on the screen it will be used from.
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    hud->SetSources(Sources());
  }
  void TearDown() override {
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  // Input is rebuilt from the device on each call, so whatever must last between frames is kept in
  // device.m_buttons. The counters advance after the update, so the desktop sees exactly the value
  // a test has written.
  void Frame() {
    CUIControls input(&device);
    input.Update();
    desktop->Update(input, 1.0f / 60.0f);
    for (int32_t& button : device.m_buttons) button = CCntrlMain::AdvanceCounter(button, button > 0);
  }
  // A single piece of the item, set up from its description. The description is dereferenced
  // unchecked, so the id has to exist in the level's database.
  Logic::BK::CItemStack Item(int16_t id) {
    Logic::BK::CItemStack s;
    Logic::BK::InitItemStack(s, *scene.world.database.FindItemDescription(id), 1);
    return s;
  }
  // The stacks of the item in the level's containers.
  int32_t Lying(int16_t id) {
    std::vector<Logic::BK::CCombatItem*> items;
    scene.level->GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_CONTAINER);
    int32_t n = 0;
    // The cast holds because the list was asked for containers alone.
    for (Logic::BK::CCombatItem* item : items)
      n += static_cast<Logic::BK::CCombatItemContainer*>(item)->GetContainer().CountStacksOf(id);
    return n;
  }
  // War comes with a reset of the peace time; peace after some quiet seconds.
  bool SetPeace(bool peace) {
    if (!peace) scene.level->SetForceReset();
    scene.level->UpdateCombatState(peace ? 4.0f : 0.0f);
    return scene.level->IsPeaceful() == peace;
  }
  // One frame just hovers, so the button is already under the pointer when the press arrives. Then
  // come a frame with 1 for the press and one with -1 for the release; the final 0 is seen by the
  // next frame.
  void Click(int x, int y) {
    device.m_cursorX = x;
    device.m_cursorY = y;
    Frame();
    device.m_buttons[0] = 1;
    Frame();
    device.m_buttons[0] = -1;
    Frame();
    device.m_buttons[0] = 0;
  }

  // The first button of the window's tree that sends the command.
  static const CUIWindow* FindButton(const CUIWindow& window, int32_t command) {
    for (const CUIWindow* child : window.GetChildren()) {
      if (auto* button = dynamic_cast<const CUIWindowButtonElement*>(child);
          button && button->m_command == command)
        return child;
      if (const CUIWindow* found = FindButton(*child, command)) return found;
    }
    return nullptr;
  }

  SampleArchivesTesting::CSampleArchives archives;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  // Belongs to the desktop; invalid once TearDown has reset it.
  Client::Interface::CCombatHUD* hud = nullptr;
};

TEST_F(ItemOverlaysCombatTest, AClickOnAPortraitOpensThatSoldiersSheet) {
  // One frame runs first so that the HUD has been updated from its sources before the quickbar is
  // read.
  Frame();
  Client::Interface::CPlayerQuickbar* bar = hud->GetQuickbar(1);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetPortraitButton(), nullptr);
  const CUIRect r = bar->GetPortraitButton()->GetRect();
  Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayCharacter);
  // Compared by address: the sheet must show the very character the rules use, not a copy or
  // another soldier.
  EXPECT_EQ(desktop->GetCharacterOverlay()->GetCharacter(), &Soldier(1).GetCharacter());
}

TEST_F(ItemOverlaysCombatTest, AContainerASoldierOpensComesUpInTheLootingOverlay) {
  Logic::BK::CCombatItemContainer* box =
      Logic::BK::CCombatItemContainer::Create(*scene.level, CMatVector3(50, 0, 40), nullptr, 1, -1, false, 0);
  ASSERT_NE(box, nullptr);
  Logic::BK::CItemStack knife;
  Logic::BK::InitItemStack(knife, *scene.world.database.FindItemDescription(CombatHUDTesting::kKnife), 1);
  box->GetContainer().SetSlot(0, knife);
  Logic::BK::CCharacterEvent other;
  // The same container id under another event type must be ignored, so it is the type that decides
  // and not a valid value.
  other.type = 13;
  other.value = box->GetId();
  EXPECT_FALSE(Client::Interface::OpenItemOverlayForEvent(*desktop, *scene.level, Soldier(0), other));
  Logic::BK::CCharacterEvent opened;
  opened.type = Logic::BK::CHAREVENT_CONTAINER_OPENED;
  opened.value = box->GetId();
  ASSERT_TRUE(Client::Interface::OpenItemOverlayForEvent(*desktop, *scene.level, Soldier(0), opened));
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayLooting);
  // One overlay at a time.
  EXPECT_FALSE(Client::Interface::OpenItemOverlayForEvent(*desktop, *scene.level, Soldier(1), opened));
  auto& looting = *static_cast<Client::Interface::CPlayerLooting*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayLooting));
  // The player presses "take all" and then the close button.
  for (int frame = 0; frame < 40; ++frame) Frame();
  const CUIWindow* takeAll = FindButton(looting, Client::Interface::CPlayerLooting::kTakeAllCommand);
  ASSERT_NE(takeAll, nullptr);
  Click((takeAll->GetRect().left + takeAll->GetRect().right) / 2,
        (takeAll->GetRect().top + takeAll->GetRect().bottom) / 2);
  // This is the overlay's own inventory. The box and the soldier are checked after the overlay has
  // closed.
  EXPECT_EQ(looting.GetInventory().CountItem(CombatHUDTesting::kKnife), 1);
  const CUIRect close = looting.GetElements().GetRect(Client::Interface::CPlayerLooting::kCloseButton);
  Click((close.left + close.right) / 2, (close.top + close.bottom) / 2);
  // Closing by the button also takes time, so the frames run before the overlay number is read.
  for (int frame = 0; frame < 40; ++frame) Frame();
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayNone);
  EXPECT_TRUE(box->GetContainer().IsEmpty());
  // The knife has left the box and is counted once with the soldier, so closing neither lost nor
  // doubled it.
  EXPECT_EQ(Soldier(0).GetCharacter().inventory.CountItem(CombatHUDTesting::kKnife), 1);
}

// The militia overlay opened in the running level lists the weapons and clothing of the level's open
// containers on its ground page. At war the page shows them but nothing can be taken; at peace a click on
// the rifle arms the militia, and his old rifle lies in the level at once.
TEST_F(ItemOverlaysCombatTest, TheMilitiasGroundPageReachesTheLevelsContainersOnlyAtPeace) {
  Logic::BK::CCombat& level = *scene.level;
  Logic::BK::CCombatItemContainer* box =
      Logic::BK::CCombatItemContainer::Create(level, CMatVector3(50, 0, 40), nullptr, 1, -1, false, 0);
  ASSERT_NE(box, nullptr);
  // The bandage takes the lower key on purpose: the rifle can come first on the page just if the
  // bandage is filtered out before the slots are numbered.
  box->GetContainer().SetSlot(0, Item(CombatHUDTesting::kBandage));
  box->GetContainer().SetSlot(1, Item(CombatHUDTesting::kBurstRifle));
  // Another soldier of the squad stands in for the militia: what matters is his equipment.
  Logic::BK::CWorldCharacter& volunteer = Soldier(1).GetCharacter();
  // A copy, because the slot it is read from holds the new rifle after the click at peace.
  const Logic::BK::CItemStack old = volunteer.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0);
  ASSERT_FALSE(old.IsEmpty());
  auto& militia = *static_cast<Client::Interface::CPlayerMilitia*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayMilitia));
  // War comes first because that pass must change nothing. The peaceful pass takes the rifle out
  // of the box, and a refusal could not be shown after it.
  for (const bool peace : {false, true}) {
    SCOPED_TRACE(peace ? "at peace" : "at war");
    ASSERT_TRUE(SetPeace(peace));
    // Show hands over the data before the overlay opens, and it is called again in the second pass
    // so that the page starts afresh.
    militia.Show(Soldier(1).GetPosition(), &Soldier(0).GetCharacter(), &volunteer, &scene.world.database,
                 nullptr, &level);
    desktop->OpenOverlay(Client::Interface::kOverlayMilitia);
    for (int frame = 0; frame < 40; ++frame) Frame();
    Client::Interface::CSectorInventory& ground = militia.GetGround();
    ASSERT_NE(ground.StackAt(0), nullptr);
    EXPECT_EQ(ground.StackAt(0)->id, CombatHUDTesting::kBurstRifle);
    EXPECT_EQ(ground.StackAt(1), nullptr);  // the bandage is nothing a militia wears
    EXPECT_EQ(ground.GetPageCount(), 1);
    const CUIRect r = ground.GetSlot(0)->GetRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    desktop->CloseOverlay();
    // Read from the volunteer himself after the overlay has closed, so this checks the result in
    // the rules and not the picture on the screen.
    EXPECT_EQ(volunteer.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).id,
              peace ? CombatHUDTesting::kBurstRifle : old.id);
    EXPECT_EQ(Lying(CombatHUDTesting::kBurstRifle), peace ? 0 : 1);
    // His old rifle appears in the level exactly when the new one disappears from it: the two
    // trade places and none is lost.
    EXPECT_EQ(Lying(old.id), peace ? 1 : 0);
    // The bandage that the page left out must still be in the box after both passes.
    EXPECT_EQ(Lying(CombatHUDTesting::kBandage), 1);
  }
}

// Thirteen rifles fill the militia's twelve ground slots and one of a second page; its page buttons turn
// to it and back.
TEST_F(ItemOverlaysCombatTest, TheMilitiasGroundPageButtonsTurnToTheRiflesThatDoNotFitOnTheFirst) {
  Logic::BK::CCombatItemContainer* box =
      Logic::BK::CCombatItemContainer::Create(*scene.level, CMatVector3(50, 0, 40), nullptr, 1, -1, false, 0);
  ASSERT_NE(box, nullptr);
  Logic::BK::CItemStack rifle = Item(CombatHUDTesting::kBurstRifle);
  // Keys 0 to 11, one for each slot of the first page.
  for (int32_t key = 0; key < 12; ++key) box->GetContainer().SetSlot(key, rifle);
  rifle.condition = 33;  // the one to find on the second page
  // The same variable is reused with a changed condition. The checks below expect 33 from this
  // stack and not from the last of the first twelve, which tells the two pages apart.
  box->GetContainer().SetSlot(12, rifle);
  ASSERT_TRUE(SetPeace(true));
  auto& militia = *static_cast<Client::Interface::CPlayerMilitia*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayMilitia));
  militia.Show(Soldier(1).GetPosition(), &Soldier(0).GetCharacter(), &Soldier(1).GetCharacter(),
               &scene.world.database, nullptr, scene.level.get());
  desktop->OpenOverlay(Client::Interface::kOverlayMilitia);
  for (int frame = 0; frame < 40; ++frame) Frame();
  Client::Interface::CSectorInventory& ground = militia.GetGround();
  ASSERT_EQ(ground.GetSlotsPerPage(), 12);
  EXPECT_EQ(ground.GetPageCount(), 2);
  CElementTable& buttons = ground.GetScroll().GetTable();
  // Looks up the button's rectangle at the moment of the press and clicks its middle, so the real
  // pointer path is used instead of a direct call.
  const auto press = [&](uint32_t button) {
    const CUIRect r = buttons.GetRect(button);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Positions of the two buttons in the scroll's element table, 0 and 1.
  enum : uint32_t { kUp, kDown };
  press(kDown);
  EXPECT_EQ(ground.GetPage(), 1);
  ASSERT_NE(ground.StackAt(0), nullptr);
  // StackAt counts from the start of the shown page, so index 0 on page 1 is the thirteenth rifle.
  EXPECT_EQ(ground.StackAt(0)->condition, 33);
  EXPECT_EQ(ground.StackAt(1), nullptr);
  press(kDown);  // there is no third page
  // The press is harmless on the last page: the number neither grows nor wraps round to 0.
  EXPECT_EQ(ground.GetPage(), 1);
  press(kUp);
  EXPECT_EQ(ground.GetPage(), 0);
  // Index 11 is the last slot of the full first page, so turning back has filled all twelve again.
  ASSERT_NE(ground.StackAt(11), nullptr);
  EXPECT_NE(ground.StackAt(11)->condition, 33);
  desktop->CloseOverlay();
}

// The trade overlay opened in the running level lists everything of the level's open containers on its
// ground page; a click on the rifle there sells it to the trader at peace, and nothing at war.
TEST_F(ItemOverlaysCombatTest, TheTradersGroundPageSellsFromTheLevelsContainersOnlyAtPeace) {
  Logic::BK::CCombat& level = *scene.level;
  Logic::BK::CCombatItemContainer* box =
      Logic::BK::CCombatItemContainer::Create(level, CMatVector3(50, 0, 40), nullptr, 1, -1, false, 0);
  ASSERT_NE(box, nullptr);
  box->GetContainer().SetSlot(0, Item(CombatHUDTesting::kBurstRifle));
  box->GetContainer().SetSlot(1, Item(CombatHUDTesting::kBandage));
  Logic::BK::CWorldFinances finances(&scene.world.database, nullptr, {}, nullptr, nullptr);
  Logic::BK::CWorldTrader trader("Dealer", scene.world.random, &scene.world.database);
  // Enough to pay for the rifle, so a refused sale at war cannot be put down to an empty purse.
  trader.money = 100000;
  // Worked out from a freshly made rifle, which equals the one put in the box.
  const int32_t price =
      Logic::BK::GetItemStackSellValue(scene.world.database, Item(CombatHUDTesting::kBurstRifle));
  auto& trade = *static_cast<Client::Interface::CPlayerTrade*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayTrade));
  // At war first, while the rifle is still in the box; the sale at peace removes it.
  for (const bool peace : {false, true}) {
    SCOPED_TRACE(peace ? "at peace" : "at war");
    ASSERT_TRUE(SetPeace(peace));
    trade.Show(&Soldier(0).GetCharacter(), &Soldier(1).GetCharacter(), &trader, &finances, nullptr, &level);
    desktop->OpenOverlay(Client::Interface::kOverlayTrade);
    for (int frame = 0; frame < 40; ++frame) Frame();
    Client::Interface::CSectorInventory& ground = trade.GetGround();
    // This page applies no filter of what can be worn, so the bandage is listed as well, in the
    // order of the keys.
    ASSERT_TRUE(ground.StackAt(0) && ground.StackAt(1));
    EXPECT_EQ(ground.StackAt(0)->id, CombatHUDTesting::kBurstRifle);
    EXPECT_EQ(ground.StackAt(1)->id, CombatHUDTesting::kBandage);
    const CUIRect r = ground.GetSlot(0)->GetRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The balance is what the player owes. A sale makes it negative by the price, since the trader
    // now owes him.
    EXPECT_EQ(trade.GetBalance(), peace ? -price : 0);
    // These are the goods as the open overlay shows them; the trader's own stock is checked after
    // the loop.
    EXPECT_EQ(trade.GetGoods()->CountStacksOf(CombatHUDTesting::kBurstRifle), peace ? 1 : 0);
    EXPECT_EQ(Lying(CombatHUDTesting::kBurstRifle), peace ? 0 : 1);
    desktop->CloseOverlay();
    EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayNone);
  }
  EXPECT_EQ(trader.GetStock().CountStacksOf(CombatHUDTesting::kBurstRifle), 1);
  // One price has left the trader after two openings and closings, so closing at war has paid
  // nothing.
  EXPECT_EQ(trader.money, 100000 - price);
  EXPECT_EQ(Lying(CombatHUDTesting::kBandage), 1);
}

}  // namespace

namespace {

// The character sheet on the sample interface over the sample's soldiers, handled with the pointer.
class ItemOverlaysSheetTest : public ::testing::Test, public ItemOverlaysTesting::CItemOverlaysWorld {
 protected:
  void SetUp() override {
    // Checked before anything is mounted, because the tests use the soldier without a further
    // check.
    ASSERT_NE(ansel, nullptr);
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            nullptr, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
  }
  void TearDown() override {
    // The desktop is destroyed before the archives are unmounted and the display is released.
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  // Without a rectangle the pointer stays where it was. The button is written on each call, so a
  // call without arguments also means that it is up.
  void Frame(const CUIRect* at = nullptr, int32_t button = 0) {
    if (at != nullptr) {
      device.m_cursorX = (at->left + at->right) / 2;
      device.m_cursorY = (at->top + at->bottom) / 2;
    }
    device.m_buttons[0] = button;
    input.Update();
    desktop->Update(input, 1.0f / 60.0f);
  }
  // Pressed over one place, moved while held, released over the other.
  void Drag(const CUIRect& from, const CUIRect& to) {
    Frame(&from);
    Frame(&from, 1);
    Frame(&to, 1);
    Frame(&to, 0);
    Frame(&to, 0);
  }

  SampleArchivesTesting::CSampleArchives archives;
  // Declared ahead of input, which is built with its address.
  CScriptedInput device;
  CUIControls input{&device};  // a drag lives in the input state from frame to frame
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

TEST_F(ItemOverlaysSheetTest, ACapDraggedOntoTheHeadIsWornAndRecordedAsClothing) {
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 4) = Stack(ItemOverlaysTesting::kOverlayCap);
  Client::Interface::CPlayerCharacter& sheet = *desktop->GetCharacterOverlay();
  // The sources come first, then the character, and the overlay opens last, so that it has its
  // data from the first frame.
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  sheet.Show(ansel, {});
  desktop->OpenOverlay(Client::Interface::kOverlayCharacter);
  for (int frame = 0; frame < 40; ++frame) Frame();
  Client::Interface::CPlayerInventorySlot* bag = sheet.GetPlaceSlot(Logic::BK::SLOT_BACKPACK, 4);
  Client::Interface::CPlayerInventorySlot* head = sheet.GetPlaceSlot(Logic::BK::SLOT_CAP, 0);
  ASSERT_NE(bag, nullptr);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(bag->GetStack().id, ItemOverlaysTesting::kOverlayCap);  // the place shows the working copy
  Drag(bag->GetRect(), head->GetRect());
  // Checked while the sheet is still open: the drop reaches the soldier's own inventory at once
  // and does not wait for closing.
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0).id, ItemOverlaysTesting::kOverlayCap);
  EXPECT_TRUE(ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 4).IsEmpty());
  // Changes are kept by the player's id and by kind, so the cap has to be noted for this soldier
  // and as clothing.
  EXPECT_TRUE(sheet.HasChangeFlag(ansel->playerId, Client::Interface::CPlayerCharacter::kChangedClothing));
  // The place on the sheet must follow the change in the inventory without the sheet being shown
  // again.
  EXPECT_EQ(head->GetStack().id, ItemOverlaysTesting::kOverlayCap);
}

TEST_F(ItemOverlaysSheetTest, AGrenadeDraggedToTheOtherBackpackInTheExchangeIsHisOnceItCloses) {
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(ansel->inventory);
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(corra->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 5) = Stack(ItemOverlaysTesting::kOverlayGrenade);
  auto& exchange = *static_cast<Client::Interface::CPlayerExchange*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayExchange));
  exchange.Show(ansel, corra, database.get());
  desktop->OpenOverlay(Client::Interface::kOverlayExchange);
  for (int frame = 0; frame < 40; ++frame) Frame();
  // The first argument picks the person, 0 for the one who opened the exchange and 1 for his
  // partner, the second the backpack place.
  Client::Interface::CPlayerInventorySlot* from = exchange.GetBackpackSlot(0, 5);
  Client::Interface::CPlayerInventorySlot* weapons = exchange.GetBackpackSlot(1, 0);
  Client::Interface::CPlayerInventorySlot* to = exchange.GetBackpackSlot(1, 7);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(weapons, nullptr);
  ASSERT_NE(to, nullptr);
  Drag(from->GetRect(), weapons->GetRect());  // a weapons-only place takes no grenade
  // The refused drop leaves the grenade in place 5, so the next drag can start from the same slot.
  EXPECT_EQ(exchange.GetInventory(0).GetSlotStack(Logic::BK::SLOT_BACKPACK, 5).id,
            ItemOverlaysTesting::kOverlayGrenade);
  Drag(from->GetRect(), to->GetRect());
  // Until the overlay closes the move is checked in the exchange's own two inventories; closing
  // carries it over to the soldiers.
  EXPECT_TRUE(exchange.GetInventory(0).GetSlotStack(Logic::BK::SLOT_BACKPACK, 5).IsEmpty());
  EXPECT_EQ(exchange.GetInventory(1).GetSlotStack(Logic::BK::SLOT_BACKPACK, 7).id,
            ItemOverlaysTesting::kOverlayGrenade);
  EXPECT_EQ(to->GetStack().id, ItemOverlaysTesting::kOverlayGrenade);
  desktop->CloseOverlay();
  EXPECT_EQ(corra->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 7).id,
            ItemOverlaysTesting::kOverlayGrenade);
  // Counted over the whole inventory, so a second grenade left in any other place would show as
  // well.
  EXPECT_EQ(ansel->inventory.CountItem(ItemOverlaysTesting::kOverlayGrenade), 0);
}

TEST_F(ItemOverlaysSheetTest, ADragToTheTraderSellsAndADragBackBuysAtTheTradersPrices) {
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3) = Stack(ItemOverlaysTesting::kOverlayMedikit);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 4) = Stack(ItemOverlaysTesting::kOverlayCoins, 5);
  // The keys are collected first, since removing slots while walking over them would pull the
  // entries away from under the loop.
  std::vector<int32_t> keys;
  for (const auto& [key, stack] : trader->GetStock().GetSlots()) keys.push_back(key);
  for (int32_t key : keys) trader->GetStock().RemoveSlot(key);
  // Both sides start with 10000, so the closing check can expect a sum of 20000 whatever the
  // prices are.
  trader->money = 10000;
  Finances().money = 10000;
  auto& trade = *static_cast<Client::Interface::CPlayerTrade*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayTrade));
  trade.Show(ansel, tamsin, trader, &Finances(), nullptr, nullptr);
  desktop->OpenOverlay(Client::Interface::kOverlayTrade);
  for (int frame = 0; frame < 40; ++frame) Frame();
  // Side 0 is the mercenary's backpack and side 1 the trader's goods. The stock is empty, so the
  // third goods slot is free to drop on.
  Client::Interface::CPlayerInventorySlot* medikit = trade.GetDragSlot(0, 3);
  Client::Interface::CPlayerInventorySlot* coins = trade.GetDragSlot(0, 4);
  Client::Interface::CPlayerInventorySlot* goods = trade.GetDragSlot(1, 2);
  Client::Interface::CPlayerInventorySlot* back = trade.GetDragSlot(0, 9);
  ASSERT_TRUE(medikit && coins && goods && back);
  Drag(coins->GetRect(), goods->GetRect());  // money is no ware
  EXPECT_EQ(trade.GetBalance(), 0);
  // The refused coins remain in the backpack with their full count of 5.
  EXPECT_EQ(trade.GetInventory().CountItem(ItemOverlaysTesting::kOverlayCoins), 5);
  // Copied before the drag empties the place, as both prices are worked out from this very stack.
  const Logic::BK::CItemStack sold = trade.GetInventory().GetSlotStack(Logic::BK::SLOT_BACKPACK, 3);
  Drag(medikit->GetRect(), goods->GetRect());
  const int32_t sell = Logic::BK::GetItemStackSellValue(*database, sold);
  EXPECT_EQ(trade.GetBalance(), -sell);
  EXPECT_EQ(trade.GetGoods()->CountStacksOf(ItemOverlaysTesting::kOverlayMedikit), 1);
  EXPECT_EQ(trade.GetInventory().CountItem(ItemOverlaysTesting::kOverlayMedikit), 0);
  Drag(goods->GetRect(), back->GetRect());
  // Selling and buying back costs the difference. With a value of 100 and a sell value of 40, the
  // balance goes from -40 to 60.
  EXPECT_EQ(trade.GetBalance(), Logic::BK::GetItemStackValue(sold, *database) - sell);
  EXPECT_EQ(trade.GetInventory().GetSlotStack(Logic::BK::SLOT_BACKPACK, 9).id,
            ItemOverlaysTesting::kOverlayMedikit);
  // The purse cannot pay what is owed: closing leaves the trade open and nothing paid or moved.
  Finances().money = trade.GetBalance() - 1;
  desktop->CloseOverlay();
  // The refused closing keeps the overlay open, so the trade can be finished after the purse has
  // been filled again.
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayTrade);
  EXPECT_EQ(trade.GetDialogText(), Client::Interface::CPlayerTrade::kTextNoRoom);
  EXPECT_EQ(ansel->inventory.CountItem(ItemOverlaysTesting::kOverlayMedikit),
            1);  // still the one he came with
  EXPECT_EQ(trader->money, 10000);
  Finances().money = 10000;
  desktop->CloseOverlay();
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayNone);
  // What the player pays is what the trader receives: the purse falls and the trader's money rises
  // by the same balance, so the sum stays at 20000.
  EXPECT_EQ(Finances().money + trader->money, 20000);
  EXPECT_EQ(ansel->inventory.CountItem(ItemOverlaysTesting::kOverlayMedikit), 1);
}

TEST_F(ItemOverlaysSheetTest, ARifleDraggedOutOfABodyLandsInTheBackpackAndLeavesTheBody) {
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(ansel->inventory);
  // A local container stands for the body. The overlay works on it by address and is closed before
  // the test ends and destroys it.
  Logic::BK::CContainer body(0, database.get());
  body.SetSlot(0, Stack(ItemOverlaysTesting::kOverlayRifle));
  body.SetSlot(1, Stack(ItemOverlaysTesting::kOverlayRifleRounds, 10));
  auto& looting = *static_cast<Client::Interface::CPlayerLooting*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayLooting));
  looting.Show(ansel, &body, &Finances());
  desktop->OpenOverlay(Client::Interface::kOverlayLooting);
  for (int frame = 0; frame < 40; ++frame) Frame();
  Client::Interface::CPlayerInventorySlot* rifle = looting.GetDragSlot(1, 0);
  // Backpack place 1 is one of the three weapon places, place 6 one of the others.
  Client::Interface::CPlayerInventorySlot* weapons = looting.GetDragSlot(0, 1);
  Client::Interface::CPlayerInventorySlot* other = looting.GetDragSlot(0, 6);
  ASSERT_TRUE(rifle && weapons && other);
  Drag(rifle->GetRect(), other->GetRect());  // a rifle lies only in a weapons place
  // The refused drop must not put the rifle into some other place either, so the whole inventory
  // is counted.
  EXPECT_EQ(looting.GetInventory().CountItem(ItemOverlaysTesting::kOverlayRifle), 0);
  Drag(rifle->GetRect(), weapons->GetRect());
  EXPECT_EQ(looting.GetInventory().GetSlotStack(Logic::BK::SLOT_BACKPACK, 1).id,
            ItemOverlaysTesting::kOverlayRifle);
  // Closing carries the result out of the overlay, to the body as well as to the soldier.
  desktop->CloseOverlay();
  EXPECT_EQ(body.CountStacksOf(ItemOverlaysTesting::kOverlayRifle), 0);
  // One stack, although it holds 10 rounds: what was not dragged stays in the body.
  EXPECT_EQ(body.CountStacksOf(ItemOverlaysTesting::kOverlayRifleRounds), 1);
  EXPECT_EQ(ansel->inventory.CountItem(ItemOverlaysTesting::kOverlayRifle), 1);
}

TEST_F(ItemOverlaysSheetTest, WhatTheMilitiaOverlayDropsOnTheMapGoesBackToWhereItWasTaken) {
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 6) = Stack(ItemOverlaysTesting::kOverlayGrenade);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 7) = Stack(ItemOverlaysTesting::kOverlayVest);
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(volunteer.inventory);
  auto& militia = *static_cast<Client::Interface::CPlayerMilitia*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayMilitia));
  // The last argument is null here, where the tests in a running level pass the level.
  militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
  desktop->OpenOverlay(Client::Interface::kOverlayMilitia);
  for (int frame = 0; frame < 40; ++frame) Frame();
  Client::Interface::CPlayerInventorySlot* grenade = militia.GetDragSlot(0, 6);
  Client::Interface::CPlayerInventorySlot* vest = militia.GetDragSlot(0, 7);
  // The militia's side is addressed by the equipment slot, while side 0 above uses the backpack
  // place.
  Client::Interface::CPlayerInventorySlot* hisVest = militia.GetDragSlot(1, Logic::BK::SLOT_VEST);
  ASSERT_TRUE(grenade && vest && hisVest && militia.GetRemoveButton());
  Drag(vest->GetRect(), hisVest->GetRect());
  EXPECT_EQ(militia.GetMilitiaInventory().GetSlotStack(Logic::BK::SLOT_VEST, 0).id,
            ItemOverlaysTesting::kOverlayVest);
  // The remove button is used as a drop target here. The grenade leaves the overlay's inventory
  // and is held among the removed items until closing.
  Drag(grenade->GetRect(), militia.GetRemoveButton()->GetRect());
  EXPECT_EQ(militia.GetRemovedCount(), 1u);
  EXPECT_EQ(militia.GetInventory().CountItem(ItemOverlaysTesting::kOverlayGrenade), 0);
  desktop->CloseOverlay();
  // No level: nothing can lie there, so the grenade is back in its place.
  EXPECT_EQ(militia.GetRemovedCount(), 0u);
  // It returns to place 6 exactly, not merely to the first free one.
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 6).id,
            ItemOverlaysTesting::kOverlayGrenade);
  // The vest given in the same session is kept, so returning the grenade does not undo the other
  // changes.
  EXPECT_EQ(volunteer.inventory.GetSlotStack(Logic::BK::SLOT_VEST, 0).id, ItemOverlaysTesting::kOverlayVest);
}

}  // namespace
