// The planning mode's two costly pieces on the sample harbour with 24 soldiers standing about:
// - the cursor's target context when nothing lies near the cursor ray, so the sweep casts all of its 161
//   rays after the world ray: at most 0.5 ms, a thirty-third of a 60 Hz frame;
// - six unalerted soldiers' sight cones and fans, from the posting at the pause until the last has been
//   collected: at most 3 s. The workers pause 10 ms after every 1000 rays and take a request per 50 ms,
//   so this is mostly their pacing, timed on the wall clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/display/BenchDisplayStart.h"
#include "bench/tactical/TacticalBenchScene.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/physics/CPskMaterial.h"
#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/game/tactical/CSightCones.h"
#include "game/logic/tests/StandingBody.h"

namespace {

constexpr double kSweepBudgetSeconds = 0.5e-3;
constexpr double kConesBudgetSeconds = 3.0;
constexpr int kTargetingSoldiers = 24;
constexpr int kTargetingCones = 6;

struct STargetingBench {
  STargetingBench() {
    const std::string root = EF_TACTICAL_SOURCE_DIR;
    scene.perception.Parse(Logic::BK::STacticalBenchScene::ReadSampleText(root, "configs/perception.txt"));
    ready = scene.LoadHarbour(root);
    if (!ready) return;
    scene.CreateWalledLevel(grid);
    // The quay is ground the cursor designates.
    scene.physics->GetMaterial("quay")->m_surfaceFlags = Game::BK::CPlayerTargetContext::kDesignatedSurface;
    body = scene.physics->CreateMaterial("body");
    for (int i = 0; i < kTargetingSoldiers; ++i) {
      Logic::BK::CPlacement at;
      at.position = CMatVector3(20.0f + float(i % 6) * 50.0f, 0.0f, 20.0f + float(i / 6) * 45.0f);
      Logic::BK::CWorldCharacter& c = scene.AddCharacter(i + 1, i == 0 ? 0 : 2, 60);
      Logic::BK::CPlayer* p = scene.AddPlayer(at, c);
      LogicTest::GiveStandingBody(*scene.physics, body, *p);
      p->SetAlertLevel(1);
      soldiers[p->GetId()] = p;
      shown[p->GetId()] = true;
    }
  }
  Logic::BK::STacticalBenchScene scene;
  std::unique_ptr<Logic::BK::CGrid> grid;
  CPskMaterial* body = nullptr;
  std::map<int32_t, Logic::BK::CPlayer*> soldiers;
  Game::BK::CShownSoldiers shown;
  bool ready = false;
};

double g_conesSeconds = -1.0;

void BM_FullSweep(benchmark::State& state) {
  STargetingBench bench;
  if (!bench.ready) {
    state.SkipWithError("the harbour's navigation scene does not load");
    return;
  }
  Logic::BK::CPlayer* acting = bench.soldiers.begin()->second;
  // From the camera's height onto open quay between the soldiers: no one within the sweep's 2 units.
  const CMatVector3 origin(150, 150, -50), target(135, 0, 60);
  const CMatVector3 direction = (target - origin).Normalized();
  const std::vector<Visual::CGroup*> seeThrough;
  {
    Game::BK::CPlayerTargetContext c(seeThrough, acting, bench.shown, bench.scene.level.get(), direction,
                                     origin, true, Game::BK::None, -1, 4);
    if (!c.IsValid() || c.GetAction() != Game::BK::Move || c.GetTargetId() != -1 || c.GetItemId() != -1) {
      state.SkipWithError("the cursor does not rest on open ground");
      return;
    }
  }
  for (auto _ : state) {
    Game::BK::CPlayerTargetContext c(seeThrough, acting, bench.shown, bench.scene.level.get(), direction,
                                     origin, true, Game::BK::None, -1, 4);
    benchmark::DoNotOptimize(c.GetPoint());
  }
}
BENCHMARK(BM_FullSweep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SixConesReady(benchmark::State& state) {
  STargetingBench bench;
  if (!bench.ready) {
    state.SkipWithError("the harbour's navigation scene does not load");
    return;
  }
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    std::map<int32_t, Logic::BK::CPlayer*> six;
    for (auto it = bench.soldiers.begin(); it != bench.soldiers.end() && six.size() < size_t(kTargetingCones);
         ++it)
      if (it->second->GetSide() != 0) six.insert(*it);
    Game::BK::CSightCones cones(
        nullptr, [&bench] { return bench.scene.level.get(); },
        [](int32_t) -> Logic::BK::CPlayerControl* { return nullptr; });
    double worst = 0.0;
    for (auto _ : state) {
      cones.Clear();
      const auto start = std::chrono::steady_clock::now();
      cones.PostRequests(six, {});
      size_t entries = 0;
      while (entries < 2 * six.size()) {
        CBaseThread::Sleep(1);
        cones.Collect(0.0f);
        entries = 0;
        for (const auto& b : cones.GetBatches()) entries += b->entries.size();
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(seconds);
      worst = std::max(worst, seconds);
    }
    g_conesSeconds = worst;
  }
  display->Release();
}
BENCHMARK(BM_SixConesReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times.count("BM_FullSweep")) {
    const double sweep = reporter.times["BM_FullSweep"] * 1e-6;  // reported in microseconds
    std::printf("full sweep: %.3f ms (budget %.1f ms, %s)\n", sweep * 1e3, kSweepBudgetSeconds * 1e3,
                sweep <= kSweepBudgetSeconds ? "met" : "missed");
  }
  if (g_conesSeconds >= 0)
    std::printf("six cones ready: %.2f s at worst of 3 (budget %.1f s, %s)\n", g_conesSeconds,
                kConesBudgetSeconds, g_conesSeconds <= kConesBudgetSeconds ? "met" : "missed");
  return 0;
}
