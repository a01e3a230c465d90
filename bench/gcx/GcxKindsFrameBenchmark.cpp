// One frame of the library's trails, bolts, sounds and lights against its budget: 100 effects, each with a
// trail of 50 live nodes that gains a point this frame, a bolt of 60 nodes that strikes this frame, a sound
// element and a point light, stepped by their effects' Update. "budgetShare" is the time over 0.3 ms on one
// core, so below 1 meets it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "glowcraft/kinds/CGcxPtlTrailElement.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

using namespace glowcraft;

constexpr int kEffects = 100;

// What the game's sound node does with a play request for a sound still playing: nothing.
struct GcxBenchSilentPlayer : GcxEffectSoundElementResponder {
  void SetPosition(const float[3]) override {}
  void Play(uint32_t, float, float, bool) override {}
  void Stop() override {}
};

struct GcxBenchPlayers : CGcxRecordingEffectResponder {
  GcxBenchSilentPlayer player;
  std::vector<GcxEffectTrailElement*> trails;
  void OnSoundElement(GcxEffectSoundElement* element, int32_t) override {
    if (element) element->SetResponder(&player);
  }
  void OnTrailElement(GcxEffectTrailElement* element, int32_t) override { trails.push_back(element); }
};

const char* const kFrameEffect =
    "version 8\nduration 100\nscale 1\n"
    "element ribbon tral\nkind 1\ncommon flags 17\n"
    "curves color 1 0.9 0.6 0 color 1 0.4 0.1 1 size 0.1 0 size 0.05 1 alpha 1 0 0 0 fade 0.05 0.8 20 5\n"
    "lighting lit 0\ntrail blend 2 nodes 50 lifetime 100 width 0.3\n"
    "element bolt lhgn\nkind 1\ncommon flags 17\n"
    "curves color 0.7 0.8 1 0 color 1 1 1 1 size 0.1 0 size 0.05 1 alpha 1 0 0 0 fade 0.05 0.5 20 2\n"
    "lightning blend 2 nodes 60 lifetime 100 period 0.001 spread 0.05 strip 0.25\n"
    "element boom sdfx\nkind 1\ncommon flags 17\nsound entry 1 0.01 a.wav 6 entry 1 0.01 b.wav 6\n"
    "element glow lgpt\nkind 1\ncommon flags 17\n"
    "light lifetime 1 color 1 0.8 0.5 0 color 1 0.4 0.1 0.5 color 0.3 0.1 0 1 radius 10 0 radius 4 1\n";

void BM_GcxKindsFrame(benchmark::State& state) {
  RegisterParticleKinds();
  CGcxRecordingLayer layer;
  auto* manager = new CGcxManager(layer, 0x13, 1.0f);
  CGcxRecordingTemplateResponder files;
  CFmtEffectFile file;
  std::string error;
  if (!CFmtEffectWriter::Parse(kFrameEffect, file, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  files.files["frame.eff"] = CFmtEffectWriter::Write(file);
  GcxEffectTemplate* effectTemplate = manager->CreateEffectTemplate("frame.eff", &files);
  GcxBenchPlayers players;
  std::vector<GcxEffect*> effects;
  for (int i = 0; i < kEffects; ++i) {
    GcxEffect* effect = effectTemplate->CreateEffect(&players);
    const float at[3] = {float(i % 10) * 5.0f, 0, float(i / 10) * 5.0f};
    effect->SetPosition(at);
    effect->Start(true, 0.0f);
    effects.push_back(effect);
  }
  float point[3] = {0, 0, 0};
  // The trails full of live nodes before the frames measured.
  for (int i = 0; i < 50; ++i) {
    point[1] += 0.1f;
    for (GcxEffectTrailElement* trail : players.trails) trail->AddPoint(point, 0.0f);
  }
  for (auto _ : state) {
    point[1] += 0.1f;
    for (GcxEffectTrailElement* trail : players.trails) trail->AddPoint(point, 0.0f);
    for (GcxEffect* effect : effects) effect->Update(1.0f / 60.0f);
  }
  for (GcxEffect* effect : effects) effect->Release();
  effectTemplate->Release();
  manager->Release();
  state.counters["budgetShare"] = benchmark::Counter(
      double(state.iterations()) * 0.0003, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GcxKindsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
