// The ending's pictures on the GL face over the built sample archives: a package's first ending step shows
// the upper half of its picture in "GO_Picture", the next step the lower half.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGameOver.h"
#include "game/client/interface/CGameOverScreen.h"
#include "platform/win32/WinFile.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

bool EndingTextureExists(const std::string& path) { return CFsFileSystem::Instance().FileExists(path); }
bool ReadEndingTexture(const std::string& path, std::vector<uint8_t>* bytes) {
  CFsFileInput in(path, 3);
  if (!in.IsOpen()) return false;
  bytes->resize(in.GetWindowSize());
  return bytes->empty() || in.Read(bytes->data(), uint32_t(bytes->size()));
}

class EndingPicturesGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    CDspTextures::SetFileAccess(&EndingTextureExists, &ReadEndingTexture);
    data = std::make_unique<CFsPak>(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
    ASSERT_TRUE(data->HasSource()) << "the sample archives are built with the tests";
    FILE* file = Win32::OpenFile(std::string(EF_SAMPLE_DATA_DIR) + "/interface_win32.pak.crypt", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> image;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) image.insert(image.end(), chunk, chunk + got);
    std::fclose(file);
    CBaseMemoryStreamIn input(image.data(), uint32_t(image.size()), false, false);
    CBaseMemoryStreamOut output;
    ASSERT_TRUE(DecryptStream(std::string(kFsArchiveKey, 16), input, output));
    interface = std::make_unique<CFsPak>(output.GetBuffer(), output.GetPosition(), true);
    CFsFileSystem::Instance().MountPak(data.get());
    CFsFileSystem::Instance().MountPak(interface.get());
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, kWidth, kHeight},
                                                            nullptr, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
  }
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    if (interface) CFsFileSystem::Instance().UnmountPak(interface.get());
    if (data) CFsFileSystem::Instance().UnmountPak(data.get());
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  // The frame of the desktop's current screens.
  std::vector<uint32_t> Draw() {
    EXPECT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(0, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    desktop->GetDisplay().BeginFrame();
    desktop->Render(desktop->GetDisplay(), 0);
    desktop->GetDisplay().EndDrawing();
    desktop->GetDisplay().Flush(float(kWidth), float(kHeight));
    std::vector<uint32_t> pixels = FinishTestPicture(display, view, kWidth, kHeight);
    view->Release();
    display->EndFrame();
    return pixels;
  }
  // The interface shader doubles texel times colour (0x80 is one).
  static uint32_t Doubled(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= std::min<uint32_t>(255, ((rgb >> shift) & 0xFF) * 2) << shift;
    return out;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu; }

  std::unique_ptr<CFsPak> data, interface;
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
    for (const auto& [x, y] : {std::pair{cx, cy}, std::pair{r.left + 20, r.top + 20}, std::pair{r.right - 20, r.bottom - 20}})
      EXPECT_EQ(At(pixels, x, y), Doubled(s.colour)) << x << "," << y;
  }
}

}  // namespace
