// The full rules step of a level (body points, the army with its AI, the crowd, the level step and the
// level/world sync) on the sample harbour, entered through the client system from the assault scenario's
// march: 32 of the player's soldiers against 32 of the AI's of two brain kinds, the player's running at
// and shooting the nearest enemy. Goal: at most 4 ms per 1/60 s step on one core, mean over 60 s of game
// time. Reported: the mean and worst step on the wall clock (mean_ms, worst_ms) and in the thread's own
// processor time (cpu_mean_ms, cpu_worst_ms, which a loaded machine does not inflate), and each phase's
// share, and the rays cast per step (rays_mean, rays_worst), which the machine's load does not change.
//
//   scripts/build release bench_rules && build/release/bench/rules/bench_rules
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPlacement.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "tools/rulesrun/CRulesRun.h"

using namespace Logic::BK;

namespace {

constexpr int kRulesBenchSide = 32;
constexpr float kRulesBenchStep = 1.0f / 60.0f;
constexpr int kRulesBenchSteps = 3600;  // 60 s of game time
constexpr int kRulesBenchPhases = 5;
const char* const kRulesBenchPhaseNames[kRulesBenchPhases] = {"body_points", "army_ai", "crowd", "level",
                                                              "sync"};

// The scenario's march into the harbour and nothing after it.
RulesRun::SScenario RulesBenchScenario() {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-assault.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RulesRun::SScenario full, march;
  std::string error;
  RulesRun::ParseScenario(text.str(), full, error);
  march = full;
  march.statements.clear();
  for (const RulesRun::SStatement& s : full.statements) {
    march.statements.push_back(s);
    if (s.keyword == "Advance") break;
  }
  return march;
}

CPlayer* RulesBenchSoldier(CSystem& rules, const char* definition, int32_t id, float x, float z) {
  CWorldCharacter* character = rules.GetWorld()->CreateCharacter(definition, id);
  if (!character) return nullptr;
  CPlacement placement;
  placement.position = CMatVector3(x, 0, z);
  CCombat& combat = rules.GetLevelInstance()->GetCombat();
  auto* soldier = new CPlayer(combat, placement, rules.GetMoveEntities(), character);
  combat.AddPlayer(soldier);
  return soldier;
}

// Fills both sides up to 32, the AI's alternately holding the location and attacking it.
void RulesBenchFill(CSystem& rules) {
  CCombat& combat = rules.GetLevelInstance()->GetCombat();
  int32_t players = 0, enemies = 0;
  for (const auto& [id, p] : combat.GetPlayers()) (p->GetSide() == 0 ? players : enemies) += 1;
  int32_t id = 5000;
  for (int32_t i = players; i < kRulesBenchSide; ++i, ++id) {
    CPlayer* p = RulesBenchSoldier(rules, "Ansel Brook", id, 15.0f + float(i % 8) * 8.0f,
                                   20.0f + float(i / 8) * 12.0f);
    if (p) rules.GetArmy().AddLocalControl(*p, combat, 0);
  }
  for (int32_t i = enemies; i < kRulesBenchSide; ++i, ++id) {
    CPlayer* p = RulesBenchSoldier(rules, "Garrison Soldier", id, 150.0f + float(i % 8) * 12.0f,
                                   20.0f + float(i / 8) * 14.0f);
    if (!p) continue;
    p->GetCharacter().SetSide(2);
    auto* ai = new CPlayerControlAI(combat, *p, &rules.GetArmy().GetController());
    rules.GetArmy().GetController().AddControl(id, ai);
    CAIOrder order;
    order.kind = i % 2 ? AIORDER_ATTACK_LOCATION : AIORDER_HOLD_LOCATION;
    rules.GetArmy().GetController().SetupBrain(*ai, order, CAIOrderTarget());
  }
  rules.GetArmy().RebuildIndex();
}

// Every second, each of the player's soldiers without orders runs at the nearest living enemy and fires.
void RulesBenchOrders(CSystem& rules) {
  CCombat& combat = rules.GetLevelInstance()->GetCombat();
  for (CPlayerControlLocal* control : rules.GetArmy().GetLocalControls()) {
    CPlayer& me = control->GetPlayer();
    if (!control->GetQueue().empty() || control->GetCurrent().type != CMD_NONE) continue;
    CPlayer* best = nullptr;
    float bestDistance = 1e30f;
    for (const auto& [id, p] : combat.GetPlayers()) {
      if (p->GetSide() != 2 || (p->GetCharacter().flags & (CHARFLAG_DEAD | CHARFLAG_DYING))) continue;
      const float d = CMatVector3::Distance(p->GetPosition(), me.GetPosition());
      if (d < bestDistance) bestDistance = d, best = p;
    }
    if (!best) continue;
    control->SetPlanning(true);
    const CMatVector3 to =
        best->GetPosition() + (me.GetPosition() - best->GetPosition()) *
                                  (std::min(bestDistance, 20.0f) / std::max(bestDistance, 1.0f));
    control->QueueGoto(to);
    control->QueueAttackRepeated(best->GetId(), 1);
  }
}

// The calling thread's processor time: what a step costs on its core, whatever else the machine runs.
double RulesBenchThreadMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void BM_RulesStepHarbour32v32(benchmark::State& state) {
  const RulesRun::SScenario scenario = RulesBenchScenario();
  RulesRun::SRunOptions options;
  bool ran = false;
  options.onLevelEntered = [&](CSystem& rules) {
    if (ran) return;
    ran = true;
    RulesBenchFill(rules);
    using Clock = std::chrono::steady_clock;
    double phase[kRulesBenchPhases] = {}, phaseWorst[kRulesBenchPhases] = {};
    double total = 0.0, worst = 0.0, cpuTotal = 0.0, cpuWorst = 0.0;
    int64_t cpuWorstStep = 0;
    int64_t steps = 0;
    uint64_t rays = 0, raysWorst = 0;
    CSystemLevelInstance& level = *rules.GetLevelInstance();
    for (auto _ : state) {
      if (steps % 60 == 0) RulesBenchOrders(rules);
      // The phases of the rules root's step, in its order, each timed.
      const uint64_t rays0 = CRaycast::GetPlainCasts() + CRaycast::GetFilteredCasts();
      const double cpu0 = RulesBenchThreadMillis();
      const Clock::time_point t0 = Clock::now();
      level.UpdateBodyPoints();
      const Clock::time_point t1 = Clock::now();
      rules.GetArmy().Update(false, kRulesBenchStep, &level.GetCombat());
      const Clock::time_point t2 = Clock::now();
      if (rules.GetMoveEntities()) rules.GetMoveEntities()->Update(kRulesBenchStep);
      const Clock::time_point t3 = Clock::now();
      level.Update(kRulesBenchStep);
      const Clock::time_point t4 = Clock::now();
      if (CLevelWorldSync* sync = level.GetWorldSync()) sync->Sync();
      const Clock::time_point t5 = Clock::now();
      const double cpu = RulesBenchThreadMillis() - cpu0;
      const uint64_t stepRays = CRaycast::GetPlainCasts() + CRaycast::GetFilteredCasts() - rays0;
      rays += stepRays;
      raysWorst = std::max(raysWorst, stepRays);
      cpuTotal += cpu;
      if (cpu > cpuWorst) cpuWorst = cpu, cpuWorstStep = steps;
      const Clock::time_point marks[] = {t0, t1, t2, t3, t4, t5};
      for (int i = 0; i < kRulesBenchPhases; ++i) {
        const double ms = std::chrono::duration<double, std::milli>(marks[i + 1] - marks[i]).count();
        phase[i] += ms;
        phaseWorst[i] = std::max(phaseWorst[i], ms);
      }
      const double step = std::chrono::duration<double, std::milli>(t5 - t0).count();
      total += step;
      worst = std::max(worst, step);
      ++steps;
    }
    size_t soldiers = level.GetCombat().GetPlayers().size(), fallen = 0;
    for (const auto& [id, p] : level.GetCombat().GetPlayers())
      fallen += (p->GetCharacter().flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) != 0;
    state.counters["soldiers"] = double(soldiers);
    state.counters["fallen"] = double(fallen);
    state.counters["mean_ms"] = total / double(std::max<int64_t>(steps, 1));
    state.counters["worst_ms"] = worst;
    state.counters["cpu_mean_ms"] = cpuTotal / double(std::max<int64_t>(steps, 1));
    state.counters["cpu_worst_ms"] = cpuWorst;
    state.counters["cpu_worst_at_step"] = double(cpuWorstStep);
    state.counters["rays_mean"] = double(rays) / double(std::max<int64_t>(steps, 1));
    state.counters["rays_worst"] = double(raysWorst);
    state.counters["goal_share"] = total / double(std::max<int64_t>(steps, 1)) / 4.0;
    for (int i = 0; i < kRulesBenchPhases; ++i) {
      state.counters[std::string("share_") + kRulesBenchPhaseNames[i]] = total > 0.0 ? phase[i] / total : 0.0;
      state.counters[std::string("worst_ms_") + kRulesBenchPhaseNames[i]] = phaseWorst[i];
    }
  };
  // Stop once the level has been entered and measured.
  options.levelTimeLimit = 0.01f;
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  if (!ran) state.SkipWithError(("the harbour was not entered: " + result.error).c_str());
}
BENCHMARK(BM_RulesStepHarbour32v32)->Iterations(kRulesBenchSteps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
