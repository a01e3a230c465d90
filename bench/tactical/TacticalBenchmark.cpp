// One rules step of the harbour with 64 soldiers, each with its local control, three queued commands and
// a running action: body points, the army's controls and the level step, against the goal of 1 ms on one
// core. The crowd step that the rules root runs between them is measured apart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

constexpr int kTacticalBenchSoldiers = 64;
constexpr float kTacticalBenchStep = 1.0f / 60.0f;

struct STacticalBenchHarbour {
  STacticalBenchHarbour() : database("configs\\"), mesh("harbour"), sector("harbour", false) {
    physics = CPskMain::Create(CMatVector3(0, -92, 0));
    g_pPskMain = physics;
    std::ifstream file(std::string(EF_TACTICAL_SOURCE_DIR) + "/sample/levels/harbour/harbour.txt");
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ok = file && ReadNavBuildScene(file, build, settings, error);
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ok = ok && mesh.Load(in, "", 0);
    crowd.reset(mesh.CreateMoveEntities());
    level = std::make_unique<CCombat>(&sector, &database, nullptr, &mesh, &random, nullptr, false, &perception,
                                      &clock, nullptr);
    army = std::make_unique<CArmy>(random, "");
    for (int i = 0; i < kTacticalBenchSoldiers; ++i) {
      definitions.emplace_back();
      CCharacterDefinition& def = definitions.back();
      def.name = "Soldier " + std::to_string(i);
      def.side = i % 2 == 0 ? 0 : 2;
      for (int v = 0; v < 10; ++v) def.values[v] = 50;
      characters.push_back(std::make_unique<CWorldCharacter>(def, &clock, &perception, &random, &options, nullptr,
                                                             &database, i + 1));
      characters.back()->playerId = i + 1;
      characters.back()->health = 50.0f;
      CPlacement at;
      at.position = CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 20.0f + float(i / 16) * 20.0f);
      auto* soldier = new CPlayer(*level, at, crowd.get(), characters.back().get());
      level->AddPlayer(soldier);
      CPlayerControlLocal* control = army->AddLocalControl(*soldier, *level, -1);
      soldier->SetAction(new CPlayerActionWait(*level, *soldier, 1.0e6f));
      control->SetPlanning(true);
      for (int w = 0; w < 3; ++w) control->QueueWait(1.0f + float(w));
      ok = ok && soldier->GetAgent() != nullptr;
    }
  }
  ~STacticalBenchHarbour() {
    army.reset();
    level.reset();
    crowd.reset();
    g_pPskMain = nullptr;
    physics->Release();
  }
  void RulesStep() {
    level->UpdateBodyPoints();
    army->Update(false, kTacticalBenchStep, level.get());
    level->Update(kTacticalBenchStep);
  }

  bool ok = false;
  CPskMain* physics = nullptr;
  CConfigDatabase database;
  CPerceptionConfig perception;
  CGameOptions options;
  uint32_t clock = 0;
  CBaseRandom random{7};
  Navigation::CNavMeshRECAST mesh;
  std::unique_ptr<Navigation::CNavMoveEntities> crowd;
  CLevelSector sector;
  std::unique_ptr<CCombat> level;
  std::unique_ptr<CArmy> army;
  std::deque<CCharacterDefinition> definitions;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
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
