// The harbour with 64 soldiers, 32 of side 0 and 32 of side 2. Per step: the human knowledge's update,
// in which each side-0 soldier shares 32 player and 8 item records, and the trigger areas over 8 areas,
// against 0.3 ms; and 64 cover-point queries of radius 50, against 1.0 ms. One core, optimised build.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelAreas.h"

using namespace Logic::BK;

namespace {

constexpr int kPopulationBenchSoldiers = 64;
constexpr int kPopulationBenchAreas = 8;
constexpr float kPopulationBenchStep = 1.0f / 60.0f;

// No physics: the timed work casts no ray.
struct SPopulationBenchHarbour : STacticalBenchScene {
  SPopulationBenchHarbour() : STacticalBenchScene(false) {
    ok = LoadHarbour(EF_POPULATION_SOURCE_DIR);
    grid = std::make_unique<CGrid>(&mesh);
    // Cover in a quarter of the directions: every lattice point keeps its intervals.
    grid->SetCoverProbe([](int, float angle) { return angle > 0.0f && angle < 1.6f; });
    grid->Build();
    CreateLevel(grid.get());
    for (int i = 0; i < kPopulationBenchSoldiers; ++i) {
      CWorldCharacter& character = AddCharacter(i + 1, i % 2 == 0 ? 0 : 2, std::nullopt);
      CPlacement at;
      at.position = CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 20.0f + float(i / 16) * 20.0f);
      soldiers.push_back(AddPlayer(at, character));
    }
    for (int a = 0; a < kPopulationBenchAreas; ++a) {
      auto& area = areas.emplace_back(std::make_unique<Logic::CObject>());
      area->m_type = 1;
      area->m_name = "area " + std::to_string(a);
      area->m_position = CMatVector3(float(a) * 35.0f, -1.0f, 150.0f);
      area->m_halfExtent = CMatVector3(15.0f, 10.0f, 15.0f);
      level->GetAreas().Add({area.get(), -1});
    }
    ok = ok && !grid->GetCells().empty();
  }
  // The level goes while its grid is still there.
  ~SPopulationBenchHarbour() { level.reset(); }

  // What each side-0 soldier noticed since the last step: 32 soldiers and 8 items. The soldiers' own step
  // would have taken the character events of the last step.
  void FillPerceptions() {
    for (CPlayer* soldier : soldiers) {
      soldier->GetCharacter().events.Clear();
      if (soldier->GetSide() != 0) continue;
      CKnowledge& k = soldier->GetPerception()->GetKnowledge();
      for (int r = 0; r < 32; ++r) {
        CKnowledgePlayer p;
        p.observedId = 1 + (2 * r + 1) % kPopulationBenchSoldiers;
        p.side = 2;
        p.kind = PERCEIVED_SEEN;
        p.age = 0.1f * float(r % 7);
        p.position = CMatVector3(float(r) * 8.0f, 0.0f, 160.0f);
        k.UpdatePlayer(p);
      }
      for (int r = 0; r < 8; ++r) {
        CKnowledgeItem item;
        item.itemId = 1000 + r;
        item.kind = r % 2 ? ITEMKIND_MINE : ITEMKIND_CONTAINER;
        item.perceptionKind = PERCEIVED_SEEN;
        k.UpdateItem(item);
      }
    }
  }

  bool ok = false;
  std::unique_ptr<CGrid> grid;
  std::vector<CPlayer*> soldiers;
  std::vector<std::unique_ptr<Logic::CObject>> areas;
};

void BM_PopulationKnowledgeAndAreas(benchmark::State& state) {
  SPopulationBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    harbour.FillPerceptions();
    state.ResumeTiming();
    harbour.level->GetHumanKnowledge().Update(kPopulationBenchStep, *harbour.level, false);
    harbour.level->GetAreas().Update(*harbour.level);
  }
  state.counters["records"] = double(harbour.level->GetHumanKnowledge().GetPlayers().size());
  state.counters["triggered"] = double(harbour.level->GetAreas().GetTriggered().size());
}
BENCHMARK(BM_PopulationKnowledgeAndAreas)->Unit(benchmark::kMicrosecond);

void BM_PopulationGridQueries(benchmark::State& state) {
  SPopulationBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  std::vector<CGridPoint*> points;
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (CPlayer* soldier : harbour.soldiers) {
      points.clear();
      harbour.grid->GetPointsNear(soldier->GetPosition(), 50.0f, points, 2);
      found += points.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["points_per_query"] = double(found) / kPopulationBenchSoldiers;
}
BENCHMARK(BM_PopulationGridQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
