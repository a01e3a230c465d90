// The music's playlists and fades over the recording sound back-end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/sound/testing/CSndMainRecording.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CMusic.h"
#include "platform/win32/WinKernel.h"

namespace {

using Game::BK::CMusic;

// Runs the music's fades frame by frame over playlists that record what they are told, then checks
// both the fade state and the calls that reached the playlists. The fixture swaps the platform's
// sleep for a hook that logs each wait and, while a playlist is watched, its volume at that
// moment, so the closing fade can be followed without really waiting. The hook is a free function,
// so its log is a static that outlives a test; SetUp empties it before the hook goes in, and
// TearDown puts the earlier hook back.
struct CMusicSleeps {
  std::vector<uint32_t> milliseconds;
  std::vector<float> volumes;  // of the watched playlist at each sleep
  CSndPlaylistRecording* watched = nullptr;
};

CMusicSleeps& MusicSleeps() {
  static CMusicSleeps sleeps;
  return sleeps;
}

void RecordMusicSleep(uint32_t milliseconds) {
  MusicSleeps().milliseconds.push_back(milliseconds);
  if (MusicSleeps().watched != nullptr) MusicSleeps().volumes.push_back(MusicSleeps().watched->GetVolume());
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the watched pointer as well: one left from an earlier test would point at a playlist
    // that went away with that test's sound.
    MusicSleeps() = CMusicSleeps();
    m_previous = Win32::SetSleepHook(RecordMusicSleep);
  }
  void TearDown() override { Win32::SetSleepHook(m_previous); }
  CSndPlaylistRecording* Playlist(int index) {
    return static_cast<CSndPlaylistRecording*>(m_music->GetFader(index).playlist);
  }
  // Frames of 1/30 s.
  void Frames(int count) {
    // 1/30 s is also the most one Update moves a fade, so a count of frames converts straight to
    // fade time: 30 frames are one second.
    for (int i = 0; i < count; ++i) m_music->Update(1.0f / 30.0f);
  }

  // Declared before m_music and so destroyed after it: the music can still reach the sound while
  // it goes.
  CSndMainRecording m_sound;
  std::unique_ptr<CMusic> m_music;
  Win32::SleepHook m_previous = nullptr;
};

TEST_F(MusicTest, EightPlaylistsOfTheStreamsThatExistAndTheMusicFolderAmongTheSoundFolders) {
  // Has to be set before the music is built, because the constructor fills the lists. Only the
  // missing name drops out; map_01 and map_03 keep their order.
  m_sound.missingStreams = {"map_02.mp3"};
  m_music = std::make_unique<CMusic>("data/music/");
  EXPECT_EQ(m_sound.GetSoundDirectories().back(), "data/music/");
  const std::vector<std::vector<std::string>> expected = {
      {"main.mp3"},      {"map_01.mp3", "map_03.mp3"}, {"combat_01.mp3"},  {"combat_02.mp3"},
      {"combat_03.mp3"}, {"neutral_01.mp3"},           {"neutral_02.mp3"}, {"neutral_03.mp3"}};
  for (int i = 0; i < CMusic::kPlaylistCount; ++i) {
    ASSERT_NE(Playlist(i), nullptr) << i;
    EXPECT_EQ(Playlist(i)->names, expected[size_t(i)]) << i;
    const Game::BK::CMusicFader& fader = m_music->GetFader(i);
    EXPECT_FALSE(fader.playing);
    EXPECT_FALSE(fader.fadingOut);
    // Volume per second: an untouched fader climbs from 0 to its target of 1 in a third of a
    // second, about ten frames, even though nothing plays.
    EXPECT_EQ(fader.rate, 3.0f);
    EXPECT_EQ(fader.volume, 0.0f);
    EXPECT_EQ(fader.target, 1.0f);
  }
  EXPECT_EQ(m_music->GetPlaylist(), CMusic::kNone);
}

TEST_F(MusicTest, SwitchingCrossFadesAndTheSamePlaylistAgainKeepsPlaying) {
  m_music = std::make_unique<CMusic>("music/");
  m_music->SetPlaylist(1);
  EXPECT_EQ(Playlist(1)->plays, 1);
  EXPECT_TRUE(Playlist(1)->looping);
  ASSERT_FALSE(Playlist(1)->volumes.empty());
  EXPECT_EQ(Playlist(1)->volumes.front(), 0.0f);  // set before it starts
  // 1 / 3.3, a rise over 3.3 seconds.
  EXPECT_EQ(m_music->GetFader(1).rate, 0.3030303f);
  // A long frame moves a fade by 1/30 s only.
  m_music->Update(0.5f);
  // About 0.0101. The full half second would have given 0.15.
  EXPECT_FLOAT_EQ(m_music->GetFader(1).volume, 0.3030303f * 0.033333335f);
  EXPECT_EQ(Playlist(1)->GetVolume(), m_music->GetFader(1).volume);
  Frames(100);  // 3.3 s from silence
  EXPECT_EQ(m_music->GetFader(1).volume, 1.0f);

  // A playlist never played has risen to its target meanwhile: it starts at full volume.
  EXPECT_EQ(m_music->GetFader(2).volume, 1.0f);
  m_music->SetPlaylist(2);
  EXPECT_EQ(Playlist(2)->volumes.front(), 1.0f);
  EXPECT_TRUE(m_music->GetFader(1).fadingOut);
  EXPECT_EQ(m_music->GetFader(1).target, 0.0f);
  // 1 / 3.2: the old playlist fades out slightly faster than the new one fades in.
  EXPECT_EQ(m_music->GetFader(1).rate, 0.3125f);
  EXPECT_EQ(m_music->GetFader(2).rate, 0.3030303f);
  // One second takes playlist 1 from 1 down to 0.6875, still audible, so returning to it must
  // neither stop nor restart it.
  Frames(30);
  // Back to 1 before its fade-out ends: it goes on from where it was, fading in again.
  m_music->SetPlaylist(1);
  EXPECT_EQ(Playlist(1)->plays, 1);
  EXPECT_EQ(Playlist(1)->stops, 0);
  EXPECT_FALSE(m_music->GetFader(1).fadingOut);
  EXPECT_EQ(m_music->GetFader(1).target, 1.0f);
  EXPECT_EQ(m_music->GetFader(1).rate, 0.3030303f);
  EXPECT_TRUE(m_music->GetFader(2).fadingOut);
  // 96 frames at 0.3125 a second add up to exactly 1, but rounding can leave a small remainder,
  // hence the threshold instead of a test for 0.
  Frames(96);                        // 3.2 s from full volume
  EXPECT_EQ(Playlist(2)->stops, 1);  // stopped once below 0.0001
  EXPECT_FALSE(m_music->GetFader(2).playing);
  EXPECT_FALSE(m_music->GetFader(2).fadingOut);
  EXPECT_LT(m_music->GetFader(2).volume, 0.0001f);
  EXPECT_TRUE(Playlist(1)->IsPlaying());
}

TEST_F(MusicTest, NoneLeavesNothingCurrentForALaterFade) {
  m_music = std::make_unique<CMusic>("music/");
  m_music->SetPlaylist(3);
  // One past the last of the eight playlists selects none, and the one playing fades out at the
  // usual rate.
  m_music->SetPlaylist(8);
  EXPECT_EQ(m_music->GetPlaylist(), CMusic::kNone);
  EXPECT_TRUE(m_music->GetFader(3).fadingOut);
  // FadeOut acts on the current playlist. With none current, fader 3 keeps its 0.3125 instead of
  // jumping to the rate of 10.
  m_music->FadeOut(0.0f);
  EXPECT_EQ(m_music->GetFader(3).rate, 0.3125f);
  m_music->SetPlaylist(9);
  m_music->SetPlaylist(-1);
  EXPECT_EQ(m_music->GetPlaylist(), CMusic::kNone);
}

TEST_F(MusicTest, AFadeOutTakesItsSecondsAndNoTimeAtAllSilencesInATenthOfASecond) {
  struct Case {
    float seconds;
    float rate;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Only a positive, finite time is inverted, as 1 / 4 = 0.25. Inverting infinity would give a
  // rate of 0 and a fade that never ends.
  for (const Case& c : {Case{4.0f, 0.25f}, Case{0.0f, 10.0f}, Case{-1.0f, 10.0f}, Case{nan, 10.0f},
                        Case{std::numeric_limits<float>::infinity(), 10.0f}}) {
    m_music = std::make_unique<CMusic>("music/");
    m_music->SetPlaylist(0);
    Frames(100);
    ASSERT_EQ(m_music->GetFader(0).volume, 1.0f);
    m_music->FadeOut(c.seconds);
    EXPECT_EQ(m_music->GetPlaylist(), 0);
    EXPECT_FLOAT_EQ(m_music->GetFader(0).rate, c.rate) << c.seconds;
    EXPECT_TRUE(m_music->GetFader(0).fadingOut);
    if (c.rate == 10.0f) {
      // Three frames at 10 a second cover the whole way from 1 to silence.
      Frames(3);
      EXPECT_FALSE(m_music->GetFader(0).playing) << c.seconds;
      EXPECT_EQ(Playlist(0)->stops, 1);
    }
  }
}

TEST_F(MusicTest, TheEndFadesEverythingOutInTenStepsOfThirtyMilliseconds) {
  {
    // The inner scope makes the destructor run the closing fade, so the log is complete when it is
    // checked below.
    Game::BK::CAudio audio("voices/", "music/");
    audio.GetMusic().SetPlaylist(0);
    for (int i = 0; i < 100; ++i) audio.Update(1.0f / 30.0f, {});
    // Watched only after the rise to full volume, so the log holds the closing fade alone.
    MusicSleeps().watched = static_cast<CSndPlaylistRecording*>(audio.GetMusic().GetFader(0).playlist);
    ASSERT_EQ(MusicSleeps().watched->GetVolume(), 1.0f);
    ASSERT_EQ(m_sound.playlists.size(), 8u);
  }
  EXPECT_EQ(MusicSleeps().milliseconds, std::vector<uint32_t>(10, 30u));
  ASSERT_EQ(MusicSleeps().volumes.size(), 10u);
  // Each step lowers the volume before it sleeps: 0.9 at the first wait, 0.1 at the ninth. The
  // tenth is held to the silence threshold instead.
  for (size_t step = 0; step + 1 < 10; ++step)
    EXPECT_NEAR(MusicSleeps().volumes[step], 1.0f - 0.1f * float(step + 1), 1e-5f) << step;
  EXPECT_LT(MusicSleeps().volumes[9], 0.0001f);
  EXPECT_TRUE(m_sound.playlists.empty());
  EXPECT_TRUE(m_sound.streams.empty());
}

}  // namespace
