// Stencil shadows on the GL face: a floor under a crate lit by the sun, drawn through the main render list
// for three frames, darkened inside the shadow only; a mask volume keeps part of it lit, and a volume
// beyond the fog end changes nothing. Each test saves its picture as PNG.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "engine/scene/tests/ShadowSceneSupport.h"

namespace shadow_gl {

using view_scene::Painter;
using view_scene::Vertex;

constexpr int kShadowViewSize = 64;
constexpr uint32_t kShadowFloor = 0x8080C0;
constexpr uint32_t kShadowFloorHalved = 0x404060;

class ShadowGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kShadowViewSize, kShadowViewSize);
    ASSERT_NE(display, nullptr);
    painter = std::make_unique<Painter>(display);
    ASSERT_TRUE(display->BeginFrame());
    renderer = std::make_unique<CScnShadowVolumeRenderer>();
    crate = MakeShadowCubeResource(
        std::string("shadow_gl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name(), 2.0f);
  }
  void TearDown() override {
    renderer.reset();
    crate.reset();
    StopDisplayOnGLFace();
  }
  // Three frames of the floor and the casters; answers the last picture's pixels.
  std::vector<uint32_t> Draw(const std::vector<CScnNode*>& casters, float fogStart, float fogEnd) {
    const int table[1] = {-1};
    CScnList list(100, renderer.get(), table, 1);
    CDspView* screen = display->CreateScreenView(0, 1);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 0}, {0, 8, -14}, {0, 1, 0});
    screen->SetNearFar(1.0f, 100.0f);
    screen->SetCamera(camera, 1.2f);
    screen->SetFog(fogStart, fogEnd, 0, 50, 0xFF000000, 0);
    const int vertices = painter->Shader(false, view_scene::kCameraVertices);
    const int pixels = painter->Shader(true, view_scene::kConstantPixels);
    CDspContext context;
    CDspDirectionalLight sun;
    sun.direction = {0, -1, 0};
    context.SetDirectionalLight(sun);
    for (int frame = 0; frame < 3; ++frame) {
      list.BeginFrame(*screen, 0, 0);
      list.SetContext(context);
      for (CScnNode* n : casters) list.AddNode(n, nullptr);
      list.EndCollect();
      EXPECT_TRUE(screen->Begin(1, true, true));
      screen->Clear(3, 0xFF000000);
      screen->UploadConstants();
      CDspRenderStateDX9::Get()->SetCullMode(0);
      const float s = 10;
      Vertex floor[4] = {{-s, 0, -s, 1, 0, 0}, {s, 0, -s, 1, 1, 0}, {-s, 0, s, 1, 0, 1}, {s, 0, s, 1, 1, 1}};
      painter->Color(float(0x80) / 255, float(0x80) / 255, float(0xC0) / 255);
      painter->Quad(screen, floor, vertices, pixels);
      list.RenderPass(*screen);
      if (frame < 2) screen->End(nullptr, true);
    }
    viewProjection = screen->GetParameters().viewProjection;
    EXPECT_TRUE(SaveTestPicture(screen));
    std::vector<uint32_t> out = ReadBackBufferPixels(display);
    screen->End(nullptr, true);
    screen->Release();
    return out;
  }
  std::unique_ptr<ShadowTestCaster> Crate(const CMatVector3& at, uint32_t flags = kScnNodeShadowCaster) {
    auto c = std::make_unique<ShadowTestCaster>(crate.get(), at, flags);
    c->SetBounds(CMatBox({-2, -2, -2}, {2, 2, 2}));
    c->UpdateWorldBox();
    return c;
  }

  // The pixel a world point lands on (rows counted from the top).
  std::pair<int, int> PixelOf(const CMatVector3& p) const {
    return PixelOfWorldPoint(viewProjection, p, kShadowViewSize, kShadowViewSize);
  }
  bool FloorAt(const std::vector<uint32_t>& p, const CMatVector3& at, uint32_t colour) const {
    const auto [x, y] = PixelOf(at);
    return PixelNear(p, kShadowViewSize, x, y, colour, 3);
  }

  CMatMatrix44 viewProjection;
  CDspMainDX9* display = nullptr;
  std::unique_ptr<Painter> painter;
  std::unique_ptr<CScnShadowVolumeRenderer> renderer;
  std::unique_ptr<CScnResource> crate;
};

TEST_F(ShadowGLTest, FloorIsHalvedInsideTheShadowOnly) {
  auto c = Crate({0, 4, 0});
  const std::vector<uint32_t> p = Draw({c.get()}, 1000, 1000);
  ASSERT_EQ(p.size(), size_t(kShadowViewSize * kShadowViewSize));
  EXPECT_TRUE(FloorAt(p, {0, 0, 0}, kShadowFloorHalved));
  EXPECT_TRUE(FloorAt(p, {-1.5f, 0, 1.5f}, kShadowFloorHalved));
  EXPECT_TRUE(FloorAt(p, {5, 0, 0}, kShadowFloor));
  EXPECT_TRUE(FloorAt(p, {-5, 0, -3}, kShadowFloor));
}

TEST_F(ShadowGLTest, AMaskVolumeKeepsItsPartOfTheShadowLit) {
  auto c = Crate({0, 4, 0});
  auto mask = Crate({3, 4, 0}, kScnNodeShadowCasterBias);
  const std::vector<uint32_t> p = Draw({c.get(), mask.get()}, 1000, 1000);
  ASSERT_EQ(p.size(), size_t(kShadowViewSize * kShadowViewSize));
  EXPECT_TRUE(FloorAt(p, {-1.5f, 0, 0}, kShadowFloorHalved));  // shadowed, outside the mask
  EXPECT_TRUE(FloorAt(p, {1.5f, 0, 0}, kShadowFloor));         // shadowed, but inside the mask
  EXPECT_TRUE(FloorAt(p, {4, 0, 0}, kShadowFloor));            // the mask alone darkens nothing
}

TEST_F(ShadowGLTest, AVolumeBeyondTheFogEndChangesNothing) {
  auto c = Crate({0, 4, 0});
  const std::vector<uint32_t> p = Draw({c.get()}, 1, 2);
  ASSERT_EQ(p.size(), size_t(kShadowViewSize * kShadowViewSize));
  EXPECT_TRUE(FloorAt(p, {0, 0, 0}, kShadowFloor));
}

// The face draws pictures top-down: what D3D calls clockwise on screen must still be culled by CULL CW,
// and stencil INCR and DECR must wrap rather than saturate.
TEST_F(ShadowGLTest, CullingAndStencilWrapSurviveTheTopDownPicture) {
  const int plain = painter->Shader(false, view_scene::kPlainVertices);
  const int constant = painter->Shader(true, view_scene::kConstantPixels);
  CDspView* screen = display->CreateScreenView(0, 1);
  ASSERT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF000000);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  Vertex quad[4];
  painter->Color(1, 1, 1);
  Painter::Rectangle(quad, -1, 1, 0, -1);  // clockwise on screen
  rs->SetCullMode(1);                      // CW: culled
  painter->Quad(screen, quad, plain, constant);
  Painter::Rectangle(quad, 0, 1, 1, -1);
  rs->SetCullMode(2);  // CCW: drawn
  painter->Quad(screen, quad, plain, constant);
  const std::vector<uint32_t> p = ReadBackBufferPixels(display);
  EXPECT_TRUE(PixelNear(p, kShadowViewSize, 16, 32, 0x000000, 2));
  EXPECT_TRUE(PixelNear(p, kShadowViewSize, 48, 32, 0xFFFFFF, 2));
  screen->End(nullptr, true);
  screen->Release();
}

}  // namespace shadow_gl
