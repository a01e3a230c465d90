// The game's audio over the recording sound back-end and a data folder holding a few recordings: which
// lists load, how a recording is picked and played, and the rules of shouts, events, narrator and
// tutorial lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "engine/sound/testing/CSndMainRecording.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"

namespace {

using Game::BK::CAudio;
using Game::BK::CSoundList;

// The cast is unchecked. It holds because the fixture's back-end is the recording one, so a sound
// passed here must come from it.
CSndSoundRecording* Recorded(CSndSound* sound) { return static_cast<CSndSoundRecording*>(sound); }

// The size test must come first: for a shorter text the subtraction would wrap around and compare
// would throw.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names of a list's recordings, in order.
std::vector<std::string> NamesOf(const CSoundList* list) {
  // A missing list gives no names, so a size check fails cleanly where the list was expected and
  // nothing is dereferenced.
  std::vector<std::string> names;
  if (list == nullptr) return names;
  for (const auto& entry : list->entries) names.push_back(Recorded(entry.first)->GetName());
  return names;
}

// Each test works on its own temporary folder. The audio looks for its recordings there, so a test
// writes its files first and only then calls Audio().
class GameAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ef_gameaudio_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    // The recorded sounds report this length, which is the 1.5 that a successful play returns
    // throughout the tests.
    m_sound.soundLength = 1.5f;
    m_sound.AddSoundDirectory(m_root + "/events/");
    Win32::srand(1);
  }
  void TearDown() override {
    // The audio holds sounds of m_sound, so it is released while that back-end still exists.
    m_audio.reset();
    std::filesystem::remove_all(m_root);
  }
  void Touch(const std::string& relative) {
    const std::filesystem::path path = m_root + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    // Four bytes are enough, because the tests depend on the file being there and not on audio
    // that can be decoded.
    std::ofstream(path) << "RIFF";
  }
  void Voices(const std::vector<std::string>& files) {
    for (const std::string& file : files) Touch("voices/" + file);
  }
  CAudio& Audio() {
    // Created on first use, after the test has put its files in place; later calls return the same
    // object.
    if (!m_audio) m_audio = std::make_unique<CAudio>(m_root + "/voices/", m_root + "/music/");
    return *m_audio;
  }

  std::string m_root;
  CSndMainRecording m_sound;
  std::unique_ptr<CAudio> m_audio;
};

TEST_F(GameAudioTest, ExactlyTheListsWhoseRecordingsExistLoadOnTheirGroups) {
  // The numbers have gaps on purpose, such as clicked_03 without 01 and 02: a recording has to be
  // found without its predecessors.
  Voices({"pc012/pc_012_clicked_03.wav", "pc012/quest_04_00.wav", "pc012/quest_04_solved.wav",
          "pc012/pc_012_enemy_spotted_01.wav", "pc012/pc_012_enemy_spotted_02.wav",
          "npc/npc_215_spot_enemy_09.wav", "narrator/map_squad_exhausted_02.wav",
          "tutorial/tutorial_right_05.wav", "tutorial/tutorial_14.wav"});
  Touch("events/door_close_standard_02.wav");
  Touch("events/door_open_jail_sliding.wav");
  Touch("events/impact_melee.wav");  // a three-recording event names its files with numbers
  CAudio& audio = Audio();
  audio.GetVoice(12);
  audio.GetVoice(215);
  // Asking again for 12 must not add a second voice, and 215 becomes a shouting instead, so both
  // counts below are 1.
  audio.GetVoice(12);
  ASSERT_EQ(audio.GetVoiceCount(), 1u);
  ASSERT_EQ(audio.GetShoutingCount(), 1u);
  Game::BK::CAudioVoice* voice = audio.FindVoice(12);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(audio.FindVoice(215), nullptr);
  EXPECT_EQ(audio.FindShouting(12), nullptr);

  const std::vector<std::string> clicked = NamesOf(voice->GetLines(0));
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_TRUE(EndsWith(clicked[0], "/voices/pc012/pc_012_clicked_03.wav")) << clicked[0];
  // The same files serve two kinds: kind 2 takes both enemy_spotted recordings, kind 45 just the
  // first.
  EXPECT_EQ(NamesOf(voice->GetLines(2)).size(), 2u);
  const std::vector<std::string> spotted = NamesOf(voice->GetLines(45));
  ASSERT_EQ(spotted.size(), 1u);
  EXPECT_TRUE(EndsWith(spotted[0], "pc_012_enemy_spotted_01.wav"));
  for (int kind : {1, 3, 8, 44, 46, 55}) EXPECT_EQ(voice->GetLines(kind), nullptr) << kind;

  EXPECT_EQ(voice->GetQuestLines(4, 0), nullptr);  // not loaded yet
  voice->LoadQuestLines(4, 3);
  ASSERT_EQ(NamesOf(voice->GetQuestLines(4, 0)).size(), 1u);
  EXPECT_TRUE(EndsWith(NamesOf(voice->GetQuestLines(4, 0))[0], "pc012/quest_04_00.wav"));
  ASSERT_EQ(NamesOf(voice->GetQuestLines(4, 4)).size(), 1u);
  EXPECT_TRUE(EndsWith(NamesOf(voice->GetQuestLines(4, 4))[0], "pc012/quest_04_solved.wav"));
  for (int line : {1, 2, 3, 5, 6}) EXPECT_EQ(voice->GetQuestLines(4, line), nullptr) << line;

  const Game::BK::CAudioShouting* shouting = audio.FindShouting(215);
  ASSERT_NE(shouting, nullptr);
  ASSERT_NE(shouting->GetShouts(7), nullptr);
  // A list holds only what was found, so recording 09 sits at index 0.
  CSndSound* shout = shouting->GetShouts(7)->entries[0].first;
  EXPECT_TRUE(EndsWith(Recorded(shout)->GetName(), "npc/npc_215_spot_enemy_09.wav"));
  EXPECT_TRUE(shout->m_template->Is3D());
  EXPECT_EQ(shout->m_minDistance, 150.0f);
  EXPECT_EQ(shout->m_maxDistance, 500.0f);
  for (int kind = 0; kind < 10; ++kind)
    if (kind != 7) EXPECT_EQ(shouting->GetShouts(kind), nullptr) << kind;

  ASSERT_EQ(NamesOf(audio.GetNarrator().GetMessages(2)).size(), 1u);
  EXPECT_TRUE(
      EndsWith(NamesOf(audio.GetNarrator().GetMessages(2))[0], "narrator/map_squad_exhausted_02.wav"));
  EXPECT_EQ(audio.GetNarrator().GetMessages(0), nullptr);
  ASSERT_EQ(NamesOf(audio.GetTutorial().GetSet(1)).size(), 1u);
  EXPECT_TRUE(EndsWith(NamesOf(audio.GetTutorial().GetSet(1))[0], "tutorial/tutorial_right_05.wav"));
  EXPECT_TRUE(EndsWith(NamesOf(audio.GetTutorial().GetSet(0))[0], "tutorial/tutorial_14.wav"));
  EXPECT_EQ(audio.GetTutorial().GetSet(2), nullptr);

  const std::vector<std::string> closing = NamesOf(audio.GetEvents().GetSounds(7));
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_TRUE(EndsWith(closing[0], "door_close_standard_02.wav"));
  ASSERT_EQ(NamesOf(audio.GetEvents().GetSounds(0)).size(), 1u);
  EXPECT_TRUE(EndsWith(NamesOf(audio.GetEvents().GetSounds(0))[0], "door_open_jail_sliding.wav"));
  EXPECT_EQ(audio.GetEvents().GetSounds(43), nullptr);
  EXPECT_EQ(audio.GetEvents().GetSounds(44), nullptr);
  CSndSound* door = audio.GetEvents().GetSounds(0)->entries[0].first;
  EXPECT_TRUE(door->m_template->Is3D());
  // The near distance is 0.6 and the far one 1.5 times the event's radius. That is 375 here; event
  // 36 with a radius of 300 gets 180 and 450.
  EXPECT_EQ(door->m_minDistance, 0.6f * 375.0f);
  EXPECT_EQ(door->m_maxDistance, 1.5f * 375.0f);

  // Events follow the sound volume, everything spoken the speech volume.
  EXPECT_EQ(door->m_group, 1);
  for (CSndSound* spoken :
       {voice->GetLines(0)->entries[0].first, shout, audio.GetNarrator().GetMessages(2)->entries[0].first,
        audio.GetTutorial().GetSet(1)->entries[0].first})
    EXPECT_EQ(spoken->m_group, 4);
}

TEST_F(GameAudioTest, APickIsReducedIntoTheListAndPlaysOnceFromNow) {
  for (int n = 1; n <= 7; ++n) Voices({"pc012/pc_012_clicked_0" + std::to_string(n) + ".wav"});
  CAudio& audio = Audio();
  audio.GetVoice(12);
  const CSoundList* clicked = audio.FindVoice(12)->GetLines(0);
  ASSERT_EQ(clicked->Size(), 7u);
  struct Case {
    int pick;
    size_t index;
  };
  // A pick is reduced as a true modulo of the 7 recordings: 9 gives 2, while -8 leaves a remainder
  // of -1 and so gives 6, and -15 gives 6 as well. -1 is not among the cases because it asks for a
  // random pick.
  for (const Case& c : {Case{9, 2}, Case{0, 0}, Case{6, 6}, Case{-8, 6}, Case{-2, 5}, Case{-15, 6}}) {
    // Picks 6 and -8 follow each other onto the same recording and both return its length, so the
    // voice must stop its last line before it picks the next.
    EXPECT_FLOAT_EQ(audio.PlayVoice(12, 0, c.pick), 1.5f) << c.pick;
    CSndSoundRecording* sound = Recorded(clicked->entries[c.index].first);
    EXPECT_TRUE(sound->IsPlaying()) << c.pick;
    EXPECT_FALSE(sound->IsLooping());
    EXPECT_TRUE(sound->linearRolloff);
    for (size_t i = 0; i < clicked->Size(); ++i)
      if (i != c.index) EXPECT_FALSE(clicked->entries[i].first->IsPlaying()) << c.pick << " " << i;
  }
  // A random pick is the sounds' own draw: the rules' sequence and the level's presentation stand where
  // they were.
  Win32::srand(1);
  // The next value of the rules' and the presentation's generators is noted, then all three are
  // put back to their start. After the random pick the first two must still give the noted values,
  // while the sounds' own draw tells which recording was chosen.
  const int rulesNext = Win32::rand();
  Game::BK::CPresentationRandom::Restart();
  const int presentationNext = Game::BK::PresentationRand();
  Game::BK::CSoundRandom::Restart();
  const int draw = Game::BK::CSoundRandom::Next();
  Game::BK::CSoundRandom::Restart();
  Game::BK::CPresentationRandom::Restart();
  Win32::srand(1);
  EXPECT_FLOAT_EQ(audio.PlayVoice(12, 0, -1), 1.5f);
  EXPECT_TRUE(clicked->entries[size_t(draw % 7)].first->IsPlaying());
  EXPECT_EQ(Win32::rand(), rulesNext);
  EXPECT_EQ(Game::BK::PresentationRand(), presentationNext);
  // The pick lands on a recording that still plays: nothing more is played.
  EXPECT_EQ(Game::BK::PickSound(size_t(draw % 7), clicked), nullptr);
}

TEST_F(GameAudioTest, OnlyVoicesSpeakAndAKindWithoutRecordingsStopsTheLastLine) {
  Voices({"pc012/pc_012_hit_01.wav", "npc/npc_215_backup_01.wav"});
  CAudio& audio = Audio();
  // PlayVoice does not create a voice; GetVoice has to be called first.
  EXPECT_EQ(audio.PlayVoice(12, 6, 0), -1.0f);  // no voice yet
  audio.GetVoice(12);
  audio.GetVoice(215);
  EXPECT_EQ(audio.PlayVoice(215, 0, 0), -1.0f);
  // The backup recording of 215 exists, but it belongs to a shouting, which PlayVoice does not
  // reach.
  EXPECT_EQ(audio.PlayVoice(215, 6, 0), -1.0f);
  ASSERT_FLOAT_EQ(audio.PlayVoice(12, 6, 0), 1.5f);
  CSndSound* hit = audio.FindVoice(12)->GetLines(6)->entries[0].first;
  ASSERT_TRUE(hit->IsPlaying());
  // Kind 1 has no recordings, yet the call still silences the line that was playing before it
  // reports failure.
  EXPECT_EQ(audio.PlayVoice(12, 1, 0), -1.0f);
  EXPECT_FALSE(hit->IsPlaying());
  EXPECT_EQ(audio.PlayVoice(12, 99, 0), -1.0f);
  EXPECT_EQ(audio.PlayVoice(12, -3, 0), -1.0f);
  EXPECT_EQ(audio.FindVoice(12)->PlayQuestLine(4, 0, 0), -1.0f);
  audio.FindVoice(12)->LoadQuestLines(4, 1000);
  EXPECT_EQ(audio.FindVoice(12)->PlayQuestLine(4, 9, 0), -1.0f);
  audio.StopVoice(12);
  // Stopping a number that has no voice has to pass quietly.
  audio.StopVoice(77);
}

TEST_F(GameAudioTest, AShoutWaitsForTheLastOneAndPlaysWhereTheSoldierIs) {
  Voices({"npc/npc_230_hit_by_enemy_01.wav", "npc/npc_230_hit_by_enemy_02.wav"});
  CAudio& audio = Audio();
  audio.GetVoice(230);
  Game::BK::CAudioShouting* shouting = audio.FindShouting(230);
  ASSERT_NE(shouting, nullptr);
  // Kind 0 has no recordings, and 10 lies past the kinds 0 to 9. Both are refused with the same
  // -1.
  EXPECT_EQ(shouting->Shout(0, {}), -1.0f);
  EXPECT_EQ(shouting->Shout(10, {}), -1.0f);
  const CMatVector3 place(10.0f, 2.0f, -4.0f);
  ASSERT_FLOAT_EQ(shouting->Shout(4, place), 1.5f);
  CSndSound* first = shouting->GetCurrent();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_position.x, 10.0f);
  EXPECT_EQ(first->m_position.z, -4.0f);
  // The second recording may be free, but a shouting utters one shout at a time, so the call is
  // refused and the current one stays.
  EXPECT_EQ(shouting->Shout(4, place), -1.0f);
  EXPECT_EQ(shouting->GetCurrent(), first);
  first->Stop(0);
  // The update is what lets go of a shout that has ended; without it the checks below would rest
  // on the old one.
  audio.Update(0.1f, {});
  EXPECT_EQ(shouting->GetCurrent(), nullptr);
  EXPECT_GT(shouting->Shout(4, place), 0.0f);
  audio.StopAll();
  EXPECT_EQ(shouting->GetCurrent(), nullptr);
  // Shout draws its recording itself, so the whole list is checked and not one known entry.
  for (const auto& entry : shouting->GetShouts(4)->entries) EXPECT_FALSE(entry.first->IsPlaying());
}

TEST_F(GameAudioTest, AnEventPlaysOnlyNearerThanItsRadius) {
  Touch("events/reload_weapon_standard.wav");
  Touch("events/door_open_standard.wav");
  CAudio& audio = Audio();
  Game::BK::CAudioEvents& events = audio.GetEvents();
  CSndSound* reload = events.GetSounds(36)->entries[0].first;
  EXPECT_EQ(reload->m_minDistance, 180.0f);
  EXPECT_EQ(reload->m_maxDistance, 450.0f);
  // The second argument is the listener's place, from which Play measures. 401 on x is then 301
  // units away, just outside the radius of 300, and 299 on z is just inside.
  audio.Update(0.0f, CMatVector3(100.0f, 0.0f, 0.0f));
  EXPECT_FALSE(events.Play(36, CMatVector3(401.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(events.Play(36, CMatVector3(100.0f, 0.0f, 300.0f)));  // exactly the radius
  EXPECT_FALSE(reload->IsPlaying());
  EXPECT_TRUE(events.Play(36, CMatVector3(100.0f, 0.0f, 299.0f)));
  EXPECT_TRUE(reload->IsPlaying());
  EXPECT_TRUE(Recorded(reload)->linearRolloff);
  EXPECT_EQ(reload->m_position.z, 299.0f);
  EXPECT_FALSE(events.Play(36, CMatVector3(100.0f, 0.0f, 10.0f)));  // still playing
  EXPECT_FALSE(events.Play(9, CMatVector3(100.0f, 0.0f, 0.0f)));    // no recording
  EXPECT_FALSE(events.Play(44, CMatVector3(100.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(events.Play(-1, CMatVector3(100.0f, 0.0f, 0.0f)));
  // The radius belongs to the event: 374 units would be too far for the reload but still start
  // event 3.
  EXPECT_TRUE(events.Play(3, CMatVector3(100.0f, 0.0f, 374.0f)));
  audio.StopAll();
  EXPECT_FALSE(reload->IsPlaying());
}

TEST_F(GameAudioTest, ANarratorLineReplacedWhilePlayingFadesOutInAQuarterSecond) {
  Voices({"narrator/map_squad_exhausted_01.wav", "narrator/map_squad_exhausted_02.wav",
          "narrator/map_warning_money_low_01.wav"});
  Game::BK::CAudioNarrator& narrator = Audio().GetNarrator();
  EXPECT_FLOAT_EQ(narrator.Play(9), 1.5f);
  CSndSound* money = narrator.GetLines().GetCurrent();
  ASSERT_NE(money, nullptr);
  // Unlike a voice, the narrator leaves its line alone when a call is refused: after these three
  // calls the line is still there to be faded by the next message.
  EXPECT_EQ(narrator.Play(9), -1.0f);  // its one recording still plays
  EXPECT_EQ(narrator.Play(0), -1.0f);  // a message without recordings
  EXPECT_EQ(narrator.Play(11), -1.0f);

  EXPECT_FLOAT_EQ(narrator.Play(2), 1.5f);
  ASSERT_EQ(narrator.GetLines().GetFading().size(), 1u);
  EXPECT_EQ(narrator.GetLines().GetFading()[0], money);
  CSndSound* exhausted = narrator.GetLines().GetCurrent();
  EXPECT_EQ(exhausted->m_volume, 1.0f);
  // The fade takes 4 volume units per second, so 0.1 s takes 0.4: from 1 to 0.6 and then to 0.2.
  // The following 0.06 s would take 0.24, more than is left, and the line is stopped.
  const float expected[] = {0.6f, 0.2f};
  for (float volume : expected) {
    narrator.Update(0.1f);
    EXPECT_NEAR(money->m_volume, volume, 1e-6f);
    EXPECT_TRUE(money->IsPlaying());
  }
  narrator.Update(0.06f);  // just past 0.25 s
  EXPECT_FALSE(money->IsPlaying());
  EXPECT_TRUE(narrator.GetLines().GetFading().empty());
  EXPECT_EQ(exhausted->m_volume, 1.0f);
  EXPECT_TRUE(exhausted->IsPlaying());
  exhausted->Stop(0);
  // Even an update of no duration drops a current line that has ended.
  narrator.Update(0.0f);
  EXPECT_EQ(narrator.GetLines().GetCurrent(), nullptr);
}

TEST_F(GameAudioTest, ATutorialLineKeepsItsPlaceInTheFadeListWhereTheNarratorsLeavesIt) {
  Voices({"tutorial/tutorial_right_01.wav", "tutorial/tutorial_right_02.wav",
          "narrator/map_squad_wounded_01.wav", "narrator/map_warning_no_airport_01.wav"});
  Game::BK::CAudioTutorial& tutorial = Audio().GetTutorial();
  const CSoundList* right = tutorial.GetSet(1);
  ASSERT_EQ(right->Size(), 2u);
  CSndSound* first = right->entries[0].first;
  ASSERT_FLOAT_EQ(tutorial.Play(0, 1), 1.5f);
  EXPECT_EQ(tutorial.Play(2, 1), -1.0f);  // pick 2 is the first recording again, still playing
  ASSERT_FLOAT_EQ(tutorial.Play(1, 1), 1.5f);
  ASSERT_EQ(tutorial.GetLines().GetFading().size(), 1u);
  first->Stop(0);  // ended before the next update
  // The first recording is still in the fade list when it is played again, so for now it is both
  // the current line and a fading one. The count below requires a single entry, not a second one
  // added.
  ASSERT_FLOAT_EQ(tutorial.Play(0, 1), 1.5f);
  EXPECT_EQ(tutorial.GetLines().GetCurrent(), first);
  EXPECT_EQ(std::count(tutorial.GetLines().GetFading().begin(), tutorial.GetLines().GetFading().end(), first),
            1);
  EXPECT_EQ(tutorial.Play(0, 5), -1.0f);
  tutorial.StopAll();
  EXPECT_TRUE(tutorial.GetLines().GetFading().empty());
  // Stopping covers the current line and the fading ones alike.
  for (const auto& entry : right->entries) EXPECT_FALSE(entry.first->IsPlaying());

  // The narrator takes a line that comes back out of the fade list.
  Game::BK::CAudioNarrator& narrator = Audio().GetNarrator();
  ASSERT_GT(narrator.Play(5), 0.0f);
  CSndSound* wounded = narrator.GetLines().GetCurrent();
  ASSERT_GT(narrator.Play(10), 0.0f);
  wounded->Stop(0);
  ASSERT_GT(narrator.Play(5), 0.0f);
  ASSERT_EQ(narrator.GetLines().GetFading().size(), 1u);
  // The one entry left is the airport line that was just replaced. Had the wounded line kept its
  // old entry, the list would hold two.
  EXPECT_NE(narrator.GetLines().GetFading()[0], wounded);
}

}  // namespace
