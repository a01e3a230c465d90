// The character sheet, the militia, the looting and the trade overlays on the GL face at 1280 x 800, over the
// sample interface and the sample's soldiers and trader: the attribute page's numbers stand out from their
// plate, the militia's panel and ground show what they hold, the pointed item's name, row titles and
// picture show in the looting overlay's information window, and the trader's wealth rolls from its first
// frame to its last.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerCharacterStats.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
#include "game/client/interface/inventory/CPlayerLooting.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/client/tests/ItemOverlaysWorld.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;

double Luminance(uint32_t rgb) {
  const auto channel = [](uint32_t v) {
    const double c = double(v & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

double Contrast(uint32_t a, uint32_t b) {
  const double x = Luminance(a), y = Luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

class ItemOverlaysGL : public ::testing::Test, public ItemOverlaysTesting::CItemOverlaysWorld {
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
  }
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  // Opens the overlay and lets it fade in.
  void Open(int overlay) {
    desktop->OpenOverlay(overlay);
    ASSERT_EQ(desktop->GetOverlayNumber(), overlay);
    for (int frame = 0; frame < 40; ++frame) {
      CUIControls input(&device);
      input.Update();
      desktop->Update(input, 1.0f / 60.0f);
    }
  }
  std::vector<uint32_t> Picture() {
    return InterfacePixels::DesktopPicture(display, *desktop, kWidth, kHeight);
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }
  // The pixel of the rectangle that stands out most from the colour.
  static uint32_t Ink(const std::vector<uint32_t>& pixels, const CUIRect& r, uint32_t plate) {
    uint32_t best = plate;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (Contrast(At(pixels, x, y), plate) > Contrast(best, plate)) best = At(pixels, x, y);
    return best;
  }
  static int64_t Sum(const std::vector<uint32_t>& pixels, const CUIRect& r) {
    int64_t sum = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) sum += int64_t(At(pixels, x, y) & 0xFF) * (x + 7 * y);
    return sum;
  }

  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

TEST_F(ItemOverlaysGL, TheAttributePageShowsItsNumbersLegiblyOnItsPlate) {
  Client::Interface::CPlayerCharacter& sheet = *desktop->GetCharacterOverlay();
  ansel->values[2] = 80;
  ansel->health = 64.0f;
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  sheet.Show(ansel, {});
  Open(Client::Interface::kOverlayCharacter);
  ASSERT_NE(sheet.GetStatsPage(), nullptr);
  const std::vector<uint32_t> pixels = Picture();
  ASSERT_FALSE(pixels.empty());
  Client::Interface::CElementTable& stats = sheet.GetStatsPage()->GetElements();
  const CUIRect page = stats.GetRect(Client::Interface::CPlayerCharacterStats::kTabContainer);
  ASSERT_GT(page.right - page.left, 100);
  // The plate between the value columns, and the numbers on it.
  const uint32_t plate = At(pixels, page.right - 20, page.top + 140);
  EXPECT_LT(Luminance(plate), 0.1);
  for (uint32_t n : {uint32_t(Client::Interface::CPlayerCharacterStats::kHealth),
                     uint32_t(Client::Interface::CPlayerCharacterStats::kHealthWound),
                     uint32_t(Client::Interface::CPlayerCharacterStats::kAttributes + 2),
                     uint32_t(Client::Interface::CPlayerCharacterStats::kLevel)}) {
    SCOPED_TRACE(n);
    EXPECT_GE(Contrast(Ink(pixels, stats.GetRect(n), plate), plate), 4.5);
  }
  // The wound shows (64 of 80); the attribute's own wound line, with no damage, stays empty.
  EXPECT_EQ(sheet.GetStatsPage()->GetView().text[Client::Interface::CPlayerCharacterStats::kHealthWound],
            "64");
  const CUIRect wound = stats.GetRect(Client::Interface::CPlayerCharacterStats::kAttributeWound);
  EXPECT_LT(Contrast(Ink(pixels, wound, plate), plate), 1.5);
}

TEST_F(ItemOverlaysGL, ThePointedItemOfALootedBodyShowsLegiblyInTheInformationWindow) {
  auto& looting = *static_cast<Client::Interface::CPlayerLooting*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayLooting));
  Clear(ansel->inventory);
  Logic::BK::CContainer body(0, database.get());
  body.SetSlot(0, Stack(ItemOverlaysTesting::kOverlayRifle));
  looting.Show(ansel, &body, &Finances());
  Open(Client::Interface::kOverlayLooting);
  Client::Interface::CPlayerItemInfo* info = looting.GetItemInfo();
  Client::Interface::CPlayerInventorySlot* rifle = looting.GetDragSlot(1, 0);
  ASSERT_TRUE(info && rifle);
  const CUIRect name = info->GetElements().GetRect(Client::Interface::CItemInfo::kName);
  const CUIRect frame = looting.GetElements().GetRect(Client::Interface::CPlayerLooting::kBackgroundFrame);
  ASSERT_GT(name.right - name.left, 100);
  // Nothing pointed at: the window is not drawn, the frame's plate shows where the name will be.
  const std::vector<uint32_t> before = Picture();
  ASSERT_FALSE(before.empty());
  const uint32_t framePlate = At(before, frame.right - 8, frame.bottom - 8);
  EXPECT_LT(Contrast(Ink(before, name, framePlate), framePlate), 1.5);
  // The soldier's name on the panel stands out from the frame.
  const CUIRect soldier = looting.GetPanel().GetElements().GetRect(Client::Interface::CInventoryPanel::kName);
  EXPECT_GE(Contrast(Ink(before, soldier, framePlate), framePlate), 4.5);

  const CUIRect slot = rifle->GetRect();
  device.m_cursorX = (slot.left + slot.right) / 2;
  device.m_cursorY = (slot.top + slot.bottom) / 2;
  for (int frame = 0; frame < 40; ++frame) {
    CUIControls input(&device);
    input.Update();
    desktop->Update(input, 1.0f / 60.0f);
  }
  const std::vector<uint32_t> after = Picture();
  ASSERT_FALSE(after.empty());
  // The window's own plate behind the name's right end, and the rifle's name on it.
  const uint32_t plate = At(after, name.right - 3, name.bottom - 3);
  EXPECT_GE(Contrast(Ink(after, name, plate), plate), 4.5);
  EXPECT_NE(Sum(before, name), Sum(after, name));
  // The rows' titles, weight, magazine and burst among them, stand legibly beside their values.
  using Client::Interface::CItemInfo;
  const std::pair<uint32_t, const char16_t*> titles[] = {{CItemInfo::kWeight + 1, u"Weight"},
                                                         {CItemInfo::kMagazine + 1, u"Magazine"},
                                                         {CItemInfo::kBurst + 1, u"Burst"},
                                                         {CItemInfo::kRange + 1, u"Range"}};
  for (const auto& [n, text] : titles) {
    SCOPED_TRACE(n);
    const CUIWindowElement* title = info->GetElements().GetWindow(n);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->m_text, text);
    const CUIRect r = info->GetElements().GetRect(n);
    EXPECT_GE(Contrast(Ink(after, r, At(after, r.right - 1, r.top)), At(after, r.right - 1, r.top)), 4.5);
  }
  // The rifle's picture, in its icon's yellow, fills the picture place.
  const CUIRect picture = info->GetElements().GetRect(CItemInfo::kPicture);
  ASSERT_NE(info->GetElements().GetWindow(CItemInfo::kPicture)->m_image, nullptr);
  int yellow = 0;
  for (int y = picture.top; y < picture.bottom; ++y)
    for (int x = picture.left; x < picture.right; ++x) {
      const uint32_t c = At(after, x, y);
      const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
      yellow += r >= 0xC0 && g >= 0xB0 && b + 0x30 <= g;
    }
  EXPECT_GT(yellow, (picture.right - picture.left) * (picture.bottom - picture.top) / 10);
  looting.Close();
}

TEST_F(ItemOverlaysGL, TheTradersWealthRollsFromItsFirstFrameToItsLast) {
  auto& trade = *static_cast<Client::Interface::CPlayerTrade*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayTrade));
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3) = Stack(ItemOverlaysTesting::kOverlayMedikit);
  trader->money = 5000;
  Finances().money = 1000;
  trade.Show(ansel, tamsin, trader, &Finances(), nullptr, nullptr);
  Open(Client::Interface::kOverlayTrade);
  trade.StepCounters();
  const CUIRect wealth = trade.GetElements().GetRect(Client::Interface::CPlayerTrade::kTraderWealth);
  const std::vector<uint32_t> before = Picture();
  trade.OnCommand(false, 425, 3);  // a click on backpack place 3, the panel's fourth slot
  const int32_t target = 5000 + trade.GetBalance();
  ASSERT_LT(target, 5000);
  trade.StepCounters();
  const int32_t firstStep = trade.GetTraderCounter().shown;
  EXPECT_LT(firstStep, 5000);
  EXPECT_GT(firstStep, target);
  const std::vector<uint32_t> first = Picture();
  int frames = 1;
  while (trade.GetTraderCounter().shown != target && frames < 500) {
    trade.StepCounters();
    ++frames;
  }
  EXPECT_GT(frames, 2);
  const std::vector<uint32_t> last = Picture();
  ASSERT_FALSE(last.empty());
  // Each frame the number changes, the picture of it too; the last stays.
  EXPECT_NE(Sum(before, wealth), Sum(first, wealth));
  EXPECT_NE(Sum(first, wealth), Sum(last, wealth));
  trade.StepCounters();
  EXPECT_EQ(Sum(Picture(), wealth), Sum(last, wealth));
  trade.Close();
}

// The militia overlay away from any ground: the mercenary's name stands out from its plate, his rifle shows
// in its backpack place, and the ground list's slots wear the red look of a ground out of reach.
TEST_F(ItemOverlaysGL, TheMilitiaShowsTheMercenaryOnItsPanelAndAGroundOutOfReachInRed) {
  auto& militia = *static_cast<Client::Interface::CPlayerMilitia*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayMilitia));
  ItemOverlaysTesting::CItemOverlaysWorld::Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 0) = Stack(ItemOverlaysTesting::kOverlayRifle);
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
  Open(Client::Interface::kOverlayMilitia);
  const std::vector<uint32_t> pixels = Picture();
  ASSERT_FALSE(pixels.empty());
  const CUIRect name = militia.GetPanel().GetElements().GetRect(Client::Interface::CInventoryPanel::kName);
  const uint32_t plate = At(pixels, name.left + 1, name.top + 1);
  EXPECT_GE(Contrast(Ink(pixels, name, plate), plate), 4.5);
  const auto centre = [&](const CUIRect& r) {
    return At(pixels, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // The rifle's body, shrunk to the place's width, runs from 3 pixels above the place's middle to it.
  const CUIRect place = militia.GetPanel().GetSlot(0)->GetRect();
  const uint32_t rifle = At(pixels, (place.left + place.right) / 2, (place.top + place.bottom) / 2 - 2);
  const uint32_t empty = centre(militia.GetPanel().GetSlot(1)->GetRect());
  const uint32_t ground = centre(militia.GetGround().GetSlot(0)->GetRect());
  const auto red = [](uint32_t c) { return int((c >> 16) & 0xFF) - int((c >> 8) & 0xFF); };
  EXPECT_GT(Contrast(rifle, empty), 3.0);  // the rifle's icon, not an empty place
  EXPECT_LT(red(empty), 0);
  EXPECT_GT(red(ground), 16);
  militia.Close();
}

}  // namespace
