// The previews and the fog of war's shaders on the GL face: chosen pixels against what the programs
// compute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/tests/gl/UIGLFixture.h"
#include "game/game/CGameShaders.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerCurvePreview.h"
#include "game/game/tactical/CPlayerPathPreview.h"
#include "game/logic/tactical/CPathPreviewPoints.h"

namespace {

class PreviewsGLTest : public UIGLTest {
 protected:
  std::vector<uint32_t> Finish() {
    std::vector<uint32_t> pixels = FinishTestPicture(m_display, m_view, m_width, m_height);
    m_view->Release();
    m_display->EndFrame();
    return pixels;
  }
  // The sample's textures, found by name in its data archive.
  void MountSampleData() {
    m_pak = std::make_unique<CFsPak>(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
    ASSERT_TRUE(m_pak->HasSource());
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(m_pak.get()));
    m_mounted = true;
    // As the game finds textures: through the file system and its archives.
    CDspTextures::SetFileAccess(
        [](const std::string& path) { return CFsFileSystem::Instance().FileExists(path); },
        [](const std::string& path, std::vector<uint8_t>* bytes) {
          CFsFileInput in(path, 3);
          if (!in.IsOpen()) return false;
          bytes->resize(in.GetWindowSize());
          return bytes->empty() || in.Read(bytes->data(), static_cast<uint32_t>(bytes->size()));
        });
  }
  void TearDown() override {
    UIGLTest::TearDown();
    if (!m_mounted) return;
    CDspTextures::SetFileAccess(nullptr, nullptr);
    CFsFileSystem::Instance().UnmountPak(m_pak.get());
  }
  // Straight down on the world's origin from the height.
  void LookDown(float height, float angle) {
    CMatMatrix43 camera;
    camera.SetLookAt(CMatVector3(0, 0, 0), CMatVector3(0, height, 0), CMatVector3(0, 0, 1));
    m_view->SetCamera(camera, angle);
  }
  static int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

  std::unique_ptr<CFsPak> m_pak;
  bool m_mounted = false;
};

// The facing arrow over black: a shaft texel of the sample texture (red 255 coverage, blue 200
// brightness) gives the colour times 200/255 at the colour's alpha.
TEST_F(PreviewsGLTest, ArrowShaftIsTheColourTimesTheTexelsBlueAtItsRedTimesTheAlpha) {
  MountSampleData();
  Start(128, 128);
  LookDown(100.0f, 0.5f);
  Game::BK::CPlayerArrowPreview arrow(false, 60);
  ASSERT_TRUE(arrow.GetPoints().size() == 61u);
  arrow.SetColor(CMatVector3(0.2f, 0.6f, 1.0f), 0.8f);
  // 25 units, width 8: floor(25 / 8) + 3 = 6 points 25 / 6 apart; the screen's centre lies in the
  // middle of the third segment (v from 0.05 to 0.45, all shaft).
  const float step = 25.0f / 6.0f;
  arrow.Build(CMatVector3(-2.5f * step, 0, 0), CMatVector3(3.5f * step, 0, 0), 8.0f, 2.0f);
  ASSERT_EQ(arrow.GetSegmentCount(), 5);
  arrow.SetVisible(true);
  m_view->SetPass(7, true);
  arrow.Render(*m_view, nullptr);
  const std::vector<uint32_t> pixels = Finish();
  const float a = 0.8f, brightness = 200.0f / 255.0f;
  auto expect = [&](float c) { return int(c * brightness * a * 255.0f + 0.5f); };
  EXPECT_TRUE(PixelNear(pixels, m_width, 64, 64, Rgb(expect(0.2f), expect(0.6f), expect(1.0f)), 3))
      << std::hex << At(pixels, 64, 64);
  EXPECT_EQ(At(pixels, 64, 10), 0u) << "beside the ribbon";
}

// A straight arc of two points: the Hermite ribbon runs along them 1.5 to each side; in its middle the
// sample texel is white and opaque, so the pixel is the arc's colour at its alpha over black.
TEST_F(PreviewsGLTest, ArcRibbonIsItsColourAtItsAlphaAcrossItsWidthOnly) {
  MountSampleData();
  Start(128, 128);
  LookDown(100.0f, 0.5f);
  Game::BK::CPlayerCurvePreview curve(false);
  curve.SetColor(CMatVector3(1.0f, 0.5f, 0.25f), 0.75f);
  // 20 units: 4 repeats, so v at the middle is 2.5 × 0.1 - 0.2 × 10 = -1.75, a quarter into the texture's
  // solid half.
  curve.SetScroll(0.1f);
  curve.SetPoints({CMatVector3(-10, 2, 0), CMatVector3(10, 2, 0)});
  curve.SetVisible(true);
  m_view->SetPass(7, true);
  curve.Render(*m_view, nullptr);
  const std::vector<uint32_t> pixels = Finish();
  auto expect = [](float c) { return int(c * 0.75f * 255.0f + 0.5f); };
  EXPECT_TRUE(PixelNear(pixels, m_width, 64, 64, Rgb(expect(1.0f), expect(0.5f), expect(0.25f)), 3))
      << std::hex << At(pixels, 64, 64);
  // About 4.2 pixels a unit: 10 pixels across the arc is beside it; past its ends too.
  EXPECT_EQ(At(pixels, 64, 74), 0u) << std::hex << At(pixels, 64, 74);
  EXPECT_EQ(At(pixels, 64, 54), 0u) << std::hex << At(pixels, 64, 54);
  EXPECT_EQ(At(pixels, 120, 64), 0u);
}

// A path marker at the centre: the shadow (black at 80) under the marker, whose texel is white and
// opaque, so the pixel is the pulsed colour at the preview's alpha over black.
TEST_F(PreviewsGLTest, PathMarkerShowsItsPulseColour) {
  MountSampleData();
  Start(128, 128);
  LookDown(20.0f, 0.5f);
  Game::BK::CPlayerPathPreview path;
  path.SetTime(0.4f);
  path.SetColor(CMatVector3(0.5f, 0.8f, 0.3f), 190);
  Logic::BK::CPathPreviewPoints points;
  points.points.push_back({CMatVector3(0, -4, 0), 0.0f, 2});
  points.end = CMatVector3(500, 0, 500);
  path.Build(points);
  path.SetVisible(true);
  m_view->SetPass(8, true);
  path.Render(*m_view, nullptr);
  const std::vector<uint32_t> pixels = Finish();
  const float b = (std::sin(0.4f * 6.0f + 2.0f * 0.62831855f) + 1.0f) * 0.5f * 0.3f + 0.8f;
  auto expect = [&](float c) {
    const int byte = int(std::min(c * b, 1.0f) * 255.0f + 0.5f);
    return int(float(byte) * 190.0f / 255.0f + 0.5f);
  };
  EXPECT_TRUE(PixelNear(pixels, m_width, 64, 64, Rgb(expect(0.5f), expect(0.8f), expect(0.3f)), 3))
      << std::hex << At(pixels, 64, 64);
}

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
  ASSERT_TRUE(
      CDspMain::Get()->GetVertexDeclarationForFormat(quad.GetFormat(), quad.GetFormat(), &declaration));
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
