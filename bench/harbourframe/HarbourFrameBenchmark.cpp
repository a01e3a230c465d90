// One presented frame of the harbour fight on the recording device: the whole assault played through the
// client system, every level frame drawn. Goal: at most 8 ms of the thread's processor time per frame on one
// core (half a 60 Hz frame), mean over the fight. Reported: the mean frame, the client's update (rules and
// presentation) and the drawing (scene collection, shadows, draw submission) per frame, and the draws per
// frame.
//
//   scripts/build release bench_harbourframe && build/release/bench/harbourframe/bench_harbourframe
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "tools/rulesrun/CRulesRun.h"

namespace {

void BM_HarbourFightFramePresented(benchmark::State& state) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-assault.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RulesRun::SScenario scenario;
  std::string error;
  if (!RulesRun::ParseScenario(text.str(), scenario, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RulesRun::SRunOptions options;
  options.present = true;
  for (auto _ : state) {
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
    if (!result.ok || result.presentedFrames == 0) {
      state.SkipWithError(result.ok ? "no frame was drawn" : result.error.c_str());
      return;
    }
    const double frames = double(result.presentedFrames);
    const double update = result.updateSeconds * 1000.0 / frames, render = result.renderSeconds * 1000.0 / frames;
    state.counters["frames"] = frames;
    state.counters["frame_ms"] = update + render;
    state.counters["update_ms"] = update;
    state.counters["render_ms"] = render;
    state.counters["draws_per_frame"] = double(result.draws) / frames;
    state.counters["goal_share"] = (update + render) / 8.0;
  }
}

BENCHMARK(BM_HarbourFightFramePresented)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
