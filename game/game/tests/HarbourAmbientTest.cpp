// The harbour's ambient sounds through the game system's level load on the built sample archive, on the
// headless mixer: with the camera on the quay the sound group plays the sea and the gulls; far away it
// is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/sound/CSndAmbientScene.h"
#include "engine/sound/CSndMain.h"
#include "game/client/CNetwork.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CLevel.h"
#include "game/visual/bk/CSystem.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"

namespace {

// The clock is moved by hand. The hook is a plain function without state of its own, so the ticks
// live in a global.
int64_t g_harbourTicks = 0;
int64_t HarbourCounter() { return g_harbourTicks; }

// The largest absolute sample that the group gave last; an empty output counts as 0.
float HarbourGroupPeak() {
  float peak = 0.0f;
  for (float sample : FmodStandIn::LastGroupOutput("002")) peak = std::max(peak, std::fabs(sample));
  return peak;
}

}  // namespace

TEST(HarbourAmbient, TheQuayHearsTheSeaAndTheGullsAndFarAwayIsSilent) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  // At 48000 ticks a second, the 800 ticks added for each frame are exactly 1/60 s, the same step
  // the game is updated with.
  Win32::SetPerformanceCounterHook(&HarbourCounter, 48000);
  FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
  FmodStandIn::SetKeepGroupOutput(true);
  CreateSoundMain(kSndMainFMOD, nullptr);
  ASSERT_NE(CSndMain::Get(), nullptr);
  CSndMain::Get()->AddSoundDirectory("bin_win32\\sounds\\");
  {
    // The inner scope destroys the game and then the network, which the game points to, before the
    // sound main is taken down.
    Client::CNetwork network("bin_win32\\", "", false);
    Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
    ASSERT_TRUE(game.Init(0));
    ASSERT_TRUE(game.LoadConfig("main", nullptr, 1));
    ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, nullptr));
    CSndAmbientScene* scene = game.GetVisual()->GetLevel()->GetAmbientScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetInstances().size(), 3u);
    const CSndAmbientInstance* gulls = scene->GetInstances()[0].get();
    const CSndAmbientInstance* sea = scene->GetInstances()[1].get();
    ASSERT_EQ(gulls->GetTemplate()->GetName(), "gulls");
    ASSERT_EQ(sea->GetTemplate()->GetName(), "sea");
    // Every candidate sound of the sample is found.
    for (const auto& t : scene->GetTemplates())
      for (const auto& channel : t->GetChannels())
        EXPECT_EQ(channel->GetEntries().size(), 2u) << t->GetName();

    // In each frame the game updates first, which brings the listener to the camera, then the
    // clock advances and the mixer runs. The result is the loudest sample over all the frames, not
    // that of the last.
    auto frames = [&](int count) {
      float peak = 0.0f;
      for (int frame = 0; frame < count; ++frame) {
        game.Update(1.0f / 60.0f, 1000.0f, uint32_t(frame), 0);
        g_harbourTicks += 800;
        CSndMain::Get()->Update();
        peak = std::max(peak, HarbourGroupPeak());
      }
      return peak;
    };
    game.SetCameraPosition(CMatVector3(150.0f, 2.0f, 100.0f));
    EXPECT_GT(frames(90), 0.01f);
    // The two kinds of channel are told apart by what they hold while audible: the sea a playlist
    // with both entries, the gulls a single sound.
    EXPECT_NE(sea->GetChannels()[0]->GetPlaylist(), nullptr);
    EXPECT_EQ(sea->GetChannels()[0]->GetPlaylist()->GetEntryCount(), 2u);
    EXPECT_NE(gulls->GetChannels()[0]->GetSound(), nullptr);
    EXPECT_EQ(CSndMain::Get()->GetListener().translation, CMatVector3(150.0f, 2.0f, 100.0f));
    // West of the quay, 600 units from the crane: past its reach, within the sea's and the gulls'.
    game.SetCameraPosition(CMatVector3(-330.0f, 2.0f, 100.0f));
    frames(2);
    EXPECT_EQ(scene->GetInstances()[2]->GetChannels()[0]->GetSound(), nullptr);
    EXPECT_NE(sea->GetChannels()[0]->GetPlaylist(), nullptr);

    // 2000 units east of the first place, beyond the reach of the sea and the gulls.
    game.SetCameraPosition(CMatVector3(2150.0f, 2.0f, 100.0f));
    // The peak of the first two frames after the jump is ignored, as sound may still be ending
    // there. From then on the group must be exactly 0.
    frames(2);
    EXPECT_EQ(frames(30), 0.0f);
    EXPECT_EQ(sea->GetChannels()[0]->GetPlaylist(), nullptr);
    EXPECT_EQ(gulls->GetChannels()[0]->GetSound(), nullptr);
    game.UnloadLevel();
  }
  DestroySoundMain();
  // These settings outlive the test, so they are put back for whatever runs next in the same
  // process.
  FmodStandIn::SetKeepGroupOutput(false);
  Win32::SetPerformanceCounterHook(nullptr, 0);
}
