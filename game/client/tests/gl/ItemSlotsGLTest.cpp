// The item slots' pictures on the GL face over the sample interface and rules: a rifle with its icon and
// loaded rounds, a magazine's "20/30", a worn cap's condition bar in image 467 filled to its condition,
// a medical kit's charges in wide and narrow slots, a price, and the red tint of a dragged stack away from
// any place that would take it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/logic/data/CConfigDatabase.h"

namespace {

using Client::Interface::CPlayerInventorySlot;
using Logic::BK::CItemStack;
constexpr int kWidth = 640, kHeight = 360;

class ItemSlotsGL : public ::testing::Test {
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
    rules = std::make_unique<ItemAccessTesting::CSampleRules>(false);
    ASSERT_TRUE(rules->Ready());
    style = desktop->GetStyleByName("InventorySlot");
    ASSERT_NE(desktop->FindTexture("ui_equipment_icons_3"), nullptr);
    ASSERT_NE(style, nullptr);
  }
  void TearDown() override {
    desktop.reset();
    rules.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  // A slot at (x, y), 136 x 40 as the ground page's, showing the stack.
  CPlayerInventorySlot* Slot(int16_t x, int16_t y, int32_t kind, const CItemStack& stack) {
    auto* slot = new CPlayerInventorySlot(style, &screen, kind,
                                          CUIRect{x, y, int16_t(x + 136), int16_t(y + 40)}, 0, true);
    slot->SetDesktop(desktop.get());
    slot->m_database = &rules->rules->GetConfig();
    slot->SetItem(stack, rules->rules->GetConfig().FindItemDescription(stack.id));
    screen.AddChild(slot);
    return slot;
  }
  std::vector<uint32_t> Picture(CUIDragDropItem* dragged) {
    CDspView* view = InterfacePixels::BeginInterfacePicture(display);
    CUIDisplay& ui = desktop->GetDisplay();
    ui.BeginFrame();
    screen.Render(ui, 0);
    if (dragged) {
      ui.SetLayer(ui.GetHighestLayer());
      dragged->Draw(ui);
    }
    return InterfacePixels::FinishInterfacePicture(ui, display, view, kWidth, kHeight);
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }
  static int Red(uint32_t rgb) { return int(rgb >> 16 & 0xFF); }
  static int Green(uint32_t rgb) { return int(rgb >> 8 & 0xFF); }
  static int Blue(uint32_t rgb) { return int(rgb & 0xFF); }

  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  std::unique_ptr<ItemAccessTesting::CSampleRules> rules;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  CUIStyle* style = nullptr;
  CUIWindow screen{0, 0, kWidth, kHeight, 0};
};

TEST_F(ItemSlotsGL, ARifleAMagazineAndAWornCapShowTheirIconsCountsAndCondition) {
  // The rifle's icon (128 x 32) stands centred in its slot, 4 pixels in; its loaded rounds in the box.
  Slot(20, 20, 10, {ItemAccessTesting::kRifle, 1, 100, 17});
  CPlayerInventorySlot* ammo = Slot(20, 80, 8, {ItemAccessTesting::kRounds9, 20, 0, 0});
  ammo->m_countLimit = 30;
  Slot(20, 140, 2, {ItemAccessTesting::kCap, 1, 60, 0});
  Slot(200, 140, 2, {ItemAccessTesting::kCap, 1, 30, 0});
  const std::vector<uint32_t> pixels = Picture(nullptr);
  ASSERT_FALSE(pixels.empty());

  // The rifle's yellow body (242, 219, 84 on its sheet) twice over, as the interface draws a white element.
  EXPECT_EQ(At(pixels, 20 + 4 + 40, 20 + 4 + 12), InterfacePixels::Doubled(0xF2DB54u));
  // The slot's face away from the icon: the dark action-button face.
  const uint32_t face = At(pixels, 20 + 70, 20 + 36);
  EXPECT_LT(Red(face), 0x80);

  // The count box darkens the bottom right; "20/30" is light text in it.
  const CUIRect box{int16_t(20 + 136 - 47), int16_t(80 + 40 - 14), int16_t(20 + 136 - 1),
                    int16_t(80 + 40 - 1)};
  int light = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      light += Red(At(pixels, x, y)) > 0xC0 && Green(At(pixels, x, y)) > 0xC0;
  EXPECT_GT(light, 12) << "the count's text";
  // The box's text reaches further left than a two-digit count would: "20/30" is five characters wide.
  int leftmost = box.right;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (Red(At(pixels, x, y)) > 0xC0) leftmost = std::min(leftmost, x);
  EXPECT_LT(leftmost, box.right - 3 - 20);

  // The worn cap (60 of 100) draws its bar in image 467, filled from the bottom to 60 % of 36 pixels: the
  // filled part light grey, the rest dark grey; the cap at 30 draws it in image 71's light red.
  const int barX = 20 + 3, bottom = 140 + 40 - 2;
  const uint32_t filled = At(pixels, barX, bottom - 5), empty = At(pixels, barX, bottom - 30);
  EXPECT_GT(Red(filled), Red(empty) + 0x40);
  // A white image in a grey tint, a little of the bluish face through it: grey, not green or red.
  EXPECT_NEAR(Red(filled), Green(filled), 8);
  EXPECT_NEAR(Red(filled), Blue(filled), 8);
  const uint32_t poor = At(pixels, 200 + 3, bottom - 5);
  EXPECT_GT(Red(poor), Green(poor) + 0x30);
}

TEST_F(ItemSlotsGL, ChargesRunAlongTheBottomAndAPriceStandsTopLeft) {
  // Five charges, three left: a wide slot starts its pips 30 pixels in over 136 - 60 pixels, steps of
  // 75 / 5 = 15; a narrow one (64 pixels) from its edge in steps of 63 / 5 = 12.
  Slot(20, 220, 10, {ItemAccessTesting::kMedikit, 1, 0, 3});
  CPlayerInventorySlot* narrow = Slot(200, 220, 10, {ItemAccessTesting::kMedikit, 1, 0, 3});
  narrow->SetRect(CUIRect{200, 220, 264, 260});
  narrow->SetItem(narrow->GetStack(), narrow->GetDescription());
  CPlayerInventorySlot* priced = Slot(20, 290, 10, {ItemAccessTesting::kMedikit, 1, 0, 5});
  priced->m_priceMode = CPlayerInventorySlot::PRICE_BUY;
  ASSERT_TRUE(!narrow->IsWide());
  const std::vector<uint32_t> pixels = Picture(nullptr);
  ASSERT_FALSE(pixels.empty());
  const int y = 260 - 4;
  const uint32_t face = At(pixels, 20 + 12, y);
  const uint32_t charged = At(pixels, 20 + 30 + 7, y), spent = At(pixels, 20 + 30 + 3 * 15 + 7, y);
  EXPECT_GT(Green(charged), Green(face) + 0x30);
  EXPECT_GT(Green(charged), Green(spent) + 0x30);
  EXPECT_EQ(At(pixels, 20 + 30 + 13, y), At(pixels, 20 + 30 + 7, y));  // 14 pixels wide
  EXPECT_LT(Green(At(pixels, 20 + 30 + 14, y)), Green(charged));       // the gap before the next
  const uint32_t narrowCharged = At(pixels, 200 + 5, y), narrowGap = At(pixels, 200 + 11, y);
  EXPECT_GT(Green(narrowCharged), Green(narrowGap) + 0x30);
  EXPECT_GT(Green(At(pixels, 200 + 2 * 12 + 5, y)), Green(At(pixels, 200 + 3 * 12 + 5, y)) + 0x30);

  // The price box: the sign and the buy value in light text on the dark box, 2 to 15 pixels below the top.
  int light = 0;
  for (int py = 290 + 2; py < 290 + 15; ++py)
    for (int px = 20; px < 20 + 46; ++px)
      light += Red(At(pixels, px, py)) > 0xC0 && Blue(At(pixels, px, py)) > 0xC0;
  EXPECT_GT(light, 10);
}

TEST_F(ItemSlotsGL, ADraggedStackIsTintedRedAwayFromATarget) {
  Client::Interface::CPlayerInventoryDragDropItem item(desktop.get());
  item.m_texture = desktop->FindTexture("ui_equipment_icons_3");
  ASSERT_NE(item.m_texture, nullptr);
  const Logic::BK::SItemRect& r =
      rules->rules->GetConfig().FindItemDescription(ItemAccessTesting::kCap)->GetIconRect();
  item.m_source = {r.x0, r.y0, r.x1, r.y1};
  item.m_sourceKind = 10;
  item.m_position = {300, 200};
  item.m_age = 0.0f;
  item.m_overTarget = 0;
  const std::vector<uint32_t> away = Picture(&item);
  item.m_overTarget = 1;
  const std::vector<uint32_t> over = Picture(&item);
  ASSERT_FALSE(away.empty());
  // The cap's green crown at (16, 12) of its cell, centred on the cursor.
  const uint32_t a = At(away, 300 - 16 + 16, 200 - 16 + 12), o = At(over, 300 - 16 + 16, 200 - 16 + 12);
  EXPECT_GT(Green(o), 0x60);
  EXPECT_LT(Green(a), Green(o));  // the red tint keeps red and halves green and blue
  EXPECT_LT(Blue(a), Blue(o));
  EXPECT_GE(Red(a) * Green(o), Red(o) * Green(a));
}

}  // namespace
