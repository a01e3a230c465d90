// One take-cover decision on the sample harbour: an AI soldier who knows 8 mercenaries scores the cover
// points of the harbour's grid around it, about 200 of them, and plans the move into the best. The grid is
// built over the harbour's mesh with cover wherever a probe faces north-east. Reported: the microseconds one
// decision takes and the number of points it scored.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/behaviours/CoverBehaviours.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tests/AiIdleBrain.h"

using namespace Logic::BK;

namespace {

constexpr size_t kAiCoverBenchPoints = 200;

struct SAiCoverBenchHarbour : STacticalBenchScene {
  SAiCoverBenchHarbour() : STacticalBenchScene(true) {
    ok = LoadHarbour(EF_AI_SOURCE_DIR);
    AddQuayGround();
    grid = std::make_unique<CGrid>(&mesh);
    grid->SetCoverProbe([](int, float angle) { return angle > 0.0f && angle < 1.6f; });
    grid->Build();
    CreateLevel(grid.get());
    CWorldCharacter& own = AddCharacter(100, 2, 50);
    CPlacement at;
    at.position = CMatVector3(120.0f, 0.0f, 70.0f);
    soldier = AddPlayer(at, own);
    control = std::make_unique<CPlayerControlAI>(*level, *soldier, nullptr);
    CBrainInfo info;
    info.control = control.get();
    brain = std::make_unique<LogicTest::CIdleBrain>(info);
    for (int32_t i = 0; i < 8; ++i) {
      CKnowledgePlayer record;
      record.observedId = i + 1;
      record.side = 0;
      record.kind = PERCEIVED_SEEN;
      record.certainty = 100.0f;
      record.position =
          CMatVector3(140.0f + float(i) * 15.0f, 0.0f, 180.0f);  // north-east, in the sheltered sectors
      control->GetKnowledge().UpdatePlayer(record);
      control->GetKnowledge().FindPlayer(i + 1)->aiValue1 = 0.2f + 0.1f * float(i);
    }
    // The radius that gives about 200 points.
    for (params.searchRadius = 10.0f; params.searchRadius < 200.0f; params.searchRadius += 1.0f) {
      std::vector<CGridPoint*> points;
      grid->GetPointsNear(soldier->GetPosition(), params.searchRadius, points, 1);
      scored = points.size();
      if (scored >= kAiCoverBenchPoints) break;
    }
    params.kind = 2;
    params.bonus = 1;
    ok = ok && soldier->GetAgent() != nullptr && scored >= kAiCoverBenchPoints;
  }
  ~SAiCoverBenchHarbour() {
    brain.reset();
    control.reset();
    level.reset();
  }

  bool ok = false;
  std::unique_ptr<CGrid> grid;
  CPlayer* soldier = nullptr;
  std::unique_ptr<CPlayerControlAI> control;
  std::unique_ptr<LogicTest::CIdleBrain> brain;
  CTakeCoverParams params;
  size_t scored = 0;
};

void BM_AiTakeCover(benchmark::State& state) {
  SAiCoverBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour or its grid could not be set up");
    return;
  }
  size_t commands = 0;
  for (auto _ : state) {
    CBrainPlan plan = PlanTakeCover(*harbour.brain, harbour.params);
    commands = plan.commands.size();
    benchmark::DoNotOptimize(plan);
  }
  state.counters["points"] = double(harbour.scored);
  state.counters["radius"] = harbour.params.searchRadius;
  state.counters["commands"] = double(commands);
}
BENCHMARK(BM_AiTakeCover)->Unit(benchmark::kMicrosecond);

}  // namespace
