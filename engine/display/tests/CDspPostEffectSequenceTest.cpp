// Post-effect sequences: the ".pfx" framing and every kind's block, the key weights and the timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/EvaluateEasing.h"
#include "engine/display/postfx/CDspPostEffectOverlay.h"
#include "engine/display/postfx/CDspPostEffectSequence.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"

namespace {

// Sequence texts are turned into ".pfx" bytes by the writer tool and read back through
// CDspPostEffectSequence, so a disagreement between the tool and the engine shows up as a failed
// read or differing bytes. The round-trip test compares both single blocks and the whole file,
// while the bad-file test patches or cuts the bytes and expects an empty sequence. The timing
// tests build keys by hand for KeyWeight or drive Play, Update, CollectActive and Stop on a
// sequence that was read first. Byte offsets and block sizes are written out as sums of field
// sizes, so a change of the format has to be followed there.
std::vector<uint8_t> PfxBytesOf(const std::string& text) {
  CFmtPfxSequence sequence;
  std::string error;
  EXPECT_TRUE(CFmtPostEffectWriter::Parse(text, sequence, error)) << error;
  return CFmtPostEffectWriter::Write(sequence);
}

// The stream ends with the call. A test that must know how much was consumed builds its own
// stream, as OlderBlockVersionsRead does to check Remaining.
bool ReadPfx(const std::vector<uint8_t>& bytes, CDspPostEffectSequence& sequence) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  return sequence.Read(in);
}

// Gives the effect's own block without kind code or keys, which makes it comparable with
// WriteBlock of the tool. The bytes up to the write position are copied out before the stream goes
// away.
std::vector<uint8_t> BlockOf(CDspPostEffect& effect) {
  CBaseMemoryStreamOut out;
  effect.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

std::vector<uint8_t> WrittenSequence(const CDspPostEffectSequence& sequence) {
  CBaseMemoryStreamOut out;
  sequence.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// One element of every kind with fields away from their defaults.
const char* const kEveryKind[] = {
    "element ovly\n distortion 3\n refraction 1\n grid 4 2\n colour drops.dds\n normal drops_n.dds\n count "
    "7\n"
    " extra 3\n life 2\n size 0.1 0.2\n growth 1 2\n slideperiod 4\n direction 1\n",
    "element glow\n passes 3\n blend 6\n tint 1 0.5 0.25 0.8\n width 320\n height 180\n flag 1\n"
    " threshold 0.5 0.6 0.7\n",
    "element blur\n passes 2\n scale 2 3\n width 640\n height 360\n mask 1\n maskname mask.dds\n offset 0.1 "
    "0.2\n"
    " directional 1\n angle 0.7\n",
    "element comx\n desaturation 1 1 1 0\n contrast 0.5 0.5 0.5 0\n offset 0.1 0.2 0.3 0\ntexture\n name "
    "a.dds\n"
    " wrap 0\n transform 2 3 0.5 1\ntexture\n name b.dds\ntexture\n name c.dds\n transform 1 1 0 0\n",
    "element gara\n blend 0.5 0.6 0.7 0.8\n ramp ramp.dds\n",
    "element slsh\nslide\n name one.dds\n blend 1\n start 1\n duration 2\n from 3 0.1 0.2 0.5 1 1 1 1 0.25\n"
    " to -3 0 0 1 0 0 0 0.5 0.25\nslide\n name two.dds\n",
    "element evnt\nevent\n time 0.5\n kind 0\n values 1 2 3 4\n more 5 6\n strings boom.wav -\nevent\n time "
    "2\n"
    " kind 10\n strings a b\n",
};

// What element i of kEveryKind must turn into. Bit 2 of creationFlags decides whether the effect
// owns a quad: 3 and 2 have it, 0 does not.
struct KindRow {
  uint32_t code;
  uint32_t blockVersion;
  uint32_t creationFlags;
};
// Keep the rows in the order of kEveryKind, because the test walks both with one index. A new
// newest block version means a new blockVersion here.
const KindRow kKindRows[] = {{0x6F766C79, 2, 3}, {0x676C6F77, 3, 3}, {0x626C7572, 4, 3}, {0x636F6D78, 2, 2},
                             {0x67617261, 1, 2}, {0x736C7368, 1, 3}, {0x65766E74, 1, 0}};

TEST(PostFxSequenceTest, EveryKindReadsAndWritesItsBlockBackByteForByte) {
  std::string text = "sequence 2 7.5\n";
  // Each element gets a key whose fade-in and fade-out values differ, so mixing up the two on one
  // side, reading or writing, changes the bytes compared at the end.
  for (const char* element : kEveryKind) text += std::string(element) + " key 0 1 in 1 2 0.25 out 3 1 0.5\n";
  CFmtPfxSequence source;
  std::string error;
  ASSERT_TRUE(CFmtPostEffectWriter::Parse(text, source, error)) << error;
  const std::vector<uint8_t> bytes = CFmtPostEffectWriter::Write(source);
  CDspPostEffectSequence sequence;
  ASSERT_TRUE(ReadPfx(bytes, sequence));
  EXPECT_EQ(sequence.GetDuration(), 7.5f);
  ASSERT_EQ(sequence.GetElements().size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    CDspPostEffect& effect = *sequence.GetElements()[i].effect;
    EXPECT_EQ(effect.GetTypeCode(), kKindRows[i].code) << i;
    EXPECT_EQ(effect.GetCreationFlags(), kKindRows[i].creationFlags) << i;
    EXPECT_EQ(effect.GetQuad() != nullptr, (kKindRows[i].creationFlags & 2) != 0) << i;
    const std::vector<uint8_t> block = BlockOf(effect);
    // Two writers meet here: the effect writes what it read, the tool writes what it parsed. A
    // field lost in reading is thus reported with its element's index, before the comparison of
    // the whole file.
    EXPECT_EQ(block, CFmtPostEffectWriter::WriteBlock(source.elements[i])) << i;
    uint32_t version = 0;
    // The block starts with its version. memcpy is used because a byte vector may not be read
    // through a uint32_t pointer.
    std::memcpy(&version, block.data(), 4);
    EXPECT_EQ(version, kKindRows[i].blockVersion) << i;
    EXPECT_TRUE(sequence.GetElements()[i].enabled);
  }
  // The whole file, framing and keys included.
  EXPECT_EQ(WrittenSequence(sequence), bytes);
}

TEST(PostFxSequenceTest, VersionOneHasNoDurationField) {
  CDspPostEffectSequence sequence;
  ASSERT_TRUE(ReadPfx(PfxBytesOf("sequence 1\nelement gara\n key 0 1\n"), sequence));
  // 100 is the duration a file without the field gets. The element count checked next shows that
  // the reader did not take other bytes for a duration, which would shift all fields behind it.
  EXPECT_EQ(sequence.GetDuration(), 100.0f);
  EXPECT_EQ(sequence.GetElements().size(), 1u);
}

// Older blocks: flags as u32, fields that came later at their defaults. Each reads to the end of the
// file and writes back in the newest version.
TEST(PostFxSequenceTest, OlderBlockVersionsRead) {
  struct Case {
    const char* text;
    // Size after writing back, summed field by field in the newest layout, so it does not depend
    // on the version read. Both old glow blocks give 4 + 4 + 4 + 16 + 8 + 1 + 12 = 49. Names count
    // as a u32 length plus their characters: "m.dds" takes 4 + 5 = 9.
    size_t newestBlockBytes;
  } cases[] = {
      {"element ovly version 1\n refraction 1\n", 4 + 4 + 1 + 8 + 4 + 4 + 4 + 88},
      {"element glow version 1\n flag 1\n threshold 0.5 0.5 0.5\n", 4 + 4 + 4 + 16 + 8 + 1 + 12},
      {"element glow version 2\n flag 1\n", 4 + 4 + 4 + 16 + 8 + 1 + 12},
      {"element blur version 1\n offset 0.5 0.5\n", 4 + 4 + 8 + 8 + 1 + 8 + 1 + 4},
      {"element blur version 2\n directional 1\n offset 0.5 0.25\n", 4 + 4 + 8 + 8 + 1 + 8 + 1 + 4},
      {"element blur version 3\n mask 1\n maskname m.dds\n", 4 + 4 + 8 + 8 + 1 + 9 + 8 + 1 + 4},
      {"element comx version 1\ntexture\n name a.dds\n wrap 0\n",
       4 + 48 + 1 + (4 + 5 + 1 + 16) + 2 * (4 + 9 + 1 + 16)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = PfxBytesOf(std::string("sequence 2 1\n") + c.text);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CDspPostEffectSequence sequence;
    ASSERT_TRUE(sequence.Read(in)) << c.text;
    // A flag read with the width of another version would leave bytes over or run out of them, so
    // an exact end proves the old layout was followed.
    EXPECT_EQ(in.Remaining(), 0u) << c.text;
    EXPECT_EQ(BlockOf(*sequence.GetElements()[0].effect).size(), c.newestBlockBytes) << c.text;
  }
}

// A reader that cannot trust the file: whatever fails leaves the sequence empty.
TEST(PostFxSequenceTest, BadFilesAnswerFalseAndLeaveTheSequenceEmpty) {
  // Each text has one thing wrong. In the first a good element comes before the unknown kind, so
  // the reader must also drop what it had already read. The limits are tried one step beyond: 17
  // passes where 16 are allowed, 4097 pixels where 4096 are. The huge counts stand before a single
  // entry.
  const char* texts[] = {
      "sequence 2 1\nelement gara\nelement 0x41424344\nelement gara\n",  // a kind no one knows
      "sequence 2 1\nelement glow\n width 0\n",                          // an empty glow target
      "sequence 2 1\nelement glow\n height 0\n", "sequence 2 1\nelement blur\n width 0\n",
      "sequence 2 1\nelement blur\n height 0\n",
      // Sizes and passes a frame cannot afford.
      "sequence 2 1\nelement glow\n width 16384\n height 16384\n",
      "sequence 2 1\nelement glow\n width 4097\n height 8\n",
      "sequence 2 1\nelement blur\n width 8\n height 4097\n",
      "sequence 2 1\nelement glow\n passes 2147483647\n", "sequence 2 1\nelement glow\n passes 17\n",
      "sequence 2 1\nelement glow\n passes -1\n", "sequence 2 1\nelement blur\n passes -2147483648\n",
      "sequence 2 1\nelement blur\n passes 100000\n", "sequence 2 1\nelement slsh\n count 100000000\nslide\n",
      "sequence 2 1\nelement evnt\n count 4000000000\nevent\n",
      "sequence 2 1\nelement gara\n ramp 0123456789\n",  // patched to a long length below
  };
  for (const char* text : texts) {
    std::vector<uint8_t> bytes = PfxBytesOf(text);
    // Only the text with the ten-digit ramp name is patched; the digits serve as its mark.
    if (std::string(text).find("0123456789") != std::string::npos) {
      const uint32_t huge = 0x7FFFFFF0;
      // The name's length lies at 36: 12 bytes of header, 4 of kind code, 4 of block version and
      // 16 of blend. 0x7FFFFFF0 is still positive as a signed number, so a test for negative
      // lengths alone would let it through.
      std::memcpy(bytes.data() + 12 + 4 + 16 + 4, &huge, 4);
    }
    CDspPostEffectSequence sequence;
    EXPECT_FALSE(ReadPfx(bytes, sequence)) << text;
    EXPECT_TRUE(sequence.GetElements().empty()) << text;
  }
  // Counts of elements and keys beyond the data.
  for (size_t patchAt : {8u, 12u + 4 + 4 + 16 + 4 + 5}) {
    std::vector<uint8_t> bytes = PfxBytesOf("sequence 2 1\nelement gara\n ramp r.dds\n key 0 1\n");
    const uint32_t huge = 0x10000000;
    // Offset 8 is the element count in the header. Offset 45 is the key count: 12 of header, 4 of
    // kind code, 4 of version, 16 of blend, 4 of name length and the 5 characters of "r.dds".
    // Another ramp name in the text would move it.
    std::memcpy(bytes.data() + patchAt, &huge, 4);
    CDspPostEffectSequence sequence;
    EXPECT_FALSE(ReadPfx(bytes, sequence)) << patchAt;
    EXPECT_TRUE(sequence.GetElements().empty());
  }
  // Every cut of a good file.
  std::string all = "sequence 2 3\n";
  for (const char* element : kEveryKind) all += std::string(element) + " key 0 1\n";
  const std::vector<uint8_t> bytes = PfxBytesOf(all);
  // Runs from the empty file to one byte short of the whole, so even the last byte is required.
  // ASSERT ends the test at the first bad size instead of reporting every one.
  for (size_t size = 0; size < bytes.size(); ++size) {
    // The copy has exactly the cut's size, so a read beyond it leaves the vector's data and does
    // not quietly find the rest of the good file.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
    CDspPostEffectSequence sequence;
    ASSERT_FALSE(ReadPfx(cut, sequence)) << size;
    ASSERT_TRUE(sequence.GetElements().empty()) << size;
  }
}

TEST(PostFxSequenceTest, OverlaysOfOneFileShareTheLayerBound) {
  std::string text = "sequence 2 1\nelement ovly\n count 100\n";
  for (int i = 0; i < 3; ++i) text += "element ovly\n count 6000\n";
  CDspPostEffectSequence sequence;
  ASSERT_TRUE(ReadPfx(PfxBytesOf(text), sequence));
  // The layers of one file add up to at most 10000: 100 + 6000 leaves 3900 for the third overlay
  // and nothing for the fourth. Going over the bound shortens the overlay but does not fail the
  // read.
  const size_t expected[] = {100, 6000, 3900, 0};
  for (size_t i = 0; i < 4; ++i) {
    // The cast is unchecked and holds because the text contains ovly elements only.
    const auto& overlay = static_cast<const CDspPostEffectOverlay&>(*sequence.GetElements()[i].effect);
    EXPECT_EQ(overlay.GetLayers().size(), expected[i]) << i;
  }
}

TEST(PostFxSequenceTest, GlowAndBlurTargetsOfOneFileShareTheByteBudget) {
  // The largest glow and the largest pass count are allowed, once; the file's targets then have no bytes
  // left.
  struct Case {
    const char* text;
    // Unlike the overlay layers, targets over the budget refuse the file. The budget equals one
    // 4096 x 4096 target: 2048 x 4096 and 4096 x 2048 fill it exactly, one more row of 4096 pixels
    // is too much, and after a full-size glow not even 1 x 1 fits.
    bool reads;
  } cases[] = {
      {"sequence 2 1\nelement glow\n passes 16\n width 4096\n height 4096\n", true},
      {"sequence 2 1\nelement blur\n passes 16\n width 4096\n height 4096\n", true},
      {"sequence 2 1\nelement glow\n width 4096\n height 4096\nelement blur\n width 1\n height 1\n", false},
      {"sequence 2 1\nelement glow\n width 2048\n height 4096\nelement blur\n width 4096\n height 2048\n",
       true},
      {"sequence 2 1\nelement glow\n width 2048\n height 4096\nelement blur\n width 4096\n height 2049\n",
       false},
  };
  for (const Case& c : cases) {
    CDspPostEffectSequence sequence;
    EXPECT_EQ(ReadPfx(PfxBytesOf(c.text), sequence), c.reads) << c.text;
  }
}

TEST(PostFxSequenceTest, EasingCurves) {
  struct Case {
    int type;
    float expected;
  } cases[] = {{1, 0.25f}, {2, 0.75f}, {3, 0.7071068f}, {4, 0.5f}, {0, 0.5f}, {7, 0.5f}, {-1, 0.5f}};
  for (const Case& c : cases) EXPECT_NEAR(EvaluateEasing({c.type, 2.0f}, 0.5f), c.expected, 1e-6f) << c.type;
  // Powers in double precision: 0.1 ^ 3 rounds from the double result.
  EXPECT_EQ(EvaluateEasing({1, 3.0f}, 0.1f), float(std::pow(double(0.1f), 3.0)));
}

TEST(PostFxSequenceTest, KeyWeightFadesInAndOut) {
  PostEffectKey key;
  key.start = 2;
  key.length = 4;
  key.fadeIn.duration = 1;
  key.fadeOut.duration = 1;
  const std::vector<PostEffectKey> keys = {key};
  struct Case {
    float time, weight;
    // The key covers 2 up to but not including 6. At 2.5 half of the one-second fade-in has
    // passed, at 5.5 half of the fade-out is left, and both give 0.5. At 6 the key no longer
    // matches.
    bool matched;
  } cases[] = {{1.9f, 0, false}, {2.5f, 0.5f, true}, {4, 1, true}, {5.5f, 0.5f, true}, {6, 0, false}};
  for (const Case& c : cases) {
    // Starts as true so that KeyWeight has to write false itself when no key covers the time.
    bool matched = true;
    EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(keys, c.time, &matched), c.weight) << c.time;
    EXPECT_EQ(matched, c.matched) << c.time;
  }
  // The fades use their own curves.
  std::vector<PostEffectKey> eased = keys;
  // Both fades are asked at their middle. The fade-in gives 0.5 ^ 2 = 0.25 and the fade-out 1 -
  // 0.5 ^ 2 = 0.75, so using one curve for both would fail.
  eased[0].fadeIn.easing = {1, 2.0f};
  eased[0].fadeOut.easing = {2, 2.0f};
  bool matched = false;
  EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(eased, 2.5f, &matched), 0.25f);
  EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(eased, 5.5f, &matched), 0.75f);
  // Of overlapping keys the first in the file decides.
  PostEffectKey full;
  full.start = 0;
  full.length = 10;
  // At 2.5 both keys match, and the answer is the first one's 0.5, neither the larger weight nor a
  // sum. At 1.0 only the second covers the time, so a first key that does not match must not end
  // the search.
  std::vector<PostEffectKey> overlapping = {keys[0], full};
  EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(overlapping, 2.5f, &matched), 0.5f);
  EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(overlapping, 1.0f, &matched), 1.0f);
}

TEST(PostFxSequenceTest, LoopingDropsWhatPassesTheEnd) {
  CDspPostEffectSequence sequence;
  ASSERT_TRUE(ReadPfx(PfxBytesOf("sequence 2 3\nelement gara\n key 0 1 in 0 1 0.5\n key 2 1\n"), sequence));
  sequence.SetLooping(true);
  sequence.Play();
  CDspPostEffect& effect = *sequence.GetElements()[0].effect;
  sequence.Update(2.0f);
  EXPECT_FLOAT_EQ(sequence.GetTime(), 2.0f);
  EXPECT_FLOAT_EQ(effect.GetWeight(), 1.0f);
  // 2 + 2 = 4 passes the duration of 3. The time restarts at 0 and not at the leftover 1, while
  // the effect still gets the full delta of 2 as its last delta and local time.
  sequence.Update(2.0f);
  EXPECT_TRUE(sequence.IsPlaying());
  EXPECT_EQ(sequence.GetTime(), 0.0f);
  EXPECT_EQ(effect.GetWeight(), 0.0f);  // the weight at t = 0, where the fade-in starts
  EXPECT_FLOAT_EQ(effect.GetLocalTime(), 2.0f);
  EXPECT_FLOAT_EQ(effect.GetLastDelta(), 2.0f);
}

TEST(PostFxSequenceTest, EndStopAndPlay) {
  CDspPostEffectSequence sequence;
  // The first key lasts until 5, beyond the duration of 3, so it is the sequence's end and not the
  // key's that stops the effect below.
  ASSERT_TRUE(ReadPfx(PfxBytesOf("sequence 2 3\nelement gara\n key 0 5\nelement comx\n"), sequence));
  std::vector<CDspPostEffect*> active;
  sequence.CollectActive(active);
  EXPECT_TRUE(active.empty());  // stopped
  sequence.Play();
  sequence.Update(1.0f);
  sequence.CollectActive(active);
  ASSERT_EQ(active.size(), 1u);  // the element without keys never
  EXPECT_EQ(active[0], sequence.GetElements()[0].effect.get());
  EXPECT_EQ(sequence.GetElements()[1].effect->GetWeight(), 0.0f);
  // At the end: stopped, nothing collected, the weights of the last advanced frame kept.
  sequence.Update(2.5f);
  EXPECT_FALSE(sequence.IsPlaying());
  // Cleared so that the list shows only what the next call puts in.
  active.clear();
  sequence.CollectActive(active);
  EXPECT_TRUE(active.empty());
  // Ending resets the local time but not the weight, so a weight above zero does not mean that the
  // effect is being drawn. CollectActive is what decides that.
  EXPECT_EQ(sequence.GetElements()[0].effect->GetWeight(), 1.0f);
  EXPECT_FLOAT_EQ(sequence.GetElements()[0].effect->GetLocalTime(), 0.0f);
  sequence.Play();
  EXPECT_EQ(sequence.GetTime(), 0.0f);
  sequence.Update(0.5f);
  EXPECT_FLOAT_EQ(sequence.GetTime(), 0.5f);
  EXPECT_FLOAT_EQ(sequence.GetElements()[0].effect->GetLocalTime(), 0.5f);
  sequence.Stop();
  EXPECT_EQ(sequence.GetElements()[0].effect->GetLocalTime(), 0.0f);
}

}  // namespace

namespace {

// A missing sample gives an empty text, which is reported with its name before the bytes are made.
std::vector<uint8_t> SamplePfx(const char* name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/postfx/" + name + ".txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty()) << name;
  return PfxBytesOf(text);
}

// The sample sequences are read from the sources under EF_SOURCE_DIR, which CTest sets; run on its own,
// the program skips them.
TEST(PostFxSequenceTest, SampleSequences) {
  if (!std::getenv("EF_SOURCE_DIR")) GTEST_SKIP() << "EF_SOURCE_DIR is not set: no sample sources";
  // The fade-in: black at the start, half way at 0.4 s, the picture itself at the end.
  CDspPostEffectSequence fadeIn;
  ASSERT_TRUE(ReadPfx(SamplePfx("fadein"), fadeIn));
  ASSERT_EQ(fadeIn.GetElements().size(), 1u);
  EXPECT_EQ(fadeIn.GetElements()[0].effect->GetTypeCode(), DspPostEffectCode::kColorMatrix);
  const std::vector<PostEffectKey>& keys = fadeIn.GetElements()[0].keys;
  bool matched = false;
  // Weight 1 is the full colour matrix and weight 0 the plain picture, so this fade-in runs its
  // weight downwards.
  EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(keys, 0.0f, &matched), 1.0f);
  EXPECT_FLOAT_EQ(CDspPostEffectSequence::KeyWeight(keys, 0.4f, &matched), 0.5f);
  fadeIn.Play();
  // Lands on the end itself, where the effect must already be gone.
  fadeIn.Update(0.8f);
  std::vector<CDspPostEffect*> active;
  fadeIn.CollectActive(active);
  EXPECT_TRUE(active.empty());
  // The combat look: desaturation and glow, both at full strength all through the loop.
  CDspPostEffectSequence combat;
  ASSERT_TRUE(ReadPfx(SamplePfx("combat_hud"), combat));
  ASSERT_EQ(combat.GetElements().size(), 2u);
  EXPECT_EQ(combat.GetElements()[1].effect->GetTypeCode(), DspPostEffectCode::kGlow);
  combat.SetLooping(true);
  combat.Play();
  // 100 steps of 1/30 s make about 3.3 s of play. Both effects have to be collected in every one
  // of them, as a single frame without one would flicker.
  for (int frame = 0; frame < 100; ++frame) {
    combat.Update(1.0f / 30);
    active.clear();
    combat.CollectActive(active);
    ASSERT_EQ(active.size(), 2u) << frame;
  }
}

}  // namespace
