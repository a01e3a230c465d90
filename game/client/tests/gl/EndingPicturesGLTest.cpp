// The ending's pictures on the GL face over the built sample archives: a package's first ending step shows
// the upper half of its picture in "GO_Picture", the next step the lower half.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/gameover/CGameOver.h"
#include "game/client/interface/gameover/CGameOverScreen.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class EndingPicturesGL : public ::testing::Test {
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
  }
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  // The frame of the desktop's current screens.
  std::vector<uint32_t> Draw() { return InterfacePixels::DesktopPicture(display, *desktop, kWidth, kHeight); }
  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

TEST_F(EndingPicturesGL, ThePackagesStepsShowTheUpperThenTheLowerHalf) {
  using namespace Client::Interface;
  desktop->SwitchModule(kModuleGameOver);
  auto* ending = dynamic_cast<CGameOver*>(desktop->GetModuleWindow(kModuleGameOver));
  ASSERT_NE(ending, nullptr);
  // "ui_ending_gfx_dlc1": its upper half (200, 40, 40), its lower half (40, 40, 200).
  struct Step {
    int step;
    uint32_t colour;
  };
  for (const Step& s : {Step{7, 0xC82828u}, Step{8, 0x2828C8u}}) {
    SCOPED_TRACE(s.step);
    ending->ShowStep(s.step);
    ASSERT_NE(ending->GetPicture(), nullptr);
    const CUIRect r = ending->GetScreen().GetTable().GetRect(CGameOverScreen::kPicture);
    const std::vector<uint32_t> pixels = Draw();
    ASSERT_FALSE(pixels.empty());
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Away from the edges, where neighbouring texels blend in.
    for (const auto& [x, y] :
         {std::pair{cx, cy}, std::pair{r.left + 20, r.top + 20}, std::pair{r.right - 20, r.bottom - 20}})
      EXPECT_EQ(InterfacePixels::At(pixels, kWidth, x, y), InterfacePixels::Doubled(s.colour))
          << x << "," << y;
  }
}

}  // namespace
