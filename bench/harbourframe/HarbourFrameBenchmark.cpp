// One presented frame of the harbour fight on the recording device: the whole assault played through the
// client system, every level frame drawn. Goal: at most 8 ms of the thread's processor time per frame on one
// core (half a 60 Hz frame), mean over the fight. Reported: the mean frame, the client's update (rules and
// presentation) and the drawing (scene collection, shadows, draw submission) per frame, and the draws per
// frame.
//
//
// The same fight's first 600 frames in a window on the GL face (unpaced; under Xvfb the software
// rasteriser's threads draw): the main thread's processor time per presented frame, mean and 95th
// percentile, with what the GL face sent per frame (draws, state changes, uploads) and the frame rate.
//
//   scripts/build release bench_harbourframe && build/release/bench/harbourframe/bench_harbourframe
//   DISPLAY=:N taskset -c A,B build/release/bench/harbourframe/bench_harbourframe --benchmark_filter=Window
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

#include "tools/rulesrun/CRulesRun.h"

namespace {

// The sample's harbour assault; false, with the benchmark skipped, when it does not read.
bool LoadAssault(benchmark::State& state, RulesRun::SScenario& scenario) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-assault.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (RulesRun::ParseScenario(text.str(), scenario, error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

void BM_HarbourFightFramePresented(benchmark::State& state) {
  RulesRun::SScenario scenario;
  if (!LoadAssault(state, scenario)) return;
  RulesRun::SRunOptions options;
  options.present = true;
  for (auto _ : state) {
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
    if (!result.ok || result.presentedFrames == 0) {
      state.SkipWithError(result.ok ? "no frame was drawn" : result.error.c_str());
      return;
    }
    const double frames = double(result.presentedFrames);
    const double update = result.updateSeconds * 1000.0 / frames,
                 render = result.renderSeconds * 1000.0 / frames;
    state.counters["frames"] = frames;
    state.counters["frame_ms"] = update + render;
    state.counters["update_ms"] = update;
    state.counters["render_ms"] = render;
    state.counters["draws_per_frame"] = double(result.draws) / frames;
    state.counters["goal_share"] = (update + render) / 8.0;
  }
}

BENCHMARK(BM_HarbourFightFramePresented)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HarbourFightWindowFrame(benchmark::State& state) {
  RulesRun::SScenario scenario;
  if (!LoadAssault(state, scenario)) return;
  RulesRun::SRunOptions options;
  options.window = true;
  options.paced = false;
  options.levelTimeLimit = 10.0f;  // 600 frames
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.ok || result.frameSeconds.empty()) {
      state.SkipWithError(result.ok ? "no frame was drawn" : result.error.c_str());
      return;
    }
    std::vector<float> frames = result.frameSeconds;
    const double n = double(frames.size());
    const double mean = std::accumulate(frames.begin(), frames.end(), 0.0) * 1000.0 / n;
    std::sort(frames.begin(), frames.end());
    const double p95 = double(frames[std::min(frames.size() - 1, size_t(n * 0.95))]) * 1000.0;
    state.counters["frames"] = n;
    state.counters["main_ms_mean"] = mean;
    state.counters["main_ms_p95"] = p95;
    state.counters["draws_per_frame"] = double(result.glDraws) / n;
    state.counters["state_changes_per_frame"] = double(result.glStateChanges) / n;
    state.counters["uploads_per_frame"] = double(result.glUploads) / n;
    // The frame rate in the level, and the whole run's wall time (the march and the level's load included).
    state.counters["fps"] = result.presentWallSeconds > 0.0 ? (n - 1.0) / result.presentWallSeconds : 0.0;
    state.counters["run_s"] = wall;
  }
}

BENCHMARK(BM_HarbourFightWindowFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
