// 32 soldiers of 40 bones walking: one benchmark iteration is one frame of every soldier's animation
// controller update (playback step, the staggered pose evaluation of every third frame, the copy into
// the shadow pose), against a plain loop that makes exactly the same CAniSkeletonPose::Evaluate and
// BuildPalette calls on the same frames, at the same phases.
// Goal: the controllers take at most 1.25 x the plain loop (printed as a ratio after the runs, from the
// fastest of each one's repetitions, as the machine is shared).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "game/game/tactical/CPlayerAnimation.h"
#include "tools/scenewriter/CAnimationWriter.h"

namespace {

constexpr int kSoldiers = 32, kBones = 40, kKeys = 30;
constexpr float kFrame = 1.0f / 60.0f;

struct Squad {
  std::unique_ptr<CAniSkeleton> skeleton;
  std::unique_ptr<CAniAnimation> walk;
  Squad() {
    std::vector<SkeletonWriterBone> bones;
    for (int i = 0; i < kBones; ++i) bones.push_back({"Bone" + std::to_string(i), i == 0 ? -1 : (i - 1) / 2});
    const std::vector<uint8_t> chunk = WriteSkeletonChunk(bones);
    CBaseMemoryStreamIn in(chunk.data(), uint32_t(chunk.size()), false, false);
    skeleton = std::make_unique<CAniSkeleton>(in);
    std::vector<ClipWriterTrack> tracks;
    for (int b = 0; b < kBones; ++b)
      for (uint32_t channel = 0; channel < 2; ++channel) {
        ClipWriterTrack t{"Bone" + std::to_string(b), channel, {}};
        for (int k = 0; k < kKeys; ++k) {
          ClipWriterKey key;
          key.time = float(k) / float(kKeys - 1);
          const float a = 0.05f * float(k + b);
          if (channel == 0) {
            key.value[0] = 0.1f * std::sin(a);
            key.value[1] = 0.1f;
          } else {
            key.value[0] = std::sin(a / 2);
            key.value[3] = std::cos(a / 2);
          }
          t.keys.push_back(key);
        }
        tracks.push_back(t);
      }
    const std::vector<uint8_t> file = WriteClipFile(tracks, 1.2f, 1);
    CBaseMemoryStreamIn clipIn(file.data(), uint32_t(file.size()), false, false);
    walk = std::make_unique<CAniAnimation>();
    walk->Read(clipIn);
  }
};

Squad& TheSquad() {
  static Squad squad;
  return squad;
}

bool Refreshes(uint32_t id, uint32_t frame) { return (id + frame) % 3 == 0; }

void BM_Controllers(benchmark::State& state) {
  Squad& squad = TheSquad();
  std::vector<std::unique_ptr<CAniSkeletonPose>> poses, shadows;
  std::vector<std::unique_ptr<Game::BK::CPlayerAnimation>> controllers;
  for (int s = 0; s < kSoldiers; ++s) {
    poses.push_back(std::make_unique<CAniSkeletonPose>(*squad.skeleton));
    shadows.push_back(std::make_unique<CAniSkeletonPose>(*squad.skeleton));
    controllers.push_back(std::make_unique<Game::BK::CPlayerAnimation>(nullptr, nullptr, nullptr, 0));
    CAniPlayback& playback = controllers.back()->GetPlayback();
    playback.Play(squad.walk.get(), false, 0.0f);
    playback.SetLoop(true);
    playback.Advance(0.037f * float(s));
  }
  const CMatMatrix43 at;
  uint32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int s = 0; s < kSoldiers; ++s)
      controllers[size_t(s)]->Update(kFrame, true, poses[size_t(s)].get(), at, shadows[size_t(s)].get(),
                                     uint32_t(s), frame);
    benchmark::DoNotOptimize(shadows[0]->m_palette[kBones - 1].m[0][3]);
  }
  state.SetLabel("controller updates");
}
BENCHMARK(BM_Controllers)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(6);

void BM_PlainEvaluations(benchmark::State& state) {
  Squad& squad = TheSquad();
  std::vector<std::unique_ptr<CAniSkeletonPose>> poses;
  std::vector<std::unique_ptr<CAniPlayback>> playbacks;
  for (int s = 0; s < kSoldiers; ++s) {
    poses.push_back(std::make_unique<CAniSkeletonPose>(*squad.skeleton));
    playbacks.push_back(std::make_unique<CAniPlayback>());
    playbacks.back()->Play(squad.walk.get(), false, 0.0f);
    playbacks.back()->SetLoop(true);
    playbacks.back()->Advance(0.037f * float(s));
    poses.back()->SetBlendTree(playbacks.back()->root);
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int s = 0; s < kSoldiers; ++s) {
      // The playbacks move on as the controllers' do, so each evaluation samples the same phase.
      playbacks[size_t(s)]->Advance(kFrame);
      if (!Refreshes(uint32_t(s), frame)) continue;
      poses[size_t(s)]->Evaluate();
      poses[size_t(s)]->BuildPalette();
    }
    benchmark::DoNotOptimize(poses[0]->m_palette[kBones - 1].m[0][3]);
  }
  state.SetLabel("the same evaluations alone");
}
BENCHMARK(BM_PlainEvaluations)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(6);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double controllers = reporter.times["BM_Controllers"], plain = reporter.times["BM_PlainEvaluations"];
  if (plain > 0)
    std::printf("controllers / plain evaluations: %.3f (goal at most 1.25)\n", controllers / plain);
  benchmark::Shutdown();
  return 0;
}
