// Sounds, streams and playlists of the mixer back-end, played in the headless mixer.
#include "engine/sound/fmodex/CSndSoundFMODEx.h"
#include "engine/sound/fmodex/CSndStreamFMODEx.h"
#include "engine/sound/tests/SndFixture.h"

namespace {

using SndTest::Constant;
using SndTest::SoundFixture;
using SndTest::Wave;

// Each sound but noise.wav holds one constant sample value, so a single output sample tells which
// of a.wav, b.wav and c.wav is heard. The second number given to Constant is the length in frames:
// click.wav lasts 1000 output samples, and slow.wav, stored at 24000 Hz, lasts 4800 for its 2400
// frames.
class SoundPlayTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    Mount({{"sounds\\click.wav", Wave(Constant(8000, 1000))},
           {"sounds\\space.wav", Wave(Constant(8000, 4800))},
           {"sounds\\slow.wav", Wave(Constant(8000, 2400), 24000)},
           {"sounds\\a.wav", Wave(Constant(1000, 300))},
           {"sounds\\b.wav", Wave(Constant(2000, 500))},
           {"sounds\\c.wav", Wave(Constant(3000, 200))},
           {"sounds\\odd.wav", Wave(Constant(4000, 200), 22050)},
           {"sounds\\stereo.wav", Wave(Constant(4000, 200, 2), 48000, 2)},
           {"sounds\\noise.wav", "not a sound at all"}});
    main_ = Start();
    // With the directory added, the tests name files without the folder prefix.
    main_->AddSoundDirectory("sounds\\");
  }
  CSndSoundTemplateFMODEx* Template(const std::string& name, bool is3D, int limit) {
    // The limit fills both count parameters; the tests below see it as the number of sounds of one
    // template that may hold a channel together.
    main_->LoadSoundTemplates(name, limit, limit, is3D, 0);
    return static_cast<CSndSoundTemplateFMODEx*>(main_->FindTemplate(name));
  }
  CSndMainFMODEx* main_ = nullptr;
};

TEST_F(SoundPlayTest, NewSoundsStartFromTheDefaults) {
  for (bool is3D : {false, true}) {
    CSndSound* sound = Template(is3D ? "space.wav" : "click.wav", is3D, 4)->CreateSound();
    EXPECT_EQ(sound->m_volume, 1.0f);
    EXPECT_EQ(sound->m_pitch, 1.0f);
    EXPECT_EQ(sound->m_dopplerLevel, 0.0f);
    EXPECT_EQ(sound->m_minDistance, 1.0f);
    EXPECT_EQ(sound->m_maxDistance, 10.0f);
    EXPECT_EQ(sound->m_group, is3D ? 1 : 0);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->GetPlayPosition(), 0.0f);
    EXPECT_EQ(sound->GetEndClock(), 0u);
    // Volumes outside 0..1 are clamped, not refused: 1.5 is stored as 1 and -2 as 0.
    sound->SetVolume(1.5f);
    EXPECT_EQ(sound->m_volume, 1.0f);
    sound->SetVolume(-2.0f);
    EXPECT_EQ(sound->m_volume, 0.0f);
    delete sound;
  }
}

TEST_F(SoundPlayTest, TheChannelLimitCountsUntilTheEnd) {
  CSndSoundTemplateFMODEx* one = Template("click.wav", false, 1);
  CSndSound* first = one->CreateSound();
  CSndSound* second = one->CreateSound();
  ASSERT_TRUE(first->Play(true, false, 0));
  EXPECT_FALSE(second->Play(false, false, 0));  // the limit is reached
  // Play again restarts the held channel at 0.
  auto* fmodFirst = static_cast<CSndSoundFMODEx*>(first);
  FMOD::Channel* channel = fmodFirst->GetChannel();
  Frame(400);
  EXPECT_NEAR(first->GetPlayPosition(), 400.0f / 48000.0f, 1e-6f);
  EXPECT_TRUE(first->Play(true, false, 0));
  // The same channel and a count of 1 show that the restart took no second slot, which the limit
  // of 1 would have refused.
  EXPECT_EQ(fmodFirst->GetChannel(), channel);
  EXPECT_EQ(first->GetPlayPosition(), 0.0f);
  EXPECT_EQ(one->GetPlayingCount(), 1);
  // Stop now: the END gives the slot back at once.
  first->Stop(0);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_EQ(one->GetPlayingCount(), 0);
  ASSERT_TRUE(second->Play(false, false, 0));
  // Stop at a later clock: the slot stays taken until that clock has passed.
  second->Stop(main_->GetDSPClock() + 1000);
  // The sound reports itself stopped at once, although its channel still holds the slot, so
  // IsPlaying says nothing about whether another sound may start.
  EXPECT_FALSE(second->IsPlaying());
  EXPECT_FALSE(first->Play(false, false, 0));
  // 800 samples leave the clock 200 short of the requested stop, so the slot is still counted; the
  // next 800 pass it.
  Frame(800);
  EXPECT_EQ(one->GetPlayingCount(), 1);
  Frame(800);
  EXPECT_EQ(one->GetPlayingCount(), 0);
  EXPECT_TRUE(first->Play(false, false, 0));
  // Deleting a sound gives back its slots, also of channels stopped for later.
  first->Stop(main_->GetDSPClock() + 100000);
  EXPECT_EQ(one->GetPlayingCount(), 1);
  // No Frame runs between the stop and the next count, so only the deletion can have freed the
  // slot.
  delete first;
  EXPECT_EQ(one->GetPlayingCount(), 0);
  Frame(800);
  delete second;
}

TEST_F(SoundPlayTest, TheEndArrivesInTheUpdateThatPassesTheLastSample) {
  CSndSound* sound = Template("click.wav", false, 2)->CreateSound();  // 1000 samples
  ASSERT_TRUE(sound->Play(false, false, 0));
  Frame(800);
  EXPECT_TRUE(sound->IsPlaying());
  // The output is interleaved stereo, so the left sample of frame i is at 2 * i, and 16-bit values
  // appear divided by 32768. Index 2 * 799 is the last left sample of this update.
  EXPECT_EQ(Out()[2 * 799], 8000.0f / 32768.0f);
  Frame(800);
  EXPECT_FALSE(sound->IsPlaying());
  // The first update used 800 of the 1000 samples, so frame 199 of the second one is the sound's
  // last sample and frame 200 is already silent.
  EXPECT_EQ(Out()[2 * 199], 8000.0f / 32768.0f);
  EXPECT_EQ(Out()[2 * 200], 0.0f);
  delete sound;
}

TEST_F(SoundPlayTest, EndClockAndPositionFollowTheFrequency) {
  struct Case {
    const char* name;
    float pitch;
    uint64_t startClock;
    uint64_t endClock;
  };
  // length_pcm x 48000 / frequency after the start clock, in whole samples.
  const Case cases[] = {{"click.wav", 1.0f, 0, 1000},
                        {"click.wav", 2.0f, 5000, 5500},
                        {"slow.wav", 1.0f, 7, 7 + 2400u * 48000u / 24000u},
                        {"slow.wav", 3.0f, 0, 2400u * 48000u / 72000u},
                        {"click.wav", 0.0f, 9000, 9000}};
  for (const Case& c : cases) {
    CSndSound* sound = Template(c.name, false, 1)->CreateSound();
    sound->m_pitch = c.pitch;
    ASSERT_TRUE(sound->Play(false, false, c.startClock));
    EXPECT_EQ(sound->GetStartClock(), c.startClock);
    EXPECT_EQ(sound->GetEndClock(), c.endClock) << c.name << " " << c.pitch;
    EXPECT_EQ(sound->GetPlayPosition(), 0.0f);
    // The limit is 1 and three cases share click.wav, so each case gives its slot back before the
    // next one plays.
    delete sound;
  }
  // A big start clock stays exact in 64 bits.
  CSndSound* late = Template("click.wav", false, 1)->CreateSound();
  // The start is 12884901905; cut to 32 bits it would be 17, and the end clock would come out as
  // 1017.
  const uint64_t start = (uint64_t(3) << 32) + 17;
  ASSERT_TRUE(late->Play(false, false, start));
  EXPECT_EQ(late->GetEndClock(), start + 1000);
  delete late;
}

TEST_F(SoundPlayTest, AnUndecodableFileMakesATemplateThatNeverPlays) {
  CSndSoundTemplateFMODEx* bad = Template("noise.wav", false, 1);
  // An undecodable file still yields a template and a sound object, so callers learn of it from
  // Play returning false and not from a null pointer. The sample rate reads 1, which keeps a
  // division by it defined.
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->GetSound(), nullptr);
  EXPECT_EQ(bad->GetSampleRate(), 1);
  EXPECT_EQ(bad->GetLength(), 0.0f);
  CSndSound* sound = bad->CreateSound();
  EXPECT_FALSE(sound->Play(false, false, 0));
  delete sound;
}

// Takes over the mounted files and main_ under a suite name of its own; the tests of the base
// fixture are not run again for it.
class SoundStreamTest : public SoundPlayTest {};

TEST_F(SoundStreamTest, StreamsPlayOnTheMusicGroup) {
  // The archive holds a.wav, so this also shows that the lookup ignores case.
  CSndStream* stream = main_->CreateStreamFromFile("A.wav");
  ASSERT_NE(stream, nullptr);
  // A missing file gives no stream at all, while noise.wav below gives a stream that refuses to
  // play.
  EXPECT_EQ(main_->CreateStreamFromFile("missing.wav"), nullptr);
  // Lengths come in whole milliseconds: 300 frames at 48000 Hz are 6.25 ms, reported as 0.006. The
  // position checked further down is exact to the sample.
  EXPECT_NEAR(stream->GetLength(), 0.006f, 1e-6f);
  EXPECT_EQ(stream->GetVolume(), 1.0f);
  stream->SetVolume(0.5f);
  ASSERT_TRUE(stream->Play(true));
  Frame(800);
  EXPECT_TRUE(stream->IsPlaying());
  const std::vector<float>& music = FmodStandIn::LastGroupOutput("music");
  ASSERT_EQ(music.size(), 1600u);
  // A looping stream has no gap.
  for (size_t i = 0; i < music.size(); ++i) ASSERT_EQ(music[i], 0.5f * 1000.0f / 32768.0f) << i;
  // The other group stays silent, so the stream is heard through the music group alone.
  EXPECT_EQ(SndTest::SoundFixture::Peak(FmodStandIn::LastGroupOutput("000"), 0), 0.0f);
  EXPECT_NEAR(stream->GetPosition(false), float(800 % 300) / 48000.0f, 1e-6f);
  stream->Stop();
  EXPECT_FALSE(stream->IsPlaying());
  // Without a sound it never plays.
  CSndStream* broken = main_->CreateStreamFromFile("noise.wav");
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->Play(false));
  EXPECT_EQ(broken->GetLength(), 0.0f);
  ReleaseSoundStream(broken);
  ReleaseSoundStream(stream);
}

TEST_F(SoundStreamTest, PlaylistsKeepEntryZerosFormatAndPlayInOrder) {
  CSndStream* a = main_->CreateStreamFromFile("a.wav");
  CSndStream* b = main_->CreateStreamFromFile("b.wav");
  CSndStream* c = main_->CreateStreamFromFile("c.wav");
  CSndStream* odd = main_->CreateStreamFromFile("odd.wav");
  CSndStream* stereo = main_->CreateStreamFromFile("stereo.wav");
  CSndStream* broken = main_->CreateStreamFromFile("noise.wav");
  // The first stream with a sound becomes entry 0 and sets the format. Here broken is skipped, a
  // sets 48000 Hz mono, odd fails on its rate and stereo on its channels, which leaves a, b and c
  // as entries 0, 1 and 2.
  CSndPlaylist* list = main_->CreatePlaylist({broken, a, odd, b, stereo, c}, false);
  ASSERT_EQ(list->GetEntryCount(), 3u);
  EXPECT_EQ(list->GetEntry(0), a);
  EXPECT_EQ(list->GetEntry(1), b);
  EXPECT_EQ(list->GetEntry(2), c);
  EXPECT_EQ(list->GetEntry(3), nullptr);
  // A skipped stream keeps only its creator's reference, while an accepted one gains a second from
  // the list.
  EXPECT_EQ(odd->GetRefCount(), 1);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(list->m_group, 3);
  std::vector<int> order;
  list->GetOrder(order);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list->GetCurrentEntry(false), 0);  // the constructor's paused channel

  // Another format cannot replace an entry.
  EXPECT_FALSE(list->SetEntry(1, odd));
  EXPECT_FALSE(list->SetEntry(1, stereo));
  // The format of a would fit, but index 3 is past the last entry, and SetEntry does not append.
  EXPECT_FALSE(list->SetEntry(3, a));
  EXPECT_EQ(list->GetEntry(1), b);

  // The order names entry indices and may leave some out: c then a, 200 + 300 = 500 samples,
  // without b.
  ASSERT_TRUE(list->SetOrder({2, 0}));
  ASSERT_TRUE(list->Play(false));
  Frame(100);
  EXPECT_EQ(list->GetCurrentEntry(false), 2);  // the entry index, not the place in the order
  // The reference is read again after later frames and then shows the newest output.
  const std::vector<float>& music = FmodStandIn::LastGroupOutput("music");
  EXPECT_EQ(music[0], 3000.0f / 32768.0f);
  // The clock is now 300 samples into the list: c fills the first 100 frames of this update and a
  // the other 100. That is 2.08 ms into a and 6.25 ms into the list, again reported in whole
  // milliseconds.
  Frame(200);
  EXPECT_EQ(list->GetCurrentEntry(true), 0);
  EXPECT_EQ(music[2 * 99], 3000.0f / 32768.0f);   // the last sample of c
  EXPECT_EQ(music[2 * 100], 1000.0f / 32768.0f);  // the first of a, right after
  EXPECT_NEAR(list->GetEntryPosition(false), 0.002f, 1e-6f);
  EXPECT_NEAR(list->GetPosition(false), 0.006f, 1e-6f);
  // Rewind without moving, then to the start.
  list->Rewind(false);
  Frame(100);
  EXPECT_EQ(list->GetCurrentEntry(false), 0);
  EXPECT_NEAR(list->GetPosition(false), 0.006f, 1e-6f);
  EXPECT_EQ(SndTest::SoundFixture::Peak(music, 0), 0.0f);
  list->Rewind(true);
  EXPECT_EQ(list->GetPosition(false), 0.0f);
  EXPECT_EQ(list->GetCurrentEntry(false), 2);
  // Not looping: the channel ends after the sentence.
  ASSERT_TRUE(list->Play(false));
  // 800 samples outlast the 500 of the order, so no entry is current any more and both queries
  // answer -1.
  Frame(800);
  EXPECT_EQ(list->GetCurrentEntry(false), -1);
  EXPECT_EQ(list->GetPosition(false), -1.0f);

  // The list drops its references first; the streams then go with their creator's last one.
  delete list;
  EXPECT_EQ(a->GetRefCount(), 1);
  for (CSndStream* s : {a, b, c, odd, stereo, broken}) ReleaseSoundStream(s);
}

TEST_F(SoundStreamTest, PlaylistsWithoutPlayableEntriesNeverPlay) {
  CSndStream* broken = main_->CreateStreamFromFile("noise.wav");
  for (const std::vector<CSndStream*>& streams :
       {std::vector<CSndStream*>{}, std::vector<CSndStream*>{broken},
        std::vector<CSndStream*>{nullptr, broken}}) {
    CSndPlaylist* list = main_->CreatePlaylist(streams, true);
    EXPECT_EQ(list->GetEntryCount(), 0u);
    EXPECT_FALSE(list->Play(true));
    // Even index 0 is refused, since the list has no entry it could name.
    EXPECT_FALSE(list->SetOrder({0}));
    EXPECT_EQ(list->GetCurrentEntry(false), -1);
    delete list;
  }
  // Two lists were offered this stream and neither kept a reference.
  EXPECT_EQ(broken->GetRefCount(), 1);
  ReleaseSoundStream(broken);
}

TEST_F(SoundStreamTest, StreamsAndPlaylistsLetGoAfterTheBackEndAreHarmless) {
  CSndStream* a = main_->CreateStreamFromFile("a.wav");
  CSndStream* b = main_->CreateStreamFromFile("b.wav");
  CSndPlaylist* list = main_->CreatePlaylist({a, b}, false);
  ASSERT_TRUE(list->Play(true));
  ASSERT_TRUE(a->Play(false));
  Frame(100);
  // The back-end goes while the list and a stream are still playing, so the releases below run
  // without it. TearDown calls DestroySoundMain a second time, so that call has to tolerate a
  // back-end that is already gone.
  DestroySoundMain();
  EXPECT_EQ(CSndMain::Get(), nullptr);
  delete list;
  ReleaseSoundStream(a);
  ReleaseSoundStream(b);
}

}  // namespace
