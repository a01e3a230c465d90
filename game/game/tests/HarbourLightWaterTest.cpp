// The harbour's heightfield, light scene and water through the game system's level load on the built
// sample archive, headless: every light-map page of the variant is registered under its id before play (both
// variants under the ids the terrain's records name), the night lamps burn only at night, and a box at the
// quay's edge stands in water.
#include <gtest/gtest.h>

#include <memory>

#include "code_shared/base/CBaseProgress.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/client/CNetwork.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CLevel.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/bk/CSystem.h"

TEST(HarbourLightWater, TheHarbourLoadsItsLightMapsLampsAndWaterForDayAndNight) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  {
    Client::CNetwork network("bin_win32\\", "", false);
    Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
    ASSERT_TRUE(game.Init(0));
    HarbourSteps progress;
    ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
    ASSERT_NE(game.GetVisual()->GetWaterTemplates().Find(1), nullptr);
    struct Night {
      bool night;
      std::vector<uint32_t> pages;
      size_t lamps;
    };
    for (const Night& k : {Night{false, {1, 2}, 0}, Night{true, {1, 2}, 3}}) {
      SCOPED_TRACE(k.night);
      progress.labels.clear();
      ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, k.night, &progress));
      Visual::CLevel* level = game.GetVisual()->GetLevel();
      ASSERT_NE(level, nullptr);
      // The section's order, then the decoding stage.
      std::vector<std::string> order;
      for (const std::string& label : progress.labels)
        if (label == "Heightfield" || label == "Light Scene" || label == "Water Scene" ||
            label == "Decoding Lightmaps")
          order.push_back(label);
      EXPECT_EQ(order, (std::vector<std::string>{"Heightfield", "Light Scene", "Water Scene",
                                                 "Decoding Lightmaps"}));
      // A 10-unit grid: the quay at 0, the basin below it, the crane platform up high.
      ASSERT_NE(level->GetHeightfield(), nullptr);
      EXPECT_FLOAT_EQ(level->GetHeightfield()->samplesPerUnit[0], 0.1f);
      EXPECT_FLOAT_EQ(level->GetHeightfield()->GetHeight(100, 100), 0.0f);
      EXPECT_FLOAT_EQ(level->GetHeightfield()->GetHeight(100, -50), -3.0f);
      EXPECT_FLOAT_EQ(level->GetHeightfield()->GetHeight(270, 60), 40.0f);
      // Every page of the variant decoded and registered under its id.
      Visual::CLightScene* lights = level->GetLightScene();
      ASSERT_NE(lights, nullptr);
      EXPECT_EQ(lights->GetVariant(), k.night ? 1u : 0u);
      const Visual::CLightMaps& maps = lights->GetCurrentLightMaps();
      EXPECT_TRUE(maps.IsDecoded());
      ASSERT_EQ(maps.GetPages().size(), k.pages.size());
      for (uint32_t id : k.pages) {
        const Visual::CLightMapPage& page = maps.GetPages().at(id);
        ASSERT_NE(page.texture, nullptr) << id;
        EXPECT_EQ(game.GetRenderTextures()->FindById(id), page.texture.get()) << id;
        EXPECT_EQ(page.texture->GetDescription().formatCode, 8u);
      }
      EXPECT_EQ(lights->GetSettings(1).flags, 3u);
      EXPECT_EQ(lights->GetLamps().size(), k.lamps);
      // The water over the basin: a box at the quay's edge stands in it, one on the quay does not.
      Visual::CWaterScene* water = level->GetWaterScene();
      ASSERT_NE(water, nullptr);
      ASSERT_EQ(water->GetInstances().size(), 1u);
      CMatMatrix43 edge;
      edge.translation = CMatVector3(150.0f, -1.5f, -2.0f);
      Visual::CWaterHit hit;
      EXPECT_TRUE(water->QueryWater(CMatBox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)), edge, hit));
      EXPECT_GT(hit.submerged, 0.0f);
      EXPECT_EQ(hit.templateId, 1u);
      CMatMatrix43 quay;
      quay.translation = CMatVector3(150.0f, 1.0f, 20.0f);
      EXPECT_FALSE(water->QueryWater(CMatBox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)), quay, hit));
      game.Update(0.016f, 1000.0f, 1, 0);
      game.UnloadLevel();
    }
  }
}
