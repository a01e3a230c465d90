// Sound elements from writer-made records, on a recording player: the order and randomness of the
// entries, pitch and volume spread, older block versions, distances and box, when updates play, and what the
// effect's creation, moves and stop tell the player.
#include <gtest/gtest.h>

#include <set>

#include "glowcraft/kinds/CGcxSoundElement.h"
#include "glowcraft/kinds/CGcxSoundTemplate.h"
#include "glowcraft/kinds/tests/GcxKindTestFixture.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"

namespace glowcraft {
namespace {

// Runs sound elements against recording players and checks what gets played, where and how.
// Entries builds a block whose sounds differ in volume, name and flags, and the fixture's Sound
// loads it with a chosen scale and flags. IsVisible drives the playing through its second
// argument, the position in the cycle: an update plays one entry, later updates in that cycle stay
// quiet, and a fall in the position readies the element for another. What the element decided is
// then read from the calls its player recorded.
CFmtSoundBlock Entries(int count, int32_t selection = 0) {
  CFmtSoundBlock block;
  block.selectionMode = selection;
  for (int i = 0; i < count; ++i)
    block.entries.push_back({0.5f + 0.1f * float(i), 1.0f, "sound" + std::to_string(i) + ".wav", 100 + i});
  return block;
}

class SoundTest : public GcxKindTest {
 protected:
  // Loads the record without playing it. The default flags 0x11 include the repeat bit 0x01.
  CGcxSoundTemplate* Sound(const CFmtSoundBlock& block, float scale = 1.0f, uint32_t flags = 0x11) {
    Record r{"sdfx", CFmtEffectBlocks::Write(block)};
    r.common.flags = flags;
    return Load<CGcxSoundTemplate>(r, scale);
  }
  // The player made last, so a test that plays a second element reads the new recording from then
  // on.
  GcxRecordingSoundPlayer& Player() { return *effectResponder.players.back(); }
  // One cycle: the update that plays, one that follows, and the one that sees the wrap.
  void PlayOnce(CGcxSoundElement* e) {
    // 0.3 plays, 0.6 stays in the same cycle, and 0.1 lies below 0.6 and counts as the wrap, so
    // the next call's 0.3 plays again.
    for (float x : {0.3f, 0.6f, 0.1f}) e->IsVisible(0, x, 1);
  }
};

TEST_F(SoundTest, InOrderAcrossStartsOtherwiseAtRandom) {
  ASSERT_NE(Sound(Entries(3, 1)), nullptr);
  auto* e = PlayElement<CGcxSoundElement>();
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 3; ++i) PlayOnce(e);
  // A new start does not reset the order: the fourth play is entry 3 % 3 = 0, just as without it.
  e->Start();
  PlayOnce(e);
  ASSERT_EQ(Player().played.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Player().played[size_t(i)].entry, uint32_t(i % 3));
  // Mode 1 alone plays in order; these three values draw at random.
  for (int32_t mode : {0, 2, -1}) {
    ASSERT_NE(Sound(Entries(3, mode)), nullptr);
    e = PlayElement<CGcxSoundElement>();
    std::set<uint32_t> seen;
    for (int i = 0; i < 60; ++i) PlayOnce(e);
    for (const auto& p : Player().played) seen.insert(p.entry);
    // With 60 even draws from three entries, the chance that one is missing is about one in ten
    // billion.
    EXPECT_EQ(seen.size(), 3u) << mode;
  }
}

TEST_F(SoundTest, PitchAndVolumeSpread) {
  CFmtSoundBlock block = Entries(1);
  // A variation is the full width of the spread, centred on the plain value: pitch 1 with 0.2
  // gives 0.9 to 1.1, and volume 0.5 with 0.4 gives 0.3 to 0.7, the upper ends excluded.
  block.pitchVariation = 0.2f;
  block.volumeVariation = 0.4f;
  ASSERT_NE(Sound(block), nullptr);
  auto* e = PlayElement<CGcxSoundElement>();
  for (int i = 0; i < 200; ++i) PlayOnce(e);
  float low = 2, high = 0;
  for (const auto& p : Player().played) {
    EXPECT_GE(p.pitch, 0.9f);
    EXPECT_LT(p.pitch, 1.1f);
    EXPECT_GE(p.volume, 0.3f);
    EXPECT_LT(p.volume, 0.7f);
    low = std::min(low, p.pitch);
    high = std::max(high, p.pitch);
  }
  EXPECT_LT(low, 0.95f);
  EXPECT_GT(high, 1.05f);
  ASSERT_NE(Sound(Entries(1)), nullptr);
  e = PlayElement<CGcxSoundElement>();
  PlayOnce(e);
  ASSERT_EQ(Player().played.size(), 1u);
  // Without variation the values are exact, so no tolerance is needed.
  EXPECT_EQ(Player().played[0].pitch, 1.0f);
  EXPECT_EQ(Player().played[0].volume, 0.5f);
}

TEST_F(SoundTest, OlderVersionsAndLookupsPastTheEntries) {
  struct Case {
    uint32_t version;
    float duration;
    int flags;
  };
  // Version 1 takes neither the duration nor the flags from the file and falls back to 1.0 and 6.
  // Version 2 reads the duration, and version 3 reads both.
  for (const Case& c : {Case{1, 1.0f, 6}, Case{2, 2.5f, 6}, Case{3, 2.5f, 9}}) {
    CFmtSoundBlock block;
    block.version = c.version;
    block.entries = {{0.7f, 2.5f, "boom.wav", 9}, {0.2f, 2.5f, "tail.wav", 9}};
    CGcxSoundTemplate* t = Sound(block);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetSoundCount(), 2);
    EXPECT_STREQ(t->GetSoundName(1), "tail.wav");
    EXPECT_FLOAT_EQ(t->GetBlock().entries[1].duration, c.duration) << c.version;
    EXPECT_EQ(t->GetSoundFlags(1), c.flags) << c.version;
    // Index 2 is one past the two entries and answers null and 0.
    EXPECT_EQ(t->GetSoundName(2), nullptr);
    EXPECT_EQ(t->GetSoundFlags(2), 0);
    // The element's own duration, which does not follow the 2.5 of the entries.
    EXPECT_FLOAT_EQ(t->GetDuration(), 1.0f);
  }
  // An entry count of a billion over two entries reads the two.
  CFmtSoundBlock wild = Entries(2);
  wild.countOverride = 1000000000;
  CGcxSoundTemplate* t = Sound(wild);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetSoundCount(), 2);
}

TEST_F(SoundTest, DistancesScaleAndBoundTheElement) {
  CGcxSoundTemplate* t = Sound(Entries(1), 2.0f);
  ASSERT_NE(t, nullptr);
  // Scale 2 doubles the block's distances, 4 to 8 and 12 to 24. The box then reaches the maximum
  // distance on every side.
  EXPECT_FLOAT_EQ(t->GetMinDistance(), 8.0f);
  EXPECT_FLOAT_EQ(t->GetMaxDistance(), 24.0f);
  auto* e = PlayElement<CGcxSoundElement>();
  EXPECT_EQ(V(e->GetLocalBox().min), (std::vector<float>{-24, -24, -24}));
  EXPECT_EQ(V(e->GetLocalBox().max), (std::vector<float>{24, 24, 24}));
}

TEST_F(SoundTest, PlaysOnceAfterEachWrapAndLoopsWithTheRepeatFlag) {
  CFmtSoundBlock block = Entries(1);
  block.entries[0].duration = 0.4f;
  ASSERT_NE(Sound(block, 1.0f, 0x11), nullptr);
  auto* e = PlayElement<CGcxSoundElement>();
  e->IsVisible(0, 0.2f, 1);
  ASSERT_EQ(Player().played.size(), 1u);
  EXPECT_TRUE(Player().played[0].loop);
  // Once a sound plays, the period is the duration of its entry.
  EXPECT_FLOAT_EQ(e->GetPeriod(), 0.4f);
  e->IsVisible(0, 0.6f, 1);
  e->IsVisible(0, 0.1f, 1);  // the wrap: nothing yet
  EXPECT_EQ(Player().played.size(), 1u);
  // The first update after the wrap plays.
  e->IsVisible(0, 0.2f, 1);
  EXPECT_EQ(Player().played.size(), 2u);
  // 0x10 lacks the repeat bit, so the sound is played without a loop.
  ASSERT_NE(Sound(Entries(1), 1.0f, 0x10), nullptr);
  e = PlayElement<CGcxSoundElement>();
  e->IsVisible(0, 0.2f, 1);
  ASSERT_EQ(Player().played.size(), 1u);
  EXPECT_FALSE(Player().played[0].loop);
}

TEST_F(SoundTest, PositionsOnCreationAndMovesStopsOnStop) {
  CFmtEffectFile file;
  // Two sound elements beside a light: each player hears its position once, after all elements exist.
  std::string bytes = File({{"sdfx", CFmtEffectBlocks::Write(Entries(1))},
                            {"lgpt", CFmtEffectBlocks::Write(CFmtLightBlock{})},
                            {"sdfx", CFmtEffectBlocks::Write(Entries(2))}});
  LoadFile(bytes);
  CGcxEffect* effect = Play();
  ASSERT_EQ(effectResponder.players.size(), 2u);
  for (const auto& player : effectResponder.players) {
    ASSERT_EQ(player->positions.size(), 1u);
    // Creation alone plays nothing; a sound waits for an update.
    EXPECT_EQ(player->played.size(), 0u);
  }
  const float to[3] = {3, 4, 5};
  effect->SetPosition(to);
  for (const auto& player : effectResponder.players) {
    ASSERT_EQ(player->positions.size(), 2u);
    EXPECT_EQ(player->positions[1], (std::vector<float>{3, 4, 5}));
  }
  // Setting a player calls nothing on it.
  GcxRecordingSoundPlayer other;
  // Index 2 is the second sound, as the light sits between the two.
  auto* second = static_cast<CGcxSoundElement*>(effect->GetElements()[2]);
  second->SetResponder(&other);
  EXPECT_TRUE(other.positions.empty() && other.played.empty() && other.stops == 0);
  // Detached before the stop, so the second player hears nothing of it. This also keeps the
  // element from holding on to a local that ends with this test.
  second->SetResponder(nullptr);
  effect->Stop(0);
  EXPECT_EQ(effectResponder.players[0]->stops, 1);
  EXPECT_EQ(effectResponder.players[1]->stops, 0);
}

}  // namespace
}  // namespace glowcraft
