#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspEngineConstants.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/scenewriter/CAnimationWriter.h"

namespace {

// A two-bone arm: the shoulder at the origin, the elbow one unit along x, bound there.
std::unique_ptr<CAniSkeleton> AniPoseArm(const float root[16] = nullptr) {
  std::vector<SkeletonWriterBone> bones = {{"Shoulder"}, {"Elbow", 0}};
  bones[1].inverseBind[12] = -1.0f;
  SkeletonWriterOptions options;
  if (root) std::memcpy(options.root, root, sizeof(options.root));
  const std::vector<uint8_t> bytes = WriteSkeletonChunk(bones, options);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  return std::make_unique<CAniSkeleton>(in);
}

ClipWriterKey AniPoseKey(float time, const float value[4]) {
  ClipWriterKey k;
  k.time = time;
  std::memcpy(k.value, value, 16);
  return k;
}

// One key per track: the shoulder turned by angle about z, the elbow's local offset (1, 0, 0).
std::unique_ptr<CAniAnimation> AniPoseClip(float angle, float elbowLift = 0.0f, uint32_t mode = 0) {
  const float q[4] = {0, 0, std::sin(angle / 2), std::cos(angle / 2)};
  const float none[4] = {0, 0, 0, 1};
  const float origin[4] = {0, 0, 0, 1};
  const float elbow[4] = {1, elbowLift, 0, 1};
  const std::vector<ClipWriterTrack> tracks = {{"Shoulder", 0, {AniPoseKey(0, origin)}},
                                               {"Shoulder", 1, {AniPoseKey(0, q)}},
                                               {"Elbow", 0, {AniPoseKey(0, elbow)}},
                                               {"Elbow", 1, {AniPoseKey(0, none)}}};
  const std::vector<uint8_t> bytes = WriteClipFile(tracks, 1.0f, mode);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  auto clip = std::make_unique<CAniAnimation>();
  EXPECT_TRUE(clip->Read(in));
  return clip;
}

CAniBlendNode AniPoseClipNode(const CAniAnimation* clip, float key = 0.0f) {
  CAniBlendNode n;
  n.kind = kAniBlendClip;
  n.clip = clip;
  n.key = key;
  return n;
}

// Where the elbow's tip (the elbow bone's origin) lands.
std::pair<float, float> AniPoseElbow(const CAniSkeletonPose& pose) {
  return {pose.m_boneTransforms[2].m[3][0], pose.m_boneTransforms[2].m[3][1]};
}

TEST(AniPoseTest, BindPoseRootAndSlots) {
  float root[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};  // lifted by 5 in z
  const auto arm = AniPoseArm(root);
  CAniSkeletonPose pose(*arm);
  ASSERT_EQ(pose.m_boneTransforms.GetCount(), 3u);
  pose.SetBlendTree(nullptr);
  pose.Evaluate();
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(pose.m_skinTransforms[i], CMatMatrix44()) << i;
  EXPECT_FLOAT_EQ(pose.m_boneTransforms[2].m[3][0], 1.0f);  // the bind transform of the elbow

  const auto clip = AniPoseClip(0.0f);
  const CAniBlendNode node = AniPoseClipNode(clip.get());
  pose.SetBlendTree(&node);
  ASSERT_EQ(pose.m_clipStates.GetCount(), 1u);
  // Slot = channel + 2 x bone.
  std::vector<uint16_t> slots;
  for (const CAniTrackCache& c : pose.m_clipStates[0].GetTrackCaches()) slots.push_back(c.slot);
  EXPECT_EQ(slots, (std::vector<uint16_t>{0, 1, 2, 3}));
  pose.Evaluate();
  // Bone 0 (parent -1) is composed with the root transform.
  EXPECT_FLOAT_EQ(pose.m_boneTransforms[1].m[3][2], 5.0f);
  EXPECT_FLOAT_EQ(pose.m_boneTransforms[2].m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(pose.m_boneTransforms[2].m[3][2], 5.0f);
}

TEST(AniPoseTest, TreeOperations) {
  const auto arm = AniPoseArm();
  CAniSkeletonPose pose(*arm);
  const float quarter = 3.14159265f / 2;
  const auto straight = AniPoseClip(0.0f), bent = AniPoseClip(quarter, 0.0f);
  CAniBlendNode a = AniPoseClipNode(straight.get()), b = AniPoseClipNode(bent.get());
  CAniBlendNode lerp;
  lerp.kind = kAniBlendLerp;
  lerp.left = &a;
  lerp.right = &b;
  pose.SetBlendTree(&lerp);
  lerp.key = 0.0f;
  pose.Evaluate();
  EXPECT_NEAR(AniPoseElbow(pose).first, 1.0f, 1e-6f);
  lerp.key = 1.0f;
  pose.Evaluate();
  // The quarter turn about z, applied to the row vector (1, 0, 0).
  EXPECT_NEAR(AniPoseElbow(pose).first, 0.0f, 1e-6f);
  EXPECT_NEAR(AniPoseElbow(pose).second, -1.0f, 1e-6f);
  lerp.key = 0.5f;
  pose.Evaluate();  // the blended quaternion is normalised: 45 degrees
  EXPECT_NEAR(AniPoseElbow(pose).first, std::sqrt(0.5f), 1e-5f);

  // An Empty right child passes the left result whatever the key.
  CAniBlendNode empty;
  lerp.right = &empty;
  lerp.key = 0.7f;
  pose.SetBlendTree(&lerp);
  pose.Evaluate();
  EXPECT_NEAR(AniPoseElbow(pose).first, 1.0f, 1e-6f);

  // A negative dot product subtracts: -q is the same rotation, so the blend stays at the right clip.
  const float half = quarter / 2;
  const float flipped[4] = {0, 0, -std::sin(half), -std::cos(half)};
  const float origin[4] = {0, 0, 0, 1}, elbow[4] = {1, 0, 0, 1}, none[4] = {0, 0, 0, 1};
  const std::vector<uint8_t> bytes = WriteClipFile({{"Shoulder", 0, {AniPoseKey(0, origin)}},
                                                    {"Shoulder", 1, {AniPoseKey(0, flipped)}},
                                                    {"Elbow", 0, {AniPoseKey(0, elbow)}},
                                                    {"Elbow", 1, {AniPoseKey(0, none)}}},
                                                   1.0f, 0);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CAniAnimation negative;
  ASSERT_TRUE(negative.Read(in));
  CAniBlendNode c = AniPoseClipNode(&negative);
  lerp.left = &b;
  lerp.right = &c;
  lerp.key = 0.5f;
  pose.SetBlendTree(&lerp);
  pose.Evaluate();
  EXPECT_NEAR(AniPoseElbow(pose).first, 0.0f, 1e-5f);
  EXPECT_NEAR(AniPoseElbow(pose).second, -1.0f, 1e-5f);

  // Compose: the right clip's rotation on top of the left, so two quarter turns make a half turn; the
  // elbow's translations (not turned: its own rotation is none) add up to (2, 0.5).
  const auto lifted = AniPoseClip(quarter, 0.5f);
  CAniBlendNode l = AniPoseClipNode(lifted.get()), r = AniPoseClipNode(bent.get());
  CAniBlendNode compose;
  compose.kind = kAniBlendCompose;
  compose.left = &l;
  compose.right = &r;
  pose.SetBlendTree(&compose);
  pose.Evaluate();
  EXPECT_NEAR(AniPoseElbow(pose).first, -2.0f, 1e-5f);
  EXPECT_NEAR(AniPoseElbow(pose).second, -0.5f, 1e-5f);

  // Add sums translations: the elbow's offset counted twice.
  CAniBlendNode add;
  add.kind = kAniBlendAdd;
  add.left = &a;
  add.right = &a;
  CAniBlendNode single;
  single.kind = kAniBlendSingle;
  single.left = &add;
  pose.SetBlendTree(&single);
  EXPECT_EQ(pose.m_clipStates.GetCount(), 2u);
  pose.Evaluate();
  EXPECT_NEAR(AniPoseElbow(pose).first, 2.0f, 1e-5f);
}

TEST(AniPoseTest, TreesDeeperThanTheStackEvaluateTheSurplusAsNothing) {
  const auto arm = AniPoseArm();
  CAniSkeletonPose pose(*arm);
  const auto straight = AniPoseClip(0.0f);
  // A right-leaning chain of Adds over 12 clips keeps 12 results pending at its deepest point.
  std::vector<CAniBlendNode> clips(12, AniPoseClipNode(straight.get()));
  std::vector<CAniBlendNode> adds(11);
  for (size_t i = 0; i < adds.size(); ++i) {
    adds[i].kind = kAniBlendAdd;
    adds[i].left = &clips[i];
    adds[i].right = i + 1 < adds.size() ? &adds[i + 1] : &clips[i + 1];
  }
  pose.SetBlendTree(&adds[0]);
  EXPECT_EQ(pose.m_clipStates.GetCount(), 12u);
  pose.Evaluate();
  EXPECT_LE(CAniWorkStack::Get().top, 0);
  // Eight of the twelve elbow offsets fit the stack.
  EXPECT_NEAR(AniPoseElbow(pose).first, 8.0f, 1e-4f);
}

TEST(AniPoseTest, PlaybackPhasesFadesAndEnds) {
  const auto walk = AniPoseClip(0.0f), wave = AniPoseClip(1.0f);  // length 1 s each
  CAniPlayback p;
  EXPECT_EQ(p.root, &p.nodes[0]);
  EXPECT_EQ(p.nodes[0].kind, kAniBlendEmpty);
  p.Play(walk.get(), false, 0.0f);
  p.Advance(0.5f);
  EXPECT_FLOAT_EQ(p.phase, 0.5f);
  EXPECT_EQ(p.root, &p.nodes[0]);

  p.Play(wave.get(), true, 0.25f);
  p.treeChanged = false;
  p.Advance(0.1f);
  EXPECT_EQ(p.root, &p.nodes[2]);
  EXPECT_NEAR(p.nodes[2].key, 0.6f, 1e-6f);
  EXPECT_NEAR(p.nodes[1].key, 0.6f, 1e-6f);  // the walk fades out from 0.5
  p.Advance(0.2f);
  EXPECT_FALSE(p.fading);
  EXPECT_EQ(p.root, &p.nodes[0]);
  EXPECT_TRUE(p.treeChanged);

  // Not looping: stops just short of the end, and later calls change nothing even mid-fade.
  p.Play(walk.get(), true, 5.0f);
  p.Advance(1.5f);
  EXPECT_FLOAT_EQ(p.phase, CAniPlayback::kEndPhase);
  EXPECT_FALSE(p.playing);
  const float fade = p.fadeRemaining;
  p.Advance(1.0f);
  EXPECT_FLOAT_EQ(p.phase, CAniPlayback::kEndPhase);
  EXPECT_EQ(p.fadeRemaining, fade);

  // Looping 1.25 lengths is at 0.25; speed 2 with 0.1 s equals speed 1 with 0.2 s, fade included.
  CAniPlayback q, r;
  q.Play(walk.get(), false, 0.0f);
  q.SetLoop(true);
  q.Advance(1.25f);
  EXPECT_NEAR(q.phase, 0.25f, 1e-6f);
  q.Play(wave.get(), true, 1.0f);
  r.Play(walk.get(), false, 0.0f);
  r.SetLoop(true);
  r.Advance(1.25f);
  r.Play(wave.get(), true, 1.0f);
  q.speed = 2.0f;
  q.Advance(0.1f);
  r.Advance(0.2f);
  EXPECT_FLOAT_EQ(q.phase, r.phase);
  EXPECT_FLOAT_EQ(q.fadeRemaining, r.fadeRemaining);
  // A clip being faded out stops short of its end and never wraps.
  CAniPlayback out;
  out.Play(walk.get(), false, 0.0f);
  out.SetLoop(true);
  out.Advance(0.5f);
  out.Play(wave.get(), true, 10.0f);
  out.Advance(0.9f);
  EXPECT_FLOAT_EQ(out.previousPhase, CAniPlayback::kFadingOutEndPhase);

  // A cross-fade from nothing: node 1 is Empty, so the tree yields the new clip alone.
  CAniPlayback fresh;
  fresh.Play(wave.get(), true, 0.5f);
  EXPECT_EQ(fresh.nodes[1].kind, kAniBlendEmpty);
  fresh.Advance(0.1f);
  EXPECT_TRUE(std::isfinite(fresh.previousPhase));
  const auto arm = AniPoseArm();
  CAniSkeletonPose pose(*arm);
  pose.SetBlendTree(fresh.root);
  pose.Evaluate();
  EXPECT_NEAR(AniPoseElbow(pose).first, std::cos(1.0f), 1e-5f);
}

TEST(AniPoseTest, ClipsOfNoLengthAndNoClipNeverDivideByZero) {
  const std::vector<uint8_t> bytes = WriteClipFile({}, 0.0f, 0);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CAniAnimation empty;
  ASSERT_TRUE(empty.Read(in));
  for (bool loop : {false, true}) {
    CAniPlayback p;
    p.Play(&empty, false, 0.0f);
    p.SetLoop(loop);
    p.Advance(0.1f);
    EXPECT_TRUE(std::isfinite(p.phase)) << loop;
    EXPECT_EQ(p.playing, loop) << loop;
    p.Play(nullptr, true, 0.0f);
    EXPECT_EQ(p.nodes[0].kind, kAniBlendEmpty);
    p.Advance(0.0f);
    p.Advance(0.1f);
    EXPECT_TRUE(std::isfinite(p.phase) && std::isfinite(p.nodes[2].key)) << loop;
  }
}

TEST(AniPoseTest, ScalarAndSseSetsAgree) {
  // A five-bone chain with keys that turn every joint.
  std::vector<SkeletonWriterBone> bones;
  for (int i = 0; i < 5; ++i) {
    bones.push_back({"Joint" + std::to_string(i), i - 1});
    bones.back().inverseBind[12] = -float(i);
  }
  const std::vector<uint8_t> chunk = WriteSkeletonChunk(bones);
  CBaseMemoryStreamIn in(chunk.data(), uint32_t(chunk.size()), false, false);
  const CAniSkeleton skeleton(in);
  std::vector<ClipWriterTrack> tracks;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Joint" + std::to_string(i);
    ClipWriterTrack rotation{name, 1, {}};
    for (int k = 0; k < 4; ++k) {
      const float a = 0.3f * float(k + i), s = std::sin(a / 2);
      const float q[4] = {0.6f * s, 0.0f, 0.8f * s, std::cos(a / 2)};
      rotation.keys.push_back(AniPoseKey(float(k) / 4.0f, q));
    }
    tracks.push_back(rotation);
    const float offset[4] = {1, 0.1f * float(i), 0, 1};
    tracks.push_back({name, 0, {AniPoseKey(0, offset)}});
  }
  const std::vector<uint8_t> file = WriteClipFile(tracks, 1.0f, 1);
  CBaseMemoryStreamIn clipIn(file.data(), uint32_t(file.size()), false, false);
  CAniAnimation clip;
  ASSERT_TRUE(clip.Read(clipIn));
  CAniBlendNode node = AniPoseClipNode(&clip);
  CAniSkeletonPose scalar(skeleton), sse(skeleton);
  scalar.SetBlendTree(&node);
  sse.SetBlendTree(&node);
  const CAniRoutineSet& s = CAniRoutineSet::ForMode(0);
  const CAniRoutineSet& v = CAniRoutineSet::ForMode(1);
  // On the keys the sampled rotations are the keys' unit quaternions; between them the cubic is not of unit
  // length, and both sets normalise it.
  for (float phase : {0.0f, 0.25f, 0.5f, 0.75f, 0.1f, 0.37f, 0.62f, 0.9f}) {
    node.key = phase;
    s.evaluate(scalar);
    s.palette(scalar);
    v.evaluate(sse);
    v.palette(sse);
    for (uint32_t b = 0; b < 5; ++b)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(scalar.m_palette[b].m[r][c], sse.m_palette[b].m[r][c], 1e-5f) << phase << " bone " << b;
  }
  // Cross-fades half way between rotations 90 and 170 degrees apart: the blended quaternion is short, and
  // both sets still give rigid bones, the elbow one unit from the shoulder.
  const auto arm = AniPoseArm();
  for (float apart : {3.14159265f / 2, 3.14159265f * 170 / 180}) {
    const auto from = AniPoseClip(0.3f), to = AniPoseClip(0.3f + apart);
    CAniBlendNode a = AniPoseClipNode(from.get()), b = AniPoseClipNode(to.get());
    CAniBlendNode lerp;
    lerp.kind = kAniBlendLerp;
    lerp.left = &a;
    lerp.right = &b;
    lerp.key = 0.5f;
    CAniSkeletonPose fadeScalar(*arm), fadeSse(*arm);
    fadeScalar.SetBlendTree(&lerp);
    fadeSse.SetBlendTree(&lerp);
    s.evaluate(fadeScalar);
    s.palette(fadeScalar);
    v.evaluate(fadeSse);
    v.palette(fadeSse);
    for (uint32_t bone = 0; bone < 2; ++bone)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(fadeScalar.m_palette[bone].m[r][c], fadeSse.m_palette[bone].m[r][c], 1e-5f)
              << apart << " bone " << bone;
    for (const CAniSkeletonPose* pose : {&fadeScalar, &fadeSse}) {
      const auto [x, y] = AniPoseElbow(*pose);
      EXPECT_NEAR(std::hypot(x, y), 1.0f, 1e-5f) << apart;
      // The half-way rotation: 0.3 + apart / 2 about z, applied to the row vector (1, 0, 0).
      EXPECT_NEAR(x, std::cos(0.3f + apart / 2), 1e-5f) << apart;
      EXPECT_NEAR(y, -std::sin(0.3f + apart / 2), 1e-5f) << apart;
    }
  }
  // Skinning: one bone at weight 1 is exact; a fourth influence counts in the SSE routine only.
  CMatMatrix44 transforms[2];
  transforms[1].m[3][0] = 10.0f;
  const float positions[8] = {1, 2, 3, 1, 1, 2, 3, 1};
  const CScnSkinVertex skin[2] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0.5f, 0, 0, 0.5f}, {0, 0, 0, 1}}};
  float a[8] = {}, b[8] = {};
  SkinPositionsScalar(a, positions, 2, skin, transforms);
  SkinPositionsSse(b, positions, 2, skin, transforms);
  EXPECT_EQ(a[0], 11.0f);
  EXPECT_EQ(b[0], 11.0f);
  EXPECT_FLOAT_EQ(a[4], 0.5f * 1.0f);  // three influences: half the identity
  EXPECT_FLOAT_EQ(b[4], 6.0f);         // four: the average of 1 and 11
  // The bind pose returns the input.
  const CMatMatrix44 identity[1];
  const CScnSkinVertex bound = {{1, 0, 0, 0}, {0, 0, 0, 0}};
  SkinPositionsScalar(a, positions, 1, &bound, identity);
  EXPECT_EQ(a[1], 2.0f);
  // The palette of an identity skin transform is the three unit rows.
  CAniSkeletonPose idle(skeleton);
  v.palette(idle);
  const float rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  EXPECT_EQ(std::memcmp(idle.m_palette[0].m, rows, sizeof(rows)), 0);
}

TEST(AniPoseTest, TheFeatureByteSelectsTheSet) {
  struct Case {
    uint8_t features;
    int mode;
  };
  for (const Case c : {Case{0x20, 1}, Case{0x60, 1}, Case{0x80, 2}, Case{0x00, 0}}) {
    CDspRoutineTable::ActivatePlain();
    CDspRoutineTable::SelectMode(c.features);
    EXPECT_EQ(CDspRoutineTable::GetMode(), c.mode) << int(c.features);
    EXPECT_EQ(CAniRoutineSet::Current().evaluate, CAniRoutineSet::ForMode(c.mode).evaluate)
        << int(c.features);
    EXPECT_EQ(CAniRoutineSet::Current().skin, c.mode == 1 ? &SkinPositionsSse : &SkinPositionsScalar);
  }
  CDspRoutineTable::SelectMode(0);
  CDspRoutineTable::ActivatePlain();
}

}  // namespace
