// Drawing one frame in a few on the GL face: the frames in between leave GL alone, and a frame saved as a
// picture is drawn whole with the one before it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9RecScreenshots.h"

namespace {

constexpr int kSize = 16;

class FrameStrideGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kSize, kSize);
    ASSERT_NE(display, nullptr);
    folder = std::filesystem::temp_directory_path() / ("ef-stride-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
  }
  void TearDown() override {
    D3D9GL::DrawEveryNthFrame(1);
    D3D9Rec::SaveFramesAt("", {});
    StopDisplayOnGLFace();
    std::filesystem::remove_all(folder);
  }

  // One frame cleared to the colour and presented; whether it reached GL.
  bool Frame(uint32_t colour) {
    const uint64_t before = D3D9GL::GetCounters().stateChanges;
    EXPECT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(4, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, colour);
    view->End(nullptr, true);
    const bool drawn = D3D9GL::GetCounters().stateChanges != before;
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    return drawn;
  }

  static uint32_t Colour(int frame) { return 0xFF000000u | uint32_t(frame * 0x0F0D0B); }

  CDspMainDX9* display = nullptr;
  std::filesystem::path folder;
};

TEST_F(FrameStrideGLTest, EveryFourthFrameAndTheSavedOnesWithTheOneBeforeEachAreDrawn) {
  D3D9Rec::SaveFramesAt(folder.string(), {6, 11});
  D3D9GL::DrawEveryNthFrame(4);
  // The first frame is drawn as the face starts drawing; then each fourth from the fifth, frames 6 and 11
  // and the ones before them; after the stride is back to one, every frame.
  const std::set<int> drawn = {1, 5, 6, 9, 10, 11, 13, 15, 16};
  for (int frame = 1; frame <= 16; ++frame) {
    if (frame == 15) D3D9GL::DrawEveryNthFrame(1);
    EXPECT_EQ(Frame(Colour(frame)), drawn.count(frame) != 0) << "frame " << frame;
  }
  for (int frame : {6, 11}) {
    const std::string path = (folder / ("frame-" + std::to_string(frame) + ".png")).string();
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr) << path;
    const uint32_t at = (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    const uint32_t last = (uint32_t(rgb[(w * h - 1) * 3]) << 16) | (uint32_t(rgb[(w * h - 1) * 3 + 1]) << 8) |
                          rgb[(w * h - 1) * 3 + 2];
    stbi_image_free(rgb);
    EXPECT_EQ(at, Colour(frame) & 0xFFFFFF) << path;
    EXPECT_EQ(last, Colour(frame) & 0xFFFFFF) << path;
  }
}

// A checkpoint's picture, asked for some presents ahead, is drawn with the frame before it.
TEST_F(FrameStrideGLTest, AFrameAskedForAheadIsDrawnWithTheOneBeforeIt) {
  D3D9Rec::SaveNamedFramesIn(folder.string());
  D3D9GL::DrawEveryNthFrame(100);
  D3D9Rec::SaveFrameAs("settled", 5);
  const std::set<int> drawn = {1, 4, 5};
  for (int frame = 1; frame <= 7; ++frame)
    EXPECT_EQ(Frame(Colour(frame)), drawn.count(frame) != 0) << "frame " << frame;
  D3D9Rec::SaveNamedFramesIn("");
  EXPECT_TRUE(std::filesystem::exists(folder / "settled.png"));
}

}  // namespace
