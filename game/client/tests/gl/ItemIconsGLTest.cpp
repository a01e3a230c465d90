// Item icons stay inside their slots on the GL face at 1280 x 800, over the sample interface and rules: the
// rifle's icon is twice as wide as a backpack place and wider than the militia's weapon place, yet it
// stands in each slot that shows it (the mercenary's backpack, the character sheet's and the militia's
// places, the ground list, the trader's goods, the quickbar's hands, the laptop shop's catalogue), centred
// and shrunk to fit, and the slots around it show none of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CPlayerQuickbar.h"
#include "game/client/interface/inventory/CInventoryPanel.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/client/interface/laptop/CLaptopBrowserWeaponShopWindow.h"
#include "game/client/tests/ItemOverlaysWorld.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
using Client::Interface::CPlayerInventorySlot;

// The rifle's body and the rounds' tips on their sheets, twice over as the interface draws a white element:
// red and green full, blue well below them. No face, frame, plate or text of the item screens looks so.
bool IconYellow(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  return r >= 0xC0 && g >= 0xB0 && b + 0x30 <= g;
}

class ItemIconsGL : public ::testing::Test, public ItemOverlaysTesting::CItemOverlaysWorld {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    desktop = std::make_unique<Client::Interface::CDesktop>(
        "", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, kWidth, kHeight}, nullptr, nullptr,
        nullptr);
    desktop->CreateScreens(nullptr);
    ASSERT_NE(ansel, nullptr);
    ASSERT_NE(trader, nullptr);
  }
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  void Open(int overlay) {
    desktop->OpenOverlay(overlay);
    ASSERT_EQ(desktop->GetOverlayNumber(), overlay);
    for (int frame = 0; frame < 40; ++frame) {
      CUIControls input(&device);
      input.Update();
      desktop->Update(input, 1.0f / 60.0f);
    }
  }
  // The desktop's picture, or one window's alone.
  std::vector<uint32_t> Picture(CUIWindow* window = nullptr) {
    CDspView* view = InterfacePixels::BeginInterfacePicture(display);
    CUIDisplay& ui = desktop->GetDisplay();
    ui.BeginFrame();
    if (window)
      window->Render(ui, 0);
    else
      desktop->Render(ui, 0);
    return InterfacePixels::FinishInterfacePicture(ui, display, view, kWidth, kHeight);
  }
  static int CountYellow(const std::vector<uint32_t>& pixels, const CUIRect& r) {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kHeight); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kWidth); ++x)
        n += IconYellow(InterfacePixels::At(pixels, kWidth, x, y));
    return n;
  }
  // The icon's pixels are inside the slot and none in a band 3 pixels wide around it; a wide icon (the
  // rifle's) spans the slot's width from 2 pixels inside each edge, give or take the condition bar.
  static void ExpectIconInside(const std::vector<uint32_t>& pixels, const CPlayerInventorySlot* slot,
                               bool spansWidth) {
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->GetDescription(), nullptr);
    ExpectIconInside(pixels, slot->GetRect(), spansWidth);
  }
  static void ExpectIconInside(const std::vector<uint32_t>& pixels, const CUIRect& r, bool spansWidth) {
    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                 std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top));
    const int inside = CountYellow(pixels, r);
    EXPECT_GT(inside, 10) << "the icon is drawn in its slot";
    const CUIRect band{int16_t(r.left - 3), int16_t(r.top - 3), int16_t(r.right + 3), int16_t(r.bottom + 3)};
    EXPECT_EQ(CountYellow(pixels, band) - inside, 0) << "no part of the icon outside its slot";
    if (!spansWidth) return;
    int left = r.right, right = r.left;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (IconYellow(InterfacePixels::At(pixels, kWidth, x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_LE(left, r.left + 8);
    EXPECT_GE(right, r.right - 6);
  }

  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

TEST_F(ItemIconsGL, TheRifleStaysInsideTheBackpackTheMilitiasWeaponPlaceAndTheGround) {
  auto& militia = *static_cast<Client::Interface::CPlayerMilitia*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayMilitia));
  Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 0) = Stack(ItemOverlaysTesting::kOverlayRifle);
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  Clear(volunteer.inventory);
  volunteer.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0) = Stack(ItemOverlaysTesting::kOverlayRifle);
  militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
  Open(Client::Interface::kOverlayMilitia);
  // A rifle on the ground's first place, in the red look of a ground out of reach.
  CPlayerInventorySlot* ground = militia.GetGround().GetSlot(0);
  ASSERT_NE(ground, nullptr);
  ground->SetItem(Stack(ItemOverlaysTesting::kOverlayRifle), &Item(ItemOverlaysTesting::kOverlayRifle));
  ASSERT_FALSE(ground->m_usable);
  const std::vector<uint32_t> pixels = Picture();
  ASSERT_FALSE(pixels.empty());
  const CPlayerInventorySlot* backpack = militia.GetPanel().GetSlot(0);
  const CPlayerInventorySlot* weapon = militia.GetDragSlot(1, Logic::BK::SLOT_WEAPON);
  ASSERT_NE(weapon, nullptr);
  ASSERT_LT(backpack->GetRect().right - backpack->GetRect().left, 128);
  ASSERT_LT(weapon->GetRect().right - weapon->GetRect().left, 128);
  ExpectIconInside(pixels, backpack, true);
  ExpectIconInside(pixels, weapon, true);
  ExpectIconInside(pixels, ground, true);
  // The next backpack place shows nothing of its neighbour's rifle.
  EXPECT_EQ(CountYellow(pixels, militia.GetPanel().GetSlot(1)->GetRect()), 0);
  militia.Close();
}

TEST_F(ItemIconsGL, TheCharacterSheetKeepsARifleInsideItsWeaponPlaceAndItsBackpackPlace) {
  Client::Interface::CPlayerCharacter& sheet = *desktop->GetCharacterOverlay();
  Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0) = Stack(ItemOverlaysTesting::kOverlayRifle);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 0) = Stack(ItemOverlaysTesting::kOverlayRifle);
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  sheet.Show(ansel, {});
  Open(Client::Interface::kOverlayCharacter);
  const std::vector<uint32_t> pixels = Picture();
  ASSERT_FALSE(pixels.empty());
  ExpectIconInside(pixels, sheet.GetPlaceSlot(Logic::BK::SLOT_WEAPON, 0), true);
  ExpectIconInside(pixels, sheet.GetPlaceSlot(Logic::BK::SLOT_BACKPACK, 0), true);
  const CPlayerInventorySlot* next = sheet.GetPlaceSlot(Logic::BK::SLOT_BACKPACK, 1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(CountYellow(pixels, next->GetRect()), 0);
}

TEST_F(ItemIconsGL, TheTradersRifleStaysInsideItsGoodsPlace) {
  auto& trade = *static_cast<Client::Interface::CPlayerTrade*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayTrade));
  Clear(ansel->inventory);
  for (const auto& [key, stack] : std::map<int32_t, Logic::BK::CItemStack>(trader->GetStock().GetSlots()))
    trader->GetStock().RemoveSlot(key);
  trader->GetStock().SetSlot(0, Stack(ItemOverlaysTesting::kOverlayRifle));
  trade.Show(ansel, tamsin, trader, &Finances(), nullptr, nullptr);
  Open(Client::Interface::kOverlayTrade);
  const std::vector<uint32_t> pixels = Picture();
  ASSERT_FALSE(pixels.empty());
  const CPlayerInventorySlot* goods = trade.GetDragSlot(1, 0);
  ASSERT_NE(goods, nullptr);
  ExpectIconInside(pixels, goods, true);
  EXPECT_EQ(CountYellow(pixels, trade.GetDragSlot(1, 1)->GetRect()), 0);
  trade.Close();
}

TEST_F(ItemIconsGL, TheQuickbarsHandsShrinkTheRifleAndTheRoundsIntoTheirButtons) {
  CUIWindow screen{0, 0, kWidth, kHeight, 0};
  auto* quickbar =
      new Client::Interface::CPlayerQuickbar(desktop.get(), CUIRect{0, 40, 264, 126}, 0, nullptr);
  screen.AddChild(quickbar);
  for (int n = 0; n < 3; ++n) ASSERT_NE(quickbar->GetHandSlot(n), nullptr);
  const int16_t ids[3] = {ItemOverlaysTesting::kOverlayRifle, ItemOverlaysTesting::kOverlayRifle,
                          ItemOverlaysTesting::kOverlayRifleRounds};
  for (int n = 0; n < 3; ++n)
    quickbar->GetHandSlot(n)->SetItem(Stack(ids[n], n == 2 ? 20 : 1), &Item(ids[n]));
  const std::vector<uint32_t> pixels = Picture(&screen);
  ASSERT_FALSE(pixels.empty());
  ExpectIconInside(pixels, quickbar->GetHandSlot(0), true);
  ExpectIconInside(pixels, quickbar->GetHandSlot(1), true);
  ExpectIconInside(pixels, quickbar->GetHandSlot(2), false);
}

TEST_F(ItemIconsGL, TheLaptopShopsCatalogueKeepsTheRifleInsideItsIconButton) {
  CUIWindow screen{0, 0, kWidth, kHeight, 0};
  auto* cell = new Client::Interface::CLaptopWeaponShopItemWindow(desktop.get(), CUIRect{300, 200, 548, 250});
  screen.AddChild(cell);
  cell->SetItem(Item(ItemOverlaysTesting::kOverlayRifle), 0);
  const CUIWindowElement* icon =
      cell->GetTable().GetWindow(Client::Interface::CLaptopWeaponShopItemWindow::kIcon);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->m_image, nullptr);
  // The button is narrower than the rifle's icon; the cell's name starts a few pixels right of it.
  ASSERT_LT(icon->GetRect().right - icon->GetRect().left, 128);
  const std::vector<uint32_t> pixels = Picture(&screen);
  ASSERT_FALSE(pixels.empty());
  ExpectIconInside(pixels, icon->GetRect(), true);
}

}  // namespace
