// The previews and the fog of war's shaders on the GL face: chosen pixels against what the programs
// compute.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/tests/gl/UIGLFixture.h"
#include "game/game/CGameShaders.h"

namespace {

class PreviewsGLTest : public UIGLTest {
 protected:
  std::vector<uint32_t> Finish() {
    std::vector<uint32_t> pixels = FinishTestPicture(m_display, m_view, m_width, m_height);
    m_view->Release();
    m_display->EndFrame();
    return pixels;
  }
  static int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }
};

// The fog of war's screen rectangle: the quad (-1..1)² scaled and moved into the left half, white at the
// mask's alpha times the constant's; the constant-colour program fills the right half.
TEST_F(PreviewsGLTest, FogOfWarRectangleIsWhiteAtTheMasksAlphaAndTheBlendedProgramDrawsItsConstant) {
  Start(64, 32);
  CDspStdTexture* mask = Texture(4, 4, [](uint32_t, uint32_t) { return 0x80FF0000u; });
  CDspUVVertices quad(6, 0);
  struct V {
    float x, y, z, u, v;
  };
  const V corners[6] = {{-1, -1, 0, 0, 1}, {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},
                        {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}};
  void* data = nullptr;
  ASSERT_TRUE(quad.Lock(&data));
  std::memcpy(data, corners, sizeof corners);
  quad.Unlock();
  int declaration = -1;
  ASSERT_TRUE(CDspMain::Get()->GetVertexDeclarationForFormat(quad.GetFormat(), quad.GetFormat(), &declaration));
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  rs->SetBlendMode(5, 0, 0.0f);
  rs->SetDepthMode(6);
  rs->SetCullMode(0);
  m_view->SetVertexDeclaration(declaration);
  m_view->SetVertexBuffer(0, quad.GetHandle(), 0, quad.GetStride());

  CShdVS_FogOfWar vertex;
  CShdPS_FogOfWar fog;
  CShdPS_Blended blended;
  ASSERT_TRUE(vertex.Select(0));
  const float left[4] = {0.5f, 1.0f, -0.5f, 0.0f};
  CDspVertexStateDX9::Get()->SetConstants(left, uint32_t(vertex.GetCurrentRow()[0]), 1);
  ASSERT_TRUE(fog.Apply(0, nullptr));
  const float colour[4] = {0.2f, 0.4f, 0.6f, 0.5f};
  rs->SetPixelConstants(colour, 0, 1);
  rs->SetTexture(0, mask);
  m_view->Draw(2, 0, 4);
  fog.Unbind();

  const float right[4] = {0.5f, 1.0f, 0.5f, 0.0f};
  CDspVertexStateDX9::Get()->SetConstants(right, 11, 1);
  ASSERT_TRUE(blended.Apply(0, nullptr));
  const float opaque[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  rs->SetPixelConstants(opaque, 0, 1);
  m_view->Draw(2, 0, 4);
  blended.Unbind();

  const std::vector<uint32_t> pixels = Finish();
  // Left: white × (128/255 × 0.5) over black.
  const int grey = int(255.0f * (128.0f / 255.0f) * 0.5f + 0.5f);
  EXPECT_TRUE(PixelNear(pixels, m_width, 8, 16, Rgb(grey, grey, grey), 2)) << std::hex << At(pixels, 8, 16);
  EXPECT_TRUE(PixelNear(pixels, m_width, 40, 16, Rgb(51, 102, 153), 1)) << std::hex << At(pixels, 40, 16);
}

}  // namespace
