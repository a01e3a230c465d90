// Pictures drawn through the display on the GL face (Mesa's software rasteriser under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

// The GL drivers keep allocations until the process ends and unload before the leak check runs, so
// their blocks cannot be told apart: this program checks memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

TEST(GLFaceTestSetUp, WithoutADisplayCiFailsAndADeskSkips) {
  const struct {
    bool canDraw;
    const char* ci;
    GLFaceTestMissingDisplay expected;
  } cases[] = {{true, nullptr, GLFaceTestMissingDisplay::kRun},
               {true, "true", GLFaceTestMissingDisplay::kRun},
               {false, nullptr, GLFaceTestMissingDisplay::kSkip},
               {false, "true", GLFaceTestMissingDisplay::kFail},
               {false, "", GLFaceTestMissingDisplay::kFail}};
  for (const auto& c : cases)
    EXPECT_EQ(GLFaceTestDecide(c.canDraw, c.ci), c.expected) << c.canDraw << (c.ci ? c.ci : "(unset)");
}

constexpr int kSize = 32;

const char* kVertexProgram =
    "layout(location = 0) in vec4 aPosition;\n"
    "layout(location = 8) in vec2 aUV;\n"
    "out vec2 uv;\n"
    "void main() { gl_Position = aPosition; uv = aUV; }\n";
const char* kTexturedPixels =
    "in vec2 uv;\nuniform sampler2D s0;\n"
    "void main() { oC0 = texture(s0, uv); }\n";
const char* kConstantPixels =
    "in vec2 uv;\n"
    "void main() { oC0 = pc[0]; }\n";

class GLFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kSize, kSize);
    ASSERT_NE(display, nullptr);
    int w = 0, h = 0;
    display->GetBackBufferSize(&w, &h);
    ASSERT_EQ(w, kSize);
  }
  void TearDown() override { StopDisplayOnGLFace(); }

  int Shader(bool pixel, const char* text) { return view_scene::Painter(display).Shader(pixel, text); }

  // A quad over the whole view with texture coordinates 0..1 from the top-left corner.
  void DrawQuad(CDspView* view, int vertexShader, int pixelShader) {
    view_scene::Vertex quad[4];
    view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
    CDspRenderStateDX9::Get()->SetCullMode(0);
    CDspRenderStateDX9::Get()->SetDepthMode(0);
    view_scene::Painter(display).Quad(view, quad, vertexShader, pixelShader);
  }

  std::vector<uint32_t> ReadBack() { return ReadBackBufferPixels(display); }

  // One quad over the clear colour without blending, culling or depth test, point-sampling texture (when
  // given) or showing constant 0; the picture is saved and read back.
  std::vector<uint32_t> DrawPicture(const view_scene::Vertex quad[4], int vs, int ps, uint32_t clear,
                                    CDspTexture* texture, const float constant[4]) {
    std::vector<uint32_t> pixels;
    if (!display->BeginFrame()) return pixels;
    CDspView* view = display->CreateScreenView(4, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, clear);
    CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
    rs->SetBlendMode(0, 0, 0.0f);
    rs->SetCullMode(0);
    rs->SetDepthMode(0);
    if (texture) {
      rs->SetTexture(0, texture);
      rs->SetFilter(0, 1);
      rs->SetAddressMode(0, 1);
    }
    if (constant) rs->SetPixelConstants(constant, 0, 1);
    view_scene::Painter(display).Quad(view, quad, vs, ps);
    EXPECT_TRUE(SaveTestPicture(view));
    pixels = ReadBack();
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    return pixels;
  }

  void DrawTextured(CDspTexture* texture, std::vector<uint32_t>* pixels) {
    const int vs = Shader(false, kVertexProgram), ps = Shader(true, kTexturedPixels);
    ASSERT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(4, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.0f);
    CDspRenderStateDX9::Get()->SetTexture(0, texture);
    CDspRenderStateDX9::Get()->SetFilter(0, 1);
    CDspRenderStateDX9::Get()->SetAddressMode(0, 1);
    DrawQuad(view, vs, ps);
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    *pixels = ReadBack();
  }

  CDspMainDX9* display = nullptr;
};

bool Near(uint32_t actual, uint32_t expected, int tolerance) {
  return ColorNear(actual, expected, tolerance);
}

TEST_F(GLFaceTest, TexturedQuadKeepsTheTextureUpright) {
  CDspStdTexture texture(2, 2, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(&lock, false));
  const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // top row red, green
  for (int y = 0; y < 2; ++y) std::memcpy(lock.bits + size_t(y) * lock.pitch, &texels[y * 2], 8);
  texture.Unlock();
  std::vector<uint32_t> pixels;
  DrawTextured(&texture, &pixels);
  ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
  const struct {
    int x, y;
    uint32_t color;
  } probes[] = {{4, 4, 0xFF0000}, {27, 4, 0x00FF00}, {4, 27, 0x0000FF}, {27, 27, 0xFFFFFF}};
  for (const auto& p : probes)
    EXPECT_TRUE(Near(pixels[size_t(p.y) * kSize + p.x], p.color, 2))
        << p.x << "," << p.y << " is " << std::hex << pixels[size_t(p.y) * kSize + p.x];
}

TEST_F(GLFaceTest, BlendedQuadMixesWithTheClearColour) {
  const int vs = Shader(false, kVertexProgram), ps = Shader(true, kConstantPixels);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(4, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF0000FF);
  CDspRenderStateDX9::Get()->SetBlendMode(5, 0, 0.0f);
  const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  CDspRenderStateDX9::Get()->SetPixelConstants(red, 0, 1);
  DrawQuad(view, vs, ps);
  view->End(nullptr, true);
  EXPECT_TRUE(display->EndFrame());
  view->Release();
  const std::vector<uint32_t> pixels = ReadBack();
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(Near(pixels[size_t(16) * kSize + 16], 0x800080, 3))
      << std::hex << pixels[size_t(16) * kSize + 16];
  EXPECT_TRUE(Near(pixels[0], 0x800080, 3)) << std::hex << pixels[0];
}

TEST_F(GLFaceTest, CompressedAndPlainTexturesSampleTheSameColours) {
  // Two 4x4 blocks side by side: pure red and pure blue in 565, exact in both formats.
  DdsWriter::Header dxt;
  dxt.width = 8;
  dxt.height = 4;
  dxt.fourCC = DdsWriter::FourCC("DXT1");
  std::vector<uint8_t> blocks;
  DdsWriter::SolidDxt1(blocks, 0xF800);
  DdsWriter::SolidDxt1(blocks, 0x001F);
  const std::string dxtFile = DdsWriter::Build(dxt, blocks);
  DdsWriter::Header plain;
  plain.width = 8;
  plain.height = 4;
  std::vector<uint8_t> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
      texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c),
                    reinterpret_cast<const uint8_t*>(&c) + 4);
    }
  const std::string plainFile = DdsWriter::Build(plain, texels);
  std::vector<uint32_t> results[2];
  const std::string* files[2] = {&dxtFile, &plainFile};
  for (int i = 0; i < 2; ++i) {
    CBaseMemoryStreamIn stream(files[i]->data(), uint32_t(files[i]->size()), false, false);
    CDspStdTexture texture(stream, 0, 0, 26, false, uint32_t(files[i]->size()));
    ASSERT_FALSE(texture.HasFailed());
    DrawTextured(&texture, &results[i]);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i)
    ASSERT_TRUE(Near(results[0][i], results[1][i], 2))
        << i << ": " << std::hex << results[0][i] << " vs " << results[1][i];
  EXPECT_TRUE(Near(results[0][size_t(16) * kSize + 4], 0xFF0000, 2));
  EXPECT_TRUE(Near(results[0][size_t(16) * kSize + 28], 0x0000FF, 2));
}

TEST_F(GLFaceTest, RenderTargetsKeepRowsTopDown) {
  CDspRendertargetTexture target(kSize, kSize, 0, false, false);
  ASSERT_FALSE(target.HasFailed());
  const int vs = Shader(false, kVertexProgram), red = Shader(true, kConstantPixels);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(4, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  CDspTextures::Get()->SetRenderTarget(target.GetHandle(), 0);
  display->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // A quad over the top half of the target only.
  view_scene::Vertex quad[4];
  view_scene::Painter::Rectangle(quad, -1, 1, 1, 0);
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.0f);
  CDspRenderStateDX9::Get()->SetCullMode(0);
  CDspRenderStateDX9::Get()->SetDepthMode(0);
  const float color[4] = {1, 0, 0, 1};
  CDspRenderStateDX9::Get()->SetPixelConstants(color, 0, 1);
  view_scene::Painter(display).Quad(view, quad, vs, red);
  view->End(nullptr, true);
  display->EndFrame();
  view->Release();
  // Read the target back through a system-memory copy.
  const std::vector<uint32_t> read = ReadTargetPixels(target, kSize);
  ASSERT_FALSE(read.empty());
  const uint32_t top = read[size_t(4) * kSize + 16], bottom = read[size_t(27) * kSize + 16];
  EXPECT_TRUE(Near(top, 0xFF0000, 2)) << std::hex << top;
  EXPECT_TRUE(Near(bottom, 0x000000, 2)) << std::hex << bottom;
  // Sampled onto the screen, the red half stays on top.
  std::vector<uint32_t> pixels;
  DrawTextured(&target, &pixels);
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(Near(pixels[size_t(4) * kSize + 16], 0xFF0000, 2))
      << std::hex << pixels[size_t(4) * kSize + 16];
  EXPECT_TRUE(Near(pixels[size_t(27) * kSize + 16], 0x000000, 2))
      << std::hex << pixels[size_t(27) * kSize + 16];
}

// A checkerboard of one texel per pixel, drawn point-sampled over a quad moved up and left by half a pixel
// (texel centres onto pixel centres, where pixel centres lie on whole coordinates): each pixel shows its own
// texel. Without the face's half-pixel shift every sample falls on a texel edge and the board smears.
TEST_F(GLFaceTest, CheckerboardOnHalfPixelQuadMapsTexelToPixel) {
  CDspStdTexture texture(kSize, kSize, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(&lock, false));
  auto checker = [](int x, int y) { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u; };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t c = checker(x, y);
      std::memcpy(lock.bits + size_t(y) * lock.pitch + size_t(x) * 4, &c, 4);
    }
  texture.Unlock();
  const float half = 1.0f / kSize;  // half a pixel in clip units
  view_scene::Vertex quad[4];
  view_scene::Painter::Rectangle(quad, -1 - half, 1 + half, 1 - half, -1 + half);
  const std::vector<uint32_t> pixels = DrawPicture(
      quad, Shader(false, kVertexProgram), Shader(true, kTexturedPixels), 0xFF0000FF, &texture, nullptr);
  ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
  int wrong = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (!Near(pixels[size_t(y) * kSize + x], checker(x, y), 2) && ++wrong <= 4)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixels[size_t(y) * kSize + x];
  EXPECT_EQ(wrong, 0);
}

// Pixel centres lie on whole coordinates: a one-pixel square from 10.25 to 11.25 covers pixel 11 alone
// (pixel 10's centre is outside it). Without the half-pixel shift it would cover pixel 10 instead.
TEST_F(GLFaceTest, QuadBetweenPixelCentresCoversThePixelWhoseCentreItHolds) {
  const float white[4] = {1, 1, 1, 1};
  auto clipX = [](float px) { return px / kSize * 2.0f - 1.0f; };
  auto clipY = [](float py) { return 1.0f - py / kSize * 2.0f; };
  view_scene::Vertex quad[4];
  view_scene::Painter::Rectangle(quad, clipX(10.25f), clipY(10.25f), clipX(11.25f), clipY(11.25f));
  const std::vector<uint32_t> pixels = DrawPicture(quad, Shader(false, kVertexProgram),
                                                   Shader(true, kConstantPixels), 0xFF000000, nullptr, white);
  ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
  int lit = 0;
  for (uint32_t p : pixels) lit += Near(p, 0xFFFFFF, 2) ? 1 : 0;
  EXPECT_EQ(lit, 1);
  EXPECT_TRUE(Near(pixels[size_t(11) * kSize + 11], 0xFFFFFF, 2))
      << std::hex << pixels[size_t(11) * kSize + 11];
  EXPECT_TRUE(Near(pixels[size_t(10) * kSize + 10], 0x000000, 2))
      << std::hex << pixels[size_t(10) * kSize + 10];
}

// Clipping switched off after a clipped draw: the same shaders draw the whole quad again (the water's clip
// plane of one pass used to keep cutting away what later passes and frames drew with those shaders).
TEST_F(GLFaceTest, ClipPlaneSwitchedOffClipsNothingWithTheSameShaders) {
  const int vs = Shader(false, kVertexProgram), ps = Shader(true, kConstantPixels);
  IDirect3DDevice9* device = display->GetDevice();
  ASSERT_NE(device, nullptr);
  const float keepRight[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // clip space: x >= 0 stays
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  std::vector<uint32_t> frames[2];
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(4, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF0000FF);
    CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.0f);
    device->SetClipPlane(0, keepRight);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, frame == 0 ? 1 : 0);
    CDspRenderStateDX9::Get()->SetPixelConstants(frame == 0 ? red : green, 0, 1);
    DrawQuad(view, vs, ps);
    if (frame == 1) EXPECT_TRUE(SaveTestPicture(view));
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    frames[frame] = ReadBack();
  }
  ASSERT_EQ(frames[0].size(), size_t(kSize * kSize));
  ASSERT_EQ(frames[1].size(), size_t(kSize * kSize));
  // The clipped draw: its left half shows the clear colour, its right half the quad.
  EXPECT_TRUE(Near(frames[0][size_t(16) * kSize + 4], 0x0000FF, 2))
      << std::hex << frames[0][size_t(16) * kSize + 4];
  EXPECT_TRUE(Near(frames[0][size_t(16) * kSize + 27], 0xFF0000, 2))
      << std::hex << frames[0][size_t(16) * kSize + 27];
  // The next frame, unclipped: green on both halves.
  for (int x : {4, 27})
    EXPECT_TRUE(Near(frames[1][size_t(16) * kSize + x], 0x00FF00, 2))
        << x << " is " << std::hex << frames[1][size_t(16) * kSize + x];
}

}  // namespace
