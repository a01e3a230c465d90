// 64 soldiers on the sample harbour, each busy with one of the soldier actions (melee blows, care,
// waiting, stance steps, drawing and holstering, trading): one tick of all their actions against the
// goal of 0.3 ms on one core. And the placement of a group move of six, for a point in the open, one by
// a wall and one off the mesh, each against 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionHeal.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerActionTrade.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"

using namespace Logic::BK;

namespace {

constexpr int kActionsBenchSoldiers = 64;
constexpr float kActionsBenchStep = 1.0f / 60.0f;
constexpr int16_t kActionsBenchKit = 40;

struct SActionsBenchHarbour : STacticalBenchScene {
  SActionsBenchHarbour() {
    AddQuayGround();
    ok = LoadHarbour(EF_TACTICAL_SOURCE_DIR);
    CreateLevel();
    for (int i = 0; i < kActionsBenchSoldiers; ++i) {
      CWorldCharacter& character = AddCharacter(i + 1, 0, 50);
      character.health = 50.0f;
      character.stamina = 50.0f;
      CPlacement at;
      // Pairs side by side, so that the care and melee actions find their partner within reach.
      at.position = CMatVector3(20.0f + float(i % 16) * 12.0f + float(i % 2) * 4.0f, 0.0f,
                                15.0f + float(i / 16) * 22.0f);
      CPlayer* soldier = AddPlayer(at, character);
      soldiers.push_back(soldier);
      ok = ok && soldier->GetAgent() != nullptr;
    }
  }
  bool ok = false;
  std::vector<CPlayer*> soldiers;
};

using ActionsClock = std::chrono::steady_clock;

// A soldier whose action ended gets its kind's next one; the kinds go round by soldier index.
void ActionsBenchAssign(SActionsBenchHarbour& h) {
  for (int i = 0; i < kActionsBenchSoldiers; ++i) {
    CPlayer* s = h.soldiers[i];
    if (s->GetAction()) continue;
    CPlayer* partner = h.soldiers[i ^ 1];
    s->GetCharacter().health = 50.0f;
    CPlayerAction* a = nullptr;
    switch (i % 6) {
      case 0:
        a = new CPlayerActionMeleeAttack(*h.level, *s, partner->GetId(),
                                         CPlayerActionMeleeAttack::kTargetSoldier, true);
        break;
      case 1:
        a = new CPlayerActionHeal(*h.level, *s, partner->GetId());
        break;
      case 2:
        a = new CPlayerActionWait(*h.level, *s, 3600.0f);
        break;
      case 3:
        a = new CPlayerActionTakeStance(*h.level, *s,
                                        s->GetStance() == STANCE_UPRIGHT ? STANCE_LYING : STANCE_UPRIGHT);
        break;
      case 4:
        a = new CPlayerActionChangeArmament(*h.level, *s, 1);
        break;
      default:
        a = new CPlayerActionTrade(*h.level, *s, partner->GetId());
        break;
    }
    s->SetAction(a);
  }
}

void BM_ActionsTick(benchmark::State& state) {
  SActionsBenchHarbour h;
  if (!h.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  SItemData kit;
  kit.itemKind = 0;
  kit.subType = 2;
  kit.efficiency = 30;
  kit.requirement = 0;
  kit.charges = 30000;
  CItemDescription medikit(kActionsBenchKit, 0, kit);
  h.database.RegisterItem(kActionsBenchKit, &medikit);
  for (CPlayer* s : h.soldiers) {
    s->GetCharacter().inventory.AddItemById(kActionsBenchKit, true);
    s->GetCharacter().values[CHARVAL_STRENGTH] = 0;  // blows that leave the partner standing
  }
  ActionsBenchAssign(h);
  for (int i = 0; i < 60; ++i) {
    h.crowd->Update(kActionsBenchStep);
    h.level->Update(kActionsBenchStep);
    ActionsBenchAssign(h);
  }
  int64_t busy = 0;
  for (auto _ : state) {
    ActionsBenchAssign(h);
    h.crowd->Update(kActionsBenchStep);
    const auto t0 = ActionsClock::now();
    for (CPlayer* s : h.soldiers) {
      if (CPlayerAction* a = s->GetAction()) {
        ++busy;
        if (a->Tick(kActionsBenchStep, s->GetCharacter().events, s->GetListeners()) != ACTION_RUNNING)
          s->SetAction(nullptr);
      }
    }
    const auto t1 = ActionsClock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["busy_per_tick"] = double(busy) / double(state.iterations());
  h.database.RegisterItem(kActionsBenchKit, nullptr);
}
BENCHMARK(BM_ActionsTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Six soldiers of a squad ordered to a point: 0 in the open, 1 by a wall, 2 off the mesh.
void BM_ActionsGroupDestinations(benchmark::State& state) {
  SActionsBenchHarbour h;
  if (!h.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  std::vector<std::unique_ptr<CPlayerControlLocal>> controls;
  std::vector<CPlayerControl*> six;
  for (int i = 0; i < 6; ++i) {
    controls.push_back(std::make_unique<CPlayerControlLocal>(*h.level, *h.soldiers[i]));
    six.push_back(controls.back().get());
  }
  CPlayerSquadManager squads;
  squads.SetNavMesh(&h.mesh);
  const CMatVector3 targets[3] = {CMatVector3(125, 0, 60), CMatVector3(125, 0, 3), CMatVector3(125, 0, -4)};
  const CMatVector3 target = targets[state.range(0)];
  std::vector<CMatVector3> out;
  int64_t found = 0;
  for (auto _ : state) {
    found += squads.ComputeGroupDestinations(six, target, false, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_ActionsGroupDestinations)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
