/*
 * Runs the common sound interface on the silent back-end, which makes templates, sounds and
 * streams from bare names with no file behind them. The fixture creates the one global back-end
 * before each test and destroys it afterwards, so a test that replaces it must leave main_
 * pointing at the new one. Silence still keeps the books: templates and streams are counted by
 * reference, playlists hold their entries, and mute and volume limits apply. The last test drives
 * an ambient scene over these sounds.
 */
#include "engine/sound/CSndMainNull.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/sound/CSndAmbientScene.h"
#include "platform/fmod/FmodStandIn.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"

namespace {

class SndMainNullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateSoundMain(kSndMainSilent, nullptr);
    main_ = CSndMain::Get();
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    DestroySoundMain();
    EXPECT_EQ(CSndMain::Get(), nullptr);
  }
  CSndMain* main_ = nullptr;
};

TEST_F(SndMainNullTest, FactoryKeepsFirstObjectAndFallsBackToSilence) {
  CreateSoundMain(kSndMainSilent, nullptr);
  EXPECT_EQ(CSndMain::Get(), main_);
  DestroySoundMain();
  // The mixer that cannot start leaves the silent back-end.
  FmodStandIn::SetInitFails(true);
  // Needs the empty slot left by the destroy above; with an object in place the factory would do
  // nothing.
  CreateSoundMain(kSndMainFMOD, nullptr);
  // Reset before the ASSERT, which could otherwise leave the test with the switch still on.
  FmodStandIn::SetInitFails(false);
  ASSERT_NE(dynamic_cast<CSndMainNull*>(CSndMain::Get()), nullptr);
  DestroySoundMain();
  // An unknown type gives no object at all, unlike a mixer that fails to start.
  CreateSoundMain(7, nullptr);
  EXPECT_EQ(CSndMain::Get(), nullptr);
  CreateSoundMain(kSndMainSilent, nullptr);
  // The object from SetUp is gone, so the member must follow the new one.
  main_ = CSndMain::Get();
}

TEST_F(SndMainNullTest, ConstantAnswers) {
  EXPECT_EQ(main_->GetDSPClock(), 0u);
  EXPECT_EQ(main_->GetOutputRate(), 48000.0f);
  EXPECT_TRUE(main_->IsAvailable());
  EXPECT_EQ(main_->GetOutputHandle(), nullptr);
  // Unlike a stream from a file, which is made even for a missing file, one from memory is
  // refused.
  EXPECT_EQ(main_->CreateStreamFromMemory("x", 1, true), nullptr);
  EXPECT_NE(main_->GetGroup(0), nullptr);
  EXPECT_EQ(main_->GetGroup(3), main_->GetGroup(9));
}

TEST_F(SndMainNullTest, TemplateReferencesAndCaseFolding) {
  CSndSoundTemplate* first = main_->GetSoundTemplate("Shot.WAV", true, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRefCount(), 1);
  CSndSoundTemplate* second = main_->GetSoundTemplate("shot.wav", true, 0, 1);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetRefCount(), 2);
  // A "/" name is its own table entry.
  CSndSoundTemplate* slashed = main_->GetSoundTemplate("a/shot.wav", true, 0, 1);
  EXPECT_NE(slashed, first);
  EXPECT_TRUE(main_->LoadSoundTemplates("shot.wav", 1, 1, true, 0));
  EXPECT_EQ(first->GetRefCount(), 2);

  CSndSound* sound = main_->CreateSound("SHOT.wav", false, 0, 4);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->m_template, first);
  EXPECT_EQ(sound->m_group, 1);  // the template is 3D
  // Deleted before the releases below, because the sound points at the template without holding a
  // reference.
  delete sound;

  ReleaseSoundTemplate(first);
  ReleaseSoundTemplate(first);  // last holder: leaves the table and is deleted
  EXPECT_EQ(main_->FindTemplate("shot.wav"), nullptr);
  EXPECT_EQ(main_->GetTemplateCount(), 1u);  // the back-end deletes the rest once, at its end
}

TEST_F(SndMainNullTest, MutedSoundRefusesToPlay) {
  CSndSound* sound = main_->CreateSound("click", false, 0, 4);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->m_group, 0);
  EXPECT_TRUE(sound->Play(false, false, 0));
  main_->SetMuted(true);
  // Mute is checked when Play is called; after unmuting, the same sound plays again.
  EXPECT_FALSE(sound->Play(false, false, 0));
  main_->SetMuted(false);
  EXPECT_TRUE(sound->Play(false, false, 0));
  EXPECT_TRUE(sound->IsPlaying());
  sound->SetVolume(3.0f);
  EXPECT_EQ(sound->m_volume, 1.0f);
  delete sound;
}

TEST_F(SndMainNullTest, NoDirectoriesLoadsNothing) {
  // A new back-end already has a directory to search, which is why the other tests need not add
  // one. With none left, even silence refuses every name.
  main_->ClearSoundDirectories();
  EXPECT_FALSE(main_->LoadSoundTemplates("x", 1, 1, false, 0));
  EXPECT_EQ(main_->CreateSound("x", false, 0, 1), nullptr);
  EXPECT_EQ(main_->GetTemplateCount(), 0u);
}

TEST_F(SndMainNullTest, StreamsAndPlaylists) {
  CSndStream* a = main_->CreateStreamFromFile("does_not_exist.ogg");
  CSndStream* b = main_->CreateStreamFromFile("b.ogg");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Play(true));
  // A null stream is allowed and still takes up an entry, so the count below is 3.
  CSndPlaylist* list = main_->CreatePlaylist({a, b, nullptr}, false);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(list->GetEntryCount(), 3u);
  std::vector<int> order;
  list->GetOrder(order);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // The false does not mean the order was refused: the next read returns the new one.
  EXPECT_FALSE(list->SetOrder({2, 1, 0}));
  list->GetOrder(order);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));

  // Valid entries are 0 to 2, so 3 is one past the end.
  EXPECT_FALSE(list->SetEntry(3, a));
  EXPECT_TRUE(list->SetEntry(1, a));  // drops the playlist's reference on b
  EXPECT_EQ(b->GetRefCount(), 1);
  // One reference is the caller's and one belongs to each of entries 0 and 1.
  EXPECT_EQ(a->GetRefCount(), 3);
  list->Clear();
  EXPECT_EQ(list->GetEntryCount(), 0u);
  EXPECT_EQ(a->GetRefCount(), 1);
  delete list;
  ReleaseSoundStream(a);
  ReleaseSoundStream(b);
}

// Silent sounds always report playing, so an ambient one-shot plays once and is never triggered again.
TEST_F(SndMainNullTest, AnAmbientOneShotNeverTriggersAgain) {
  CFmtAmbientSection section;
  CFmtAmbientTemplate t;
  t.name = "birds";
  t.radius = 10.0f;
  CFmtAmbientChannel channel;
  channel.entries = {{1.0f, "bird.wav"}};
  t.channels = {channel};
  section.templates = {t};
  CFmtAmbientInstance instance;
  instance.templateName = "birds";
  section.instances = {instance};
  // The section goes through its written form, so the scene reads it as it would read stored data.
  const std::vector<uint8_t> bytes = CFmtAmbientSectionWriter::Write(section);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CSndAmbientScene scene(in, 0);
  ASSERT_EQ(scene.GetInstances().size(), 1u);
  const CSndAmbientChannel& ambient = *scene.GetInstances()[0]->GetChannels()[0];
  // The first update already starts the one-shot, which gives the sound and countdown to compare
  // with.
  scene.Update(0.1f);
  CSndSound* first = ambient.GetSound();
  ASSERT_NE(first, nullptr);
  const float countdown = ambient.GetCountdown();
  // 1000 seconds in all, and the countdown does not move while the sound reports playing.
  for (int frame = 0; frame < 100; ++frame) scene.Update(10.0f);
  EXPECT_EQ(ambient.GetSound(), first);
  EXPECT_EQ(ambient.GetCountdown(), countdown);
}

}  // namespace
