// The game desktop's pictures on the GL face: a level loading frame shows its picture in the colour the
// seeded generator picks, and the tooltip its background and its border in the style's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CToolTipView.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"
#include "game/client/tests/GameDesktopData.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "platform/win32/WinCrt.h"

namespace {

constexpr int kWidth = 320, kHeight = 180;

class GameDesktopGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    data = GameDesktopTesting::MakeTempFolder("ef-desktop-gl-");
    ASSERT_TRUE(GameDesktopTesting::WriteDesktopData(data));
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    desktop = std::make_unique<Client::Interface::CDesktop>(
        "", nullptr, data, Client::Interface::CDesktopRect{0, 0, kWidth, kHeight}, nullptr, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    desktop->GetDisplay().BeginFrame();
  }
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    if (!data.empty()) std::filesystem::remove_all(data);
  }
  std::vector<uint32_t> Finish() {
    return InterfacePixels::FinishInterfacePicture(desktop->GetDisplay(), display, view, kWidth, kHeight);
  }
  static uint32_t Doubled(uint32_t rgb) { return InterfacePixels::Doubled(rgb); }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }

  std::string data;
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

TEST_F(GameDesktopGL, ALoadingFrameShowsThePickedPicture) {
  Client::Interface::CLevelLoadingScreen screen(view, nullptr, desktop.get(), nullptr);
  Win32::srand(1);
  screen.Prepare(u"Harbour");
  ASSERT_EQ(screen.GetPictureId(), 403);
  screen.Render(desktop->GetDisplay(), 0);
  const std::vector<uint32_t> pixels = Finish();
  ASSERT_FALSE(pixels.empty());
  // Picture 403 is the green one, stretched over the screen (away from the blended edge texels).
  for (const auto& [x, y] : {std::pair{40, 20}, std::pair{160, 90}, std::pair{300, 170}})
    EXPECT_EQ(At(pixels, x, y), Doubled(0x20C020u)) << x << "," << y;
}

TEST_F(GameDesktopGL, TheToolTipDrawsItsBackgroundAndBorder) {
  Client::Interface::CToolTipView& tip = *desktop->GetToolTip();
  tip.SetText(u"Tip");
  tip.SetAlpha(1.0f, true);
  const CUIRect r = tip.GetRect();
  desktop->Render(desktop->GetDisplay(), 0);
  const std::vector<uint32_t> pixels = Finish();
  ASSERT_FALSE(pixels.empty());
  // The background reaches 6 left and 12 right of the text's rectangle, 1 above and 7 below it; the
  // border runs along its edges.
  const int left = r.left - 6, top = r.top - 1, right = r.right + 12, bottom = r.bottom + 7;
  EXPECT_EQ(At(pixels, left + 3, bottom - 3), Doubled(0x202020u));
  EXPECT_EQ(At(pixels, right - 3, top + 3), Doubled(0x202020u));
  EXPECT_EQ(At(pixels, (left + right) / 2, top), 0xFFFFFFu);
  EXPECT_EQ(At(pixels, left, (top + bottom) / 2), 0xFFFFFFu);
  EXPECT_EQ(At(pixels, left - 3, top - 3), 0u);  // outside: the cleared black
}

}  // namespace

namespace {

// A level loading frame: the ring shows the chosen cell with its mark mirrored to the top right, and the
// location's name is drawn inside its element.
TEST_F(GameDesktopGL, TheLoadingRingShowsItsCellMirroredAndTheLocationItsName) {
  Client::Interface::CLevelLoadingScreen screen(view, nullptr, desktop.get(), nullptr);
  Win32::srand(1);
  screen.Prepare(u"Harbour");
  // Frame 9993 is cell 9 (column 1, row 1): its mark's red is 72.
  screen.GetElements().SetEntry3ImageRect(Client::Interface::CLevelLoadingScreen::RingCell(9993));
  screen.Render(desktop->GetDisplay(), 0);
  const CUIRect ring = screen.GetElements().GetWindow(3)->GetRect();
  const CUIRect location = screen.GetElements().GetWindow(0)->GetRect();
  const std::vector<uint32_t> pixels = Finish();
  ASSERT_FALSE(pixels.empty());
  // The cell's texel (47 - x, y) at the element's pixel (x, y): the mark (texels 10..17) lands on 30..37.
  const uint32_t mark = Doubled(0x48FFFFu);
  for (const auto& [x, y] : {std::pair{31, 11}, std::pair{36, 16}})
    EXPECT_EQ(At(pixels, ring.left + x, ring.top + y), mark) << x << "," << y;
  for (const auto& [x, y] : {std::pair{11, 11}, std::pair{16, 16}, std::pair{28, 11}, std::pair{39, 16}})
    EXPECT_NE(At(pixels, ring.left + x, ring.top + y), mark) << x << "," << y;
  // Outside the cell's dark square the picture shows through.
  EXPECT_EQ(At(pixels, ring.left + 3, ring.top + 3), Doubled(0x20C020u));
  // The name's glyphs differ from the picture inside the element's rectangle and nowhere around it (away
  // from the picture's blended edge texels).
  int inside = 0, outside = 0;
  for (int y = location.top - 10; y < location.bottom + 10; ++y)
    for (int x = 10; x < kWidth - 10; ++x) {
      if (y < 0 || y >= kHeight) continue;
      const bool differs = At(pixels, x, y) != Doubled(0x20C020u);
      const bool in = x >= location.left && x < location.right && y >= location.top && y < location.bottom;
      (in ? inside : outside) += differs ? 1 : 0;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
