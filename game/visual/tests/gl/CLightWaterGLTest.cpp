// A light-map page decoded by the workers into its DXT5 texture, drawn over the screen on the GL face: the
// colour shows the page's colour scaled to full brightness, the alpha its brightness, its top row on top.
// The pictures are saved.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CLightMaps.h"
#include "game/visual/CPgfCodec.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"

namespace visual_gl {

constexpr int kLightSize = 32;
const char* kLightVertices =
    "layout(location = 0) in vec4 aPosition;\nlayout(location = 8) in vec2 aUV;\nout vec2 uv;\n"
    "void main() { gl_Position = aPosition; uv = aUV; }\n";
const char* kLightColour = "in vec2 uv;\nuniform sampler2D s0;\nvoid main() { oC0 = vec4(texture(s0, uv).rgb, 1.0); }\n";
const char* kLightAlpha = "in vec2 uv;\nuniform sampler2D s0;\nvoid main() { oC0 = vec4(texture(s0, uv).aaa, 1.0); }\n";

class VisualLightWaterGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kLightSize, kLightSize);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    maps.reset();
    textures.reset();
    StopDisplayOnGLFace();
  }
  std::vector<uint32_t> Draw(CDspTexture* texture, const char* pixelProgram) {
    view_scene::Painter painter(display);
    const int vs = painter.Shader(false, kLightVertices), ps = painter.Shader(true, pixelProgram);
    std::vector<uint32_t> pixels;
    if (!display->BeginFrame()) return pixels;
    CDspView* view = display->CreateScreenView(4, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
    rs->SetBlendMode(0, 0, 0.0f);
    rs->SetCullMode(0);
    rs->SetDepthMode(0);
    rs->SetTexture(0, texture);
    rs->SetFilter(0, 0);
    rs->SetAddressMode(0, 1);
    view_scene::Vertex quad[4];
    view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
    painter.Quad(view, quad, vs, ps);
    EXPECT_TRUE(SaveTestPicture(view));
    pixels = ReadBackBufferPixels(display);
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    return pixels;
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<CScnRenderTextures> textures;
  std::unique_ptr<Visual::CLightMaps> maps;
};

TEST_F(VisualLightWaterGLTest, APageShowsItsNormalisedColourAndItsBrightnessTopRowOnTop) {
  // 16 x 16: the top half blue 10, green 20, red 40; the bottom half blue 100, green 50, red 25.
  std::vector<uint8_t> pixels(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t top[4] = {10, 20, 40, 255}, bottom[4] = {100, 50, 25, 255};
      std::memcpy(&pixels[(size_t(y) * 16 + x) * 4], y < 8 ? top : bottom, 4);
    }
  CPgfCodec codec(false);
  ASSERT_TRUE(codec.Encode(pixels.data(), 0, 16, 16, 4, 0, true));
  CFmtLightMapPage page;
  page.id = 77;
  page.max[0] = page.max[1] = page.max[2] = 10.0f;
  page.image.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightMapSet(4, {page});
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  maps = std::make_unique<Visual::CLightMaps>(in, 2);
  textures = std::make_unique<CScnRenderTextures>();
  maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  for (int poll = 0; poll < 500 && !maps->IsDecoded(); ++poll) {
    maps->Update(CMatVector3(0, 0, 0), 100.0f, textures.get());
    CBaseThread::Sleep(10);
  }
  ASSERT_TRUE(maps->IsDecoded());
  CDspTexture* texture = textures->FindById(77);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture, maps->GetPages().at(77).texture.get());

  // Colours in 0xRRGGBB: (40, 20, 10) scaled by 255 / 40 is (255, 127, 63), (25, 50, 100) by 255 / 100 is
  // (63, 127, 255); each within a 565 step.
  const std::vector<uint32_t> colour = Draw(texture, kLightColour);
  ASSERT_EQ(colour.size(), size_t(kLightSize * kLightSize));
  const std::vector<uint32_t> alpha = Draw(texture, kLightAlpha);
  ASSERT_EQ(alpha.size(), size_t(kLightSize * kLightSize));
  const struct {
    int x, y;
    uint32_t colour, brightness;
  } probes[] = {{3, 3, 0xFF7F3F, 0x282828}, {28, 12, 0xFF7F3F, 0x282828}, {3, 20, 0x3F7FFF, 0x646464},
                {28, 28, 0x3F7FFF, 0x646464}};
  for (const auto& p : probes) {
    EXPECT_TRUE(PixelNear(colour, kLightSize, p.x, p.y, p.colour, 8));
    EXPECT_TRUE(PixelNear(alpha, kLightSize, p.x, p.y, p.brightness, 1));
  }
}

}  // namespace visual_gl
