// Views drawn on the GL face and read back: rectangles and scissors, the stencil passes, the clip plane,
// texture views and cube faces, and a chain of post effects. Each test saves its picture as PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/display/CDspPostRender.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspViewDX9.h"
#include "engine/display/postfx/CDspPostEffect.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace view_gl {

using view_scene::Painter;
using view_scene::Vertex;

// The probe coordinates in the tests are literal pixels chosen for this size, with the middle at
// 32, so a change here means working out the probes again.
constexpr int kViewSize = 64;

// Starts the display afresh for each test and opens a frame before the body runs. A fatal failure
// in SetUp keeps the body from running, so tests use display and painter without checking them.
class ViewGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kViewSize, kViewSize);
    ASSERT_NE(display, nullptr);
    painter = std::make_unique<Painter>(display);
    ASSERT_TRUE(display->BeginFrame());
  }
  void TearDown() override { StopDisplayOnGLFace(); }
  // Saves the picture and reads the back buffer.
  std::vector<uint32_t> Finish(CDspView* view) {
    // These checks are EXPECT because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. A failure is recorded and the test carries on with whatever was
    // read.
    EXPECT_TRUE(SaveTestPicture(view));
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    EXPECT_EQ(pixels.size(), size_t(kViewSize * kViewSize));
    return pixels;
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<Painter> painter;
};

// Shows that a rectangle view confines its clear and its draws, and that the scissor narrows the
// draws further within it.
TEST_F(ViewGLTest, RectangleViewWithAScissor) {
  const int plain = painter->Shader(false, view_scene::kPlainVertices);
  const int constant = painter->Shader(true, view_scene::kConstantPixels);
  CDspView* screen = display->CreateScreenView(0, 1);
  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF000000);
  screen->End(nullptr, true);
  // Left 8, top 8, 40 x 32: red where the scissor leaves the rectangle, green inside (16, 16)-(32, 24).
  CDspView* rect = display->CreateRectView({8, 8, 40, 32}, 0, 1);
  ASSERT_TRUE(rect->Begin(1, true, true));
  rect->Clear(0, 0xFFFF0000);
  // Given in back buffer pixels, not relative to the rectangle: counted from (8, 8) it would begin
  // at (24, 24), and the probe at (20, 20) would be red instead of green.
  rect->SetScissorRect(16, 16, 32, 24);
  Vertex quad[4];
  Painter::Rectangle(quad, -1, 1, 1, -1);
  painter->Color(0, 1, 0);
  painter->Quad(rect, quad, plain, constant);
  rect->End(nullptr, true);
  const std::vector<uint32_t> pixels = Finish(screen);
  struct Probe {
    int x, y;
    uint32_t color;
  } probes[] = {{4, 4, 0x000000},   {10, 10, 0xFF0000}, {20, 20, 0x00FF00}, {36, 36, 0xFF0000},
                {52, 20, 0x000000}, {20, 44, 0x000000}, {33, 20, 0xFF0000}};
  // The rectangle spans x 8 to 48 and y 8 to 40, so (52, 20) and (20, 44) lie just outside and
  // keep the screen's black. (33, 20) lies just past the scissor's right edge at 32 and keeps the
  // rectangle's red.
  for (const Probe& p : probes) EXPECT_TRUE(PixelNear(pixels, kViewSize, p.x, p.y, p.color, 2));
  rect->Release();
  screen->Release();
}

TEST_F(ViewGLTest, StencilMaskOfPassThreeUnderAPassFourQuad) {
  const int plain = painter->Shader(false, view_scene::kPlainVertices);
  const int constant = painter->Shader(true, view_scene::kConstantPixels);
  CDspView* screen = display->CreateScreenView(0, 1);
  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF000080);
  Vertex quad[4];
  // Pass 3 marks the left half in the stencil without drawing colour.
  screen->SetPass(3, true);
  Painter::Rectangle(quad, -1, 1, 0, -1);
  painter->Color(1, 1, 1);
  painter->Quad(screen, quad, plain, constant);
  // Pass 4 draws over everything, but only where the mark is.
  screen->SetPass(4, true);
  Painter::Rectangle(quad, -1, 1, 1, -1);
  painter->Color(1, 1, 0);
  painter->Quad(screen, quad, plain, constant);
  const std::vector<uint32_t> pixels = Finish(screen);
  // Column 10 is in the marked half and takes the yellow of pass 4. Column 54 was never marked, so
  // it keeps the clear colour although the second quad covers it.
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 10, 32, 0xFFFF00, 2));
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 54, 32, 0x000080, 2));
  screen->End(nullptr, true);
  screen->Release();
}

TEST_F(ViewGLTest, ClipPlaneHalvesAQuad) {
  const int camera = painter->Shader(false, view_scene::kCameraVertices);
  const int constant = painter->Shader(true, view_scene::kConstantPixels);
  CDspView* screen = display->CreateScreenView(0, 1);
  CMatMatrix43 eye;
  eye.SetLookAt({0, 0, 0}, {0, 0, -4}, {0, 1, 0});
  screen->SetCamera(eye, 1.5f);
  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF000000);
  screen->SetClipPlane({0.5f, 0, 0}, {1, 0, 0});  // keeps world x >= 0.5
  // A world-space quad at z = 0 covering the whole picture.
  Vertex quad[4];
  // The extent of 20 is far more than the camera sees at this distance, so a black pixel comes
  // from the clip plane and not from the quad's own edge.
  Painter::Rectangle(quad, -20, 20, 20, -20, 0.0f);
  painter->Color(0, 1, 1);
  painter->Quad(screen, quad, camera, constant);
  // Where world x = 0.5 lands on the screen.
  const CMatVector4 clip = screen->GetParameters().viewProjection.TransformPoint({0.5f, 0, 0});
  // Maps x from -1..1 after the divide by w to 0..64 pixels; 0.25 would give 1.25 * 0.5 * 64 = 40.
  // Taking it from the view's own matrix keeps the test free of projection figures, and probing 4
  // pixels to either side leaves room for truncation.
  const int edge = int((clip.x / clip.w + 1) * 0.5f * kViewSize);
  const std::vector<uint32_t> pixels = Finish(screen);
  EXPECT_TRUE(PixelNear(pixels, kViewSize, edge - 4, 32, 0x000000, 2));
  EXPECT_TRUE(PixelNear(pixels, kViewSize, edge + 4, 32, 0x00FFFF, 2));
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 2, 2, 0x000000, 2));
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 61, 61, 0x00FFFF, 2));
  screen->End(nullptr, true);
  screen->Release();
}

TEST_F(ViewGLTest, TextureViewSampledOnScreen) {
  CDspRendertargetTexture target(64, 64, 0, false, false);
  CDspView* screen = nullptr;
  // Hands back the screen view still begun, so the test itself ends and releases it after the
  // read.
  painter->TextureViewScene(&target, &screen);
  ASSERT_NE(screen, nullptr);
  const std::vector<uint32_t> pixels = Finish(screen);
  // One probe near the top and one near the bottom, in different colours, so a picture turned
  // upside down fails.
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 32, 10, 0xFF0000, 2));
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 32, 54, 0x0000FF, 2));
  screen->End(nullptr, true);
  screen->Release();
}

TEST_F(ViewGLTest, CubeFacesSampledOnScreen) {
  CDspTexture cube;
  ASSERT_TRUE(cube.InitEmpty(0, 16, 16, 0x28, 3, 1));
  CDspView* faces = display->CreateTextureView(&cube, CDspView::kOwnDepth, nullptr, 1);
  ASSERT_NE(faces, nullptr);
  const uint32_t colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (int face = 0; face < 6; ++face) {
    // One view serves all six faces. The face is chosen before Begin, and each face gets its own
    // Begin and End, so each clear lands on a single face.
    static_cast<CDspViewDX9*>(faces)->SetCubeFace(face);
    ASSERT_TRUE(faces->Begin(1, true, true));
    faces->Clear(3, colors[face]);
    faces->End(nullptr, true);
  }
  faces->Release();
  const int plain = painter->Shader(false, view_scene::kPlainVertices);
  // Left half looks along +x (face 0), right half along -y (face 3).
  const int sample = painter->Shader(
      true,
      "in vec2 uv;\nuniform samplerCube s0;\n"
      "void main() { oC0 = texture(s0, uv.x < 0.5 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, -1.0, 0.0)); }\n");
  CDspView* screen = display->CreateScreenView(0, 1);
  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF000000);
  CDspRenderStateDX9::Get()->SetTexture(0, &cube);
  Vertex quad[4];
  Painter::Rectangle(quad, -1, 1, 1, -1);
  painter->Quad(screen, quad, plain, sample);
  const std::vector<uint32_t> pixels = Finish(screen);
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 10, 32, 0xFF0000, 2));
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 54, 32, 0xFFFF00, 2));
  screen->End(nullptr, true);

  // A stage holds one texture: once a 2-D texture (or none) replaces the cube there, a cube sampler on the
  // stage no longer finds the cube, and reads black.
  CDspStdTexture flat(1, 1, 0, 0);
  for (CDspTexture* replacement : {static_cast<CDspTexture*>(&flat), static_cast<CDspTexture*>(nullptr)}) {
    ASSERT_TRUE(screen->Begin(1, true, true));
    // Grey tells the outcomes apart: if the right quad were not drawn the pixel would stay grey,
    // if the cube were still found it would be yellow, and only a sampler without its cube gives
    // black.
    screen->Clear(3, 0xFF808080);
    // Bound again on each round, since the round before left its replacement on stage 0. The left
    // quad then proves that the cube sampler works before the texture is swapped.
    CDspRenderStateDX9::Get()->SetTexture(0, &cube);
    Painter::Rectangle(quad, -1, 1, 0, -1);
    painter->Quad(screen, quad, plain, sample);
    CDspRenderStateDX9::Get()->SetTexture(0, replacement);
    Painter::Rectangle(quad, 0, 1, 1, -1);
    painter->Quad(screen, quad, plain, sample);
    const std::vector<uint32_t> after = Finish(screen);
    EXPECT_TRUE(PixelNear(after, kViewSize, 10, 32, 0xFF0000, 2));
    EXPECT_TRUE(PixelNear(after, kViewSize, 54, 32, 0x000000, 2)) << (replacement ? "2-D" : "none");
    screen->End(nullptr, true);
  }
  screen->Release();
}

// A full-screen pass of its own pixel program over the source.
class ShaderEffect : public CDspPostEffect {
 public:
  // The painter is borrowed and used again in Render, so it must outlive the effect. The view is
  // not a parameter: the test has to set it before the chain runs.
  ShaderEffect(Painter* painter, const char* pixels) : CDspPostEffect(kOwnsQuad), m_painter(painter) {
    m_vertex = painter->Shader(false, view_scene::kPlainVertices);
    m_pixel = painter->Shader(true, pixels);
  }
  // Binds the source to stage 0, which the program reads as s0, and draws one quad over the whole
  // view. It picks no target of its own; whatever the caller has set receives the result.
  void Render(CDspTexture* source, float, float) override {
    CDspRenderStateDX9::Get()->SetTexture(0, source);
    CDspRenderStateDX9::Get()->SetFilter(0, 1);
    Vertex quad[4];
    Painter::Rectangle(quad, -1, 1, 1, -1);
    m_painter->Quad(view, quad, m_vertex, m_pixel);
  }
  uint32_t GetTypeCode() const override { return 0x74657374; }
  void Write(CBaseStreamOut&) override {}
  CDspView* view = nullptr;

 private:
  Painter* m_painter;
  int m_vertex = -1, m_pixel = -1;
};

class TwoEffects : public CDspPostRender {
 public:
  // Replaces whatever the list held. The pointers are not owned: the effects live in the test and
  // must last until End has run the chain.
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override { list = effects; }
  std::vector<CDspPostEffect*> effects;
};

TEST_F(ViewGLTest, InvertThenHalveChain) {
  ShaderEffect invert(painter.get(),
                      "in vec2 uv;\nuniform sampler2D s0;\n"
                      "void main() { oC0 = vec4(1.0 - texture(s0, uv).rgb, 1.0); }\n");
  ShaderEffect halve(painter.get(),
                     "in vec2 uv;\nuniform sampler2D s0;\n"
                     "void main() { oC0 = vec4(texture(s0, uv).rgb * 0.5, 1.0); }\n");
  CDspView* screen = display->CreateScreenView(0, 1);
  invert.view = halve.view = screen;
  TwoEffects post;
  // The order shows in the result: halving first would give 1 - c / 2 = (0.9, 0.8, 0.7) instead.
  post.effects = {&invert, &halve};
  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF336699);  // (0.2, 0.4, 0.6)
  screen->End(&post, true);
  // Begun again with no Clear after it, so that Finish reads what the chain left in the back
  // buffer.
  ASSERT_TRUE(screen->Begin(1, false, false));
  const std::vector<uint32_t> pixels = Finish(screen);
  // (1 - c) / 2 = (0.4, 0.3, 0.2)
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 32, 32, 0x664D33, 2));
  // A second probe near the bottom left corner shows that the passes cover the whole picture.
  // Green is 0.3 * 255 = 76.5, which may round either way, hence the tolerance.
  EXPECT_TRUE(PixelNear(pixels, kViewSize, 1, 62, 0x664D33, 2));
  screen->End(nullptr, true);
  screen->Release();
}

}  // namespace view_gl
