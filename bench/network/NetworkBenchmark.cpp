// The network main object's per-frame update with all its managers over a headless platform client, online,
// with the game's 32 statistics and 22 achievements registered. Goal: at most 20 µs on one core (0.12 % of
// a 60 Hz frame); "budget" reports the share of it one update takes (1.0 is the whole budget).
#include <benchmark/benchmark.h>

#include <string>

#include "game/network/CMainSteam.h"
#include "platform/steam/SteamUniverse.h"

namespace {

constexpr double kNetworkBenchBudgetSeconds = 20e-6;

void BM_NetworkMainUpdate(benchmark::State& state) {
  Steam::CUniverse universe(1);
  Steam::CClient& client = universe.AddClient("bench");
  Network::CMainSteam main(client);
  Network::CSettings settings;
  settings.m_appId = 1;
  main.Initialise(settings);
  for (int32_t id = 0; id < 32; ++id)
    main.RegisterStatistic(id, "STAT" + std::to_string(id), Network::Statistic::CValue::Int(0));
  for (int32_t id = 62; id <= 83; ++id) main.RegisterAchievement(id, "ACH_" + std::to_string(id));
  main.Update(1.0f / 60.0f);
  if (main.GetState() != 1) state.SkipWithError("the services did not come online");
  for (auto _ : state) main.Update(1.0f / 60.0f);
  state.counters["budget"] = benchmark::Counter(double(state.iterations()) * kNetworkBenchBudgetSeconds,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NetworkMainUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
