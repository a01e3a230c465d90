// The world view on the recording device over the harbour: its build (lists, shadow workers, lighting),
// the passes in order with the water clip of pass 4 and the glow pass, the water reflection drawn only
// with water in view, the reflection target's size by quality, and the fog of the level's lighting in
// the view and the effects library, by day (off) and by night (on, with the night-only lamp post).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CEftDynamicVertexBuffer.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnRenderTextures.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "game/client/CNetwork.h"
#include "game/game/CWorldView.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CLevel.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CSystem.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/bk/CSystem.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

// Records each pass it is drawn after, with the view's clip plane as it stands then, and each list it
// is collected into, with whether the effects bridge still gave it vertices there.
class PassLog : public Game::CWorldViewItem {
 public:
  explicit PassLog(const CDspView* view) : m_view(view) {}
  void AddToRenderList(CScnList&, const Game::CWorldViewPass& pass) override {
    collected.push_back(pass.reflection);
    // As an effect takes vertices for the frame from the effects bridge.
    CEftManager* effects = CEftManager::Get();
    CEftDynamicVertexBuffer* buffer = effects ? effects->GetDynamicBuffer() : nullptr;
    int handle = -1;
    uint32_t offset = 0;
    void* pointer = nullptr;
    reserved.push_back(buffer != nullptr && buffer->Reserve(16, &handle, &offset, &pointer));
  }
  void Render(const Game::CWorldViewPass& pass) override {
    passes.push_back(pass.pass);
    onOwnView.push_back(pass.view == m_view && pass.context != nullptr);
    clipped.push_back((m_view->GetFlags() & CDspView::kClipPlane) != 0);
    if (pass.pass == 4) clip = m_view->GetClipPlane();
  }
  std::vector<uint32_t> passes;
  // Whether the pass came with the main view and a context to draw on.
  std::vector<bool> onOwnView;
  std::vector<bool> clipped;
  std::vector<bool> collected;
  std::vector<bool> reserved;
  CMatPlane clip;

 private:
  const CDspView* m_view;
};

CMatMatrix43 LookAt(const CMatVector3& eye, const CMatVector3& target) {
  CMatMatrix43 camera;
  camera.SetLookAt(target, eye, CMatVector3(0.0f, 1.0f, 0.0f));
  return camera;
}

// The harbour loaded through the game system on the recording device, by day or by night.
class WorldViewHarbour : public ::testing::Test {
 protected:
  void Load(bool night) {
    ASSERT_TRUE(m_world.Ready()) << "the sample archives are built with the tests";
    if (!m_started) {
      ASSERT_TRUE(m_game.Init(0));
      ASSERT_TRUE(m_game.LoadConfig("main", nullptr, 1));
      m_started = true;
    }
    ASSERT_TRUE(m_game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, night, nullptr));
    view = m_game.GetWorldView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetMainView(), nullptr);
  }

  // The camera, the level's visibility for it (the water scene answers from that), the camera again.
  void Aim(const CMatVector3& eye, const CMatVector3& target) {
    const CMatMatrix43 camera = LookAt(eye, target);
    view->SetCamera(camera, 0.9424778f);
    Visual::CSystem* visual = m_game.GetVisual();
    visual->Update(0.0f, ++m_stamp, {view->GetMainView()->GetFrustum()}, true, eye, 100000.0f, nullptr);
    view->SetCamera(camera, 0.9424778f);
    // With water in view the reflection's camera now stands: the level's visibility for both.
    if (const CDspView* reflection =
            m_game.GetRenderTextures() ? m_game.GetRenderTextures()->GetSlot(3).view : nullptr) {
      visual->Update(0.0f, ++m_stamp, {view->GetMainView()->GetFrustum(), reflection->GetFrustum()}, true,
                     eye, 100000.0f, nullptr);
      view->SetCamera(camera, 0.9424778f);
    }
  }

  // One frame as the game system draws it, the device's calls recorded.
  void Frame() {
    D3D9Rec::CurrentLog()->Clear();
    ASSERT_TRUE(CDspMain::Get()->BeginFrame());
    ASSERT_NE(CEftManager::Get(), nullptr);
    ASSERT_TRUE(CEftManager::Get()->BeginFrame(view->GetMainView()->GetParameters()));
    view->BuildRenderLists(m_stamp);
    view->RenderPasses(nullptr);
    CDspMain::Get()->EndFrame();
  }

  HarbourSampleWorld m_world;
  Client::CNetwork m_network{"bin_win32\\", "", false};
  Game::BK::CSystem m_game{"bin_win32\\", "", nullptr, &m_network};
  Game::CWorldView* view = nullptr;
  uint32_t m_stamp = 200;
  bool m_started = false;
};

}  // namespace

TEST(WorldView, IsBuiltWithItsListsShadowWorkersAndDefaultLighting) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready());
  CScnRenderTextures textures;
  // Four shadow workers from six processors, two from three, one below that.
  for (const auto& [processors, workers] : {std::pair{8, 4u}, {6, 4u}, {5, 2u}, {3, 2u}, {2, 1u}, {1, 1u}}) {
    Game::CWorldView view(nullptr, &textures, processors);
    EXPECT_EQ(view.GetMainList().GetWorkerCount(), workers) << processors;
  }
  Game::CWorldView view(nullptr, &textures, 4);
  EXPECT_EQ(view.GetMainList().GetCapacity(), 10000u);
  EXPECT_EQ(view.GetReflectionList().GetCapacity(), 10000u);
  EXPECT_EQ(view.GetReflectionList().GetWorkerCount(), 0u);  // no shadows in the reflection
  const float* shadow = view.GetShadowRenderer().GetShadowColor();
  EXPECT_EQ((std::vector<float>{shadow[0], shadow[1], shadow[2], shadow[3]}),
            (std::vector<float>{0, 0, 0, 0.3f}));
  const CDspContext& context = view.GetRenderContext();
  EXPECT_EQ(context.GetLightDirection().x, 1.0f);
  EXPECT_EQ(context.GetLightDirection().y, 0.0f);
  EXPECT_FLOAT_EQ(context.GetLightColor().x, 0.8f);
  EXPECT_FLOAT_EQ(context.GetLightColor().y, 0.72f);
  EXPECT_FLOAT_EQ(context.GetLightColor().z, 0.6f);
  EXPECT_EQ(context.GetColor(0).x, 0.4296875f);
  EXPECT_EQ(context.GetColor(0).z, 0.59765625f);
  EXPECT_EQ(context.GetColor(1).x, 0.2734375f);
  EXPECT_EQ(context.GetColor(1).z, 0.25390625f);
  EXPECT_EQ(context.GetFlags() & 1u, 0u);
  EXPECT_EQ(view.GetMainView()->GetNear(), 7.0f);
  EXPECT_EQ(view.GetMainView()->GetFar(), 1500.0f);
  // The reflection target: the main view's size, half of it at quality 1, unchanged by other values.
  int width = 0, height = 0;
  CDspMain::Get()->GetBackBufferSize(&width, &height);
  auto target = [&textures] {
    const CDspView* v = textures.GetSlot(3).view;
    return v ? std::pair{v->GetTargetWidth(), v->GetTargetHeight()} : std::pair{0u, 0u};
  };
  EXPECT_EQ(target(), (std::pair{uint32_t(width), uint32_t(height)}));
  view.SetReflectionQuality(1, 1);
  EXPECT_EQ(target(), (std::pair{uint32_t(width) / 2, uint32_t(height) / 2}));
  EXPECT_EQ(view.GetRenderContext().GetFlags() & 1u, 0u);
  view.SetReflectionQuality(0, 3);
  EXPECT_EQ(target(), (std::pair{uint32_t(width) / 2, uint32_t(height) / 2}));
  EXPECT_EQ(view.GetRenderContext().GetFlags() & 1u, 1u);
  view.SetReflectionQuality(1, 2);
  EXPECT_EQ(target(), (std::pair{uint32_t(width), uint32_t(height)}));
}

// Looking inland, no water is in view: passes 1 to 7 in order, only pass 4 clipped, at the lowest height;
// no reflection is collected. The pause's glow pass comes last.
TEST_F(WorldViewHarbour, PassesRunInOrderAndWithoutWaterNothingIsReflected) {
  Load(false);
  PassLog log(view->GetMainView());
  view->SetItems({&log});
  Aim({150, 40, 300}, {150, 0, 400});
  EXPECT_FALSE(view->IsReflectionOn());
  EXPECT_EQ(view->GetWaterHeight(), -3.4028235e38f);
  EXPECT_EQ(view->GetReflectionView(), nullptr) << "nothing to cull against";
  Frame();
  EXPECT_EQ(log.passes, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(log.onOwnView, std::vector<bool>(7, true));
  EXPECT_EQ(log.clipped, (std::vector<bool>{false, false, false, true, false, false, false}));
  EXPECT_EQ(log.clip.normal.y, -1.0f);
  EXPECT_EQ(log.clip.normal.x, 0.0f);
  EXPECT_EQ(log.clip.normal.z, 0.0f);
  EXPECT_EQ(std::fabs(log.clip.d), 3.4028235e38f);
  EXPECT_EQ(log.collected, (std::vector<bool>{false}));
  EXPECT_EQ(view->GetReflectionList().GetRecordCount(), 0);
  log.passes.clear();
  view->SetGlow(true);
  Frame();
  EXPECT_EQ(log.passes, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Over the basin the water is in view: the reflection camera is placed, the reflection list collects the
// level and the items after the main list (whose effects keep their vertices for the frame), and its
// target is cleared to transparent black and drawn with all four colours, then left with colour alone,
// all before the main view; pass 4 clips at the water's height.
TEST_F(WorldViewHarbour, WaterInViewIsReflectedIntoItsTargetBeforeTheMainView) {
  Load(false);
  PassLog log(view->GetMainView());
  view->SetItems({&log});
  Aim({150, 60, -60}, {150, 0, 0});
  Visual::CWaterScene* water = m_game.GetVisual()->GetLevel()->GetWaterScene();
  ASSERT_NE(water, nullptr);
  float surface = 0, trough = 0, base = 0;
  ASSERT_GT(water->GetReflectionPlane(false, &surface, &trough, &base), 0u);
  EXPECT_TRUE(view->IsReflectionOn());
  EXPECT_EQ(view->GetWaterHeight(), trough);
  // What the combat culls by: the mirrored camera below the surface.
  ASSERT_NE(view->GetReflectionView(), nullptr);
  EXPECT_NE(view->GetReflectionView(), view->GetMainView());
  EXPECT_LT(view->GetReflectionView()->GetCameraPosition().y, surface);
  EXPECT_EQ(view->GetReflectionValue(), surface);
  Frame();
  EXPECT_EQ(log.collected, (std::vector<bool>{false, true}));
  for (size_t i = 0; i < log.collected.size(); ++i)
    if (!log.collected[i]) EXPECT_TRUE(log.reserved[i]) << "the main view's effects lost their vertices";
  EXPECT_FLOAT_EQ(std::fabs(log.clip.d), std::fabs(trough));
  // The device: the reflection's clear, its masks, then the main view's clear.
  const std::vector<D3D9Rec::Call>& calls = D3D9Rec::CurrentLog()->calls;
  std::vector<size_t> clears;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].op == D3D9Rec::Op::Clear) clears.push_back(i);
  ASSERT_GE(clears.size(), 2u);
  EXPECT_EQ(calls[clears[0]].args[1], 0u);
  std::vector<DWORD> masks;
  for (size_t i = clears[0]; i < clears[1]; ++i)
    if (calls[i].op == D3D9Rec::Op::SetRenderState && calls[i].args[0] == D3DRS_COLORWRITEENABLE)
      masks.push_back(calls[i].args[1]);
  ASSERT_FALSE(masks.empty());
  EXPECT_EQ(masks.back(),
            DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE));
}

// By day the harbour has no distance fog: transparent black clears the view and the effects fade at the
// far default. By night its fog ends at the camera's limit or the lighting's end moved by the offset,
// whichever is nearer, and starts 350 before that at the latest, never below 0.
TEST_F(WorldViewHarbour, TheNightsFogFollowsTheLimitAndOffsetAndTheDayHasNone) {
  // The east lamp's post stands at night only.
  auto posts = [this] {
    int n = 0;
    m_game.GetVisual()->GetLevel()->GetEntityScene().ForEachEntity(
        [&n](Visual::CStaticEntity& e) { n += e.GetId() == 1030; });
    return n;
  };
  Load(false);
  EXPECT_EQ(posts(), 0);
  EXPECT_EQ(view->GetClearColor(), 0u);
  EXPECT_EQ(view->GetMainView()->GetFlags() & CDspView::kFog, 0u);
  EXPECT_EQ((std::vector<float>(GcxFake::Manager().fog, GcxFake::Manager().fog + 5)),
            (std::vector<float>{10000, 11000, 1, 1, 1}));
  Load(true);
  EXPECT_EQ(posts(), 1);
  const Visual::CLightScene* lights = m_game.GetVisual()->GetLevel()->GetLightScene();
  ASSERT_NE(lights, nullptr);
  const Visual::CLightSettings& night = lights->GetSettings(lights->GetVariant());
  ASSERT_EQ(night.flags & 2u, 2u);
  const float start = night.vectors[1].x, end = night.vectors[1].y;
  struct Case {
    float limit, offset;
  };
  for (const Case& c : {Case{3.4028235e38f, 0}, Case{3.4028235e38f, 160}, Case{1000, 160}, Case{500, 160},
                        Case{300, 160}, Case{100000, -300}}) {
    view->SetFogOffset(c.offset);
    view->SetFogLimit(c.limit);
    const float e = std::min(c.limit, end + c.offset);
    const float s = std::max(0.0f, std::min(start + c.offset, e - 350.0f));
    const CDspView& main = *view->GetMainView();
    EXPECT_EQ(main.GetFogEnd(), e) << c.limit << " " << c.offset;
    EXPECT_EQ(main.GetFogStart(), s) << c.limit << " " << c.offset;
    EXPECT_EQ(main.GetNear(), 7.0f);
    EXPECT_FLOAT_EQ(main.GetFar(), e * 1.015f);
    const GcxFake::ManagerState& effects = GcxFake::Manager();
    EXPECT_EQ((std::vector<float>(effects.fade, effects.fade + 3)), (std::vector<float>{e, e * 1.1f, 1.0f}));
    EXPECT_EQ(effects.fog[0], s);
    EXPECT_EQ(effects.fog[1], e);
  }
  // The fog colour, opaque, clears the view.
  auto byte = [](float v) { return uint32_t(v * 255.0f); };
  const uint32_t fog = 0xFF000000u | (byte(night.colors[3].r) << 16) | (byte(night.colors[3].g) << 8) |
                       byte(night.colors[3].b);
  EXPECT_EQ(view->GetClearColor(), fog);
  EXPECT_EQ(view->GetMainView()->GetFogColor(), fog);
  Frame();
  const std::vector<D3D9Rec::Call>& calls = D3D9Rec::CurrentLog()->calls;
  std::vector<DWORD> clears;
  for (const D3D9Rec::Call& call : calls)
    if (call.op == D3D9Rec::Op::Clear) clears.push_back(call.args[1]);
  // No water in view of the default camera: the first clear is the main view's.
  ASSERT_FALSE(clears.empty());
  EXPECT_EQ(clears.front(), fog);
}
