// The game system's visual templates on the built sample archive: the configuration "main" reads its
// package, every placeable kind of the harbour answers by id with a valid body, and the per-frame update
// resolves what instances ask for from the archive's meshes.
#include <gtest/gtest.h>

#include <algorithm>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMain.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CScnResource.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResourceTemplate.h"
#include "game/visual/CTemplateInstance.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/bk/CSystem.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace {

class SampleInstance : public Visual::CTemplateInstance {
 public:
  explicit SampleInstance(Visual::CTemplate* t) : CTemplateInstance(t) {}
  void SetPartVisible(const std::string&, bool) override {}
  void ShowOnlyPart(const std::string&) override {}
};

struct Kind {
  const char* name;
  uint32_t resource, shadow, physic;
  CMatVector3 half;
};

}  // namespace

TEST(GameVisualSample, TheHarbourKindsLoadFromTheBuiltArchive) {
  CFsPak pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
  ASSERT_TRUE(pak.HasSource()) << "the sample archive is built with the tests";
  CFsFileSystem& files = CFsFileSystem::Instance();
  ASSERT_TRUE(files.MountPak(&pak));
  // The configuration's water template list lies in the configuration archive.
  std::unique_ptr<CFsPak> configs = OpenSampleConfigs();
  ASSERT_TRUE(configs && configs->HasSource() && files.MountPak(configs.get()));
  // The shadow meshes are read back from the display's buffers: a display on the recording device.
  D3D9Rec::ResetScript();
  Win32::SetMessageEcho(false);
  ASSERT_TRUE(CDspMain::Create(nullptr, nullptr, false));
  ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
  CPskMain* physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
  CPskMain* previous = g_pPskMain;
  g_pPskMain = physics;
  {
    Game::BK::CSystem game("bin_win32\\", "", nullptr, nullptr);
    ASSERT_TRUE(game.Init(0));
    CBaseProgress progress;
    ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
    Visual::CTemplateManager& templates = game.GetVisual()->GetTemplateManager();
    const Kind kinds[] = {{"wall25", 100, 200, 300, {12.5f, 15, 1}},
                          {"wall60", 101, 201, 301, {30, 15, 1}},
                          {"warehouse_wall", 102, 202, 302, {15, 15, 1}},
                          {"crate8", 103, 203, 303, {4, 4, 4}},
                          {"crate6", 104, 204, 304, {3, 3, 3}},
                          {"bollard", 105, 205, 305, {2, 3, 2}},
                          {"crane_platform", 106, 206, 306, {20, 20.5f, 20}}};
    // A row's body, shadow mesh (a separate shadow template unless one model serves as both) and body shape;
    // instances of them when asked for.
    std::vector<std::unique_ptr<SampleInstance>> instances;
    const auto check = [&](const Kind& k, bool instantiate) {
      Visual::CResourceTemplate* resource = templates.GetResourceTemplate(k.resource);
      Visual::CResourceTemplate* shadow = templates.GetResourceTemplate(k.shadow);
      Visual::CPhysicTemplate* body = templates.GetPhysicTemplate(k.physic);
      ASSERT_NE(resource, nullptr) << k.name;
      ASSERT_NE(shadow, nullptr) << k.name;
      ASSERT_NE(body, nullptr) << k.name;
      EXPECT_EQ(resource->GetName(), k.name);
      EXPECT_FALSE(resource->HasShadow());
      EXPECT_EQ(shadow->HasShadow(), k.shadow != k.resource) << k.name;
      const Visual::CPhysicTemplate::PartData* data = body->GetPartData(body->FindPartIndex("default"));
      ASSERT_TRUE(data && data->layout && data->layout->IsValid()) << k.name;
      if (!instantiate) return;
      for (Visual::CTemplate* t :
           {static_cast<Visual::CTemplate*>(resource), static_cast<Visual::CTemplate*>(shadow),
            static_cast<Visual::CTemplate*>(body)})
        instances.push_back(std::make_unique<SampleInstance>(t));
    };
    for (const Kind& k : kinds) check(k, true);
    // The vehicles' rows (the truck's one model serves as body and shadow), the tank's turret, and the damage
    // states' effects.
    const Kind vehicles[] = {{"vehicle_truck", 316, 316, 323, {3, 3.5f, 8}},
                             {"tank_hull", 3746, 3888, 3828, {5, 3, 9}},
                             {"tank_turret", 3747, 3889, 3827, {4, 2, 8}},
                             {"target_dummy", 3932, 6065, 3935, {1, 6, 0.5f}}};
    for (const Kind& k : vehicles) check(k, false);
    for (uint32_t id : {215u, 3929u, 3913u}) EXPECT_NE(templates.GetEffectTemplate(id), nullptr) << id;
    // The first frame asks for the files and loads them, the second resolves.
    game.Update(0.016f, 1000.0f, 1, 0);
    game.Update(0.016f, 1000.0f, 2, 0);
    EXPECT_TRUE(templates.GetPending().empty());
    // The kinds' 21, the 28 of the soldiers' animation sets, and the 14 effects the configuration keeps in
    // use for its whole life: the water and move effects' four and the pooled explosion, smoke, stun flash
    // and its three flares, mine and charge explosions, the pool of kind 37 (whose template a soldier's
    // status effect shares) and the grenades' tracer.
    EXPECT_EQ(templates.GetResolved().size(), 21u + 28u + 14u);
    Visual::CAssetManager& assets = game.GetVisual()->GetAssetManager();
    const auto* crate = assets.GetResourceCache().Find("meshes\\crate8.crf");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->asset, nullptr);
    EXPECT_NE(crate->asset->GetMeshFile(), nullptr);
    EXPECT_NE(crate->asset->GetShadowMeshes(), nullptr);
    const auto* deck = assets.GetPhysicCache().Find("meshes\\crane_platform.cpx");
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(deck->asset, nullptr);
    EXPECT_EQ(deck->asset->GetTriangleCount(), 10u);
    CPskActor* actor = templates.GetPhysicTemplate(306)->CreatePartActor(0, CMatMatrix43());
    EXPECT_NE(actor, nullptr);
    if (actor) actor->Release();
    // A level's end gives back what no instance uses any more.
    instances.clear();
    game.UnloadLevel();
    EXPECT_EQ(templates.GetResolved().size(), 28u + 14u);
    for (uint32_t id :
         {533u, 2690u, 3267u, 3268u, 3269u, 3270u, 2592u, 2591u, 3956u, 610u, 611u, 612u, 613u, 401u})
      EXPECT_NE(std::find(templates.GetResolved().begin(), templates.GetResolved().end(),
                          static_cast<Visual::CTemplate*>(templates.GetEffectTemplate(id))),
                templates.GetResolved().end())
          << id;
    EXPECT_EQ(crate->references, 0);
  }
  g_pPskMain = previous;
  physics->Release();
  files.UnmountPak(configs.get());
  files.UnmountPak(&pak);
  CDspMain::Get()->Release();
  Win32::SetMessageEcho(true);
}

// The pictures the presentation names by themselves lie in the built archive: the strategic fog's reveal
// circle, a soft disc (full in the middle, gone at the rim, falling evenly between), and the four layers
// of every ghost look of the planning pause and behind roofs.
TEST(GameVisualSample, TheFogCircleAndTheGhostLayersAreInTheArchive) {
  CFsPak pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
  ASSERT_TRUE(pak.HasSource());
  CFsFileSystem& files = CFsFileSystem::Instance();
  ASSERT_TRUE(files.MountPak(&pak));
  for (const char* look : {"hud_mode_pc", "hud_mode_pc_s", "hud_mode_npc", "hud_mode_enemy",
                           "hud_mode_enemy_a", "behind_roof_pc", "behind_roof_npc", "behind_roof_enemy"})
    for (const char* layer : {"_layer_a", "_depth", "_velvet", "_layer_b"})
      EXPECT_TRUE(files.FileExists(std::string(look) + layer + ".tga")) << look << layer;
  ASSERT_TRUE(files.FileExists("fow_circle.tga"));
  std::vector<uint8_t> tga(files.GetFileSize("fow_circle.tga"));
  {
    CFsFileInput in("fow_circle.tga", 1);
    ASSERT_TRUE(in.IsOpen());
    ASSERT_TRUE(in.Read(tga.data(), uint32_t(tga.size())));
  }
  ASSERT_EQ(tga.size(), 18u + 128u * 128u * 4u);
  EXPECT_EQ(tga[12] | tga[13] << 8, 128);
  const auto alpha = [&](int x, int y) { return tga[18 + (size_t(y) * 128 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(64, 64), 255);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(64, 0), 0);
  // Falling evenly from the inner radius of 40 to the rim at 63.
  EXPECT_NEAR(alpha(64 + 52, 64), 255 * (63.0f - 52.5f) / 23.0f, 1.0f);
  files.UnmountPak(&pak);
}
