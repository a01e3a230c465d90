// The world view's passes on the GL face over the harbour by day: a quad an item draws in pass 4 across
// the water's height shows only below the water line (read back before the later passes draw the water
// over it), and a quad drawn in the glow pass covers the finished picture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/client/CNetwork.h"
#include "game/game/CWorldView.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/bk/CSystem.h"

namespace {

using view_scene::Painter;
using view_scene::Vertex;

constexpr int kWidth = 160, kHeight = 120;

// Draws its quad after the list's part of one pass and reads the picture back after another.
class QuadItem : public Game::CWorldViewItem {
 public:
  QuadItem(CDspMainDX9* display, CDspView* view, uint32_t drawPass, uint32_t readPass, bool world)
      : m_display(display),
        m_view(view),
        m_painter(display),
        m_drawPass(drawPass),
        m_readPass(readPass),
        m_world(world) {
    m_vertices = m_painter.Shader(false, m_world ? view_scene::kCameraVertices : view_scene::kPlainVertices);
    m_pixels = m_painter.Shader(true, view_scene::kConstantPixels);
  }
  void AddToRenderList(CScnList&, const Game::CWorldViewPass&) override {}
  void Render(const Game::CWorldViewPass& pass) override {
    if (pass.pass == m_readPass) read = ReadBackBufferPixels(m_display);
    if (pass.pass != m_drawPass) return;
    m_painter.Color(color[0], color[1], color[2], color[3]);
    m_painter.Quad(m_view, quad, m_vertices, m_pixels);
  }
  Vertex quad[4];
  float color[4] = {1, 0, 1, 1};
  std::vector<uint32_t> read;

 private:
  CDspMainDX9* m_display;
  CDspView* m_view;
  Painter m_painter;
  uint32_t m_drawPass, m_readPass;
  bool m_world;
  int m_vertices = -1, m_pixels = -1;
};

class WorldViewGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    world = std::make_unique<HarbourSampleWorld>(false);
    ASSERT_TRUE(world->Ready()) << "the sample archives are built with the tests";
    network = std::make_unique<Client::CNetwork>("bin_win32\\", "", false);
    game = std::make_unique<Game::BK::CSystem>("bin_win32\\", "", nullptr, network.get());
    ASSERT_TRUE(game->Init(0));
    ASSERT_TRUE(game->LoadConfig("main", nullptr, 1));
    ASSERT_TRUE(game->LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, nullptr));
    view = game->GetWorldView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetMainView(), nullptr);
  }
  void TearDown() override {
    game.reset();
    network.reset();
    world.reset();
    StopDisplayOnGLFace();
  }
  // The camera, the level's visibility for it and for the reflection it places, the camera again.
  void Aim(const CMatVector3& eye, const CMatVector3& target) {
    CMatMatrix43 camera;
    camera.SetLookAt(target, eye, CMatVector3(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < 2; ++i) {
      view->SetCamera(camera, 0.9424778f);
      std::vector<CDspViewFrustum> cameras = {view->GetMainView()->GetFrustum()};
      if (const CDspView* reflection = game->GetRenderTextures()->GetSlot(3).view)
        cameras.push_back(reflection->GetFrustum());
      game->GetVisual()->Update(0.0f, 300 + i, cameras, true, eye, 100000.0f, nullptr);
    }
    view->SetCamera(camera, 0.9424778f);
  }
  // One frame of the world view with the item; the picture at its end (before the frame ends).
  std::vector<uint32_t> Frame(Game::CWorldViewItem& item) {
    view->SetItems({&item});
    EXPECT_TRUE(display->BeginFrame());
    view->BuildRenderLists(400);
    view->RenderPasses(nullptr);
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    EXPECT_TRUE(SaveTestPicture(view->GetMainView()));
    display->EndFrame();
    view->SetItems({});
    return pixels;
  }
  // Where a world point lands in the picture.
  std::pair<int, int> Pixel(const CMatVector3& p) const {
    const CMatVector4 c = view->GetMainView()->GetParameters().viewProjection.TransformPoint(p);
    return {int(std::lround((c.x / c.w + 1.0f) * 0.5f * float(kWidth))),
            int(std::lround((1.0f - c.y / c.w) * 0.5f * float(kHeight)))};
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<HarbourSampleWorld> world;
  std::unique_ptr<Client::CNetwork> network;
  std::unique_ptr<Game::BK::CSystem> game;
  Game::CWorldView* view = nullptr;
};

}  // namespace

TEST_F(WorldViewGL, APassFourQuadShowsOnlyBelowTheWaterLine) {
  Aim({150, 20, -80}, {150, -1.5f, -30});
  ASSERT_TRUE(view->IsReflectionOn());
  const float h = view->GetWaterHeight();
  // An upright quad over the basin, 8 units high, its middle at the water's height.
  QuadItem item(display, view->GetMainView(), 4, 5, true);
  const float z = -45.0f;
  item.quad[0] = {120, h + 4, z, 1, 0, 0};
  item.quad[1] = {180, h + 4, z, 1, 1, 0};
  item.quad[2] = {120, h - 4, z, 1, 0, 1};
  item.quad[3] = {180, h - 4, z, 1, 1, 1};
  Frame(item);
  ASSERT_EQ(item.read.size(), size_t(kWidth * kHeight));
  const auto [xa, ya] = Pixel({150, h + 2, z});
  const auto [xb, yb] = Pixel({150, h - 2, z});
  ASSERT_GT(yb, ya + 4);
  EXPECT_TRUE(PixelNear(item.read, kWidth, xb, yb, 0xFF00FF, 2));
  EXPECT_FALSE(ColorNear(item.read[size_t(ya) * kWidth + size_t(xa)] & 0xFFFFFF, 0xFF00FF, 40));
  // The line itself: magenta starts on the row where the water's height projects.
  const auto [xl, yl] = Pixel({150, h, z});
  int first = -1;
  for (int y = ya; y <= yb && first < 0; ++y)
    if (ColorNear(item.read[size_t(y) * kWidth + size_t(xl)] & 0xFFFFFF, 0xFF00FF, 2)) first = y;
  EXPECT_NEAR(first, yl, 1);
}

// The glow pass draws over the finished picture with its own states (no blending, colour without alpha,
// its cull and depth modes): a screen quad at the near plane covers the quay and the sky alike. The
// screen's back buffer keeps no alpha, so the mask's alpha is checked on the recording device.
TEST_F(WorldViewGL, AGlowPassQuadCoversTheFinishedPicture) {
  Aim({150, 30, 40}, {150, 10, 160});
  view->SetGlow(true);
  QuadItem item(display, view->GetMainView(), 8, 7, false);
  Painter::Rectangle(item.quad, -1, 1, 1, -1, 0.0f);
  const float green[4] = {0, 1, 0, 0.5f};
  std::copy(green, green + 4, item.color);
  const std::vector<uint32_t> after = Frame(item);
  ASSERT_EQ(item.read.size(), size_t(kWidth * kHeight));
  ASSERT_EQ(after.size(), item.read.size());
  // Before it: the quay's stone at the bottom, the clear's black at the top.
  EXPECT_TRUE(PixelNear(item.read, kWidth, 80, 4, 0x000000, 0));
  EXPECT_FALSE(ColorNear(item.read[size_t(kHeight - 4) * kWidth + 80] & 0xFFFFFF, 0x000000, 8));
  for (int y = 4; y < kHeight; y += 8)
    for (int x = 4; x < kWidth; x += 16) EXPECT_TRUE(PixelNear(after, kWidth, x, y, 0x00FF00, 0));
}
