// The harbour's terrain through the game system on the built sample archive: the configuration's ground
// materials, the level's patches with their tables, textures found in the texture folder, the quay's
// light-map records on the light scene's pages, height fields that rays meet, and the
// world gone with the level.
#include <gtest/gtest.h>

#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspTexture.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/client/CNetwork.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CLevel.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CLightMapManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CTextureManager.h"
#include "game/visual/terrain/CWorld.h"

TEST(HarbourTerrain, TheHarbourGroundLoadsIntoPatchesThatRaysMeet) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  HarbourSteps progress;
  ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
  PatchGround::CMain& terrain = game.GetVisual()->GetTerrain();
  EXPECT_EQ(terrain.GetGroundMaterials().GetCount(), 4u);
  ASSERT_NE(terrain.GetGroundMaterials().FindByName("scorch"), nullptr);
  EXPECT_EQ(terrain.GetGroundMaterials().FindByName("scorch")->kind, 1u);
  EXPECT_EQ(terrain.GetWorld(), nullptr);

  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
  PatchGround::CWorld* ground = terrain.GetWorld();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(game.GetVisual()->GetLevel()->GetTerrain(), &terrain);
  ASSERT_EQ(ground->GetPatches().size(), 12u);
  EXPECT_NE(std::find(progress.labels.begin(), progress.labels.end(), "Patches"), progress.labels.end());
  EXPECT_FLOAT_EQ(ground->GetBounds().min.z, -100.0f);
  EXPECT_FLOAT_EQ(ground->GetBounds().max.x, 300.0f);
  EXPECT_NEAR(ground->GetBounds().min.y, -15.0f, 1e-2f);
  // The quay's six patches take their light from the two pages over it (west of x 200 page 1, east of it
  // page 2), each where it lies on its page; the basin and the road take none.
  ASSERT_TRUE(ground->GetLightMaps()->HasLightMaps());
  const struct {
    uint32_t patch;
    int32_t record, page;
    float rect[4];
  } lit[] = {{4, 0, 1, {0.5f, 0.5f, 0, 0.5f}}, {5, 1, 1, {0.5f, 0.5f, 0.5f, 0.5f}},
             {6, 2, 2, {1, 0.5f, 0, 0.5f}},    {7, 3, 1, {0.5f, 0.5f, 0, 0}},
             {8, 4, 1, {0.5f, 0.5f, 0.5f, 0}}, {9, 5, 2, {1, 0.5f, 0, 0}}};
  for (const auto& q : lit) {
    SCOPED_TRACE(q.patch);
    ASSERT_EQ(ground->FindPatchById(q.patch)->GetLightMapIndex(), q.record);
    int32_t a = -1, b = -1;
    float ra[4] = {}, rb[4] = {};
    ground->GetLightMaps()->GetRecord(0, uint32_t(q.record), a, b, ra, rb);
    EXPECT_EQ(a, q.page);
    EXPECT_EQ(b, q.page);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ra[i], q.rect[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rb[i], q.rect[i]) << i;
  }
  for (uint32_t id : {1u, 2u, 3u, 10u, 11u, 12u})
    EXPECT_EQ(ground->FindPatchById(id)->GetLightMapIndex(), -1) << id;
  EXPECT_EQ(ground->GetDecals()->GetDecals().size(), 3u);
  // Each layer names its texture; a name the display cannot find leaves the placeholder, never a null.
  EXPECT_EQ(ground->GetTextures()->GetTextureName(0), "quay_stone");
  EXPECT_NE(ground->GetTextures()->GetLayerTexture(PatchGround::CTextureManager::kColour, 0), nullptr);
  // The basin's patches follow the quay's across their shared border.
  const PatchGround::CPatch& basin = *ground->FindPatchById(2);
  EXPECT_EQ(basin.GetHeight(10, -1), 0);
  EXPECT_EQ(basin.GetHeight(-1, 10), ground->FindPatchById(1)->GetHeight(19, 10));
  // Rays of sight and fire meet the ground: the quay at 0, the basin's floor below the water.
  const CPskRaycastHit quay = world.physics->Raycast({150, 20, 50}, {0, -1, 0}, 849, 100, false);
  ASSERT_TRUE(quay.m_hit);
  EXPECT_NEAR(quay.m_position.y, 0.0f, 1e-3f);
  EXPECT_EQ(quay.m_userObject, ground->FindPatchById(5)->GetActor());
  const CPskRaycastHit floor = world.physics->Raycast({150, 20, -97.5f}, {0, -1, 0}, 0x301, 100, false);
  ASSERT_TRUE(floor.m_hit);
  EXPECT_NEAR(floor.m_position.y, -15.0f + 9.0f / 38.0f, 0.05f);
  // The world goes with the level; its bodies with it.
  game.UnloadLevel();
  EXPECT_EQ(terrain.GetWorld(), nullptr);
  EXPECT_FALSE(world.physics->Raycast({150, 20, -97.5f}, {0, -1, 0}, 0x301, 100, false).m_hit);
}
