// Level entities drawn on the GL face through the entity scene and the render list: a wall before a floor
// in its mesh colour and in a single-colour override, a small crate dropped by the draw distances, and the
// wall's prepared shadow volume darkening the floor behind it. Lit under white ambient from above and
// below, a lit single-colour mesh shows its diffuse colour as it is. Each test saves its picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CResource.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

namespace entity_gl {

constexpr int kWidth = 96, kHeight = 64;
constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kWall = 0x336699;   // (0.2, 0.4, 0.6)
constexpr uint32_t kFloor = 0x8080BF;  // (0.5, 0.5, 0.75)
constexpr uint32_t kCrate = 0xCC3300;  // (0.8, 0.2, 0.0)
constexpr uint32_t kNone = Visual::CTemplateSet::kNone;

// A box from (x0, y0, z0) to (x1, y1, z1) in one colour, with the same box as its shadow mesh.
std::string Box(float x0, float y0, float z0, float x1, float y1, float z1, const char* colour) {
  std::string v;
  for (int i = 0; i < 8; ++i) {
    const float x = (i == 1 || i == 2 || i == 5 || i == 6) ? x1 : x0;
    const float y = (i == 2 || i == 3 || i == 6 || i == 7) ? y1 : y0;
    const float z = i >= 4 ? z1 : z0;
    v += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  }
  v += "t 0 2 1\nt 0 3 2\nt 1 6 5\nt 1 2 6\nt 5 7 4\nt 5 6 7\nt 4 3 0\nt 4 7 3\nt 3 6 2\nt 3 7 6\nt 4 1 5\nt "
       "4 0 1\n";
  SceneBuildDescription d;
  std::string error;
  EXPECT_TRUE(ParseSceneDescription("meshfile 0\nsubmesh " + std::string(colour) + "\n" + v + "shadow\n" + v,
                                    d, error))
      << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  return std::string(bytes.begin(), bytes.end());
}

class VisualEntityGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    // Tests run side by side in one folder: files of their own.
    prefix =
        std::string("entity_gl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    Write("wall.crf", Box(-2, 0, -0.5f, 2, 4, 0.5f, "0.2 0.4 0.6"));
    Write("floor.crf", Box(-40, -0.2f, -150, 40, 0, 30, "0.5 0.5 0.75"));
    Write("crate.crf", Box(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f, "0.8 0.2 0"));
    Write("red.crf", Box(0, 0, 0, 1, 1, 1, "1 0 0"));
    CFmtTemplatePackage package;
    std::string error;
    ASSERT_TRUE(CFmtTemplatePackageWriter::Parse("group resource\ntemplate 1 wall\npart default 0 " + prefix +
                                                     "wall.crf\ntemplate 2 floor\npart default 0 " + prefix +
                                                     "floor.crf\ntemplate 3 crate\npart default 0 " + prefix +
                                                     "crate.crf\n"
                                                     "group shadow\ntemplate 5 wall_shadow\npart default 0 " +
                                                     prefix + "wall.crf\n",
                                                 package, error))
        << error;
    const std::vector<uint8_t> bytes = CFmtTemplatePackageWriter::Write(package);
    assets = std::make_unique<Visual::CAssetManager>("", nullptr);
    templates = std::make_unique<Visual::CTemplateManager>(false, nullptr);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CBaseProgress progress;
    ASSERT_TRUE(templates->LoadTemplates(in, progress));
    const float white[3] = {1, 1, 1};
    context.SetColor(white, 0);
    context.SetColor(white, 1);
  }
  void TearDown() override {
    scene.reset();
    sets.clear();
    templates.reset();
    assets.reset();
    if (view) view->Release();
    StopDisplayOnGLFace();
    for (const char* name : {"wall.crf", "floor.crf", "crate.crf", "red.crf"})
      std::remove((prefix + name).c_str());
  }
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(prefix + name, std::ios::binary) << bytes;
  }

  // An entity of the resource (and shadow resource) template, placed at the point, drawn with the pass
  // context, in the trie.
  Visual::CStaticEntity* Add(uint32_t resource, uint32_t shadow, const CMatVector3& at) {
    CBaseMemoryStreamOut out;
    for (uint32_t id : {resource, kNone, kNone, kNone, shadow}) out << id;
    CBaseMemoryStreamIn ids(out.GetBuffer(), out.GetPosition(), false, false);
    sets.push_back(std::make_unique<Visual::CTemplateSet>());
    EXPECT_TRUE(sets.back()->Read(*templates, ids));
    CMatMatrix43 placement;
    placement.translation = at;
    auto* e = new Visual::CStaticEntity(*sets.back(), placement, uint32_t(sets.size()), 0, true);
    e->SetFlag(Visual::CEntity::kInTrie, true);
    e->SetRenderFlags(Visual::CEntity::kRenderWithContext);
    scene->AddStaticEntity(e);
    e->Release();
    return e;
  }
  void Ready() {
    templates->ResolvePending(*assets);
    CBaseProgress unseen;
    assets->LoadRequested(unseen);
    templates->ResolvePending(*assets);
  }
  void Camera(const CMatVector3& eye, const CMatVector3& at, float fov) {
    CMatMatrix43 camera;
    camera.SetLookAt(at, eye, {0, 1, 0});  // the point looked at, then the eye
    view->SetNearFar(1.0f, 200.0f);
    view->SetCamera(camera, fov);
    // Fog far away and no height band: volumes keep their full shadow colour, colours stay as lit.
    view->SetFog(1000, 1000, 0, 0, 0xFF000000, 0);
  }
  // One frame of the scene through the render list (with the shadow renderer when given); the pixels.
  std::vector<uint32_t> Draw(CScnShadowVolumeRenderer* renderer = nullptr) {
    scene->Update(0.0f, ++stamp, {view->GetFrustum()}, true);
    viewProjection = view->GetParameters().viewProjection;
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000 | kBackground);
    const int table[1] = {-1};
    CScnList list(64, renderer, table, 1);
    list.SetContext(context);
    list.BeginFrame(*view, 0, 0);
    scene->AddToRenderList(view->GetFrustum(), false, list, &context);
    list.EndCollect();
    for (int pass = 1; pass <= 7; ++pass) {
      if (pass > 1) view->SetPass(pass, true);
      list.RenderPass(*view);
    }
    return FinishTestPicture(display, view, kWidth, kHeight);
  }
  // The pixel a world point lands on (rows from the top).
  ::testing::AssertionResult At(const std::vector<uint32_t>& pixels, const CMatVector3& p,
                                uint32_t colour) const {
    const float(&m)[4][4] = viewProjection.m;
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = p.x * m[0][i] + p.y * m[1][i] + p.z * m[2][i] + m[3][i];
    const int x = int((c[0] / c[3] + 1) * 0.5f * kWidth), y = int((1 - c[1] / c[3]) * 0.5f * kHeight);
    return PixelNear(pixels, kWidth, x, y, colour, 3);
  }

  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  std::string prefix;
  std::unique_ptr<Visual::CAssetManager> assets;
  std::unique_ptr<Visual::CTemplateManager> templates;
  std::vector<std::unique_ptr<Visual::CTemplateSet>> sets;
  std::unique_ptr<Visual::CEntityScene> scene = std::make_unique<Visual::CEntityScene>();
  CDspContext context;
  CMatMatrix44 viewProjection;
  uint32_t stamp = 100;
};

// Darkened by the shadow colour's alpha: each channel times 0.7.
uint32_t Darkened(uint32_t colour, float alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= uint32_t(float((colour >> shift) & 0xFF) * (1.0f - alpha) + 0.5f) << shift;
  return out;
}

}  // namespace entity_gl

using namespace entity_gl;

TEST_F(VisualEntityGLTest, TheWallShowsTheOverrideColourUntilItIsCleared) {
  Visual::CStaticEntity* wall = Add(1, kNone, {0, 0, 0});
  Add(2, kNone, {0, 0, 0});
  Ready();
  Camera({0, 6, 14}, {0, 2, 0}, 1.2f);
  // The override: the lit single-colour material of a red mesh.
  CScnResource red(prefix + "red.crf", 0);
  ASSERT_NE(red.GetMeshFile(), nullptr);
  CDspMaterialOverrides redSet(*red.GetMeshFile());
  CDspMaterial* single = redSet.Get(0);
  ASSERT_NE(single, nullptr);
  scene->Update(0.0f, ++stamp, {view->GetFrustum()}, true);
  ASSERT_NE(wall->GetResource(), nullptr);
  ASSERT_TRUE(wall->GetFlags() & Visual::CEntity::kReady);
  wall->GetResource()->SetMaterialOverride(single);
  std::vector<uint32_t> p = Draw();
  EXPECT_TRUE(At(p, {0, 2, 0.5f}, 0xFF0000));
  EXPECT_TRUE(At(p, {6, 0, 4}, kFloor));
  wall->GetResource()->SetMaterialOverride(nullptr);
  display->EndFrame();
  ASSERT_TRUE(display->BeginFrame());
  p = Draw();
  EXPECT_TRUE(At(p, {0, 2, 0.5f}, kWall));
  EXPECT_TRUE(At(p, {1.5f, 3.5f, 0.5f}, kWall));
  EXPECT_TRUE(At(p, {6, 0, 4}, kFloor));
}

// Draw distances (on, 1.0, 20, 50): a crate of size 0.5 is seen to 35 units from the eye, not at 40, whose
// place shows the floor; with the distances off it is drawn. A narrow view makes each crate a block of
// pixels before the floor.
TEST_F(VisualEntityGLTest, ASmallCrateFarAwayLeavesTheFloorsPixel) {
  Add(2, kNone, {0, 0, 0});
  Add(3, kNone, {-1.5f, 0.25f, -30});
  Add(3, kNone, {1.5f, 0.25f, -40});
  Ready();
  Camera({0, 0.35f, 0}, {0, 0.25f, -35}, 0.15f);
  for (uint32_t enabled : {0u, 1u}) {
    Visual::CSystem::DrawDistances distances;
    distances.enabled = enabled;
    scene->SetDrawDistances(distances);
    const std::vector<uint32_t> p = Draw();
    EXPECT_TRUE(At(p, {-1.5f, 0.25f, -29.75f}, kCrate)) << enabled;
    EXPECT_TRUE(At(p, {1.5f, 0.15f, -39.75f}, enabled ? kFloor : kCrate)) << enabled;
    display->EndFrame();
    ASSERT_TRUE(display->BeginFrame());
  }
}

// The wall's shadow mesh, prepared for a sun from before and above, stands in as its volume. An ordinary
// volume (caller value 0) darkens the floor behind the wall by the renderer's shadow colour (alpha 0.3),
// not the floor beside it; the level's own volumes are mask volumes (caller value 1), which darken nothing.
TEST_F(VisualEntityGLTest, ThePreparedVolumeDarkensTheFloorBehindTheWall) {
  Visual::CStaticEntity* wall = Add(1, 5, {0, 0, 0});
  Add(2, kNone, {0, 0, 0});
  Ready();
  Camera({0, 20, 10}, {0, 0, -4}, 1.2f);
  scene->Update(0.0f, ++stamp, {view->GetFrustum()}, true);
  CDspLight sun;
  const float white[3] = {1, 1, 1};
  InitPointLight(CMatVector3(0, 50000, 50000), white, sun, 1000000.0f, 1.0f, 0);
  CScnShadowVolumeRenderer renderer;
  const float shadow[4] = {0, 0, 0, 0.3f};
  renderer.SetShadowColor(shadow);
  for (uint8_t mask : {0, 1}) {
    scene->BuildShadowVolumes(true, mask, sun, 6.0f, 0.05f);
    ASSERT_NE(wall->GetShadowResource(), nullptr);
    ASSERT_EQ(wall->GetShadowResource()->GetPreparedShadows().size(), 1u);
    ASSERT_NE(wall->GetShadowResource()->GetPreparedShadows()[0], nullptr);
    const uint32_t behind = mask ? kFloor : Darkened(kFloor, 0.3f);
    const std::vector<uint32_t> p = Draw(&renderer);
    EXPECT_TRUE(At(p, {0, 0, -3.5f}, behind)) << int(mask);
    EXPECT_TRUE(At(p, {1, 0, -3}, behind)) << int(mask);
    EXPECT_TRUE(At(p, {6, 0, -3.5f}, kFloor)) << int(mask);
    EXPECT_TRUE(At(p, {0, 0, -8}, kFloor)) << int(mask);
    EXPECT_TRUE(At(p, {0, 2, 0.5f}, kWall)) << int(mask);
    display->EndFrame();
    ASSERT_TRUE(display->BeginFrame());
  }
}
