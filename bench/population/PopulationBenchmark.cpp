// The harbour with 64 soldiers, 32 of side 0 and 32 of side 2. Per step: the human knowledge's update,
// in which each side-0 soldier shares 32 player and 8 item records, and the trigger areas over 8 areas,
// against 0.3 ms; and 64 cover-point queries of radius 50, against 1.0 ms. One core, optimised build.
#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

constexpr int kPopulationBenchSoldiers = 64;
constexpr int kPopulationBenchAreas = 8;
constexpr float kPopulationBenchStep = 1.0f / 60.0f;

struct SPopulationBenchHarbour {
  SPopulationBenchHarbour() : database("configs\\"), mesh("harbour"), sector("harbour", false) {
    std::ifstream file(std::string(EF_POPULATION_SOURCE_DIR) + "/sample/levels/harbour/harbour.txt");
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ok = file && ReadNavBuildScene(file, build, settings, error);
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ok = ok && mesh.Load(in, "", 0);
    crowd.reset(mesh.CreateMoveEntities());
    grid = std::make_unique<CGrid>(&mesh);
    // Cover in a quarter of the directions: every lattice point keeps its intervals.
    grid->SetCoverProbe([](int, float angle) { return angle > 0.0f && angle < 1.6f; });
    grid->Build();
    level = std::make_unique<CCombat>(&sector, &database, grid.get(), &mesh, &random, nullptr, false, &perception,
                                      &clock, nullptr);
    for (int i = 0; i < kPopulationBenchSoldiers; ++i) {
      CCharacterDefinition& def = definitions.emplace_back();
      def.name = "Soldier " + std::to_string(i);
      def.side = i % 2 == 0 ? 0 : 2;
      characters.push_back(std::make_unique<CWorldCharacter>(def, &clock, &perception, &random, &options, nullptr,
                                                             &database, i + 1));
      characters.back()->playerId = i + 1;
      CPlacement at;
      at.position = CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 20.0f + float(i / 16) * 20.0f);
      auto* soldier = new CPlayer(*level, at, crowd.get(), characters.back().get());
      level->AddPlayer(soldier);
      soldiers.push_back(soldier);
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
  CConfigDatabase database;
  CPerceptionConfig perception;
  CGameOptions options;
  uint32_t clock = 0;
  CBaseRandom random{7};
  Navigation::CNavMeshRECAST mesh;
  std::unique_ptr<Navigation::CNavMoveEntities> crowd;
  CLevelSector sector;
  std::unique_ptr<CGrid> grid;
  std::unique_ptr<CCombat> level;
  std::deque<CCharacterDefinition> definitions;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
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
