// The game's audio over the mixer back-end and its headless output: what an event, a line and the music
// put out, checked at chosen samples against the roll-off and the volumes.
#include <gtest/gtest.h>

#include "engine/sound/tests/SndFixture.h"
#include "game/game/tactical/CAudio.h"

namespace {

using SndTest::Constant;
using SndTest::Wave;

class GameAudioMixerTest : public SndTest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    const std::string flat = Wave(Constant(16384, 48000));  // 0.5 for a second
    Mount({{"sounds\\reload_weapon_standard.wav", flat},
           {"sounds\\door_open_standard.wav", flat},
           {"sounds\\voices\\pc001\\pc_001_clicked_01.wav", flat},
           {"music\\main.mp3", flat}});
    m_main = Start();
    m_main->AddSoundDirectory("sounds\\");
    m_main->SetListener(CMatMatrix43(), 1.0f / 60.0f);  // at the origin, facing +z
    m_audio = std::make_unique<Game::BK::CAudio>("sounds\\voices\\", "music\\");
  }
  void TearDown() override {
    m_audio.reset();
    SoundFixture::TearDown();
  }
  // The left channel in the middle of the next frame.
  float Mixed() {
    Frame(800);
    return Out()[2 * 400];
  }

  CSndMainFMODEx* m_main = nullptr;
  std::unique_ptr<Game::BK::CAudio> m_audio;
};

TEST_F(GameAudioMixerTest, AReloadRollsOffLinearlyBetweenItsDistances) {
  Game::BK::CAudioEvents& events = m_audio->GetEvents();
  m_audio->Update(1.0f / 60.0f, CMatVector3(0, 0, 0));
  ASSERT_TRUE(events.Play(36, CMatVector3(0, 0, 200)));
  // Radius 300: full volume to 180, silent from 450.
  EXPECT_NEAR(Mixed(), 0.5f * (1.0f - (200.0f - 180.0f) / (450.0f - 180.0f)), 1e-4f);
  events.StopAll();
  ASSERT_TRUE(events.Play(36, CMatVector3(0, 0, 100)));
  EXPECT_NEAR(Mixed(), 0.5f, 1e-4f);
}

TEST_F(GameAudioMixerTest, SpeechVolumeSilencesALineAndNotADoor) {
  m_main->GetGroup(4)->SetVolume(0.0f);
  m_audio->GetVoice(1);
  ASSERT_GT(m_audio->PlayVoice(1, 0, 0), 0.0f);
  EXPECT_EQ(Mixed(), 0.0f);
  m_audio->StopVoice(1);
  m_audio->Update(1.0f / 60.0f, CMatVector3(0, 0, 0));
  ASSERT_TRUE(m_audio->GetEvents().Play(3, CMatVector3(0, 0, 50)));
  EXPECT_NEAR(Mixed(), 0.5f, 1e-4f);
  m_main->GetGroup(4)->SetVolume(1.0f);
  m_audio->GetEvents().StopAll();
  ASSERT_GT(m_audio->PlayVoice(1, 0, 0), 0.0f);
  EXPECT_NEAR(Mixed(), 0.5f, 1e-4f);
}

TEST_F(GameAudioMixerTest, TheMenuMusicReachesFullVolumeAfterItsFadeIn) {
  m_audio->GetMusic().SetPlaylist(0);
  ASSERT_TRUE(m_audio->GetMusic().GetFader(0).playing);
  Frame(800);
  EXPECT_EQ(SndTest::SoundFixture::Peak(Out(), 0), 0.0f);  // starts from silence
  for (int frame = 0; frame < 99; ++frame) {
    m_audio->Update(1.0f / 30.0f, CMatVector3(0, 0, 0));
    Frame(1600);
  }
  EXPECT_NEAR(Out()[2 * 800], 0.5f * 0.3030303f * 99.0f / 30.0f, 2e-3f);
  m_audio->Update(1.0f / 30.0f, CMatVector3(0, 0, 0));
  Frame(1600);
  EXPECT_EQ(m_audio->GetMusic().GetFader(0).volume, 1.0f);
  EXPECT_NEAR(Out()[2 * 800], 0.5f, 1e-4f);
}

}  // namespace
