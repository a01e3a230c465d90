// The mixer back-end: the factory, what it asks of the mixer, templates from banks and files, groups,
// mute and the listener.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/sound/CSndMainNull.h"
#include "engine/sound/dx8/CSndMainDX8.h"
#include "engine/sound/fmodex/CSndSoundFMODEx.h"
#include "engine/sound/tests/SndFixture.h"

namespace {

using SndTest::SoundFixture;

// Adds nothing to the fixture, so each test mounts its own files and starts its own back-end.
class SoundFactoryTest : public SoundFixture {};

// Each row builds a back-end and destroys it again, because the factory keeps an existing object:
// without the destroy, every later row would see the first row's result.
TEST_F(SoundFactoryTest, TypesPickTheirBackEnds) {
  struct Case {
    int type;
    bool initFails;
    const char* expected;  // "mixer", "directsound", "silent" or "none"
  };
  // DirectSound's device mixes through the mixer too: without it, silence.
  const Case cases[] = {{0, false, "directsound"}, {0, true, "silent"},  {1, false, "mixer"},
                        {1, true, "silent"},       {2, false, "silent"}, {5, false, "none"}};
  for (const Case& c : cases) {
    // Must be set before the factory runs, since the choice between the wanted back-end and
    // silence falls inside CreateSoundMain.
    FmodStandIn::SetInitFails(c.initFails);
    CreateSoundMain(c.type, nullptr);
    CSndMain* made = CSndMain::Get();
    // The base pointer hides the class, so dynamic_cast finds it. A class the table does not
    // foresee becomes "other" and fails the row instead of passing unnoticed.
    const std::string kind = made == nullptr                                  ? "none"
                             : dynamic_cast<CSndMainFMODEx*>(made) != nullptr ? "mixer"
                             : dynamic_cast<CSndMainDX8*>(made) != nullptr    ? "directsound"
                             : dynamic_cast<CSndMainNull*>(made) != nullptr   ? "silent"
                                                                              : "other";
    EXPECT_EQ(kind, c.expected) << "type " << c.type << " fails " << c.initFails;
    // A second call keeps the first object.
    CreateSoundMain(2, nullptr);
    // Type 5 makes nothing, so there the second call has no first object to keep and the check is
    // skipped.
    if (made != nullptr) EXPECT_EQ(CSndMain::Get(), made);
    DestroySoundMain();
    EXPECT_EQ(CSndMain::Get(), nullptr);
  }
  FmodStandIn::SetInitFails(false);
}

// The whole call log is compared, so an added, dropped or reordered start-up call fails here. Each
// of the eight groups is created and at once set to full volume; numbers 3 and 4 go by the names
// music and voices, the others by their index.
TEST_F(SoundFactoryTest, StartUpAsksTheMixerForTheFixedValues) {
  CSndMainFMODEx* main = Start();
  ASSERT_TRUE(main->IsStarted());
  const std::vector<std::string> expected = {"setFileSystem hooks -1",
                                             "init 48 0",
                                             "setStreamBufferSize 100 1",
                                             "createChannelGroup 000",
                                             "ChannelGroup::setVolume 000 1.00",
                                             "createChannelGroup 001",
                                             "ChannelGroup::setVolume 001 1.00",
                                             "createChannelGroup 002",
                                             "ChannelGroup::setVolume 002 1.00",
                                             "createChannelGroup music",
                                             "ChannelGroup::setVolume music 1.00",
                                             "createChannelGroup voices",
                                             "ChannelGroup::setVolume voices 1.00",
                                             "createChannelGroup 005",
                                             "ChannelGroup::setVolume 005 1.00",
                                             "createChannelGroup 006",
                                             "ChannelGroup::setVolume 006 1.00",
                                             "createChannelGroup 007",
                                             "ChannelGroup::setVolume 007 1.00"};
  EXPECT_EQ(FmodStandIn::CallLog(), expected);
  EXPECT_EQ(main->GetOutputRate(), 48000.0f);
  EXPECT_NE(main->GetOutputHandle(), nullptr);
  // Past the last group: the null group.
  EXPECT_NE(main->GetGroup(7), main->GetGroup(8));
  EXPECT_EQ(main->GetGroup(8), main->GetGroup(100));
}

TEST_F(SoundFactoryTest, OpeningModesAndInformationSizes) {
  const std::string wave = SndTest::Wave(SndTest::Constant(1000, 480));
  Mount(
      {{"sounds\\flat.wav", wave},
       {"sounds\\space.wav", wave},
       {"sounds\\song.wav", wave},
       {"bank.bnk", SndTest::Bytes(Synth::WriteBank({{"inbank", 48000, 1, 16, SndTest::Constant(5, 10)}}))}});
  CSndMainFMODEx* main = Start();
  main->AddSoundDirectory("sounds\\");
  // Drops the start-up calls, so the expected list starts with the bank.
  FmodStandIn::ClearCallLog();
  main->PreloadSound("bank.bnk");
  ASSERT_TRUE(main->LoadSoundTemplates("flat.wav", 1, 1, false, 0));
  ASSERT_TRUE(main->LoadSoundTemplates("space.wav", 1, 1, true, 0));
  CSndStream* stream = main->CreateStreamFromFile("song.wav");
  CSndStream* fromMemory = main->CreateStreamFromMemory(wave.data(), unsigned(wave.size()), false);
  CSndStream* copied = main->CreateStreamFromMemory(wave.data(), unsigned(wave.size()), true);
  CSndPlaylist* flatList = main->CreatePlaylist({stream}, false);
  CSndPlaylist* spaceList = main->CreatePlaylist({stream}, true);
  const std::string length = std::to_string(wave.size());
  // The rows follow the calls above one for one. The 3D flag swaps bit 0x08 for 0x10: 4a48 becomes
  // 4a50 for the templates, and 044a becomes 0452 for the playlists. Sounds given as memory carry
  // the byte count in length, and so do the two templates, though they come from files; the
  // streamed file and the playlists carry 0. The two memory streams differ only in 0x10000000,
  // present when the last argument is false. Each playlist reports one sub-sound for its one
  // stream.
  const std::vector<std::string> expected = {
      "createSound mode=0x00000000 name=bank.bnk",
      "createSound mode=0x08004a48 cbsize=136 length=" + length,
      "createSound mode=0x08004a50 cbsize=136 length=" + length,
      "createStream mode=0x000040c8 cbsize=136 length=0 name=sounds\\song.wav",
      "createStream mode=0x100048c8 cbsize=136 length=" + length,
      "createStream mode=0x000048c8 cbsize=136 length=" + length,
      "createStream mode=0x0000044a cbsize=136 length=0 channels=1 format=2 frequency=48000 subsounds=1",
      "createStream mode=0x00000452 cbsize=136 length=0 channels=1 format=2 frequency=48000 subsounds=1"};
  EXPECT_EQ(FmodStandIn::CallLog(), expected);
  delete flatList;
  delete spaceList;
  ReleaseSoundStream(stream);
  ReleaseSoundStream(fromMemory);
  ReleaseSoundStream(copied);
}

class SoundTemplateTest : public SoundFixture {
 protected:
  // Files of the same name differ in length, so a loaded template tells which file it came from:
  // both.wav has 48 frames in first and 96 in second. Only the sounds directory is added here; a
  // test that needs more adds them itself, after this one in the search.
  void SetUp() override {
    SoundFixture::SetUp();
    Mount({{"sounds\\shot.wav", SndTest::Wave(SndTest::Constant(100, 480))},
           {"sounds\\a\\b.wav", SndTest::Wave(SndTest::Constant(200, 480))},
           {"first\\both.wav", SndTest::Wave(SndTest::Constant(300, 48))},
           {"second\\both.wav", SndTest::Wave(SndTest::Constant(400, 96))},
           {"top.wav", SndTest::Wave(SndTest::Constant(500, 48))},
           {"sounds\\top.wav", SndTest::Wave(SndTest::Constant(600, 96))}});
    main_ = Start();
    main_->AddSoundDirectory("sounds\\");
  }
  // Gives null for a name that is not in the table, so load the name before using the result. The
  // cast is unchecked and relies on main_ being the mixer back-end.
  CSndSoundTemplateFMODEx* Find(const std::string& name) {
    return static_cast<CSndSoundTemplateFMODEx*>(main_->FindTemplate(name));
  }
  CSndMainFMODEx* main_ = nullptr;
};

TEST_F(SoundTemplateTest, ReferencesFollowTheHolders) {
  CSndSoundTemplate* first = main_->GetSoundTemplate("shot.wav", true, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(main_->GetSoundTemplate("SHOT.wav", true, 0, 1), first);  // mixed case: the same template
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_TRUE(main_->LoadSoundTemplates("shot.wav", 1, 1, true, 0));
  CSndSound* sound = main_->CreateSound("Shot.Wav", true, 0, 1);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(first->GetRefCount(), 2);  // loading and creating sounds add none
  EXPECT_EQ(main_->GetTemplateCount(), 1u);
  // The sound goes before the last release: it holds no reference, so it would not keep the
  // template alive.
  delete sound;
  ReleaseSoundTemplate(first);
  EXPECT_NE(main_->FindTemplate("shot.wav"), nullptr);
  // The count goes from 1 to 0 here, which takes the template out of the table.
  ReleaseSoundTemplate(first);
  EXPECT_EQ(main_->FindTemplate("shot.wav"), nullptr);
  EXPECT_EQ(main_->GetTemplateCount(), 0u);
}

TEST_F(SoundTemplateTest, NamesFindFilesAlongTheDirectories) {
  main_->AddSoundDirectory("first\\");
  main_->AddSoundDirectory("second\\");
  struct Case {
    const char* name;
    bool found;
    const char* path;
  };
  // The search order is the empty directory, sounds, first, second. Names that climb with "..",
  // start with a separator or carry a drive are refused even where the rest of the name fits a
  // mounted file: "\top.wav" fails while "top.wav" is found.
  const Case cases[] = {
      {"a/b.wav", true, "sounds\\a\\b.wav"},
      {"a\\b.wav", true, "sounds\\a\\b.wav"},
      {"top.wav", true, "top.wav"},  // the leading empty directory comes first
      {"both.wav", true, "first\\both.wav"},
      {"missing.wav", false, ""},
      {"../sounds/shot.wav", false, ""},
      {"a\\..\\shot.wav", false, ""},
      {"\\top.wav", false, ""},
      {"/top.wav", false, ""},
      {"c:top.wav", false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(FindSoundFile(c.name, main_, &path), c.found) << c.name;
    // Loading must agree with the plain file search in both directions, so a refused name also
    // makes no template.
    EXPECT_EQ(main_->LoadSoundTemplates(c.name, 1, 1, false, 0), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(path, c.path) << c.name;
      EXPECT_EQ(Find(c.name)->GetPath(), c.path) << c.name;
    }
  }
  // "/" and "\" name one file but are two entries of the table.
  EXPECT_NE(Find("a/b.wav"), Find("a\\b.wav"));
  // 48 frames at 48000 Hz last 0.001 s; the copy in second has 96 and would give 0.002.
  EXPECT_EQ(Find("both.wav")->GetLength(), 0.001f);
}

TEST_F(SoundTemplateTest, BankSubSoundsComeFirstAndTheFirstBankWins) {
  Mount({{"one.bnk", SndTest::Bytes(Synth::WriteBank({{"Shot.wav", 24000, 1, 16, SndTest::Constant(1, 240)},
                                                      {"only1", 48000, 2, 8, SndTest::Constant(0, 8, 2)}}))},
         {"two.bnk", SndTest::Bytes(Synth::WriteBank({{"shot.wav", 12000, 1, 16, SndTest::Constant(2, 24)},
                                                      {"only2", 44100, 1, 16, SndTest::Constant(3, 441)}}))},
         {"bad.bnk", "EFSB\xff\xff\xff\xff"}});
  // The damaged and the absent bank come first, to show that a failed preload does not stop the
  // later ones from being used.
  main_->PreloadSound("bad.bnk");
  main_->PreloadSound("missing.bnk");
  main_->PreloadSound("one.bnk");
  main_->PreloadSound("two.bnk");
  struct Case {
    const char* name;
    int rate;
  };
  // Sub-sound names ignore case: "shot.wav" finds "Shot.wav" of the first bank, so its rate is
  // 24000 and not the second bank's 12000.
  const Case cases[] = {{"shot.wav", 24000}, {"ONLY1", 48000}, {"only2", 44100}};
  for (const Case& c : cases) {
    ASSERT_TRUE(main_->LoadSoundTemplates(c.name, 1, 1, false, 7)) << c.name;
    EXPECT_EQ(Find(c.name)->GetSampleRate(), c.rate) << c.name;
    EXPECT_TRUE(Find(c.name)->IsSubSound()) << c.name;
  }
  EXPECT_FLOAT_EQ(Find("shot.wav")->GetLength(), 0.01f);
  // The length in seconds cannot tell the bank from the loose file, as 240 / 24000 and 480 / 48000
  // are both 0.01. The frame count can: 240 against 480.
  EXPECT_EQ(Find("shot.wav")->GetLengthPCM(), 240u);
}

TEST_F(SoundTemplateTest, AFileAbove64MiBIsNotRead) {
  // A writable array, because mkdtemp puts the real name in place of the X's.
  char pattern[] = "/tmp/ef_sound_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  // Ends in a separator because a directory and a name are joined as they stand, with nothing put
  // between them.
  const std::string folder = std::string(pattern) + "/";
  const std::string wave = SndTest::Wave(SndTest::Constant(100, 48));
  struct Case {
    const char* name;
    off_t size;  // the file is cut or grown (sparse) to this size
    bool hasSound;
  };
  // The limit itself still loads: 64 << 20 is 67108864 bytes, and one byte more is too many.
  const Case cases[] = {{"small.wav", off_t(wave.size()), true},
                        {"limit.wav", off_t(64) << 20, true},
                        {"big.wav", (off_t(64) << 20) + 1, false}};
  main_->AddSoundDirectory(folder);
  for (const Case& c : cases) {
    const std::string path = folder + c.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wave.data(), 1, wave.size(), file);
    std::fclose(file);
    // Runs after fclose, so the buffered wave is already in the file. Growing appends zeros behind
    // it and leaves the header and samples at the front intact.
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    // Loading succeeds even for the file that is too big. Only the template's sound is then null,
    // so success here does not promise a sound.
    ASSERT_TRUE(main_->LoadSoundTemplates(c.name, 1, 1, false, 0)) << c.name;
    EXPECT_EQ(Find(c.name)->GetSound() != nullptr, c.hasSound) << c.name;
    ::unlink(path.c_str());
  }
  ::rmdir(pattern);
}

TEST_F(SoundTemplateTest, MuteReachesEveryGroup) {
  for (bool muted : {true, false}) {
    main_->SetMuted(muted);
    EXPECT_EQ(main_->IsMuted(), muted);
    for (int i = 0; i < CSndMainFMODEx::kGroupCount; ++i) {
      // Starts as the opposite of the wanted value, so a getMute that wrote nothing would fail the
      // check.
      bool groupMuted = !muted;
      main_->GetChannelGroup(i)->getMute(&groupMuted);
      EXPECT_EQ(groupMuted, muted) << i;
    }
  }
}

// Exposes the listener derivation that every back-end shares.
class ListenerProbe : public CSndMainNull {
 public:
  using CSndMain::TakeListener;
};

TEST(SoundListenerTest, VelocityIsTheMoveOverTheFrameTime) {
  struct Case {
    CMatVector3 from, to;
    float seconds;
    CMatVector3 velocity;
  };
  // The first row divides: a move of (1, 2, 3) in 0.5 s gives (2, 4, 6). With a time of zero or
  // less there is no division and the velocity is the bare move, as (4, 1, -1) less (1, 1, 1)
  // gives (3, 0, -2).
  const Case cases[] = {{{0, 0, 0}, {1, 2, 3}, 0.5f, {2, 4, 6}},
                        {{1, 1, 1}, {4, 1, -1}, 0.0f, {3, 0, -2}},
                        {{1, 1, 1}, {2, 1, 1}, -1.0f, {1, 0, 0}}};
  for (const Case& c : cases) {
    // A new probe for each row, since the last position is kept between calls and would leak into
    // the next row.
    ListenerProbe probe;
    CMatMatrix43 start;
    start.translation = c.from;
    // Only sets the position that the next call measures from; its own result is not used.
    probe.TakeListener(start, 1.0f);
    CMatMatrix43 next;
    // Up is read from row 1 and forward from row 2. Both are turned away from the default axes, so
    // values left over from the start matrix would fail.
    next.rotation.row[1] = {0, 0, 1};
    next.rotation.row[2] = {1, 0, 0};
    next.translation = c.to;
    const CSndListener listener = probe.TakeListener(next, c.seconds);
    EXPECT_FLOAT_EQ(listener.velocity.x, c.velocity.x);
    EXPECT_FLOAT_EQ(listener.velocity.y, c.velocity.y);
    EXPECT_FLOAT_EQ(listener.velocity.z, c.velocity.z);
    EXPECT_EQ(listener.up.z, 1.0f);
    EXPECT_EQ(listener.forward.x, 1.0f);
    EXPECT_EQ(probe.GetListener().translation.x, c.to.x);
  }
}

}  // namespace
