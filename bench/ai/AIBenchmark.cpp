// 32 AI soldiers (side 2) against 8 mercenaries (side 0) on the sample harbour with 20 lights, 60 rules
// steps a second for 10 s of game time. BM_AIPerceptionAndKnowledge: a step is the level step (every
// soldier's perception pass when due, the human knowledge) and, per AI soldier, its knowledge ageing and
// position refresh, with the perception merge and both scores at its reaction interval; goal at most 1 ms a
// step. BM_AIArmyStep: a step is the crowd and level step and the whole army update: the mercenaries' local
// controls, every AI control (shared sightings, knowledge, evasion, reaction timer, merge and scores), its
// brain with its alert manager when the timer fires, the controller's grid, alert maxima, swaps and
// retargeting; goal at most 2 ms a step. Both on one core, as the mean over the 10 s; the worst step is
// reported beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/CPlayerPerception.h"

using namespace Logic::BK;

namespace {

constexpr int kAIBenchAI = 32;
constexpr int kAIBenchMercenaries = 8;
constexpr int kAIBenchLights = 20;
constexpr float kAIBenchStep = 1.0f / 60.0f;
constexpr int kAIBenchSteps = 600;

struct SAIBenchHarbour : STacticalBenchScene {
  // With the full army the soldiers get their controls from the army block, AI brains included.
  explicit SAIBenchHarbour(bool fullArmy = false) : controller(random, ""), army(random, "") {
    ok = LoadHarbour(EF_AI_SOURCE_DIR);
    perception.Parse(ReadSampleText(EF_AI_SOURCE_DIR, "configs/perception.txt"));
    CreateLevel();
    if (level->HasLightSampler()) {
      CLevelLights& lights = level->GetLightSampler();
      lights.m_ambient = 0.2f;
      lights.m_sunIntensity = 0.5f;
      lights.m_sunDirection = CMatVector3(0.3f, -1.0f, 0.2f).Normalized();
      for (int i = 0; i < kAIBenchLights; ++i) {
        CLevelLight light;
        light.position = CMatVector3(20.0f + float(i % 10) * 25.0f, 30.0f, 20.0f + float(i / 10) * 60.0f);
        light.direction = CMatVector3(0, -1, 0);
        light.coneAngle = 1.2f;
        light.softness = 0.3f;
        light.range = 80.0f;
        lights.AddLight(light);
      }
    }
    if (fullArmy) army.GetController().RegisterLevel(level.get(), nullptr);
    for (int i = 0; i < kAIBenchAI + kAIBenchMercenaries; ++i) {
      const bool merc = i < kAIBenchMercenaries;
      CWorldCharacter& character = AddCharacter(i + 1, merc ? 0 : 2, 50);
      character.health = 50.0f;
      CPlacement at;
      at.position = merc ? CMatVector3(30.0f + float(i) * 12.0f, 0.0f, 40.0f)
                         : CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 70.0f + float(i / 16) * 20.0f);
      at.heading = merc ? 1.5708f : -1.5708f;
      CPlayer* soldier = AddPlayer(at, character);
      ok = ok && soldier->GetAgent() != nullptr;
      if (fullArmy) {
        CAIOrder order;
        order.kind = merc ? AIORDER_DEFAULT : AIORDER_HOLD_LOCATION;
        order.first.id = merc ? 0 : -1;
        army.AssignControl(*soldier, *level, order);
        continue;
      }
      if (!merc) {
        auto* control = new CPlayerControlAI(*level, *soldier, &controller);
        controller.AddControl(soldier->GetId(), control);
        ai.push_back({soldier, control, static_cast<float>(0.5f * random.NextUnit())});
      }
    }
    if (fullArmy) army.RebuildIndex();
  }
  // The controls go before the level, the controller after it.
  ~SAIBenchHarbour() {
    controller.Clear();
    army.ClearLocalControls();
    army.GetController().Clear();
    level.reset();
  }
  void ArmyStep() {
    crowd->Update(kAIBenchStep);
    level->Update(kAIBenchStep);
    army.Update(false, kAIBenchStep, level.get());
  }
  void Step() {
    level->Update(kAIBenchStep);
    for (SAISoldier& s : ai) {
      CKnowledgeAI& knowledge = s.control->GetKnowledge();
      knowledge.Update(kAIBenchStep);
      knowledge.RefreshPositions();
      s.reaction -= kAIBenchStep;
      if (s.reaction > 0.0f) continue;
      s.reaction += 0.5f;  // (100 - agility 50) x 0.01 s
      knowledge.MergePerception(s.soldier->GetPerception()->GetKnowledge(), &controller);
      knowledge.UpdateThreatScores();
      knowledge.UpdateProximityScores();
    }
  }

  struct SAISoldier {
    CPlayer* soldier;
    CPlayerControlAI* control;
    float reaction;
  };

  bool ok = false;
  CAIArmyController controller;
  CArmy army;
  std::vector<SAISoldier> ai;
};

// One iteration is 10 s of game time; the counters give the mean and the worst step in microseconds.
void BM_AIPerceptionAndKnowledge(benchmark::State& state) {
  SAIBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  double worst = 0.0, total = 0.0;
  int64_t steps = 0;
  size_t known = 0;
  for (auto _ : state) {
    for (int i = 0; i < kAIBenchSteps; ++i) {
      const auto start = std::chrono::steady_clock::now();
      harbour.Step();
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, us);
      total += us;
      ++steps;
    }
  }
  for (const auto& s : harbour.ai) known += s.control->GetKnowledge().GetPlayers().size();
  state.counters["mean_step_us"] = total / double(std::max<int64_t>(1, steps));
  state.counters["worst_step_us"] = worst;
  state.counters["goal_us"] = 1000.0;
  state.counters["known_records"] = double(known);
}
BENCHMARK(BM_AIPerceptionAndKnowledge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AIArmyStep(benchmark::State& state) {
  SAIBenchHarbour harbour(true);
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  double worst = 0.0, total = 0.0;
  int64_t steps = 0;
  for (auto _ : state) {
    for (int i = 0; i < kAIBenchSteps; ++i) {
      const auto start = std::chrono::steady_clock::now();
      harbour.ArmyStep();
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, us);
      total += us;
      ++steps;
    }
  }
  size_t brains = 0, known = 0;
  int32_t highest = 0;
  for (const auto& [id, control] : harbour.army.GetController().GetControls()) {
    brains += control->GetBrainPtr() != nullptr;
    known += control->GetKnowledge().GetPlayers().size();
    highest = std::max(highest, control->GetPlayer().GetAlertLevel());
  }
  state.counters["mean_step_us"] = total / double(std::max<int64_t>(1, steps));
  state.counters["worst_step_us"] = worst;
  state.counters["goal_us"] = 2000.0;
  state.counters["brains"] = double(brains);
  state.counters["known_records"] = double(known);
  state.counters["highest_alert"] = double(highest);
}
BENCHMARK(BM_AIArmyStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
