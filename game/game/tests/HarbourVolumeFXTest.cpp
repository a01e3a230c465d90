// The harbour's volume effects through the game system's level load on the built sample archive, on the
// recording device: the fog bank, the net shed's haze and the vent's steam (by day only) read from the
// level's section, and the game's frame draws them through its world view, the fog bank as a fog volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "code_shared/base/CBaseProgress.h"
#include "engine/scene/CScnList.h"
#include "game/client/CNetwork.h"
#include "game/game/CWorldView.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CLevel.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/volumefx/CScene.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

// The draws of a slice stack of this many vertices and triangles, with whether the clip plane was on.
std::vector<bool> HarbourVolumeDraws(uint32_t vertices, uint32_t triangles) {
  std::vector<bool> clipped;
  for (const D3D9Rec::DrawRecord& d : D3D9Rec::CurrentLog()->draws)
    if (d.vertexCount == vertices && d.primitiveCount == triangles)
      clipped.push_back(d.renderStates[D3DRS_CLIPPLANEENABLE] != 0);
  return clipped;
}

}  // namespace

TEST(HarbourVolumeFX, TheFogBankHazeAndSteamShowInTheGamesFrame) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  HarbourSteps progress;
  ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
  for (bool night : {false, true}) {
    SCOPED_TRACE(night);
    progress.labels.clear();
    ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, night, &progress));
    EXPECT_NE(std::find(progress.labels.begin(), progress.labels.end(), "VolumeFX"), progress.labels.end());
    Visual::VolumeFX::CScene* volumes = game.GetVisual()->GetLevel()->GetVolumeScene();
    ASSERT_NE(volumes, nullptr);
    ASSERT_EQ(volumes->GetInstances().size(), 3u);
    EXPECT_EQ(volumes->GetVariant(), night ? 1u : 0u);
    game.Update(0.016f, 1000.0f, 1, 0);
    D3D9Rec::CurrentLog()->Clear();
    // The frame as the client's loop runs it.
    ASSERT_TRUE(CDspMain::Get()->BeginFrame());
    game.Render(nullptr, 1);
    CDspMain::Get()->EndFrame();
    Game::CWorldView* view = game.GetWorldView();
    ASSERT_NE(view, nullptr);
    // The fog bank hands the frame its fog volume: grey-green, thickening 2 units in over 6.
    const std::vector<FogVolume>& fog = view->GetMainList().GetFogVolumes();
    ASSERT_EQ(fog.size(), 1u);
    EXPECT_FLOAT_EQ(fog[0].heightOffset, 2.0f);
    EXPECT_FLOAT_EQ(fog[0].distance, 6.0f);
    EXPECT_FLOAT_EQ(fog[0].color[1], 0.62f);
    // The haze: 12 view-facing slices, drawn in pass 4 under its clip plane (below the water plane only)
    // and in pass 7 without it.
    EXPECT_EQ(HarbourVolumeDraws(72, 48), (std::vector<bool>{true, false}));
    // The steam shows by day only: 8 slices across y.
    EXPECT_EQ(HarbourVolumeDraws(32, 16).size(), night ? 0u : 2u);
    game.UnloadLevel();
  }
}
