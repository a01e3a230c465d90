// Combat items on the sample harbour with 64 soldiers, one core. Goals: one item step (every item's
// update) with 60 grenades and 40 missiles in flight under 0.5 ms; one blast among 16 soldiers and 2
// vehicles under 1.5 ms; one smoke plume's grid fill in the open under 4 ms. Each reports its ray count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "engine/physics/CPskActor.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CCombatItemMissile.h"
#include "game/logic/tactical/CCombatItemSmokePlume.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CVehicleTank.h"

using namespace Logic::BK;

namespace {

// Each benchmark function builds its own harbour scene, gives up through SkipWithError when the
// harbour failed to load, and then drives combat items through that scene's level. The flight and
// blast runs read a steady clock around the item work and hand the result over as manual time, so
// refilling, physics and removal stay out of the figure. Ray counts are differences of running
// totals taken around the work. The plume run leaves timing to the library, since its loop holds
// nothing but the fill.
constexpr int kItemsBenchSoldiers = 64;
constexpr float kItemsBenchStep = 1.0f / 60.0f;
using ItemsBenchClock = std::chrono::steady_clock;

// The constructor does the whole set-up and carries on even when LoadHarbour fails, so a benchmark
// must test ok before it uses the scene. Soldiers and vehicles need the level, which is why
// CreateLevel comes before both loops.
struct SItemsBenchHarbour : STacticalBenchScene {
  SItemsBenchHarbour() {
    CPskMaterial* ground = AddQuayGround();
    ok = LoadHarbour(EF_ITEMS_SOURCE_DIR);
    CreateLevel();
    CPskMaterial* flesh = physics->CreateMaterial("body");
    for (int i = 0; i < kItemsBenchSoldiers; ++i) {
      CWorldCharacter& character = AddCharacter(i + 1, i % 2 == 0 ? 0 : 2, 50);
      character.health = 50.0f;
      // Soldier 5 stands at (105 + 10, 0, 85 + 10) = (115, 0, 95), and the first 16 form a square
      // centred on the blast point. For the others i / 16 runs from 1 to 3, so z is 70, 120 or
      // 170.
      CPlacement at;
      // The first 16 stand round the blast point at (120, 0, 100); the rest in rows along the quay.
      if (i < 16)
        at.position = CMatVector3(105.0f + float(i % 4) * 10.0f, 0.0f, 85.0f + float(i / 4) * 10.0f);
      else
        at.position = CMatVector3(20.0f + float(i % 16) * 14.0f, 0.0f, 20.0f + float(i / 16) * 50.0f);
      CPlayer* soldier = AddPlayer(at, character);
      CPskActorLayout* body = physics->CreateActorLayout("body", true, false, 3);
      body->AddCapsule(flesh, 2.5f, 10.0f, CMatMatrix43());
      CPskActor* actor =
          physics->CreateActor(body, CMatMatrix43(CMatMatrix33(), at.position + CMatVector3(0, 9, 0)));
      body->Release();
      // Bit 24 keeps soldier ids apart from vehicle ids: soldier 0 gets 0x1000001, while the
      // vehicles below carry the plain 100 and 101 that were also passed to CVehicleTank.
      if (actor) actor->m_userId = (1 << 24) | (i + 1);
      soldiers.push_back(soldier);
    }
    for (int v = 0; v < 2; ++v) {
      const CMatVector3 at(100.0f + 40.0f * float(v), 0.0f, 130.0f);
      level->AddVehicle(new CVehicleTank(100 + v, at, 0.0f));
      CPskActorLayout* hull = physics->CreateActorLayout("vehicle", true, false, 4);
      hull->AddBox(ground, CMatVector3(15, 10, 8), CMatMatrix43());
      CPskActor* actor = physics->CreateActor(hull, CMatMatrix43(CMatMatrix33(), at + CMatVector3(0, 10, 0)));
      hull->Release();
      if (actor) actor->m_userId = 100 + v;
    }
    level->Update(0.0f);  // the grids learn where everyone stands
  }

  bool ok = false;
  std::vector<CPlayer*> soldiers;
};

// Both totals keep running across calls, so callers subtract a reading taken before the work from
// one taken after it.
uint64_t ItemsBenchRays() { return CRaycast::GetPlainCasts() + CRaycast::GetFilteredCasts(); }

// Grenades high over the quay with long fuses, missiles climbing into the sky: nothing hits, all fly.
void ItemsBenchKeepFlying(SItemsBenchHarbour& h, int& grenades, int& missiles) {
  std::vector<CCombatItem*> items;
  h.level->GetCombatItemsOfKind(items, ITEMKIND_GRENADE);
  grenades = static_cast<int>(items.size());
  // Only the shortfall is made up. With 57 grenades left, i runs from 57 to 59 and three new ones
  // start at x = 238, 242 and 246.
  for (int i = grenades; i < 60; ++i) {
    auto* g = CCombatItemGrenade::Create(*h.level, GRENADE_FRAGMENTATION, 0, 1, -1,
                                         CMatVector3(10.0f + 4.0f * float(i), 3000.0f, 100.0f));
    // The 600 steps of the flight run cover only 10 seconds, so this fuse is far from running out.
    g->SetFuse(1.0e6f);
    g->SetLaunchVector(CMatVector3(0, 3000.0f, 0));
  }
  h.level->GetCombatItemsOfKind(items, ITEMKIND_MISSILE);
  // The vector is used again here, so this count relies on the query replacing the grenades in it
  // rather than adding to them.
  missiles = static_cast<int>(items.size());
  for (int i = missiles; i < 40; ++i)
    CCombatItemMissile::Create(*h.level, 0, 1, 50, CMatVector3(10.0f + 6.0f * float(i), 40.0f, 100.0f),
                               CMatVector3(10.0f + 6.0f * float(i), 1000.0f, 100.0f));
}

void BM_ItemsFlightStep(benchmark::State& state) {
  SItemsBenchHarbour h;
  if (!h.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  int grenades = 0, missiles = 0;
  uint64_t rays = 0;
  int64_t flying = 0;
  for (auto _ : state) {
    ItemsBenchKeepFlying(h, grenades, missiles);
    h.physics->Simulate(kItemsBenchStep);
    const uint64_t before = ItemsBenchRays();
    const auto t0 = ItemsBenchClock::now();
    // The level's item loop: every item's update, the removed ones taken out.
    std::vector<int32_t> gone;
    for (const auto& [id, item] : h.level->GetCombatItemMap())
      if (!item->Update(kItemsBenchStep)) gone.push_back(id);
    const auto t1 = ItemsBenchClock::now();
    // Removal waits until the loop over the map has ended, because erasing an entry there could
    // invalidate the iterator. It also falls after t1 and so is not timed.
    for (int32_t id : gone) h.level->RemoveCombatItem(id);
    rays += ItemsBenchRays() - before;
    flying += static_cast<int64_t>(h.level->GetCombatItemMap().size());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // kAvgIterations divides the sum by the number of iterations: 100 items in flight on each of 600
  // steps add up to 60000 and are shown as 100.
  state.counters["rays_per_step"] = benchmark::Counter(double(rays), benchmark::Counter::kAvgIterations);
  state.counters["items_in_flight"] = benchmark::Counter(double(flying), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ItemsFlightStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_ItemsBlast(benchmark::State& state) {
  SItemsBenchHarbour h;
  if (!h.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  uint64_t rays = 0;
  for (auto _ : state) {
    // Health is restored before each blast so that damage does not add up and every iteration
    // starts from the same state.
    for (auto& c : h.characters) c->health = 50.0f;
    const uint64_t before = ItemsBenchRays();
    const auto t0 = ItemsBenchClock::now();
    // Only Create lies between the two clock readings, so the figure covers the work done while
    // the explosion is being made and nothing a later update would do.
    CCombatItemExplosion* blast = CCombatItemExplosion::Create(*h.level, 0, 1, CMatVector3(120, 1, 100),
                                                               60.0f, 1, EXPLOSION_FRAGMENTATION);
    const auto t1 = ItemsBenchClock::now();
    rays += ItemsBenchRays() - before;
    h.level->RemoveCombatItem(blast->GetId());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["rays_per_blast"] = benchmark::Counter(double(rays), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ItemsBlast)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ItemsPlumeFill(benchmark::State& state) {
  SItemsBenchHarbour h;
  if (!h.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  // One plume serves all iterations, so its creation is not timed. FillGrid's return value is
  // summed as the ray count.
  CCombatItemSmokePlume* plume = CCombatItemSmokePlume::Create(*h.level, 0, 0, 1, CMatVector3(150, 30, 100));
  int64_t rays = 0;
  for (auto _ : state) rays += plume->FillGrid();
  state.counters["rays_per_fill"] = benchmark::Counter(double(rays), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ItemsPlumeFill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
