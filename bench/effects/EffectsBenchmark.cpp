// A frame of effects: 100 effect nodes of 4 render elements with 64 particles each, every frame updated
// (CScnNode::Update), added to the render list (the element nodes with them) and their particle stacks
// written, between the bridge's frame begin and end (goal: at most 0.5 ms on one core). The library is the
// scripted stand-in, so what is measured is the game's side. Run: build/release/bench/effects/bench_effects
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "glowcraft/fake/GcxFake.h"

namespace {

constexpr int kBenchEffects = 100;
constexpr int kBenchElements = 4;
constexpr int kBenchParticles = 64;
constexpr double kBenchBudgetSeconds = 0.5e-3;
constexpr char kBenchEffectFile[] = "bench_effects.fx";

void BM_EffectsFrame(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  GcxFake::Reset();
  GcxFake::ElementScript element;
  element.kind = GcxFake::Kind::kEmitter;
  element.primitiveCount = 2 * kBenchParticles;
  element.vertexBindings = 6;
  element.templateBindings = 2;
  element.pixelBindings = 1;
  for (int p = 0; p < kBenchParticles; ++p)
    element.particles.insert(element.particles.end(), {float(p), 0.0f, 1.0f, 0.5f});
  GcxFake::CurrentScript().elements.assign(kBenchElements, element);
  std::ofstream(kBenchEffectFile, std::ios::binary) << "effect";
  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  {
    std::unique_ptr<CEftEffectTemplate> effectTemplate(bridge->LoadEffectTemplate(kBenchEffectFile));
    std::vector<std::unique_ptr<CScnEffectNode>> nodes;
    for (int i = 0; i < kBenchEffects; ++i) {
      CMatMatrix43 at;
      at.translation = CMatVector3(float(i % 10) * 3 - 15, 0, float(i / 10) * 3 + 10);
      nodes.push_back(std::make_unique<CScnEffectNode>(effectTemplate.get(), at));
    }
    for (GcxFake::Effect* effect : GcxFake::Effects()) effect->Start(true, 0);
    display->BeginFrame();
    CDspView* view = display->CreateScreenView(0, 1);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 20}, {0, 5, -10}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
    CScnList list(1000);
    for (auto _ : state) {
      list.BeginFrame(*view, 0, 0);
      bridge->BeginFrame(view->GetParameters());
      for (auto& node : nodes) node->Update(0.016f);
      for (auto& node : nodes) list.AddNode(node.get(), nullptr);
      bridge->EndFrame();
      benchmark::DoNotOptimize(list.GetRecordCount());
    }
    state.counters["records"] = double(list.GetRecordCount());
    // The frame time as a share of the 0.5 ms budget.
    state.counters["budget_share"] =
        benchmark::Counter(double(state.iterations()) * kBenchBudgetSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    view->Release();
    nodes.clear();
  }
  CEftManager::Destroy();
  std::remove(kBenchEffectFile);
  display->Release();
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
