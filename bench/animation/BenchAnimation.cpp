// 64 soldiers of 40 bones: each frame Advance, Evaluate of a two-clip cross-fade (30 keys per track) and
// BuildPalette, with the scalar and the SSE routine sets; CPU skinning of 64 shadow meshes of 1,500
// vertices; and the blend tree against a naive per-bone evaluation (find the bone's tracks by checksum,
// binary-search its keys without hints, fit and blend), which must give the same pose.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniClipState.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/scenewriter/CAnimationWriter.h"

namespace {

// Times three stages of skeletal animation on synthetic data: posing a whole squad, skinning
// vertices on the CPU, and posing one skeleton by blend tree or by brute force. The skeleton and
// both clips are written to memory by the scene writer, then read back through the engine's own
// loaders. They live in one shared squad that the benchmarks treat as constant input, while poses
// and playbacks belong to each benchmark. In each case a blend tree is bound to a pose before it
// is evaluated, and evaluation must come before the palette or skinning reads the result.
constexpr int kSoldiers = 64, kBones = 40, kKeys = 30, kShadowVertices = 1500;

std::string BenchBoneName(int i) { return "Bone" + std::to_string(i); }

struct BenchSquad {
  std::unique_ptr<CAniSkeleton> skeleton;
  std::unique_ptr<CAniAnimation> clips[2];

  BenchSquad() {
    std::vector<SkeletonWriterBone> bones;
    for (int i = 0; i < kBones; ++i) {
      // Parents form a binary tree and come before their children: bone 39 hangs from 19, then 9,
      // 4, 1 and the root 0. The naive pose relies on this order, because it composes each bone
      // from a parent that is already done.
      bones.push_back({BenchBoneName(i), i == 0 ? -1 : (i - 1) / 2});
      bones.back().inverseBind[13] = -0.1f * float(i);
    }
    const std::vector<uint8_t> chunk = WriteSkeletonChunk(bones);
    CBaseMemoryStreamIn in(chunk.data(), uint32_t(chunk.size()), false, false);
    skeleton = std::make_unique<CAniSkeleton>(in);
    for (int c = 0; c < 2; ++c) {
      std::vector<ClipWriterTrack> tracks;
      for (int b = 0; b < kBones; ++b)
        for (uint32_t channel = 0; channel < 2; ++channel) {
          // Tracks carry the bone's name, the same string the skeleton was written with, since
          // tracks and bones are matched by name checksum. Channel 0 holds a translation and
          // channel 1 a rotation quaternion.
          ClipWriterTrack t{BenchBoneName(b), channel, {}};
          for (int k = 0; k < kKeys; ++k) {
            ClipWriterKey key;
            // Key times are fractions of the clip, from 0 at the first key to 1 at key 29.
            key.time = float(k) / float(kKeys - 1);
            const float a = 0.05f * float(k + b) * float(c + 1);
            if (channel == 0) {
              key.value[0] = 0.1f * std::sin(a);
              key.value[1] = 0.1f;
              key.tangent[0] = 0.2f;
            } else {
              // A unit quaternion turning by a about the x axis. Key 10 of bone 10 in the second
              // clip has a = 0.05 x 20 x 2 = 2 radians, twice the first clip's angle.
              key.value[0] = std::sin(a / 2);
              key.value[3] = std::cos(a / 2);
            }
            t.keys.push_back(key);
          }
          tracks.push_back(t);
        }
      const std::vector<uint8_t> file = WriteClipFile(tracks, 1.2f + 0.3f * float(c), 1);
      CBaseMemoryStreamIn clipIn(file.data(), uint32_t(file.size()), false, false);
      clips[c] = std::make_unique<CAniAnimation>();
      clips[c]->Read(clipIn);
    }
  }
};

// Built on the first call, which each benchmark makes before its timed loop, so writing and
// loading the data is not measured. It lives until the program exits, so poses and playbacks can
// hold plain pointers into it.
BenchSquad& Squad() {
  static BenchSquad squad;
  return squad;
}

void BM_AnimateSquad(benchmark::State& state) {
  const CAniRoutineSet& set = CAniRoutineSet::ForMode(int(state.range(0)));
  BenchSquad& squad = Squad();
  std::vector<std::unique_ptr<CAniSkeletonPose>> poses;
  std::vector<std::unique_ptr<CAniPlayback>> playbacks;
  for (int s = 0; s < kSoldiers; ++s) {
    poses.push_back(std::make_unique<CAniSkeletonPose>(*squad.skeleton));
    playbacks.push_back(std::make_unique<CAniPlayback>());
    playbacks.back()->Play(squad.clips[0].get(), false, 0.0f);
    playbacks.back()->SetLoop(true);
    // Moves the first clip on before the second starts, so the soldiers are out of step: soldier
    // 63 is 0.63 s ahead of soldier 0.
    playbacks.back()->Advance(0.01f * float(s));
    // A fade longer than any run keeps both clips in every tree.
    playbacks.back()->Play(squad.clips[1].get(), true, 1e9f);
    playbacks.back()->SetLoop(true);
  }
  for (auto _ : state) {
    for (int s = 0; s < kSoldiers; ++s) {
      CAniPlayback& p = *playbacks[s];
      p.Advance(1.0f / 60.0f);
      // The pose is bound again only when the playback reports a changed tree. The flag is cleared
      // here by the caller; left set, it would add a rebind to each frame.
      if (p.treeChanged) {
        poses[s]->SetBlendTree(p.root);
        p.treeChanged = false;
      }
      set.evaluate(*poses[s]);
      set.palette(*poses[s]);
    }
    benchmark::DoNotOptimize(poses[0]->m_palette[kBones - 1].m[0][3]);
  }
  state.SetLabel(state.range(0) ? "SSE set" : "scalar set");
}
// One iteration is a frame of the whole squad, so divide by 64 for the cost of a soldier.
BENCHMARK(BM_AnimateSquad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SkinShadowMeshes(benchmark::State& state) {
  const CAniRoutineSet& set = CAniRoutineSet::ForMode(int(state.range(0)));
  BenchSquad& squad = Squad();
  CAniSkeletonPose pose(*squad.skeleton);
  // The pose is given this local node's address, so the node has to stay alive until evaluate has
  // run.
  CAniBlendNode node;
  node.kind = kAniBlendClip;
  node.clip = squad.clips[0].get();
  node.key = 0.4f;
  pose.SetBlendTree(&node);
  set.evaluate(pose);
  std::vector<float> positions(4 * kShadowVertices), out(4 * kShadowVertices);
  std::vector<CScnSkinVertex> skin(kShadowVertices);
  for (int v = 0; v < kShadowVertices; ++v) {
    // The product is taken before the remainder: vertex 1000 with c = 1 gives 2000 % 977 = 46, so
    // 0.046. Coordinates stay between 0 and 0.976.
    for (int c = 0; c < 3; ++c) positions[4 * v + c] = 0.001f * float(v * (c + 1) % 977);
    positions[4 * v + 3] = 1.0f;
    // Weights fall from largest to smallest and sum to 1. The bone indices wrap at 40 and stay
    // distinct: vertex 39 uses bones 39, 0, 6 and 12.
    skin[v] = {{0.4f, 0.3f, 0.2f, 0.1f}, {v % kBones, (v + 1) % kBones, (v + 7) % kBones, (v + 13) % kBones}};
  }
  for (auto _ : state) {
    for (int s = 0; s < kSoldiers; ++s)
      set.skin(out.data(), positions.data(), kShadowVertices, skin.data(), pose.m_skinTransforms.GetData());
    benchmark::DoNotOptimize(out[4 * (kShadowVertices - 1)]);
  }
  state.SetLabel(state.range(0) ? "SSE set, four influences" : "scalar set, three influences");
}
BENCHMARK(BM_SkinShadowMeshes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Per bone: find both clips' tracks by checksum, search their keys without hints, fit, blend, compose.
void BenchNaivePose(const BenchSquad& squad, const float phases[2], float weight, CAniSkeletonPose& pose) {
  const CAniSkeleton& skeleton = *squad.skeleton;
  for (uint32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
    const uint32_t checksum =
        skeleton.GetNameRecord(uint32_t(skeleton.GetBoneRecord(b).NameIndex())).checksum;
    // Indexed by clip, channel and component. A channel without a track keeps its default, a zero
    // translation or the identity rotation; the 1 in the translation's fourth place is not read.
    float value[2][2][4] = {{{0, 0, 0, 1}, {0, 0, 0, 1}}, {{0, 0, 0, 1}, {0, 0, 0, 1}}};
    for (int c = 0; c < 2; ++c) {
      const CAniAnimation& clip = *squad.clips[c];
      for (uint32_t t = 0; t < clip.GetTrackCount(); ++t) {
        // No early exit after a match, because a bone has one track per channel. With 80 tracks in
        // each clip, a pose costs 6,400 checksum comparisons.
        if (clip.GetTrack(t).boneChecksum != checksum) continue;
        CAniTrackCache cache;
        cache.track = uint16_t(t);
        cache.keyHint = 65535;
        const float x = CAniClipState::WrapPhase(clip.GetMode(), phases[c]);
        CAniClipState::Fit(clip, cache, x);
        // Turns the clip phase into a position within the fitted key segment, 0 at its start; the
        // cubic below then yields D there.
        const float u = (x - cache.start) * cache.inverseSpan;
        float* out = value[c][clip.GetTrack(t).channel];
        for (int j = 0; j < 4; ++j)
          out[j] = ((cache.A[j] * u + cache.B[j]) * u + cache.C[j]) * u + cache.D[j];
      }
    }
    float t[3], q[4];
    for (int j = 0; j < 3; ++j) t[j] = value[0][0][j] * (1 - weight) + value[1][0][j] * weight;
    const float* q0 = value[0][1];
    const float* q1 = value[1][1];
    const float dot = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
    // q and -q are the same rotation, so the second is negated when the dot product is not
    // positive, which blends along the shorter arc. With weight 0.3 and a negative dot, the result
    // is 0.7 q0 - 0.3 q1.
    for (int j = 0; j < 4; ++j) q[j] = q0[j] * (1 - weight) + q1[j] * (dot > 0 ? weight : -weight);
    float r[3][3];
    QuaternionToMatrix(q, r);
    const CAniSkeleton::BoneRecord& record = skeleton.GetBoneRecord(b);
    CMatMatrix44& bone = pose.m_boneTransforms[b + 1];
    // Bone transforms are stored one place up, so a root with parent -1 reads entry 0 as its
    // parent.
    ComposeWithParent(r, t, pose.m_boneTransforms[size_t(record.Parent() + 1)], bone);
    const float inverseBind[3][3] = {{record.m[0], record.m[1], record.m[2]},
                                     {record.m[4], record.m[5], record.m[6]},
                                     {record.m[8], record.m[9], record.m[10]}};
    ComposeWithParent(inverseBind, &record.m[12], bone, pose.m_skinTransforms[b]);
  }
}

// The tree's pose: the current clip left, the previous right, the previous weighing `weight`.
struct BenchTreePose {
  // The lerp node points at its sibling nodes and the pose is given the lerp node's address, so a
  // copied or moved object would still refer to the old one's nodes.
  explicit BenchTreePose(const BenchSquad& squad) : pose(*squad.skeleton) {
    nodes[0].kind = nodes[1].kind = kAniBlendClip;
    nodes[0].clip = squad.clips[0].get();
    nodes[1].clip = squad.clips[1].get();
    nodes[2].kind = kAniBlendLerp;
    nodes[2].left = &nodes[0];
    nodes[2].right = &nodes[1];
    pose.SetBlendTree(&nodes[2]);
  }
  // Rewrites only the keys of the tree bound in the constructor. A key is the phase in a clip node
  // and the right side's weight in the lerp node.
  void Evaluate(const float phases[2], float weight) {
    nodes[0].key = phases[0];
    nodes[1].key = phases[1];
    nodes[2].key = weight;
    CAniRoutineSet::ForMode(0).evaluate(pose);
  }
  CAniBlendNode nodes[3];
  CAniSkeletonPose pose;
};

void BM_PoseTreeAgainstNaive(benchmark::State& state) {
  const bool naive = state.range(0) != 0;
  BenchSquad& squad = Squad();
  BenchTreePose tree(squad);
  CAniSkeletonPose naivePose(*squad.skeleton);
  // Both ways must agree before either is timed.
  for (float phase = 0.0f; phase < 1.0f; phase += 0.037f) {
    // The clips run in opposite directions, so the 28 poses checked pair early keys with late
    // ones; the first pair is 0 and 1, both ends of the range.
    const float phases[2] = {phase, 1.0f - phase};
    tree.Evaluate(phases, 0.3f);
    BenchNaivePose(squad, phases, 0.3f, naivePose);
    for (uint32_t b = 0; b <= kBones; ++b)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
          if (std::fabs(tree.pose.m_boneTransforms[b].m[r][c] - naivePose.m_boneTransforms[b].m[r][c]) >
              1e-5f) {
            state.SkipWithError("the naive pose differs from the tree's");
            return;
          }
  }
  float phase = 0.0f;
  for (auto _ : state) {
    phase += 1.0f / 60.0f;
    if (phase >= 1.0f) phase -= 1.0f;
    // The second clip moves at half speed, so the two seldom sit in the same key segment.
    const float phases[2] = {phase, phase * 0.5f};
    if (naive)
      BenchNaivePose(squad, phases, 0.3f, naivePose);
    else
      tree.Evaluate(phases, 0.3f);
    benchmark::DoNotOptimize(naive ? naivePose.m_boneTransforms[kBones].m[3][0]
                                   : tree.pose.m_boneTransforms[kBones].m[3][0]);
  }
  state.SetLabel(naive ? "naive per-bone evaluation" : "blend tree, scalar set");
}
// One iteration here is a single pose, unlike the squad benchmark's 64.
BENCHMARK(BM_PoseTreeAgainstNaive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
