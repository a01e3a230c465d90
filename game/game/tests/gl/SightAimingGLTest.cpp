// The aiming ribbon and the sight cones on the GL face: chosen pixels against what the programs and the
// blending compute.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMaterial.h"
#include "game/game/tactical/CPlayerAimingPreview.h"
#include "game/game/tactical/CSightCones.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/TacticalTestLevel.h"

namespace {

constexpr int kSize = 96;

class SightAimingGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kSize, kSize);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    view->SetNearFar(1.0f, 1000.0f);
  }
  void TearDown() override { StopDisplayOnGLFace(); }
  void Look(const CMatVector3& target, const CMatVector3& eye, const CMatVector3& up, float angle) {
    CMatMatrix43 camera;
    camera.SetLookAt(target, eye, up);
    view->SetCamera(camera, angle);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
  }
  std::vector<uint32_t> Finish() {
    viewProjection = view->GetParameters().viewProjection;
    std::vector<uint32_t> pixels = FinishTestPicture(display, view, kSize, kSize);
    view->Release();
    view = nullptr;
    display->EndFrame();
    return pixels;
  }
  // The pixel a world point lands on (rows counted from the top).
  std::pair<int, int> PixelOf(const CMatVector3& p) const {
    return PixelOfWorldPoint(viewProjection, p, kSize, kSize);
  }
  static uint32_t Rgb(float r, float g, float b) {
    auto byte = [](float c) { return uint32_t(int(c * 255.0f + 0.5f)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
  }
  // Off the picture: a value no pixel has.
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize || pixels.size() < size_t(kSize * kSize)) return ~0u;
    return pixels[size_t(y) * kSize + x] & 0xFFFFFF;
  }

  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  CMatMatrix44 viewProjection;
};

// Straight down on a ribbon along z through the origin: the screen's centre is the ribbon's middle, where
// the colour is halfway between its two colours, blended by its alpha over black.
TEST_F(SightAimingGLTest, AimingRibbonsMiddleIsItsTwoColoursLerpBlendedOverBlack) {
  Look(CMatVector3(0, 0, 0), CMatVector3(0, 150, 0), CMatVector3(0, 0, 1), 0.5f);
  Game::BK::CPlayerAimingPreview aim(2.0f);
  aim.SetEnds(CMatVector3(0, 0, -20), CMatVector3(0, 0, 20));
  const CMatVector4 c0(1.0f, 0.2f, 0.0f, 0.4f), c1(0.0f, 0.6f, 1.0f, 0.8f);
  aim.SetColor(0, CMatVector3(c0.x, c0.y, c0.z), c0.w);
  aim.SetColor(1, CMatVector3(c1.x, c1.y, c1.z), c1.w);
  aim.SetVisible(true);
  view->SetPass(8, true);
  aim.Render(*view, nullptr);
  const std::vector<uint32_t> pixels = Finish();
  const CMatVector4 mid((c0.x + c1.x) / 2, (c0.y + c1.y) / 2, (c0.z + c1.z) / 2, (c0.w + c1.w) / 2);
  const auto [x, y] = PixelOf(CMatVector3(0, 0, 0));
  EXPECT_TRUE(PixelNear(pixels, kSize, x, y, Rgb(mid.x * mid.w, mid.y * mid.w, mid.z * mid.w), 3))
      << std::hex << At(pixels, x, y);
  // A quarter of the way along, a quarter of the way between the colours.
  const auto [qx, qy] = PixelOf(CMatVector3(0, 0, -10));
  const CMatVector4 q = c0 * 0.75f + c1 * 0.25f;
  EXPECT_TRUE(PixelNear(pixels, kSize, qx, qy, Rgb(q.x * q.w, q.y * q.w, q.z * q.w), 3))
      << std::hex << At(pixels, qx, qy);
  // Beside the ribbon (2 units to each side): black.
  const auto [sx, sy] = PixelOf(CMatVector3(4, 0, 0));
  EXPECT_EQ(At(pixels, sx, sy), 0u) << sx << " " << sy;
}

// A soldier looking at a grey wall: the cone's volume tints the wall where it lies inside the cone by his
// side's colour at 0.65 x 0.25 once the batch has faded in, and leaves it beside the cone. The colours are
// the sample's packed text colours as the desktop hands them over, each channel doubled: an own soldier's
// cone (sides 0 and 1; side 1's soldiers see by the perception table) in light blue 4080FF -> (0.5, 1, 1),
// a hostile one's in pale yellow E0C040 -> (1, 1, 0.5).
TEST_F(SightAimingGLTest, ASightConeTintsTheWallInsideItInItsSidesColourNotOutside) {
  const struct {
    const char* name;
    int32_t side;
    CMatVector3 tint;
  } kCones[] = {{"own", 1, {128.0f / 255.0f, 1.0f, 1.0f}}, {"hostile", 2, {1.0f, 1.0f, 128.0f / 255.0f}}};
  const uint32_t kSampleColours[4] = {0xFF4080FFu, 0xFF40C040u, 0xFFE0C040u, 0xFFE04040u};
  bool first = true;
  for (const auto& cone : kCones) {
    SCOPED_TRACE(cone.name);
    if (!first) {
      ASSERT_TRUE(display->BeginFrame());
      view = display->CreateScreenView(0, 1);
      view->SetNearFar(1.0f, 1000.0f);
    }
    first = false;
    LogicTest::CTacticalTestLevel t;
    // Sees 300 units, 30 degrees to each side.
    for (int32_t v : {Logic::BK::PERC_MIN_VIEW_DISTANCE, Logic::BK::PERC_MAX_VIEW_DISTANCE})
      t.world.perception.values[v] = 300.0f;
    for (int32_t v : {Logic::BK::PERC_MIN_HALF_VIEW_ANGLE, Logic::BK::PERC_MAX_HALF_VIEW_ANGLE})
      t.world.perception.values[v] = 30.0f;
    for (int32_t v :
         {Logic::BK::PERC_UNALERTED_VIEW_DISTANCE_FACTOR, Logic::BK::PERC_UNALERTED_VIEW_ANGLE_FACTOR})
      t.world.perception.values[v] = 1.0f;
    Logic::BK::CPlayer* soldier = t.Spawn(1, cone.side, 0, 0);
    soldier->SetHeading(0.0f);
    soldier->SetAlertLevel(1);
    Logic::BK::CPerceptionParameters sight;
    soldier->GetPerceptionParameters(sight, false);
    const CMatVector3 eye = sight.eyePosition;
    const float half = sight.halfViewAngle * 0.017453292f;
    ASSERT_GT(half, 0.2f);
    ASSERT_LT(half, 1.2f);
    // A wall facing the soldier 50 units ahead, of surface kind 0 (the cone reaches 0.75 into it).
    const float wallX = eye.x + 50.0f;
    CPskMaterial* plaster = t.physics->CreateMaterial("plaster");
    plaster->m_userId = 0;
    CPskActorLayout* layout = t.physics->CreateActorLayout("wall", true, false, 0);
    layout->AddBox(plaster, CMatVector3(1, 400, 400), CMatMatrix43());
    ASSERT_NE(t.physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(wallX + 1, 0, 0))),
              nullptr);
    layout->Release();

    Game::BK::CSightCones cones(
        nullptr, [&t] { return t.level.get(); },
        [](int32_t) -> Logic::BK::CPlayerControl* { return nullptr; });
    for (int i = 0; i < 4; ++i) cones.SetColor(kSampleColours[i], i);
    cones.PostRequests({{1, soldier}}, {});
    size_t entries = 0;
    for (int i = 0; i < 4000 && entries < 2; ++i) {
      CBaseThread::Sleep(5);
      cones.Collect(0.0f);
      entries = 0;
      for (const auto& b : cones.GetBatches()) entries += b->entries.size();
    }
    ASSERT_EQ(entries, 2u);
    cones.Collect(2.0f);  // faded in
    ASSERT_FLOAT_EQ(cones.GetBatches().front()->Opacity(), 1.0f);

    // From behind and above the soldier, towards the wall.
    Look(CMatVector3(wallX, eye.y + 10.0f, 0), CMatVector3(eye.x - 100.0f, eye.y + 25.0f, 0),
         CMatVector3(0, 1, 0), 1.6f);
    view_scene::Painter painter(display);
    const int vertices = painter.Shader(false, view_scene::kCameraVertices);
    const int pixelsShader = painter.Shader(true, view_scene::kConstantPixels);
    view->UploadConstants();
    CDspRenderStateDX9::Get()->SetCullMode(0);
    const float s = 300.0f;
    view_scene::Vertex wall[4] = {{wallX, eye.y + s, -s, 1, 0, 0},
                                  {wallX, eye.y + s, s, 1, 1, 0},
                                  {wallX, eye.y - s, -s, 1, 0, 1},
                                  {wallX, eye.y - s, s, 1, 1, 1}};
    painter.Color(0.5f, 0.5f, 0.5f);
    painter.Quad(view, wall, vertices, pixelsShader);
    view->SetPass(8, true);
    CDspContext context;
    cones.Render(*view, &context, 0.0f);
    const std::vector<uint32_t> pixels = Finish();

    // Above the eye's height, so that the flat fan at eye height lies on no line of sight to these points.
    const CMatVector3 inside(wallX, eye.y + 4.0f, 0.0f);
    const float beside = 50.0f * std::tan(half) + 25.0f;
    const CMatVector3 outside(wallX, eye.y + 4.0f, beside);
    const float a = 0.65f * 0.25f;
    const auto [ix, iy] = PixelOf(inside);
    const auto [ox, oy] = PixelOf(outside);
    ASSERT_TRUE(ix >= 0 && ix < kSize && iy >= 0 && iy < kSize) << ix << " " << iy;
    ASSERT_TRUE(ox >= 0 && ox < kSize && oy >= 0 && oy < kSize) << ox << " " << oy;
    const CMatVector3& c = cone.tint;
    EXPECT_TRUE(PixelNear(pixels, kSize, ix, iy,
                          Rgb(0.5f * (1 - a) + c.x * a, 0.5f * (1 - a) + c.y * a, 0.5f * (1 - a) + c.z * a),
                          3))
        << std::hex << At(pixels, ix, iy);
    EXPECT_TRUE(PixelNear(pixels, kSize, ox, oy, Rgb(0.5f, 0.5f, 0.5f), 2)) << std::hex << At(pixels, ox, oy);
  }
}

}  // namespace
