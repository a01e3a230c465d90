// Both frame steps of the tactical game system, the logic step (camera, soldier events, automatic pauses)
// and the presentation step (lights, cones, dynamics, mouse control, markers, combat presentation,
// highlights, quests), on the sample harbour with 24 soldiers: own mercenaries, allied militia and a
// hostile garrison, each with its visual and body made at the level start. Goal: both steps together at
// most 0.3 ms a frame; reported as the mean of each step and the share of the goal.
// Run: scripts/build release -j3 bench_tacticalsystem &&
// build/release/bench/tacticalsystem/bench_tacticalsystem
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "game/client/CNetwork.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

constexpr double kGoalMs = 0.3;
constexpr size_t kSoldiers = 24;

// Who joins the harbour beside what the level brings: the four mercenaries of the opening, then the
// garrison's and the militia's men by turns, on a grid on the west quay.
bool AddSoldiers(Logic::BK::CSystem& rules) {
  Logic::BK::CCombat& level = rules.GetLevelInstance()->GetCombat();
  const char* own[] = {"Ansel Brook", "Corra Fenn", "Dorran Pike", "Wren Calloway"};
  for (int i = 0; level.GetPlayers().size() < kSoldiers && i < 200; ++i) {
    Logic::BK::CAIOrder order;
    Logic::BK::CSpawnRecord record;
    record.placement.position = CMatVector3(30.0f + float(i % 6) * 8.0f, 0.0f, 30.0f + float(i / 6) * 8.0f);
    if (i < 4) {
      rules.SpawnPlayer(0, own[i], order, record);
      continue;
    }
    // Generic characters of the definition, each under a name of its own.
    order.kind = Logic::BK::AIORDER_LOCATION_CIVILIANS;
    const bool hostile = i % 2 == 0;
    rules.SpawnPlayer(hostile ? 3 : 1, hostile ? "Garrison Soldier" : "Militia Volunteer", order, record);
  }
  return level.GetPlayers().size() == kSoldiers;
}

void BothStepsWith24Soldiers(benchmark::State& state) {
  HarbourSampleWorld world;
  if (!world.Ready()) {
    state.SkipWithError("the sample archives are missing (build sample_content)");
    return;
  }
  D3D9Rec::CurrentScript().logEnabled = false;
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  if (!game.Init(0) || !game.LoadConfig("main", nullptr, 1)) {
    state.SkipWithError("the configuration does not load");
    return;
  }
  game.GetRules()->SelectContent(nullptr, false, false);
  game.GetRules()->NewGame();
  if (!game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, nullptr)) {
    state.SkipWithError("the harbour does not load");
    return;
  }
  // The rules fill the level, the extra soldiers join before the presentation finishes the start, so
  // every one of them gets its visual and body as the level's own do.
  game.GetRules()->InitLevelFromWorld();
  if (!game.GetRules()->GetLevelInstance() || !AddSoldiers(*game.GetRules())) {
    state.SkipWithError("the harbour does not hold 24 soldiers");
    return;
  }
  game.FinishLevel(nullptr);
  const Game::BK::CCombat* combat = game.GetCombat();
  size_t bodies = 0, byRelation[3] = {};
  if (combat)
    for (const auto& [id, player] : combat->GetPlayers())
      if (player && player->GetDisplay() && player->GetAnimation() && player->GetLogicPlayer()) {
        ++bodies;
        ++byRelation[Game::BK::CSystem::CreationMode(player->GetLogicPlayer()->GetSide())];
      }
  if (bodies != kSoldiers) {
    state.SkipWithError(("only " + std::to_string(bodies) + " soldiers have a visual with a body").c_str());
    return;
  }

  using Clock = std::chrono::steady_clock;
  const float dt = 1.0f / 60.0f;
  uint32_t frame = 1;
  // A few frames first: the first ones load what the camera and the bodies meet.
  for (; frame < 30; ++frame) {
    game.StepLogic(dt, frame);
    game.StepPresentation(dt, dt, frame);
  }
  double logicSeconds = 0.0, presentationSeconds = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    game.StepLogic(dt, frame);
    const Clock::time_point middle = Clock::now();
    game.StepPresentation(dt, dt, frame);
    const Clock::time_point end = Clock::now();
    logicSeconds += std::chrono::duration<double>(middle - start).count();
    presentationSeconds += std::chrono::duration<double>(end - middle).count();
    ++frame;
    ++frames;
  }
  const double logicMs = logicSeconds * 1e3 / double(frames),
               presentationMs = presentationSeconds * 1e3 / double(frames);
  state.counters["soldiers"] = double(bodies);
  state.counters["own_allied"] = double(byRelation[0]);
  state.counters["hostile"] = double(byRelation[2]);
  state.counters["logic_ms"] = logicMs;
  state.counters["presentation_ms"] = presentationMs;
  state.counters["both_ms"] = logicMs + presentationMs;
  state.counters["goal_share"] = (logicMs + presentationMs) / kGoalMs;
  game.UnloadLevel();
}
BENCHMARK(BothStepsWith24Soldiers)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
