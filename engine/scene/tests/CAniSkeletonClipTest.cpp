#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniClipState.h"
#include "engine/scene/CAniSkeleton.h"
#include "tools/scenewriter/CAnimationWriter.h"

namespace {

// A hip with a spine and two legs, bones in an order that differs from the names' checksum order.
std::vector<SkeletonWriterBone> AniTestLegs() {
  std::vector<SkeletonWriterBone> bones = {{"Bip01"},
                                           {"Bone01_Spine", 0},
                                           {"Bone01_L_Thigh", 0},
                                           {"Bone01_L_Toe0", 2},
                                           {"Bone01_R_Thigh", 0},
                                           {"Bone01_R_Toe0", 4}};
  for (size_t i = 0; i < bones.size(); ++i) bones[i].inverseBind[13] = -float(i);  // bind at height i
  return bones;
}

CAniSkeleton AniTestRead(const std::vector<uint8_t>& bytes, bool swap = false) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, swap);
  return CAniSkeleton(in);
}

TEST(AniSkeletonTest, ChunkLayoutLookupsAndChildren) {
  const std::vector<SkeletonWriterBone> bones = AniTestLegs();
  const std::vector<uint8_t> bytes = WriteSkeletonChunk(bones);
  // Bone records are 64 bytes after the two leading words, parent in element 3 and name index in 7.
  int32_t parent = 0;
  std::memcpy(&parent, bytes.data() + 8 + 64 * 3 + 12, 4);
  EXPECT_EQ(parent, 2);
  const CAniSkeleton skeleton = AniTestRead(bytes);
  ASSERT_TRUE(skeleton.IsValid());
  ASSERT_EQ(skeleton.GetBoneCount(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(skeleton.FindBoneByName(bones[i].name), int32_t(i)) << bones[i].name;
    EXPECT_EQ(skeleton.GetBoneName(i), bones[i].name);
    EXPECT_EQ(skeleton.GetBone(i).parent, bones[i].parent);
    EXPECT_FLOAT_EQ(skeleton.GetBindTransform(i).m[3][1], float(i));
  }
  // The name records are in checksum order, so the first and last keys of the search are both found.
  EXPECT_EQ(skeleton.FindBone(skeleton.GetNameRecord(0).checksum), skeleton.GetNameRecord(0).bone);
  EXPECT_EQ(skeleton.FindBone(skeleton.GetNameRecord(5).checksum), skeleton.GetNameRecord(5).bone);
  EXPECT_EQ(skeleton.FindBoneByName("Bone01_Head"), -1);
  EXPECT_EQ(skeleton.FindBone(0), -1);
  EXPECT_EQ(skeleton.FindBone(0xFFFFFFFFu), -1);
  EXPECT_EQ(skeleton.GetBone(0).children, (std::vector<int32_t>{1, 2, 4}));

  // Stored child lists that disagree with the parents are rebuilt from the parents.
  SkeletonWriterOptions wrong;
  wrong.storedChildren = {{5}, {}, {}, {0, 1}, {}, {}};
  const CAniSkeleton rebuilt = AniTestRead(WriteSkeletonChunk(bones, wrong));
  ASSERT_TRUE(rebuilt.IsValid());
  EXPECT_EQ(rebuilt.GetBone(0).children, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(rebuilt.GetBone(3).children, std::vector<int32_t>{});

  // Big-endian: counts swap, the 64-byte blocks do not.
  SkeletonWriterOptions big;
  big.bigEndian = true;
  const CAniSkeleton swapped = AniTestRead(WriteSkeletonChunk(bones, big), true);
  ASSERT_TRUE(swapped.IsValid());
  EXPECT_EQ(swapped.FindBoneByName("Bone01_R_Toe0"), 5);
  EXPECT_FLOAT_EQ(swapped.GetBindTransform(5).m[3][1], 5.0f);

  const CAniSkeleton empty = AniTestRead(WriteSkeletonChunk({}));
  EXPECT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.GetBoneCount(), 0u);
  EXPECT_EQ(empty.FindBoneByName("Bip01"), -1);
}

TEST(AniSkeletonTest, BadChunksGiveNoSkeleton) {
  const std::vector<uint8_t> good = WriteSkeletonChunk(AniTestLegs());
  std::vector<std::vector<uint8_t>> bad;
  for (size_t n = 0; n + 1 < good.size(); n += 7) bad.emplace_back(good.begin(), good.begin() + n);
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  bad.push_back(patched(4, 0x7FFFFFFF));                  // bone count beyond the chunk
  bad.push_back(patched(8 + 64 * 6, 5));                  // name record count differs from the bones
  bad.push_back(patched(8 + 64 * 1 + 12, 1));             // a parent that is the bone itself
  bad.push_back(patched(8 + 64 * 2 + 12, uint32_t(-2)));  // a parent below -1
  bad.push_back(patched(8 + 64 * 4 + 28, 6));             // a name index out of range
  bad.push_back(patched(8 + 64 * 6 + 4 + 4, 9));          // a name record's bone out of range
  bad.push_back(patched(8 + 64 * 6 + 4, 0xFFFFFFFFu));    // checksums out of order
  for (size_t i = 0; i < bad.size(); ++i) {
    const CAniSkeleton skeleton = AniTestRead(bad[i]);
    EXPECT_FALSE(skeleton.IsValid()) << i;
    EXPECT_EQ(skeleton.GetBoneCount(), 0u) << i;
    EXPECT_EQ(skeleton.FindBoneByName("Bip01"), -1) << i;
  }
}

TEST(AniSkeletonTest, SubsetKeepsSharedAncestorsOnce) {
  const CAniSkeleton full = AniTestRead(WriteSkeletonChunk(AniTestLegs()));
  const CAniSkeleton feet(full, {"Bone01_L_Toe0", "Bone01_R_Toe0", "Bone01_Nothing"});
  ASSERT_EQ(feet.GetBoneCount(), 5u);  // hip, both thighs, both toes; no spine
  EXPECT_EQ(feet.FindBoneByName("Bone01_Spine"), -1);
  for (const char* name : {"Bip01", "Bone01_L_Thigh", "Bone01_L_Toe0", "Bone01_R_Thigh", "Bone01_R_Toe0"}) {
    const int32_t bone = feet.FindBoneByName(name);
    ASSERT_GE(bone, 0) << name;
    EXPECT_EQ(feet.GetBoneName(uint32_t(bone)), name);
    const int32_t parent = feet.GetBone(uint32_t(bone)).parent;
    EXPECT_LT(parent, bone);
    const int32_t sourceParent = full.GetBone(uint32_t(full.FindBoneByName(name))).parent;
    EXPECT_EQ(parent < 0 ? "" : feet.GetBoneName(uint32_t(parent)),
              sourceParent < 0 ? "" : full.GetBoneName(uint32_t(sourceParent)));
  }
  EXPECT_EQ(feet.GetBone(0).children.size(), 2u);
}

TEST(AniSkeletonTest, BindTransformIsTheTrueInverse) {
  CAniSkeleton::BoneRecord record{};
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  for (float scale : {1.0f, 2.0f}) {
    const float m[16] = {scale * c, scale * s, 0,     0, -scale * s, scale * c, 0, 0,
                         0,         0,         scale, 0, 3,          -1,        2, 1};
    std::memcpy(record.m, m, sizeof(m));
    const CMatMatrix44 bind = CAniSkeleton::InvertBoneRecord(record);
    CMatMatrix44 forward;
    std::memcpy(forward.m, m, sizeof(m));
    const CMatMatrix44 product = forward * bind;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(product.m[r][k], r == k ? 1.0f : 0.0f, 1e-6f) << scale;
  }
}

CAniAnimation::Key AniTestKey(float v, float tangent) {
  CAniAnimation::Key k{};
  for (int i = 0; i < 4; ++i) {
    k.value[i] = v + float(i);
    k.tangent[i] = tangent;
  }
  return k;
}

CAniAnimation AniTestClip(const std::vector<ClipWriterTrack>& tracks, uint32_t mode, bool* ok = nullptr) {
  const std::vector<uint8_t> bytes = WriteClipFile(tracks, 2.0f, mode);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CAniAnimation clip;
  const bool read = clip.Read(in);
  if (ok) *ok = read;
  return clip;
}

ClipWriterTrack AniTestTrack(const char* bone, uint32_t channel, std::vector<float> times,
                             float tangent = 0.0f) {
  ClipWriterTrack t{bone, channel, {}};
  for (size_t i = 0; i < times.size(); ++i) {
    ClipWriterKey k;
    k.time = times[i];
    const CAniAnimation::Key v = AniTestKey(float(i) * 10.0f, tangent);
    std::memcpy(k.value, v.value, 16);
    std::memcpy(k.tangent, v.tangent, 16);
    t.keys.push_back(k);
  }
  return t;
}

TEST(AniClipTest, FileSizesAndFindKey) {
  EXPECT_EQ(WriteClipFile({}, 1.0f, 0).size(), 16u);
  const std::vector<ClipWriterTrack> tracks = {AniTestTrack("Bip01", 0, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}),
                                               AniTestTrack("Bip01", 1, {0.5f})};
  EXPECT_EQ(WriteClipFile(tracks, 1.0f, 0).size(), 16u + 16u * 2 + 36u * 7);
  bool ok = false;
  const CAniAnimation clip = AniTestClip(tracks, 0, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(clip.GetTrackCount(), 2u);
  EXPECT_FLOAT_EQ(clip.GetClipDuration(), 2.0f);
  struct Case {
    float time;
    uint32_t hint;
    int32_t key;
  };
  const Case cases[] = {
      {0.1f, 0, 0},   {0.3f, 0, 1}, {0.5f, 0, 2},  // hint at, one and two behind: the forward scan
      {0.7f, 0, 3},                                // three behind: the binary search
      {0.1f, 4, 0},                                // time went backwards
      {-0.1f, 0, -1}, {0.4f, 9, 2},                // before the first key; on a key, hint out of range
      {1.0f, 2, 5},   {5.0f, 0, 5},                // at and after the last key
  };
  for (const Case& c : cases)
    EXPECT_EQ(clip.FindKey(0, c.time, c.hint), c.key) << c.time << " hint " << c.hint;
  EXPECT_EQ(clip.FindKey(1, 0.4f, 0), -1);
  EXPECT_EQ(clip.FindKey(1, 0.5f, 0), 0);
}

TEST(AniClipTest, BadClipsLoadEmpty) {
  const std::vector<ClipWriterTrack> good = {AniTestTrack("Bip01", 0, {0.0f, 0.5f, 1.0f})};
  const std::vector<uint8_t> bytes = WriteClipFile(good, 1.0f, 1);
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  float backwards = 0.25f;
  uint32_t backwardsBits;
  std::memcpy(&backwardsBits, &backwards, 4);
  std::vector<std::vector<uint8_t>> bad = {
      patched(0, 0x10000000),          // track count beyond the file
      patched(20, 0x10000000),         // key count beyond the file
      patched(4, 2),                   // first key + key count past the keys
      patched(8, 0),                   // no keys
      patched(12, 2),                  // unknown channel
      patched(bytes.size() - 4, 2),    // unknown mode
      patched(24 + 8, backwardsBits),  // key times running backwards
  };
  for (size_t n = 0; n + 1 < bytes.size(); n += 5) bad.emplace_back(bytes.begin(), bytes.begin() + n);
  for (size_t i = 0; i < bad.size(); ++i) {
    CBaseMemoryStreamIn in(bad[i].data(), uint32_t(bad[i].size()), false, false);
    CAniAnimation clip;
    EXPECT_FALSE(clip.Read(in)) << i;
    EXPECT_EQ(clip.GetTrackCount(), 0u) << i;
    EXPECT_EQ(clip.GetKeyCount(), 0u) << i;
  }
}

// Samples one track of a clip bound to a one-bone skeleton named "Bip01".
struct AniTestSampler {
  explicit AniTestSampler(const CAniAnimation& c) : clip(c), named(Named()) { state.Bind(&clip, named); }
  static CAniSkeleton Named() {
    const std::vector<uint8_t> bytes = WriteSkeletonChunk({{"Bip01"}});
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    return CAniSkeleton(in);
  }
  CAniSlot At(float phase, uint32_t slot) {
    CAniSlot slots[2] = {};
    state.Sample(slots, phase);
    return slots[slot];
  }
  const CAniAnimation& clip;
  CAniSkeleton named;
  CAniClipState state;
};

float AniTestHermite(float p0, float m0, float p1, float m1, float t0, float t1, float x) {
  const float s = t1 - t0, u = (x - t0) / s;
  const float M0 = s * m0, M1 = s * m1;
  const float A = 2 * (p0 - p1) + M0 + M1, B = 3 * (p1 - p0) - 2 * M0 - M1;
  return ((A * u + B) * u + M0) * u + p0;
}

TEST(AniClipTest, SegmentsFollowTheModes) {
  // Keys 0, 10, 20 at 0.2, 0.5, 0.8 with tangent 3 on every component.
  const CAniAnimation clamped = AniTestClip({AniTestTrack("Bip01", 1, {0.2f, 0.5f, 0.8f}, 3.0f)}, 0);
  AniTestSampler c(clamped);
  EXPECT_NEAR(c.At(0.35f, 1).v[0], AniTestHermite(0, 3, 10, 3, 0.2f, 0.5f, 0.35f), 1e-4f);
  EXPECT_NEAR(c.At(0.6f, 1).v[2], AniTestHermite(12, 3, 22, 3, 0.5f, 0.8f, 0.6f), 1e-4f);
  EXPECT_NEAR(c.At(0.9f, 1).v[0], 20.0f + 3.0f * 0.1f, 1e-4f);  // after the last key along its tangent
  EXPECT_NEAR(c.At(0.1f, 1).v[0], 0.0f - 3.0f * 0.1f, 1e-4f);   // before the first
  // Leaving the stretch before the first key for the keys refits: the keys are reached.
  EXPECT_NEAR(c.At(0.35f, 1).v[0], AniTestHermite(0, 3, 10, 3, 0.2f, 0.5f, 0.35f), 1e-4f);
  EXPECT_NEAR(c.At(-0.5f, 1).v[0], c.At(0.0f, 1).v[0], 1e-6f);  // clamped phase
  EXPECT_EQ(c.state.GetTrackCaches()[0].keyHint, 65535u);       // that fit found no key

  const CAniAnimation looping = AniTestClip({AniTestTrack("Bip01", 0, {0.2f, 0.5f, 0.8f}, 3.0f)}, 1);
  AniTestSampler l(looping);
  // Between the last key and 1 the segment runs on to the first key at 1.2.
  EXPECT_NEAR(l.At(0.9f, 0).v[0], AniTestHermite(20, 3, 0, 3, 0.8f, 1.2f, 0.9f), 1e-4f);
  EXPECT_NEAR(l.At(0.1f, 0).v[1], AniTestHermite(21, 3, 1, 3, -0.2f, 0.2f, 0.1f), 1e-4f);
  EXPECT_NEAR(l.At(1.25f, 0).v[0], l.At(0.25f, 0).v[0], 1e-5f);
  EXPECT_EQ(l.At(0.3f, 0).v[3], 1.0f);  // a translation's w

  // A looping phase below 0 (a clip played backwards) is wrapped into [0, 1), not kept negative.
  const float negative[][2] = {{-0.5f, 0.5f}, {-0.25f, 0.75f}, {-1.9f, 0.1f}, {-1.0f, 0.0f}, {-3.15f, 0.85f}};
  for (const auto& n : negative) {
    const float expected = l.At(n[1], 0).v[0];
    EXPECT_NEAR(l.At(n[0], 0).v[0], expected, 1e-4f) << n[0];
  }
  EXPECT_EQ(CAniClipState::WrapLooping(-1e-9f), 0.0f);
  EXPECT_FLOAT_EQ(CAniClipState::WrapLooping(-0.5f), 0.5f);
  EXPECT_FLOAT_EQ(CAniClipState::WrapLooping(2.25f), 0.25f);
  // Keys at 0 and 1 of a looping track: -0.25 lies a quarter before the end of the segment between them.
  const CAniAnimation ends = AniTestClip({AniTestTrack("Bip01", 0, {0.0f, 1.0f}, 3.0f)}, 1);
  AniTestSampler e(ends);
  const CAniSlot v = e.At(-0.25f, 0);
  EXPECT_NEAR(v.v[0], AniTestHermite(0, 3, 10, 3, 0.0f, 1.0f, 0.75f), 1e-4f);

  // Tracks of bones the skeleton lacks are dropped.
  const CAniAnimation other = AniTestClip({AniTestTrack("Bone01_Tail", 0, {0.0f})}, 0);
  AniTestSampler o(other);
  EXPECT_EQ(o.state.GetBoundCount(), 0u);
}

}  // namespace
