// The effects manager's construction and release on the recording layer (the shared buffers with their
// random records, uploads included) against one frame at 60 Hz: "frameShare" is the part of 16.7 ms one
// manager takes, so below 1 fits a frame.
#include <benchmark/benchmark.h>

#include "glowcraft/Gcx.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"

namespace {

void BM_GcxManagerCreateRelease(benchmark::State& state) {
  glowcraft::CGcxRecordingLayer layer;
  for (auto _ : state) {
    GcxManager* manager = GcxManager::Create(layer, 0x13, 1.0f);
    benchmark::DoNotOptimize(manager);
    manager->Release();
    layer.ClearCalls();
  }
  // Seconds per manager times 60 frames a second.
  state.counters["frameShare"] = benchmark::Counter(
      double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GcxManagerCreateRelease)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
