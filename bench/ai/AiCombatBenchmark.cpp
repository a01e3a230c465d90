// One attack-position plan of an AI soldier with a rifle on the sample harbour: its cover grid, the
// harbour's boxes as walls, and the eight mercenaries it has just seen. A plan draws up to five grid points
// within 50 of the soldier, the five flank points and the centre, and scores four stances at each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/behaviours/CombatBehaviours.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tests/AiIdleBrain.h"

using namespace Logic::BK;

namespace {

constexpr int16_t kCombatBenchRifle = 10;
constexpr int kCombatBenchMercenaries = 8;
constexpr float kCombatBenchRadius = 50.0f;

struct SCombatBenchHarbour : STacticalBenchScene {
  SCombatBenchHarbour() {
    ok = LoadHarbour(EF_AI_SOURCE_DIR);
    perception.values[PERC_MIN_VIEW_DISTANCE] = 300.0f;
    perception.values[PERC_MAX_VIEW_DISTANCE] = 300.0f;
    SWeaponData data;
    data.weaponClass = 2;
    data.bestRange = 10.0f;
    rifle = std::make_unique<CItemDescription>(kCombatBenchRifle, 0, data);
    database.RegisterItem(kCombatBenchRifle, rifle.get());
    CreateWalledLevel(grid);
    CWorldCharacter& character = AddCharacter(100, 2, 50, {kCombatBenchRifle});
    character.health = 50.0f;
    CPlacement at;
    at.position = CMatVector3(120.0f, 0.0f, 90.0f);
    soldier = AddPlayer(at, character);
    soldier->SetAlertLevel(ALERT_KNOWS_ENEMY_IN_RANGE);
    control = std::make_unique<CPlayerControlAI>(*level, *soldier, nullptr);
    CBrainInfo info;
    info.control = control.get();
    brain = std::make_unique<LogicTest::CIdleBrain>(info);
    CKnowledgeAI& knowledge = control->GetKnowledge();
    for (int i = 0; i < kCombatBenchMercenaries; ++i) {
      CWorldCharacter& merc = AddCharacter(i + 1, 0, 50);
      merc.health = 50.0f;
      CPlacement where;
      where.position = CMatVector3(30.0f + float(i) * 25.0f, 0.0f, 40.0f);
      CPlayer* p = AddPlayer(where, merc);
      CPerceptionResult seen;
      seen.certainty = 100.0f;
      seen.kind = PERCEIVED_SEEN;
      knowledge.UpdatePlayer(CKnowledgePlayer(99, *p, seen));
    }
    knowledge.UpdateThreatScores();
    knowledge.UpdateProximityScores();
    placement.position = soldier->GetPosition();
    placement.heading = kCombatBenchRadius;
    ok = ok && !grid->GetCells().empty() && soldier->GetAgent() != nullptr;
  }
  // The brain and control go before the level, the level before its grid.
  ~SCombatBenchHarbour() {
    brain.reset();
    control.reset();
    level.reset();
  }

  bool ok = false;
  std::unique_ptr<CItemDescription> rifle;
  std::unique_ptr<CGrid> grid;
  CPlayer* soldier = nullptr;
  std::unique_ptr<CPlayerControlAI> control;
  std::unique_ptr<LogicTest::CIdleBrain> brain;
  CPlacement placement;
};

void BM_AiCombatTakeAttackPosition(benchmark::State& state) {
  SCombatBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  std::vector<CGridPoint*> points;
  harbour.grid->GetPointsNear(harbour.placement.position, kCombatBenchRadius, points,
                              harbour.soldier->GetAgent()->GetPathClass());
  int64_t plans = 0, withCommands = 0;
  for (auto _ : state) {
    const CBrainPlan plan = PlanTakeAttackPosition(*harbour.brain, harbour.placement);
    benchmark::DoNotOptimize(plan.commands.size());
    withCommands += plan.commands.empty() ? 0 : 1;
    ++plans;
  }
  state.counters["grid_points"] = double(points.size());
  state.counters["plans_with_commands"] = double(withCommands) / double(std::max<int64_t>(1, plans));
}
BENCHMARK(BM_AiCombatTakeAttackPosition)->Unit(benchmark::kMicrosecond);

}  // namespace
