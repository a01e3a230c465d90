// A fight on the sample harbour: 32 AI soldiers (side 2, building defenders) against 8 mercenaries (side 0)
// who attack them, everyone with a rifle of best range 10 and rounds, the harbour's buildings as physics
// boxes (from its navigation scene) over the quay's ground, and its cover grid. Every soldier has a body of
// three capsules in the soldiers' collision group, moved with him between the steps, so that the shots hit
// and damage, wounds and the fall of the dying are in the step. A step is the crowd, the level and the whole
// army update at 60 steps a second, for 60 s of game time, timed in the thread's own processor time
// (mean_step_us, worst_step_us) and on the wall clock (wall_*), which on a loaded machine also counts the
// time other processes took the core. Goals on one core: mean step at most 2 ms and worst step at most 4 ms.
// Reported beside them: the army update's share of the step (mean and worst), the position searches the
// per-tick budget put off, the shots fired and hit, and the soldiers hurt and down at the end. A fight in
// which nobody is hurt fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "platform/win32/WinKernel.h"

using namespace Logic::BK;

namespace {

constexpr int kFightBenchAI = 32;
constexpr int kFightBenchMercenaries = 8;
constexpr float kFightBenchStep = 1.0f / 60.0f;
constexpr int kFightBenchSteps = 60 * 60;
constexpr int16_t kFightBenchRifle = 10;
constexpr int16_t kFightBenchRounds = 20;
// The character statistics that count shots fired and shots that hit.
constexpr int32_t kFightBenchShotsFired = 7;
constexpr int32_t kFightBenchShotsHit = 8;

// The shots' spread draws from the millisecond clock: a clock that runs with the fight's steps (one count
// a step, 60 a second) makes the fight the same run to run.
int64_t g_fightBenchSteps = 0;
int64_t FightBenchClock() { return g_fightBenchSteps; }

// The thread's own processor time: on a shared machine a step that another process preempts still
// counts only what it computed.
double FightBenchThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

struct SFightBenchHarbour : STacticalBenchScene {
  SFightBenchHarbour() : army(random, "") {
    ok = LoadHarbour(EF_AI_SOURCE_DIR);
    perception.Parse(ReadSampleText(EF_AI_SOURCE_DIR, "configs/perception.txt"));
    SWeaponData data;
    data.weaponClass = 0;
    data.gunType = 2;
    data.caliber = 11;
    data.quality = 100;
    data.clipSize = 30;
    data.bestRange = 10.0f;
    data.damage = 5;  // light, so that the fight lasts the minute
    items.push_back(std::make_unique<CItemDescription>(kFightBenchRifle, 0, data));
    SAmmunitionData rounds;
    rounds.caliber = 11;
    items.push_back(std::make_unique<CItemDescription>(kFightBenchRounds, rounds));
    for (const auto& item : items) database.RegisterItem(item->GetId(), item.get());
    CreateWalledLevel(grid);
    army.GetController().RegisterLevel(level.get(), nullptr);
    std::vector<CPlayer*> garrison;
    for (int i = 0; i < kFightBenchAI + kFightBenchMercenaries; ++i) {
      const bool merc = i < kFightBenchMercenaries;
      CWorldCharacter& character =
          AddCharacter(i + 1, merc ? 0 : 2, 50, {kFightBenchRifle, kFightBenchRounds, kFightBenchRounds});
      CPlacement at;
      at.position = merc ? CMatVector3(30.0f + float(i) * 12.0f, 0.0f, 40.0f)
                         : CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 70.0f + float(i / 16) * 20.0f);
      at.heading = merc ? 1.5708f : -1.5708f;
      CPlayer* soldier = AddPlayer(at, character);
      ok = ok && soldier->GetAgent() != nullptr && character.inventory.GetWeapon() != nullptr;
      AddBody(*soldier);
      CAIOrder order;
      order.kind = merc ? AIORDER_DEFAULT : AIORDER_HOLD_LOCATION;
      order.first.id = merc ? 0 : -1;
      army.AssignControl(*soldier, *level, order);
      (merc ? mercenaries : garrison).push_back(soldier);
    }
    army.RebuildIndex();
    for (const auto& [id, player] : level->GetPlayers()) startHealth[id] = player->GetCharacter().health;
    // Each mercenary keeps firing at the garrison soldier nearest to him.
    for (CPlayer* merc : mercenaries) {
      CPlayer* nearest = nullptr;
      float best = FLT_MAX;
      for (CPlayer* s : garrison) {
        const float d = (s->GetPosition() - merc->GetPosition()).Length();
        if (d < best) best = d, nearest = s;
      }
      if (CPlayerControlLocal* control = army.FindLocalControl(merc->GetId()); control && nearest)
        control->QueueAttackRepeated(nearest->GetId(), 1);
    }
  }
  // Head, torso and legs capsules in the soldiers' collision group, as a skeleton's shapes carry them: what
  // the shots hit.
  void AddBody(CPlayer& soldier) {
    if (!bodyMaterial) bodyMaterial = physics->CreateMaterial("body");
    static constexpr SBodyPart kParts[3] = {
        {0, 1.5f, 0.0f, 17.0f}, {1, 2.5f, 5.0f, 10.5f}, {2, 1.2f, 3.0f, 3.0f}};
    for (const SBodyPart& part : kParts) {
      CPskActorLayout* layout = physics->CreateActorLayout("body", true, false, 3);
      layout->AddCapsule(bodyMaterial, part.radius, part.height, CMatMatrix43());
      CPskActor* actor = physics->CreateActor(
          layout, CMatMatrix43(CMatMatrix33(), soldier.GetPosition() + CMatVector3(0, part.centre, 0)));
      layout->Release();
      if (!actor) continue;
      actor->m_userId = (part.zone << 24) | soldier.GetId();
      bodies.push_back({actor, &soldier, part.centre});
    }
  }
  // The capsules follow their soldiers; a fallen soldier's go below the ground. Outside the timed step: the
  // game's skeletons move them in the presentation.
  void MoveBodies() {
    for (const SBody& b : bodies) {
      const bool fallen = (b.soldier->GetCharacter().flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) != 0;
      b.actor->SetPosition(b.soldier->GetPosition() + CMatVector3(0, fallen ? -500.0f : b.centre, 0));
    }
  }

  ~SFightBenchHarbour() {
    army.ClearLocalControls();
    army.GetController().Clear();
    level.reset();
  }

  bool ok = false;
  std::vector<std::unique_ptr<CItemDescription>> items;
  std::unique_ptr<CGrid> grid;
  CArmy army;
  std::vector<CPlayer*> mercenaries;
  struct SBodyPart {
    int zone;
    float radius, height, centre;
  };
  struct SBody {
    CPskActor* actor;
    CPlayer* soldier;
    float centre;
  };
  CPskMaterial* bodyMaterial = nullptr;
  std::vector<SBody> bodies;
  std::map<int32_t, float> startHealth;
};

void BM_AIArmyFight(benchmark::State& state) {
  double worst = 0.0, total = 0.0, armyTotal = 0.0, armyWorst = 0.0, wallWorst = 0.0, wallTotal = 0.0;
  uint32_t refused = 0;
  int64_t steps = 0;
  size_t down = 0, hurt = 0, contact = 0;
  int64_t shots = 0, hits = 0;
  int64_t rounds = 0;
  double clip = 0.0;
  Win32::SetPerformanceCounterHook(&FightBenchClock, 60);
  for (auto _ : state) {
    state.PauseTiming();
    g_fightBenchSteps = 0;
    auto harbour = std::make_unique<SFightBenchHarbour>();
    if (!harbour->ok) {
      state.SkipWithError("the harbour could not be set up");
      return;
    }
    state.ResumeTiming();
    for (int i = 0; i < kFightBenchSteps; ++i) {
      const auto wallStart = std::chrono::steady_clock::now();
      const double start = FightBenchThreadMicros();
      harbour->crowd->Update(kFightBenchStep);
      harbour->level->Update(kFightBenchStep);
      const double before = FightBenchThreadMicros();
      harbour->army.Update(false, kFightBenchStep, harbour->level.get());
      const double end = FightBenchThreadMicros();
      const double wallUs =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wallStart).count();
      harbour->MoveBodies();
      wallWorst = std::max(wallWorst, wallUs);
      wallTotal += wallUs;
      ++g_fightBenchSteps;
      const double us = end - start;
      const double armyUs = end - before;
      worst = std::max(worst, us);
      armyWorst = std::max(armyWorst, armyUs);
      total += us;
      armyTotal += armyUs;
      ++steps;
    }
    state.PauseTiming();
    refused += harbour->army.GetController().searchesRefused;
    down = hurt = contact = 0;
    rounds = shots = hits = 0;
    clip = 0.0;
    for (const auto& [id, player] : harbour->level->GetPlayers()) {
      down += (player->GetCharacter().flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) != 0;
      hurt += player->GetCharacter().health < harbour->startHealth[id];
      contact += player->GetSide() != 0 && player->GetAlertLevel() == ALERT_ENEMY_CONTACT;
      rounds += player->GetCharacter().inventory.CountAmmunition();
      clip += player->GetCharacter().inventory.GetClipFill();
      shots += player->GetCharacter().statistics.Get(kFightBenchShotsFired);
      hits += player->GetCharacter().statistics.Get(kFightBenchShotsHit);
    }
    harbour.reset();
    state.ResumeTiming();
  }
  Win32::SetPerformanceCounterHook(nullptr, 0);
  // A fight in which no shot lands measures neither damage, wounds nor the fall of the dying.
  if (hurt == 0) state.SkipWithError("nobody was hurt in the fight: no shot landed");
  const double n = double(std::max<int64_t>(1, steps));
  state.counters["mean_step_us"] = total / n;
  state.counters["worst_step_us"] = worst;
  state.counters["wall_mean_step_us"] = wallTotal / n;
  state.counters["wall_worst_step_us"] = wallWorst;
  state.counters["searches_refused_per_run"] =
      double(refused) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["goal_mean_us"] = 2000.0;
  state.counters["goal_worst_us"] = 4000.0;
  state.counters["army_mean_us"] = armyTotal / n;
  state.counters["army_worst_us"] = armyWorst;
  state.counters["army_share"] = total > 0.0 ? armyTotal / total : 0.0;
  state.counters["down_at_end"] = double(down);
  state.counters["hurt_at_end"] = double(hurt);
  state.counters["rounds_at_end"] = double(rounds);
  state.counters["clip_sum_at_end"] = clip;
  state.counters["ai_in_contact_at_end"] = double(contact);
  state.counters["shots_fired"] = double(shots);
  state.counters["shots_hit"] = double(hits);
}
BENCHMARK(BM_AIArmyFight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
