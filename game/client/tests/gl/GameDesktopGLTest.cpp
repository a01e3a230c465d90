// The game desktop's pictures on the GL face: a level loading frame shows its picture in the colour the
// seeded generator picks, and the tooltip its background and its border in the style's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CLevelLoadingScreen.h"
#include "game/client/interface/CToolTipView.h"
#include "game/client/tests/GameDesktopData.h"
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
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, data,
                                                            Client::Interface::CDesktopRect{0, 0, kWidth, kHeight},
                                                            nullptr, nullptr, nullptr);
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
    desktop->GetDisplay().EndDrawing();
    desktop->GetDisplay().Flush(float(kWidth), float(kHeight));
    std::vector<uint32_t> pixels = FinishTestPicture(display, view, kWidth, kHeight);
    view->Release();
    display->EndFrame();
    return pixels;
  }
  // The interface shader doubles texel times colour (0x80 is one): a white element shows its texels twice.
  static uint32_t Doubled(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= std::min<uint32_t>(255, ((rgb >> shift) & 0xFF) * 2) << shift;
    return out;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu; }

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
