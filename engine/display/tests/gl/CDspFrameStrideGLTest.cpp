// Drawing one frame in a few on the GL face: the frames in between leave GL alone, and a frame saved as a
// picture is drawn whole with the one before it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/ViewScene.h"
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

// A frame left undrawn leaves out a target it makes anew (cleared whole, or drawn from one so made, whatever
// the stages the shader does not sample hold) and draws on a target it paints over what it held: what the
// game keeps there from frame to frame stays whole.
TEST_F(FrameStrideGLTest, AnUndrawnFrameLeavesOutTheTargetsItMakesAnewAndDrawsOnTheOthers) {
  CDspRendertargetTexture cleared(kSize, kSize, 0, false, false), fromCleared(kSize, kSize, 0, false, false),
      kept(kSize, kSize, 0, false, false);
  view_scene::Painter painter(display);
  const int plain = painter.Shader(false, view_scene::kPlainVertices),
            constant = painter.Shader(true, view_scene::kConstantPixels),
            textured = painter.Shader(true, view_scene::kTexturedPixels);
  view_scene::Vertex whole[4], top[4];
  view_scene::Painter::Rectangle(whole, -1, 1, 1, -1);
  view_scene::Painter::Rectangle(top, -1, 1, 1, 0);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  D3D9GL::DrawEveryNthFrame(100);
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "the first frame, drawn" : "the second, undrawn");
    ASSERT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(4, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    rs->SetBlendMode(0, 0, 0.0f);
    rs->SetCullMode(0);
    rs->SetDepthMode(0);
    const uint64_t before = D3D9GL::GetCounters().draws;
    CDspTextures::Get()->SetRenderTarget(cleared.GetHandle(), 0);
    display->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    painter.Color(0, 1, 0);
    painter.Quad(view, whole, plain, constant);
    CDspTextures::Get()->SetRenderTarget(fromCleared.GetHandle(), 0);
    rs->SetTexture(0, &cleared);
    // A texture left on a stage the shader does not sample does not make the draw one that must be drawn.
    rs->SetTexture(3, &kept);
    painter.Quad(view, whole, plain, textured);
    rs->SetTexture(0, nullptr);
    rs->SetTexture(3, nullptr);
    EXPECT_EQ(D3D9GL::GetCounters().draws - before, drawn ? 2u : 0u);
    // The kept target: black everywhere the first frame, red over its top half from the second.
    CDspTextures::Get()->SetRenderTarget(kept.GetHandle(), 0);
    painter.Color(drawn ? 0.0f : 1.0f, 0, 0);
    painter.Quad(view, drawn ? whole : top, plain, constant);
    EXPECT_EQ(D3D9GL::GetCounters().draws - before, drawn ? 3u : 1u);
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
  }
  const std::vector<uint32_t> read = ReadTargetPixels(kept, kSize);
  ASSERT_FALSE(read.empty());
  const uint32_t above = read[size_t(2) * kSize + 8], below = read[size_t(13) * kSize + 8];
  EXPECT_TRUE(ColorNear(above, 0xFF0000, 2)) << std::hex << above;
  EXPECT_TRUE(ColorNear(below, 0x000000, 2)) << std::hex << below;
}

}  // namespace
