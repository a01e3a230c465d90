// The level's water queries: one iteration is a frame's 1,000 surface evaluations (goal: at most 0.05 ms
// on one core); building a template with its mean height inside a frame (goal: at most 2 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"

namespace {

const std::string kBenchWaterText =
    "Wave 0.6 90 330 14\nWave 0.3 42 280 10.5\nWave 0.15 11 110 8\nWave 0.1 14.5 150 9\n"
    "Ripple 1 60 90 3.5\nColor 0.1 0.17 0.16 0.35\nFresnel 0.02 1 1.33\nYOffset 0.2\n";

void BM_WaterSurfaceQueries(benchmark::State& state) {
  CBaseMemoryStreamIn stream(kBenchWaterText.data(), uint32_t(kBenchWaterText.size()), false, false);
  const CMtlWaterTemplate water(&stream);
  float time = 0.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < 1000; ++i) {
      float height = 0.0f;
      CMatVector3 normal;
      water.EvaluateSurface(time, CMatVector3(float(i % 40) * 7.3f, 0.0f, float(i / 40) * 5.1f), &height,
                            &normal);
      sum += height + normal.x;
    }
    benchmark::DoNotOptimize(sum);
    time += 0.016f;
  }
}
BENCHMARK(BM_WaterSurfaceQueries)->Unit(benchmark::kMicrosecond);

void BM_WaterTemplateBuild(benchmark::State& state) {
  for (auto _ : state) {
    CBaseMemoryStreamIn stream(kBenchWaterText.data(), uint32_t(kBenchWaterText.size()), false, false);
    CMtlWaterTemplate water(&stream);
    benchmark::DoNotOptimize(water.GetMeanHeight());
  }
}
BENCHMARK(BM_WaterTemplateBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
