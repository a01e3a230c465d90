// The interface renderer's pictures on the GL face: texel-exact image quads, pixel coverage, glyph
// channels, the handle order, blending, the projective weight and video frames, each checked against the
// shaders' arithmetic; and every variant of the interface's shader classes links.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "engine/ui/CUIVideoAVIWin32.h"
#include "engine/ui/tests/gl/UIGLFixture.h"
#include "platform/dshow/DShowVideo.h"
#include "tools/videowriter/CVideoWriter.h"

// The GL drivers keep allocations until the process ends and unload before the leak check runs, so
// their blocks cannot be told apart: this program checks memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace ui_gl {

class UIRendererGLTest : public UIGLTest {};

// Texel (x, y) = (20 + 25x, 10 + 30y, 100 - 20x): with colour 0x80 each pixel shows its texel; white
// doubles it.
TEST_F(UIRendererGLTest, ImageQuadsShowTheirTexelsExactly) {
  Start(64, 48);
  auto texel = [](uint32_t x, uint32_t y) {
    return 0xFF000000u | Rgb(20 + 25 * x, 10 + 30 * y, 100 - 20 * x);
  };
  CDspStdTexture* texture = Texture(4, 4, texel);
  CUIDisplay ui(8, 8, 8, 0);
  ui.BeginFrame();
  ui.DrawImage({10, 20, 14, 24}, texture, {0, 0, 4, 4}, 0xFF808080, 0, 0);
  ui.DrawImage({30, 20, 34, 24}, texture, {0, 0, 4, 4}, 0xFFFFFFFF, 0, 0);
  const std::vector<uint32_t> pixels = Finish(ui);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t t = texel(uint32_t(x), uint32_t(y)) & 0xFFFFFF;
      EXPECT_TRUE(PixelNear(pixels, m_width, 10 + x, 20 + y, t, 1));
      const uint32_t doubled = Rgb(std::min(255u, 2 * (t >> 16)), std::min(255u, 2 * ((t >> 8) & 255)),
                                   std::min(255u, 2 * (t & 255)));
      EXPECT_TRUE(PixelNear(pixels, m_width, 30 + x, 20 + y, doubled, 2));
    }
  for (int y = 19; y < 25; ++y) {
    EXPECT_EQ(At(pixels, 9, y), 0u) << y;
    EXPECT_EQ(At(pixels, 14, y), 0u) << y;
  }
  for (int x = 10; x < 14; ++x) {
    EXPECT_EQ(At(pixels, x, 19), 0u) << x;
    EXPECT_EQ(At(pixels, x, 24), 0u) << x;
  }
}

TEST_F(UIRendererGLTest, AQuadCoversExactlyItsPixels) {
  Start(1920, 8);
  CUIDisplay ui(8, 8, 8, 0);
  ui.BeginFrame();
  ui.DrawImage({1000, 2, 1010, 6}, nullptr, {}, 0xFF808080, 0, 0);
  const std::vector<uint32_t> pixels = Finish(ui);
  for (int x = 995; x < 1015; ++x) EXPECT_EQ(At(pixels, x, 4), (x >= 1000 && x < 1010) ? 0xFFFFFFu : 0u) << x;
  EXPECT_EQ(At(pixels, 1005, 1), 0u);
  EXPECT_EQ(At(pixels, 1005, 6), 0u);
}

// The mask 0xFF000000 reads the page's alpha; the colour's RGB is doubled: 0x40 shows as 128.
TEST_F(UIRendererGLTest, GlyphsReadTheirChannelAndDoubleTheColour) {
  Start(32, 16);
  CDspStdTexture* page =
      Texture(4, 4, [](uint32_t x, uint32_t) { return x < 2 ? 0xFF102030u : 0x00FFFFFFu; });
  CUIDisplay ui(8, 8, 8, 0);
  ui.BeginFrame();
  ui.DrawGlyph(page, {4, 4, 8, 8}, {0, 0, 4, 4}, {0, 0xFF404040, 0}, 0xFF000000, 0);
  const std::vector<uint32_t> pixels = Finish(ui);
  EXPECT_TRUE(PixelNear(pixels, m_width, 4, 6, Rgb(128, 128, 128), 1));
  EXPECT_TRUE(PixelNear(pixels, m_width, 5, 6, Rgb(128, 128, 128), 1));
  EXPECT_EQ(At(pixels, 7, 6), 0u);  // alpha 0 fails the alpha test
}

TEST_F(UIRendererGLTest, TheHigherHandleLiesOnTopAndHalfAlphaBlendsHalf) {
  Start(32, 16);
  CDspStdTexture* three = Texture(1, 1, [](uint32_t, uint32_t) { return 0xFF007F00u; });
  CDspStdTexture* seven = Texture(1, 1, [](uint32_t, uint32_t) { return 0xFF7F0000u; });
  ASSERT_LT(three->GetHandle(), seven->GetHandle());
  CUIDisplay ui(8, 8, 8, 0);
  ui.BeginFrame();
  ui.DrawImage({0, 0, 8, 8}, seven, {0, 0, 1, 1}, 0xFF808080, 1, 0);
  ui.DrawImage({0, 0, 8, 8}, three, {0, 0, 1, 1}, 0xFF808080, 1, 0);
  // Half alpha over an opaque red: 128/255 of (0, 128, 0) and the rest of (254, 0, 0).
  ui.DrawImage({16, 0, 24, 8}, nullptr, {}, 0xFF7F0000, 0, 0);
  ui.DrawImage({16, 0, 24, 8}, nullptr, {}, 0x80004000, 1, 1);
  const std::vector<uint32_t> pixels = Finish(ui);
  EXPECT_TRUE(PixelNear(pixels, m_width, 4, 4, Rgb(127, 0, 0), 1));  // the texel, unchanged by colour 0x80
  const float a = 128.0f / 255.0f;
  EXPECT_TRUE(PixelNear(pixels, m_width, 20, 4, Rgb(int(254 * (1 - a) + 0.5f), int(128 * a + 0.5f), 0), 2));
}

// Weights 1 on the left and 4 on the right corners: the texture coordinate at a fraction s of the width
// is (s/4) / (s/4 + 1 - s), so the left texel column reaches s = 0.8 instead of 0.5.
TEST_F(UIRendererGLTest, TheProjectiveWeightSpreadsTheLeftTexelColumn) {
  Start(100, 10);
  CDspStdTexture* texture =
      Texture(2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0xFFFFFFFFu : 0xFF000000u; });
  CUIDisplay ui(8, 8, 8, 0);
  CUIDisplayQuad3DElement quads(&ui);
  ui.BeginFrame();
  const CUITextureVertex3D corners[4] = {{0, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
                                         {1, 0, 4, 0xFFFFFFFF, 0xFFFFFFFF, 2, 0},
                                         {0, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1},
                                         {1, 1, 4, 0xFFFFFFFF, 0xFFFFFFFF, 2, 1}};
  quads.AddQuad(texture, corners, 0, 0);
  const std::vector<uint32_t> pixels = Finish(ui);
  for (int x : {10, 40, 60, 70}) {
    const float s = (float(x) + 0.5f) / 100.0f;
    const float u = 2.0f * (s / 4) / (s / 4 + 1 - s);      // in texels
    const float right = std::clamp(u - 0.5f, 0.0f, 1.0f);  // linear filtering between the texel centres
    const int grey = int(255.0f * (1.0f - right) + 0.5f);
    EXPECT_TRUE(PixelNear(pixels, m_width, x, 5, Rgb(grey, grey, grey), 4)) << x;
  }
  EXPECT_GT(At(pixels, 60, 5) & 255, 128u);  // past the middle, still nearer the left texel
}

std::atomic<double> g_now{0.0};
double TestClock() { return g_now.load(); }

// A decoded frame of the written video (red upper, blue lower band) shows the right way up; a null
// frame draws white.
TEST_F(UIRendererGLTest, VideoFramesShowUprightAndANullFrameWhite) {
  Start(64, 48);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ef_ui_gl_" + std::to_string(::getpid()) + ".wmv");
  VideoWriter::Description description;
  std::string error;
  ASSERT_TRUE(
      VideoWriter::Parse("size 64 48\nrate 25\nseconds 1\nfill 0 0 64 24 255 0 0\nfill 0 24 64 48 0 0 255\n",
                         &description, &error));
  ASSERT_TRUE(VideoWriter::Write(description, file.string(), &error)) << error;
  DShow::UseRealFace(true);
  DShow::SetClock(&TestClock);
  {
    CUIDisplay ui(1, 1, 1, 1);
    CUIDisplayVideoElement element(&ui);
    CUIVideoAVIWin32 video({0, 0, 1280, 1024});
    ASSERT_TRUE(video.Open(file.string()));
    ASSERT_TRUE(video.Play(false));
    // The letter-box's corners over the left half: bottom corners first.
    const CUIVideoVertex corners[4] = {
        {0, 1, 1, 0, 0}, {0.5f, 1, 1, 0, 0}, {0, 0, 1, 0, 0}, {0.5f, 0, 1, 0, 0}};
    video.SetCorners(corners);
    ui.BeginFrame();
    video.Draw(&element, nullptr, {0, 0, 0, 0}, {1, 1, 1, 1}, 5);
    const CUIVideoVertex right[4] = {
        {0.5f, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {0.5f, 1, 1, 0, 1}, {1, 1, 1, 1, 1}};
    element.AddQuad(nullptr, nullptr, right, {0, 0, 0, 0}, {1, 1, 1, 1}, 5, 0);
    const std::vector<uint32_t> pixels = Finish(ui);
    EXPECT_TRUE(PixelNear(pixels, m_width, 16, 8, Rgb(255, 0, 0), 12));
    EXPECT_TRUE(PixelNear(pixels, m_width, 16, 40, Rgb(0, 0, 255), 12));
    EXPECT_TRUE(PixelNear(pixels, m_width, 48, 24, Rgb(255, 255, 255), 1));
  }
  DShow::SetClock(nullptr);
  DShow::UseRealFace(false);
  std::filesystem::remove(file);
}

// Each vertex variant with the partner's first pixel variant and each pixel variant with the partner's
// first vertex variant draws over the whole view (a link failure leaves the clear colour).
TEST_F(UIRendererGLTest, EveryInterfaceShaderVariantLinks) {
  Start(16, 16);
  view_scene::Painter painter(m_display);
  CDspRenderStateDX9::Get()->SetDepthMode(6);
  CDspRenderStateDX9::Get()->SetCullMode(0);
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.5f);
  auto draws = [&](CDspGeneratedVertexShader& vs, uint32_t vf, CDspGeneratedPixelShader& ps, uint32_t pf) {
    m_view->Clear(3, 0xFF123456);
    if (!vs.Select(vf) || !ps.Apply(pf, nullptr)) return false;
    const float placement[8] = {1, 1, 0, 0, 1, 1, 0, 0};  // c0 and c1: positions as given
    CDspVertexStateDX9::Get()->SetConstants(placement, 0, 2);
    const float white[12] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    CDspRenderStateDX9::Get()->SetPixelConstants(white, 0, 3);
    view_scene::Vertex quad[4];
    view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
    painter.Quad(m_view, quad, CDspVertexStateDX9::Get()->GetShader(),
                 CDspRenderStateDX9::Get()->GetPixelShader());
    const std::vector<uint32_t> pixels = ReadBackBufferPixels(m_display);
    return pixels.size() == 256 && (pixels[8 * 16 + 8] & 0xFFFFFF) != 0x123456;
  };
  auto check = [&](CDspGeneratedVertexShader& vs, CDspGeneratedPixelShader& ps) {
    CDspShaderDescriptor first{};
    ps.GetDescriptor(0, &first);
    for (int i = 0; i < vs.GetDescriptorCount(); ++i) {
      CDspShaderDescriptor row{};
      vs.GetDescriptor(i, &row);
      EXPECT_TRUE(draws(vs, row.feature, ps, first.feature)) << "vertex row " << i;
    }
    vs.GetDescriptor(0, &first);
    for (int i = 0; i < ps.GetDescriptorCount(); ++i) {
      CDspShaderDescriptor row{};
      ps.GetDescriptor(i, &row);
      EXPECT_TRUE(draws(vs, first.feature, ps, row.feature)) << "pixel row " << i;
    }
  };
  CShdVS_TextureQuad_Standard quadVS;
  CShdPS_TextureQuad_Standard quadPS;
  CShdPS_Alpha alphaPS;
  check(quadVS, quadPS);
  check(quadVS, alphaPS);
  CShdVS_TextureQuad_MonoColor monoVS;
  CShdPS_TextureQuad_MonoColor monoPS;
  check(monoVS, monoPS);
  CShdVS_Font fontVS;
  CShdPS_Font fontPS;
  check(fontVS, fontPS);
  CShdVS_Line lineVS;
  CShdPS_Line linePS;
  check(lineVS, linePS);
  CShdVS_TextureQuad3D_Standard quad3DVS;
  CShdPS_TextureQuad3D_Standard quad3DPS;
  CShdPS_TextureQuad3D_Trans transPS;
  check(quad3DVS, quad3DPS);
  check(quad3DVS, transPS);
  CShdVS_TextureQuad3D_MonoColor mono3DVS;
  CShdPS_TextureQuad3D_MonoColor mono3DPS;
  check(mono3DVS, mono3DPS);
  CShdVS_RGBQuad rgbVS;
  CShdPS_RGBQuad rgbPS;
  check(rgbVS, rgbPS);
  CShdVS_VideoQuad videoVS;
  CShdPS_VideoQuad videoPS;
  check(videoVS, videoPS);
  CShdVS_YUVQuad yuvVS;
  CShdPS_YUVQuad yuvPS;
  check(yuvVS, yuvPS);
  m_view->End(nullptr, true);
  m_view->Release();
  m_display->EndFrame();
}

}  // namespace ui_gl
