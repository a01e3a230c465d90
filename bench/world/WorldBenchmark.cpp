// A world step (Advance of 1/60 s at compression 64, one movement step) over one in-game day on the
// seeded sample island, against the goal of 3.7 us on average (5 ms for the day's 1,350 steps) on one
// core. Side 0 holds Hollins Farm, a player squad of three shuttles between Saltmere and Greystone Pit, the
// garrisons and the army run. The same day without moving squads runs alongside; the difference is what
// travelling costs, most of it navigation-mesh queries. "travelling" counts the squads on the move per step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "bench/world/WorldBenchSetup.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

using namespace Logic::BK;

namespace {

constexpr uint32_t kWorldBenchDay = 86400;
constexpr float kWorldBenchFrame = 1.0f / 60.0f;
// Beside the two towns, outside their areas: the squad walks the island's spine and never attacks.
const CMatVector2 kWorldBenchStops[2] = {{1350.0f, 1580.0f}, {1350.0f, 1040.0f}};

// A data root with the sample's configuration texts and its world navigation mesh.
std::string WorldBenchDataRoot() {
  static const std::string root = [] {
    const std::string dir = (std::filesystem::temp_directory_path() / "ef_bench_world").string();
    WriteWorldBenchDataRoot(EF_WORLD_SOURCE_DIR, dir);
    return dir;
  }();
  return root;
}

struct SWorldBenchCampaign {
  explicit SWorldBenchCampaign(bool moving) : moving(moving) {
    const std::string root = WorldBenchDataRoot();
    system = std::make_unique<CSystem>(root + "\\", root + "\\saves\\", network);
    system->SelectContent(nullptr, false, false);
    system->GetRandom().Seed(2026);
    system->NewGame();
    world = system->GetWorld();
    for (const char* name : {"Ansel Brook", "Corra Fenn", "Dorran Pike"}) {
      if (CWorldCharacter* character = world->FindCharacter(name)) world->HireMercenary(0, *character);
    }
    world->EndOpening();
    CWorldLocations& locations = world->GetWorldMap().GetLocations();
    if (CWorldObjectLocation* farm = locations.FindLocationById(3)) farm->SetOwner(0, *world);
    squad = world->GetTroops().GetPlayerSquad(0);
    ok = world->GetWorldMap().GetNavMesh() != nullptr && squad && squad->members.size() == 3;
    if (!ok) return;
    squad->SetPosition(kWorldBenchStops[0].x, kWorldBenchStops[0].y);
    for (CWorldObjectPlayer* member : squad->members)
      member->SetPosition(squad->position.x, squad->position.y);
    // Without moving squads the army never rolls; the garrisons still grow at midnight.
    if (!moving) world->GetWorldAI().countdown = 1 << 30;
    world->compression = 64;
  }

  // The squad turns at either end; a battle it was drawn into counts as fought in the level at once.
  void Steer() {
    if (!moving) return;
    if (squad->state == SQUAD_IN_BATTLE) {
      for (const auto& battle : world->GetBattles()) {
        for (auto* side : {&battle->attackers, &battle->defenders})
          side->erase(std::remove(side->begin(), side->end(), squad), side->end());
      }
      squad->state = SQUAD_IDLE;
    }
    if (squad->state == SQUAD_IDLE && squad->route.empty()) {
      next = 1 - next;
      squad->RouteTo(kWorldBenchStops[next], 1, false);
    }
  }

  CWorldBenchNetwork network{true};
  std::unique_ptr<CSystem> system;
  CWorld* world = nullptr;
  CWorldObjectPlayerSquad* squad = nullptr;
  bool moving;
  bool ok = false;
  int next = 0;
};

void RunWorldDay(benchmark::State& state, bool moving) {
  double total = 0.0, worst = 0.0;
  int64_t steps = 0;
  double travelling = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SWorldBenchCampaign campaign(moving);
    if (!campaign.ok) {
      state.SkipWithError("the sample world could not be set up");
      return;
    }
    const uint32_t end = campaign.world->seconds + kWorldBenchDay;
    state.ResumeTiming();
    while (campaign.world->seconds < end) {
      campaign.Steer();
      const auto start = std::chrono::steady_clock::now();
      campaign.world->Advance(kWorldBenchFrame);
      const double took =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      total += took;
      worst = std::max(worst, took);
      ++steps;
      for (const auto& sq : campaign.world->GetTroops().GetNPCSquads())
        travelling += sq->state == SQUAD_TRAVELLING;
      travelling += campaign.squad->state == SQUAD_TRAVELLING;
    }
  }
  state.counters["steps_per_day"] = benchmark::Counter(double(steps) / double(state.iterations()));
  state.counters["avg_step_us"] = benchmark::Counter(total / double(std::max<int64_t>(steps, 1)));
  state.counters["worst_step_us"] = benchmark::Counter(worst);
  state.counters["travelling"] = benchmark::Counter(travelling / double(std::max<int64_t>(steps, 1)));
}

void BM_WorldDayTravelling(benchmark::State& state) { RunWorldDay(state, true); }
void BM_WorldDayStanding(benchmark::State& state) { RunWorldDay(state, false); }

BENCHMARK(BM_WorldDayTravelling)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WorldDayStanding)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
