// Ambient sound scenes written by the section writer in both byte orders: reading and its checks, the
// two channel modes, entry selection and placement with the platform generator, the listener's sphere,
// and what the headless mixer's sound group hears.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/sound/CSndAmbientScene.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "engine/sound/tests/SndFixture.h"
#include "platform/win32/WinCrt.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"

namespace {

using SndTest::Constant;
using SndTest::Wave;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The distances 5 and 40 and the weight 1 of each entry are fixed here, and the tests' expected
// numbers build on them: scale 2 gives 10 and 80, and the scatter is the scaled radius less 40.
// Tests that need other values change the returned record.
CFmtAmbientChannel Channel(float minDelay, float maxDelay, const std::vector<std::string>& sounds,
                           uint8_t selection = 0, uint8_t spread = 0) {
  CFmtAmbientChannel c;
  c.minDelay = minDelay;
  c.maxDelay = maxDelay;
  c.selection = selection;
  c.spread = spread;
  c.minDistance = 5.0f;
  c.maxDistance = 40.0f;
  for (const std::string& s : sounds) c.entries.push_back({1.0f, s});
  return c;
}

CFmtAmbientTemplate Template(const std::string& name, float radius,
                             const std::vector<CFmtAmbientChannel>& channels) {
  CFmtAmbientTemplate t;
  t.name = name;
  t.radius = radius;
  t.channels = channels;
  return t;
}

// The scale multiplies the radius of the named template, so radius 50 with scale 2 is expected as
// a sphere of 100. The template is found by name, and a name without a template is a valid input
// for the reader tests.
CFmtAmbientInstance Instance(uint32_t id, const std::string& templateName, CMatVector3 at,
                             float scale = 1.0f) {
  CFmtAmbientInstance i;
  i.id = id;
  i.name = "placed" + std::to_string(id);
  i.templateName = templateName;
  i.position[0] = at.x;
  i.position[1] = at.y;
  i.position[2] = at.z;
  i.scale = scale;
  return i;
}

// The first n draws of the C runtime's generator after srand(seed): the scenes' own generator is of its kind.
std::vector<int> Draws(unsigned seed, int n) {
  // Reseeds the C runtime's shared generator, so a call also changes what later Win32::rand calls
  // return. Scenes are not disturbed, because they draw from a generator of their own.
  Win32::srand(seed);
  std::vector<int> draws;
  for (int i = 0; i < n; ++i) draws.push_back(Win32::rand());
  return draws;
}
// Gives 0 to 0.9999 in steps of 0.0001 from the last four decimal digits: a draw of 12345 leaves
// 2345 and gives 0.2345.
float Fraction(int draw) { return float(draw % 10000) * 0.0001f; }

class SoundAmbientTest : public SndTest::SoundFixture {
 protected:
  // The scene read from the section's bytes; failed and left tell how the stream ended.
  std::unique_ptr<CSndAmbientScene> Read(const std::vector<uint8_t>& bytes, bool swap, uint32_t seed = 1) {
    // The stream lives only for this call, so how it ended is copied into members right after the
    // scene's constructor has read from it. Each Read overwrites both, so check them before
    // reading another section.
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, swap);
    auto scene = std::make_unique<CSndAmbientScene>(in, 0, nullptr, seed);
    failed = in.HasFailed();
    left = in.Remaining();
    return scene;
  }
  std::unique_ptr<CSndAmbientScene> Read(const CFmtAmbientSection& section, bool swap = false,
                                         uint32_t seed = 1) {
    return Read(CFmtAmbientSectionWriter::Write(section, swap), swap, seed);
  }
  // The caller uses the pointer to look at the records, while Listen reaches the same back-end
  // through CSndMain::Get(). A test that makes a second one ends the first with DestroySoundMain.
  CSndMainRecording* Recording() {
    auto* main = new CSndMainRecording();
    return main;
  }
  // Needs a back-end to exist already, from Recording or StartWithFiles, because the result of
  // Get() is used directly.
  static void Listen(const CMatVector3& at) {
    CMatMatrix43 transform;
    transform.translation = at;
    CSndMain::Get()->SetListener(transform, 1.0f / 60.0f);
  }
  // Short 48 kHz mono files under sounds\ of a mounted archive; the mixer back-end finds them there.
  CSndMainFMODEx* StartWithFiles() {
    // At 48 kHz the files last 0.01, 0.5 and 0.25 seconds. The different lengths let a test tell
    // from GetLength which file a stream was made from.
    Mount({{"sounds\\short.wav", Wave(Constant(12000, 480))},
           {"sounds\\half.wav", Wave(Constant(12000, 24000))},
           {"sounds\\quarter.wav", Wave(Constant(12000, 12000))}});
    CSndMainFMODEx* main = Start();
    if (main != nullptr) main->AddSoundDirectory("sounds\\");
    return main;
  }

  bool failed = false;
  uint64_t left = 0;
};

TEST_F(SoundAmbientTest, ReadsWhatTheWriterWroteInBothByteOrders) {
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    CSndMainRecording* main = Recording();
    CFmtAmbientSection section;
    // Every field differs from the helper's default or from its neighbours, so a field read from
    // the wrong place shows. The weights 1 and 3 give the total of 4 checked below.
    CFmtAmbientChannel one = Channel(1.0f, 2.0f, {"a.wav", "b.wav"}, 1, 2);
    one.flags = 1;
    one.volume = 0.25f;
    one.entries[1].weight = 3.0f;
    section.templates.push_back(Template("birds", 50.0f, {one, Channel(0.5f, 0.5f, {"c.wav"})}));
    // The name differs from the first template's by case alone: instance 6 must find this one and
    // instance 4 the other, so the lookup has to respect case.
    section.templates.push_back(Template("Birds", 20.0f, {Channel(0.5f, 0.5f, {"d.wav"})}));
    section.templates.back().hasId = true;
    section.templates.back().id = 7;
    section.instances = {Instance(4, "birds", {1, 2, 3}, 2.0f), Instance(5, "nobody", {9, 9, 9}),
                         Instance(6, "Birds", {-4, 5, -6})};
    std::unique_ptr<CSndAmbientScene> scene = Read(section, swap);
    EXPECT_FALSE(failed);
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(scene->GetTemplates().size(), 2u);
    const CSndAmbientTemplate& birds = *scene->GetTemplates()[0];
    // A template written without an id reports all bits set, while the second one reports the 7 it
    // was given.
    EXPECT_EQ(birds.GetId(), 0xFFFFFFFFu);
    EXPECT_EQ(scene->GetTemplates()[1]->GetId(), 7u);
    ASSERT_EQ(birds.GetChannels().size(), 2u);
    const CSndAmbientChannelTemplate& c = *birds.GetChannels()[0];
    EXPECT_EQ(c.GetFlags(), 1u);
    EXPECT_FLOAT_EQ(c.GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(c.GetMinDistance(), 5.0f);
    EXPECT_FLOAT_EQ(c.GetMaxDistance(), 40.0f);
    EXPECT_FLOAT_EQ(c.GetMinDelay(), 1.0f);
    EXPECT_FLOAT_EQ(c.GetMaxDelay(), 2.0f);
    EXPECT_EQ(c.GetSelectionMode(), 1);
    EXPECT_EQ(c.GetSpreadMode(), 2);
    EXPECT_FLOAT_EQ(c.GetTotalWeight(), 4.0f);
    // Templates as 3D one-shots: one channel with flag bit 0, else 6; spare 1.
    ASSERT_EQ(main->loads.size(), 4u);
    // In load order: a.wav and b.wav come from the channel with flag bit 0, c.wav and d.wav from
    // channels without it.
    const int channels[] = {1, 1, 6, 6};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(main->loads[i].is3D);
      EXPECT_EQ(main->loads[i].spare, 1);
      EXPECT_EQ(main->loads[i].maxChannels, channels[i]) << main->loads[i].name;
    }
    // The unknown template's instance is read and dropped; the one after it reads right.
    ASSERT_EQ(scene->GetInstances().size(), 2u);
    const CSndAmbientInstance& first = *scene->GetInstances()[0];
    EXPECT_EQ(first.GetId(), 4u);
    EXPECT_EQ(first.GetName(), "placed4");
    EXPECT_EQ(first.GetTemplate(), &birds);
    EXPECT_EQ(first.GetSphere().centre, CMatVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(first.GetSphere().radius, 100.0f);
    EXPECT_EQ(first.GetChannels().size(), 2u);
    const CSndAmbientInstance& last = *scene->GetInstances()[1];
    EXPECT_EQ(last.GetId(), 6u);
    EXPECT_EQ(last.GetTemplate(), scene->GetTemplates()[1].get());
    EXPECT_EQ(last.GetSphere().centre, CMatVector3(-4, 5, -6));
    EXPECT_FLOAT_EQ(last.GetSphere().radius, 20.0f);
    // The scene has to go before the back-end does: its templates are given back to main, whose
    // count is read next and which DestroySoundMain then ends.
    scene.reset();
    EXPECT_EQ(main->GetTemplateCount(), 0u);  // every reference given back
    DestroySoundMain();
  }
}

// The mode follows the delays and the number of entries read, not the number kept. Delays of
// 0.00001 still count as none, 0.00002 in either one does not, and a lone entry stays a one-shot
// even without delays.
TEST_F(SoundAmbientTest, ContinuousModeExactlyWhenBothDelaysAreNoneAndTwoEntriesWereRead) {
  ASSERT_NE(StartWithFiles(), nullptr);
  struct Case {
    uint32_t flags;
    float minDelay, maxDelay;
    std::vector<std::string> sounds;
    bool continuous;
    size_t kept;
  } cases[] = {
      {0, 0.0f, 0.0f, {"half.wav", "quarter.wav"}, true, 2},
      {0, 0.00001f, 0.00001f, {"half.wav", "quarter.wav"}, true, 2},
      {0, 0.00002f, 0.0f, {"half.wav", "quarter.wav"}, false, 2},
      {0, 0.0f, 0.5f, {"half.wav", "quarter.wav"}, false, 2},
      {0, 0.0f, 0.0f, {"half.wav"}, false, 1},
      {2, 1.0f, 2.0f, {"half.wav", "quarter.wav"}, false, 2},
      // Two records read, one of them not found: still continuous, with the one file.
      {0, 0.0f, 0.0f, {"half.wav", "missing.wav"}, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.minDelay << " " << k.maxDelay << " " << k.sounds.size());
    CFmtAmbientSection section;
    CFmtAmbientChannel c = Channel(k.minDelay, k.maxDelay, k.sounds);
    c.flags = k.flags;
    section.templates.push_back(Template("t", 10.0f, {c}));
    std::unique_ptr<CSndAmbientScene> scene = Read(section);
    ASSERT_EQ(scene->GetTemplates().size(), 1u);
    const CSndAmbientChannelTemplate& channel = *scene->GetTemplates()[0]->GetChannels()[0];
    EXPECT_EQ(channel.IsContinuous(), k.continuous);
    ASSERT_EQ(channel.GetEntries().size(), k.kept);
    for (const CSndAmbientEntry& entry : channel.GetEntries()) {
      // An entry carries one of two things: the file's bytes in continuous mode, where streams
      // play from them, or a loaded sound template in one-shot mode.
      EXPECT_EQ(entry.soundTemplate == nullptr, k.continuous);
      EXPECT_EQ(entry.data.empty(), !k.continuous);
    }
  }
}

TEST_F(SoundAmbientTest, OneEntryWithoutDelaysRetriggersAsSoonAsItStops) {
  CSndMainRecording* main = Recording();
  CFmtAmbientSection section;
  section.templates.push_back(Template("t", 10.0f, {Channel(0.0f, 0.0f, {"a.wav"})}));
  section.instances = {Instance(1, "t", {0, 0, 0})};
  std::unique_ptr<CSndAmbientScene> scene = Read(section);
  ASSERT_FALSE(scene->GetTemplates()[0]->GetChannels()[0]->IsContinuous());
  Listen({1, 0, 0});
  int plays = 0;
  // Each pass updates twice: the first update must start a sound, the second must leave the
  // running one alone. The recording back-end never ends a sound by itself, so OnChannelEnd closes
  // the pass and makes the next retrigger possible.
  for (int frame = 0; frame < 6; ++frame) {
    scene->Update(1.0f / 60.0f);
    ASSERT_EQ(main->sounds.size(), 1u);
    CSndSoundRecording* sound = main->sounds[0];
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->m_group, 2);
    EXPECT_TRUE(sound->linearRolloff);
    EXPECT_FALSE(sound->IsLooping());
    EXPECT_FLOAT_EQ(sound->m_minDistance, 5.0f);
    EXPECT_FLOAT_EQ(sound->m_maxDistance, 40.0f);
    ++plays;
    // Still playing: the next update leaves it; once it ends, the one after plays again.
    scene->Update(1.0f / 60.0f);
    EXPECT_EQ(main->sounds[0], sound);
    // The count is still 1 on every pass because a retrigger makes a new sound instead of
    // replaying the old one. The list holding exactly one sound shows that the ended one was
    // deleted.
    EXPECT_EQ(sound->plays, 1);
    sound->OnChannelEnd();
  }
  EXPECT_EQ(plays, 6);
}

TEST_F(SoundAmbientTest, TwoEntriesWithoutDelaysLoopOnePlaylistOnGroupTwo) {
  ASSERT_NE(StartWithFiles(), nullptr);
  // The generator's first draw after a seed is small, so one draw is spent first: seeds 8 and 11 then draw
  // a larger value before a smaller one, 12 the other way round.
  struct Case {
    uint8_t selection;
    unsigned seed;
    int draws;       // taken while the channel is made
    size_t streams;  // in the playlist
  } cases[] = {{0, 8, 2, 2}, {1, 12, 2, 2}, {1, 11, 2, 2}, {2, 8, 0, 2}, {3, 9, 1, 1}, {3, 12, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.selection));
    CFmtAmbientSection section;
    CFmtAmbientChannel c = Channel(0.0f, 0.0f, {"half.wav", "quarter.wav"}, k.selection);
    c.volume = 0.5f;
    section.templates.push_back(Template("sea", 100.0f, {c}));
    section.instances = {Instance(1, "sea", {0, 0, 0}, 2.0f)};
    // Empties the log so that the createStream lines counted below belong to this case alone.
    FmodStandIn::ClearCallLog();
    std::vector<int> reference = Draws(k.seed, 4);
    // Drops the draw that is spent before the scene starts, so reference[0] is the scene's first
    // draw and reference[k.draws] the first one the channel leaves over. For seed 8 the scene's
    // draws begin 28170, 311.
    reference.erase(reference.begin());
    // The generator's state after one draw from the seed, as the C runtime's would be.
    std::unique_ptr<CSndAmbientScene> scene = Read(section, false, k.seed * 214013u + 2531011u);
    // The next draw shows how many the channel took.
    EXPECT_EQ(scene->GetRandom().Next(), reference[size_t(k.draws)]);
    // The files are not copied into the streams.
    int memoryStreams = 0;
    for (const std::string& line : FmodStandIn::CallLog()) {
      if (line.rfind("createStream mode=", 0) != 0) continue;
      // The mode is printed in hexadecimal after the 18 characters of the prefix. With
      // FMOD_OPENMEMORY_POINT, FMOD reads the caller's memory in place, so the entries' bytes have
      // to stay alive as long as the streams.
      const unsigned long mode = std::stoul(line.substr(18), nullptr, 16);
      EXPECT_NE(mode & FMOD_OPENMEMORY_POINT, 0u) << line;
      ++memoryStreams;
    }
    EXPECT_EQ(memoryStreams, int(k.streams));
    const CSndAmbientChannel& channel = *scene->GetInstances()[0]->GetChannels()[0];
    ASSERT_EQ(channel.GetStreams().size(), k.streams);
    if (k.streams == 2) {
      // Shuffled by one draw each in the random modes (the smaller first), in file order otherwise.
      const bool swapped = k.draws == 2 && reference[1] < reference[0];
      // With seed 8 in a random mode the draws 28170 and 311 put the second file first, so the
      // leading stream lasts 0.25 s. Seed 12 draws 5628 and 6232 and keeps file order.
      EXPECT_FLOAT_EQ(channel.GetStreams()[0]->GetLength(), swapped ? 0.25f : 0.5f);
    } else {
      // Fixed selection makes one stream, picked by the draw mod 1000 mod 2. Seed 9 draws 6151,
      // then 151, then 1: quarter.wav. Seed 12 draws 5628, then 628, then 0: half.wav. The two
      // cases thus cover both files.
      EXPECT_FLOAT_EQ(channel.GetStreams()[0]->GetLength(), reference[0] % 1000 % 2 == 0 ? 0.5f : 0.25f);
    }
    Listen({10, 0, 0});
    scene->Update(1.0f / 60.0f);
    CSndPlaylist* playlist = channel.GetPlaylist();
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(playlist->GetEntryCount(), k.streams);
    EXPECT_EQ(playlist->m_group, 2);
    EXPECT_FLOAT_EQ(playlist->GetVolume(), 0.5f);
    // Both distances grow with the instance's scale of 2, from 5 and 40.
    EXPECT_FLOAT_EQ(playlist->m_minDistance, 10.0f);
    EXPECT_FLOAT_EQ(playlist->m_maxDistance, 80.0f);
    // One playlist for good: it loops over its entries on the sound group.
    float peak = 0.0f;
    // The pointer is compared after every update because a playlist rebuilt each frame would
    // restart its first entry and could still sound right. The peak is gathered over all frames,
    // so no single frame has to be loud.
    for (int frame = 0; frame < 60; ++frame) {
      scene->Update(1.0f / 60.0f);
      EXPECT_EQ(channel.GetPlaylist(), playlist);
      Frame();
      peak = std::max(peak, Peak(FmodStandIn::LastGroupOutput("002"), 0));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_NE(playlist->GetCurrentEntry(false), -1);
    scene.reset();
  }
}

// 4000 one-shots from weights 1 and 3: the second whenever the draw mod 10000 is at least 2500, which the
// generator's range makes 0.695 of the draws.
TEST_F(SoundAmbientTest, WeightsOneToThreeChooseTheSecondWhenTheDrawModTenThousandReaches2500) {
  CSndMainRecording* main = Recording();
  CFmtAmbientSection section;
  CFmtAmbientChannel c = Channel(0.001f, 0.001f, {"one.wav", "three.wav"});
  c.entries[1].weight = 3.0f;
  section.templates.push_back(Template("t", 10.0f, {c}));
  section.instances = {Instance(1, "t", {0, 0, 0})};
  std::unique_ptr<CSndAmbientScene> scene = Read(section);
  // Recorded sounds are told apart by their template pointer, so the second entry's template is
  // what a chosen sound is compared with.
  CSndSoundTemplate* second = scene->GetTemplates()[0]->GetChannels()[0]->GetEntries()[1].soundTemplate;
  Listen({0, 0, 0});
  // Each trigger draws the delay, then the entry (no spread).
  const std::vector<int> reference = Draws(5, 8000);
  int expected = 0;
  // Starts at 1 and steps by 2 to visit the entry draws, as the even positions hold the delay
  // draws. The limit is the first entry's share: weight 1 of a total of 4 is 2500 of 10000.
  for (size_t i = 1; i < reference.size(); i += 2) expected += reference[i] % 10000 >= 2500;
  // Seeded after the scene is read, so draws taken during construction cannot shift the pairs of
  // delay and entry.
  scene->GetRandom().Seed(5);
  int chosen = 0;
  for (int trigger = 0; trigger < 4000; ++trigger) {
    // The step of 0.01 s is longer than the delay of 0.001 s, so every update triggers once,
    // provided the previous sound has ended. That is why the loop ends it by hand.
    scene->Update(0.01f);
    ASSERT_EQ(main->sounds.size(), 1u);
    chosen += main->sounds[0]->m_template == second;
    main->sounds[0]->OnChannelEnd();
  }
  EXPECT_EQ(chosen, expected);
  // Draws run from 0 to 32767. Three full runs of 10000 give 7500 hits each and 30000 to 32767
  // gives 268 more, so 22768 of 32768, or about 2779 of 4000. The tolerance of 90 is about three
  // standard deviations.
  EXPECT_NEAR(chosen, 2780, 90);
}

TEST_F(SoundAmbientTest, SequentialSelectionCyclesAndFixedSelectionKeepsOneSound) {
  CSndMainRecording* main = Recording();
  CFmtAmbientSection section;
  section.templates.push_back(Template("seq", 10.0f, {Channel(0.5f, 0.5f, {"a.wav", "b.wav", "c.wav"}, 2)}));
  section.templates.push_back(Template("fix", 10.0f, {Channel(0.5f, 0.5f, {"a.wav", "b.wav", "c.wav"}, 3)}));
  section.instances = {Instance(1, "seq", {0, 0, 0}), Instance(2, "fix", {0, 0, 0})};
  // One draw is enough: the sequential channel takes none when made, so the scene's first draw
  // goes to the fixed one. Seed 9 draws 68, which is the fixed counter and picks entry 68 mod 3 =
  // 2, c.wav.
  const std::vector<int> reference = Draws(9, 1);
  std::unique_ptr<CSndAmbientScene> scene = Read(section, false, 9);
  const auto& seqEntries = scene->GetTemplates()[0]->GetChannels()[0]->GetEntries();
  const auto& fixEntries = scene->GetTemplates()[1]->GetChannels()[0]->GetEntries();
  const CSndAmbientChannel& seq = *scene->GetInstances()[0]->GetChannels()[0];
  const CSndAmbientChannel& fix = *scene->GetInstances()[1]->GetChannels()[0];
  EXPECT_EQ(seq.GetCounter(), 0);
  EXPECT_EQ(fix.GetCounter(), reference[0] % 1000);
  Listen({0, 0, 0});
  CSndSound* kept = nullptr;
  for (size_t trigger = 0; trigger < 5; ++trigger) {
    // Longer than the delay of 0.5 s, so both channels trigger on every pass.
    scene->Update(0.6f);
    ASSERT_NE(seq.GetSound(), nullptr);
    EXPECT_EQ(seq.GetSound()->m_template, seqEntries[trigger % 3].soundTemplate) << trigger;
    ASSERT_NE(fix.GetSound(), nullptr);
    EXPECT_EQ(fix.GetSound()->m_template, fixEntries[size_t(reference[0] % 1000) % 3].soundTemplate);
    if (kept == nullptr) kept = fix.GetSound();
    EXPECT_EQ(fix.GetSound(), kept);
    // The fixed channel plays its one sound again instead of making a new one, so here the count
    // climbs with each trigger.
    EXPECT_EQ(static_cast<CSndSoundRecording*>(kept)->plays, int(trigger) + 1);
    // Ends the sounds of both channels, since a channel waits for its running sound before it
    // triggers again. OnChannelEnd only clears a flag, so the list does not change during the
    // loop.
    for (CSndSoundRecording* sound : main->sounds) sound->OnChannelEnd();
  }
  // The sequential counter is not wrapped: it stands at 5 after five triggers, and the entry comes
  // from it mod 3. The fixed counter has not moved.
  EXPECT_EQ(seq.GetCounter(), 5);
  EXPECT_EQ(fix.GetCounter(), reference[0] % 1000);
}

// Spread = radius x scale - the unscaled maximum distance; mode 2 draws y, x, z, mode 1 x then z.
TEST_F(SoundAmbientTest, OneShotsScatterAlongTheSpreadModesAxes) {
  Recording();
  struct Case {
    uint8_t spread;
    float scale;
  } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {2, 2.0f}, {1, 2.0f}, {7, 2.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.spread) << " " << k.scale);
    CFmtAmbientSection section;
    section.templates.push_back(Template("t", 100.0f, {Channel(2.0f, 4.0f, {"a.wav"}, 0, k.spread)}));
    // Each coordinate differs, so a swapped or missing axis shows in the expected position.
    const CMatVector3 centre(10, 20, 30);
    section.instances = {Instance(1, "t", centre, k.scale)};
    std::unique_ptr<CSndAmbientScene> scene = Read(section);
    const CSndAmbientInstance& instance = *scene->GetInstances()[0];
    EXPECT_FLOAT_EQ(instance.GetSphere().radius, 100.0f * k.scale);
    Listen(centre);
    // In order these are the delay and up to three axes. A channel with a single entry spends no
    // draw on choosing it, so placement starts at d[1].
    const std::vector<int> d = Draws(21, 4);
    scene->GetRandom().Seed(21);
    scene->Update(0.01f);
    const CSndAmbientChannel& channel = *instance.GetChannels()[0];
    ASSERT_NE(channel.GetSound(), nullptr);
    // The first update inside the sphere triggers at once, without waiting for a delay. The drawn
    // delay, 2 s plus up to 2 s more, becomes the countdown to the next trigger.
    EXPECT_FLOAT_EQ(channel.GetCountdown(), 2.0f + 2.0f * Fraction(d[0]));
    const float spread = 100.0f * k.scale - 40.0f;
    // Maps a fraction of 0 to +spread, 0.5 to 0 and 0.9999 to nearly -spread. With scale 1 the
    // spread is 100 - 40 = 60, with scale 2 it is 200 - 40 = 160.
    auto offset = [&](int draw) { return (1.0f - 2.0f * Fraction(draw)) * spread; };
    CMatVector3 expected = centre;
    if (k.spread == 2) expected += CMatVector3(offset(d[2]), offset(d[1]), offset(d[3]));
    // Modes 0 and 7 match neither line, so their sounds are expected at the centre: an unknown
    // mode does not scatter.
    if (k.spread == 1) expected += CMatVector3(offset(d[1]), 0.0f, offset(d[2]));
    EXPECT_FLOAT_EQ(channel.GetSound()->m_position.x, expected.x);
    EXPECT_FLOAT_EQ(channel.GetSound()->m_position.y, expected.y);
    EXPECT_FLOAT_EQ(channel.GetSound()->m_position.z, expected.z);
    EXPECT_FLOAT_EQ(channel.GetSound()->m_minDistance, 5.0f * k.scale);
    EXPECT_FLOAT_EQ(channel.GetSound()->m_maxDistance, 40.0f * k.scale);
  }
}

TEST_F(SoundAmbientTest, AScenesDrawsAreItsOwnWhateverElseDraws) {
  CSndMainRecording* main = Recording();
  CFmtAmbientSection section;
  section.templates.push_back(
      Template("t", 100.0f, {Channel(0.2f, 1.0f, {"a.wav", "b.wav", "c.wav"}, 1, 2)}));
  section.instances = {Instance(1, "t", {0, 0, 0})};
  // Both scenes start from the same seed and share one back-end, so any difference between them
  // can only come from the draws made in between.
  std::unique_ptr<CSndAmbientScene> quiet = Read(section, false, 77);
  std::unique_ptr<CSndAmbientScene> busy = Read(section, false, 77);
  Listen({0, 0, 0});
  const CSndAmbientChannel& a = *quiet->GetInstances()[0]->GetChannels()[0];
  const CSndAmbientChannel& b = *busy->GetInstances()[0]->GetChannels()[0];
  for (int frame = 0; frame < 200; ++frame) {
    quiet->Update(0.05f);
    // Takes 1 to 7 draws from the C runtime's generator, a changing number, so that a scene
    // sharing it would soon drift from the other.
    for (int i = 0; i < 1 + frame % 7; ++i) Win32::rand();  // anything else in the process that draws
    busy->Update(0.05f);
    // Compared exactly, not within a tolerance: the same draws through the same arithmetic have to
    // give the same bits.
    ASSERT_EQ(a.GetCountdown(), b.GetCountdown()) << frame;
    ASSERT_EQ(a.GetSound() != nullptr, b.GetSound() != nullptr) << frame;
    if (a.GetSound() == nullptr) continue;
    ASSERT_EQ(a.GetSound()->m_template, b.GetSound()->m_template) << frame;
    ASSERT_EQ(a.GetSound()->m_position.x, b.GetSound()->m_position.x) << frame;
    ASSERT_EQ(a.GetSound()->m_position.y, b.GetSound()->m_position.y) << frame;
    for (CSndSoundRecording* sound : main->sounds) sound->OnChannelEnd();
  }
}

TEST_F(SoundAmbientTest, TheSurfaceIsInsideLeavingStopsAndReenteringResumes) {
  ASSERT_NE(StartWithFiles(), nullptr);
  CFmtAmbientSection section;
  section.templates.push_back(Template(
      "t", 100.0f, {Channel(0.0f, 0.0f, {"half.wav", "quarter.wav"}), Channel(3.0f, 3.0f, {"half.wav"})}));
  section.instances = {Instance(1, "t", {0, 0, 0})};
  std::unique_ptr<CSndAmbientScene> scene = Read(section);
  const CSndAmbientChannel& sea = *scene->GetInstances()[0]->GetChannels()[0];
  const CSndAmbientChannel& shot = *scene->GetInstances()[0]->GetChannels()[1];
  // The distance equals the radius of 100, which counts as inside. The checks below rely on both
  // channels starting here.
  Listen({100, 0, 0});  // on the surface
  scene->Update(0.5f);
  ASSERT_NE(sea.GetPlaylist(), nullptr);
  ASSERT_NE(shot.GetSound(), nullptr);
  EXPECT_FLOAT_EQ(shot.GetCountdown(), 3.0f);
  // 40 frames of 1200 samples are one second at 48 kHz, twice the length of half.wav.
  for (int frame = 0; frame < 40; ++frame) Frame(1200);  // the one-shot (0.5 s) ends
  scene->Update(1.0f);
  // The update that triggered set the countdown to the full 3 s without taking off its own 0.5 s.
  // Only this later update of 1 s counts down.
  EXPECT_FLOAT_EQ(shot.GetCountdown(), 2.0f);
  Listen({0, 0, 100.01f});
  // Three seconds would use up the remaining 2 s if the countdown ran outside the sphere. It has
  // to stand at 2 s instead, while both the playlist and the sound are let go.
  for (int frame = 0; frame < 3; ++frame) scene->Update(1.0f);
  EXPECT_EQ(sea.GetPlaylist(), nullptr);
  EXPECT_EQ(shot.GetSound(), nullptr);
  EXPECT_FLOAT_EQ(shot.GetCountdown(), 2.0f);
  Frame();
  EXPECT_EQ(Peak(FmodStandIn::LastGroupOutput("002"), 0), 0.0f);
  // Back inside: a new playlist from the same streams; the one-shot counts on from 2 s.
  Listen({0, 99, 0});
  scene->Update(1.5f);
  ASSERT_NE(sea.GetPlaylist(), nullptr);
  EXPECT_EQ(sea.GetPlaylist()->GetEntryCount(), 2u);
  EXPECT_EQ(shot.GetSound(), nullptr);
  // 2 s less 1.5 s leaves half a second, so coming back does not trigger the one-shot by itself.
  // The next update of 1 s passes zero and does.
  EXPECT_FLOAT_EQ(shot.GetCountdown(), 0.5f);
  scene->Update(1.0f);
  EXPECT_NE(shot.GetSound(), nullptr);
}

TEST_F(SoundAmbientTest, TheSoundGroupHearsAOneShotOnlyWhileTheListenerIsInside) {
  ASSERT_NE(StartWithFiles(), nullptr);
  CFmtAmbientSection section;
  section.templates.push_back(Template("t", 50.0f, {Channel(0.2f, 0.3f, {"half.wav"})}));
  section.instances = {Instance(1, "t", {0, 0, 0})};
  std::unique_ptr<CSndAmbientScene> scene = Read(section);
  Listen({3, 0, 0});
  float inside = 0.0f;
  for (int frame = 0; frame < 30; ++frame) {
    scene->Update(1.0f / 60.0f);
    Frame();
    inside = std::max(inside, Peak(FmodStandIn::LastGroupOutput("002"), 0));
  }
  EXPECT_GT(inside, 0.05f);
  // Group 0 staying silent shows that the sound is routed to group 2 alone and not merely heard
  // there as well.
  EXPECT_EQ(Peak(FmodStandIn::LastGroupOutput("000"), 0), 0.0f);
  // The listener is now 60 away from a sphere of radius 50. One scene update has to be enough to
  // silence the group from the next mixed frame on, although half.wav may be in mid-play.
  Listen({60, 0, 0});
  scene->Update(1.0f / 60.0f);
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_EQ(Peak(FmodStandIn::LastGroupOutput("002"), 0), 0.0f);
  }
}

// A good section of two templates and two instances in both byte orders, cut anywhere or with a count or
// length that cannot fit: the scene stays empty and the stream reports the failure.
TEST_F(SoundAmbientTest, CutAndOversizedSectionsAreRefused) {
  Recording();
  CFmtAmbientSection section;
  section.templates.push_back(Template("a", 10.0f, {Channel(1.0f, 2.0f, {"x.wav", "y.wav"})}));
  section.templates.push_back(Template("b", 10.0f, {Channel(0.0f, 0.0f, {"z.wav"})}));
  section.templates.back().hasId = true;
  section.instances = {Instance(1, "a", {0, 0, 0}), Instance(2, "b", {1, 1, 1})};
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    const std::vector<uint8_t> good = CFmtAmbientSectionWriter::Write(section, swap);
    // The untouched section has to read well first; otherwise the refusals below would prove
    // nothing.
    ASSERT_EQ(Read(good, swap)->GetInstances().size(), 2u);
    ASSERT_FALSE(failed);
    // Tries every proper prefix, from no bytes at all to one byte short, so a cut falls inside
    // each field once. Even a cut in the last instance must leave no templates behind.
    for (size_t cut = 0; cut < good.size(); ++cut) {
      std::vector<uint8_t> bytes(good.begin(), good.begin() + std::ptrdiff_t(cut));
      std::unique_ptr<CSndAmbientScene> scene = Read(bytes, swap);
      EXPECT_TRUE(failed) << cut;
      EXPECT_TRUE(scene->GetTemplates().empty() && scene->GetInstances().empty()) << cut;
    }
    // Writes a value in the byte order of the section: with swap the highest byte comes first, so
    // 40 becomes 0, 0, 0, 40, and without it 40, 0, 0, 0.
    auto put32 = [swap](std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (swap ? 24 - 8 * i : 8 * i));
    };
    // Offsets in the first template: has id 8, radius 9, name length 13, name 17, channel count 18, the
    // channel's entry count 19 + 27 = 46, the first entry's name length 51.
    struct Patch {
      size_t at;
      uint32_t value;
      bool byte;
    } patches[] = {{0, 0xFFFFFFFFu, false},  {4, 0xFFFFFFFFu, false}, {0, 40, false},
                   {13, 0xFFFFFFF0u, false}, {18, 255, true},         {46, 255, true},
                   {51, 0x7FFFFFFFu, false}};
    // Each patch spoils a fresh copy, so one failure cannot hide another. Besides huge values that
    // could overflow a size calculation there are small ones, 40 and 255, which merely ask for
    // more than this section holds.
    for (const Patch& p : patches) {
      std::vector<uint8_t> bytes = good;
      if (p.byte)
        bytes[p.at] = uint8_t(p.value);
      else
        put32(bytes, p.at, p.value);
      std::unique_ptr<CSndAmbientScene> scene = Read(bytes, swap);
      EXPECT_TRUE(failed) << p.at;
      EXPECT_TRUE(scene->GetTemplates().empty() && scene->GetInstances().empty()) << p.at;
    }
  }
}

// A value that is not finite drops its record, read whole, so what follows reads right; a weight that
// is negative or not finite counts 0.
TEST_F(SoundAmbientTest, ValuesThatAreNotFiniteDropTheirRecord) {
  Recording();
  struct Case {
    const char* what;
    void (*spoil)(CFmtAmbientSection&);
    // What must remain: templates in the scene, channels in the first remaining template, and
    // instances. The total weight is that of this template's last channel.
    size_t templates, channels, instances;
    float totalWeight;
  } cases[] = {
      {"radius", [](CFmtAmbientSection& s) { s.templates[0].radius = kNaN; }, 1, 1, 1, 4.0f},
      {"volume", [](CFmtAmbientSection& s) { s.templates[0].channels[0].volume = kInf; }, 2, 1, 2, 4.0f},
      {"min distance", [](CFmtAmbientSection& s) { s.templates[0].channels[0].minDistance = kNaN; }, 2, 1, 2,
       4.0f},
      {"max distance", [](CFmtAmbientSection& s) { s.templates[0].channels[0].maxDistance = -kInf; }, 2, 1, 2,
       4.0f},
      {"min delay", [](CFmtAmbientSection& s) { s.templates[0].channels[0].minDelay = kNaN; }, 2, 1, 2, 4.0f},
      {"max delay", [](CFmtAmbientSection& s) { s.templates[0].channels[0].maxDelay = kInf; }, 2, 1, 2, 4.0f},
      {"position", [](CFmtAmbientSection& s) { s.instances[0].position[1] = kNaN; }, 2, 2, 1, 4.0f},
      {"scale", [](CFmtAmbientSection& s) { s.instances[0].scale = kInf; }, 2, 2, 1, 4.0f},
      {"scaled radius", [](CFmtAmbientSection& s) { s.instances[0].scale = 1e38f; }, 2, 2, 1, 4.0f},
      {"NaN weight", [](CFmtAmbientSection& s) { s.templates[0].channels[1].entries[0].weight = kNaN; }, 2, 2,
       2, 3.0f},
      {"negative weight", [](CFmtAmbientSection& s) { s.templates[0].channels[1].entries[0].weight = -1; }, 2,
       2, 2, 3.0f},
      {"infinite weight", [](CFmtAmbientSection& s) { s.templates[0].channels[1].entries[0].weight = kInf; },
       2, 2, 2, 3.0f},
  };
  // Both templates end with the same weighted channel, so the total is 4 whichever comes first.
  // When the first template is dropped for its radius, its instance goes too, for want of a
  // template, while a dropped channel leaves its template and instance in place.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CFmtAmbientSection section;
    CFmtAmbientChannel weighted = Channel(1.0f, 2.0f, {"a.wav", "b.wav"});
    weighted.entries[1].weight = 3.0f;
    section.templates.push_back(Template("first", 10.0f, {Channel(1.0f, 2.0f, {"c.wav"}), weighted}));
    section.templates.push_back(Template("second", 10.0f, {weighted}));
    section.instances = {Instance(1, "first", {0, 0, 0}), Instance(2, "second", {5, 5, 5})};
    // The spoiled value is set before writing, so it passes through the reader in both byte
    // orders. In the scaled radius case each number is finite, but 10 times 1e38 exceeds the
    // largest float, about 3.4e38.
    k.spoil(section);
    for (bool swap : {false, true}) {
      std::unique_ptr<CSndAmbientScene> scene = Read(section, swap);
      // Dropping a record is not a stream failure: the section is still read to its last byte.
      EXPECT_FALSE(failed);
      EXPECT_EQ(left, 0u);
      ASSERT_EQ(scene->GetTemplates().size(), k.templates);
      EXPECT_EQ(scene->GetTemplates()[0]->GetChannels().size(), k.channels);
      EXPECT_EQ(scene->GetInstances().size(), k.instances);
      // The second instance follows whatever was spoiled, so finding it last shows that the reader
      // kept its place.
      EXPECT_EQ(scene->GetInstances().back()->GetId(), 2u);
      // A bad weight counts 0 but its entry's partner still counts, so 0 + 3 = 3 in the weight
      // cases.
      EXPECT_FLOAT_EQ(scene->GetTemplates()[0]->GetChannels().back()->GetTotalWeight(), k.totalWeight);
    }
  }
}

}  // namespace
