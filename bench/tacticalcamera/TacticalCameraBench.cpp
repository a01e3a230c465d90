// One CCameraController::Update while the player pans with a key held and turns with Alt and the mouse,
// over a 128 x 128 height field of rolling ground, so every update takes its 80 clearance samples. The
// budget: 20 microseconds; the figure is printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "game/game/tactical/CCameraController.h"
#include "game/visual/CHeightfield.h"

namespace {

void BM_TacticalCameraUpdate(benchmark::State& state) {
  CBaseMemoryStreamIn none(nullptr, 0u, false, false);
  Visual::CHeightfield ground(none);
  ground.columns = ground.rows = 128;
  ground.origin[0] = ground.origin[1] = -1280.0f;
  ground.samplesPerUnit[0] = ground.samplesPerUnit[1] = 0.05f;
  ground.heights.resize(128 * 128);
  for (uint32_t z = 0; z < 128; ++z)
    for (uint32_t x = 0; x < 128; ++x)
      ground.heights[x + 128 * z] = 60.0f * std::sin(float(x) * 0.2f) * std::cos(float(z) * 0.15f) + 60.0f;
  CScriptedInput input;
  Game::BK::CCameraController camera(nullptr);
  camera.SetBounds(-1200.0f, -1200.0f, 1200.0f, 1200.0f);
  input.m_keys[32] = 2;  // W held
  input.m_keys[75] = 2;  // left Alt held
  input.m_dx = 3;
  for (auto _ : state) {
    camera.Update(&input, 1.0f / 60.0f, true, true, &ground);
    benchmark::DoNotOptimize(camera.GetViewLimit());
  }
}
BENCHMARK(BM_TacticalCameraUpdate);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ns = reporter.times["BM_TacticalCameraUpdate"];
  std::printf("tactical camera update: %.3f us (budget 20 us, %.1f %% of it)\n", ns / 1e3,
              ns / 1e3 / 20.0 * 100.0);
  benchmark::Shutdown();
  return 0;
}
