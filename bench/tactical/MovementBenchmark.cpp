// 64 soldiers walking Gotos to and fro across the sample harbour, crossing each other's way so that the
// crowding test runs: one level step (CCombat::Update) against the goal of 2 ms on one core. The crowd
// step that runs before it each frame is timed apart, and the ground projection of the walkers alone.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/ProjectToGround.h"

using namespace Logic::BK;

namespace {

constexpr int kMovementBenchSoldiers = 64;
constexpr float kMovementBenchStep = 1.0f / 60.0f;

struct SMovementBenchHarbour : STacticalBenchScene {
  SMovementBenchHarbour() {
    AddQuayGround();
    ok = LoadHarbour(EF_TACTICAL_SOURCE_DIR);
    CreateLevel();
    for (int i = 0; i < kMovementBenchSoldiers; ++i) {
      CWorldCharacter& character = AddCharacter(i + 1, i % 2 == 0 ? 0 : 2, 50);
      character.health = 50.0f;
      character.stamina = 50.0f;
      CPlacement at;
      // Rows of eight on both ends of the quay; each walks to the other end, row by row crossing the rows
      // coming the other way.
      const bool west = (i / 8) % 2 == 0;
      at.position = CMatVector3(west ? 20.0f + float(i % 8) * 6.0f : 230.0f - float(i % 8) * 6.0f, 0.0f,
                                15.0f + float(i / 16) * 22.0f + (west ? 0.0f : 8.0f));
      ends[i][0] = at.position;
      ends[i][1] = CMatVector3(250.0f - at.position.x, 0.0f, at.position.z);
      CPlayer* soldier = AddPlayer(at, character);
      soldiers.push_back(soldier);
      ok = ok && soldier->GetAgent() != nullptr;
    }
  }
  // A soldier without a walk turns round to the other end.
  void KeepWalking() {
    for (int i = 0; i < kMovementBenchSoldiers; ++i) {
      CPlayer* s = soldiers[i];
      if (s->GetAction()) continue;
      leg[i] ^= 1;
      s->SetAction(new CPlayerActionGoto(*level, *s, ends[i][leg[i]], 1, 3.0f));
    }
  }
  int Walking() {
    int n = 0;
    for (CPlayer* s : soldiers) n += s->GetAgent() && s->GetAgent()->GetState() == 1;
    return n;
  }

  bool ok = false;
  std::vector<CPlayer*> soldiers;
  CMatVector3 ends[kMovementBenchSoldiers][2];
  int leg[kMovementBenchSoldiers] = {};
};

using MovementClock = std::chrono::steady_clock;

void BM_MovementLevelStep(benchmark::State& state) {
  SMovementBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  // Two seconds into the walks, so that the rows meet.
  for (int i = 0; i < 120; ++i) {
    harbour.KeepWalking();
    harbour.crowd->Update(kMovementBenchStep);
    harbour.level->Update(kMovementBenchStep);
  }
  int64_t walking = 0, stuck = 0;
  for (auto _ : state) {
    harbour.KeepWalking();
    harbour.crowd->Update(kMovementBenchStep);
    walking += harbour.Walking();
    const auto t0 = MovementClock::now();
    harbour.level->Update(kMovementBenchStep);
    const auto t1 = MovementClock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    for (CPlayer* s : harbour.soldiers) stuck += s->GetCrowding().IsStuck();
  }
  const double steps = double(state.iterations());
  state.counters["soldiers"] = kMovementBenchSoldiers;
  state.counters["rays_per_step"] = 5.0 * double(walking) / steps;
  state.counters["stuck_per_step"] = double(stuck) / steps;
}
BENCHMARK(BM_MovementLevelStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MovementCrowdStep(benchmark::State& state) {
  SMovementBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  for (auto _ : state) {
    harbour.KeepWalking();
    const auto t0 = MovementClock::now();
    harbour.crowd->Update(kMovementBenchStep);
    const auto t1 = MovementClock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    harbour.level->Update(kMovementBenchStep);
  }
}
BENCHMARK(BM_MovementCrowdStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The ground projection of all 64 soldiers, as one level step makes it for walkers.
void BM_MovementGroundProjection(benchmark::State& state) {
  SMovementBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  float sum = 0.0f;
  for (auto _ : state) {
    for (CPlayer* s : harbour.soldiers) sum += ProjectToGround(s->GetPosition()).y;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["rays"] = 5.0 * kMovementBenchSoldiers;
}
BENCHMARK(BM_MovementGroundProjection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
