// One rules step of the harbour with 64 soldiers, each with its local control, three queued commands and
// a running action: body points, the army's controls and the level step, against the goal of 1 ms on one
// core. The crowd step that the rules root runs between them is measured apart.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tactical/CPlayerControl.h"

using namespace Logic::BK;

namespace {

constexpr int kTacticalBenchSoldiers = 64;
constexpr float kTacticalBenchStep = 1.0f / 60.0f;

struct STacticalBenchHarbour : STacticalBenchScene {
  STacticalBenchHarbour() {
    ok = LoadHarbour(EF_TACTICAL_SOURCE_DIR);
    CreateLevel();
    army = std::make_unique<CArmy>(random, "");
    for (int i = 0; i < kTacticalBenchSoldiers; ++i) {
      CWorldCharacter& character = AddCharacter(i + 1, i % 2 == 0 ? 0 : 2, 50);
      character.health = 50.0f;
      CPlacement at;
      at.position = CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 20.0f + float(i / 16) * 20.0f);
      CPlayer* soldier = AddPlayer(at, character);
      CPlayerControlLocal* control = army->AddLocalControl(*soldier, *level, -1);
      soldier->SetAction(new CPlayerActionWait(*level, *soldier, 1.0e6f));
      control->SetPlanning(true);
      for (int w = 0; w < 3; ++w) control->QueueWait(1.0f + float(w));
      ok = ok && soldier->GetAgent() != nullptr;
    }
  }
  void RulesStep() {
    level->UpdateBodyPoints();
    army->Update(false, kTacticalBenchStep, level.get());
    level->Update(kTacticalBenchStep);
  }

  bool ok = false;
  std::unique_ptr<CArmy> army;
};

void BM_TacticalRulesStep(benchmark::State& state) {
  STacticalBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  for (auto _ : state) harbour.RulesStep();
  state.counters["soldiers"] = kTacticalBenchSoldiers;
}
BENCHMARK(BM_TacticalRulesStep)->Unit(benchmark::kMicrosecond);

void BM_TacticalCrowdStep(benchmark::State& state) {
  STacticalBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  for (auto _ : state) harbour.crowd->Update(kTacticalBenchStep);
}
BENCHMARK(BM_TacticalCrowdStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
