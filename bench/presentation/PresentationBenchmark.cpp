// The combat presentation over the sample harbour's rules level (its buildings as walls, real physics):
// - one presentation frame of 24 soldiers, 4 vehicles and 60 combat items: `CCombat::Update` with the main
//   view's frustum and the collection for the world view, against a budget of 2 ms on one core. The
//   soldiers have no body assets here: their animation is bench_soldiers' (the visual soldier's own work,
//   its culling, feedback, status and effects, is what is timed);
// - a measuring frame of the soldiers' lighting (every soldier measures its sun and the lamps that reach
//   it, six sample points each) against a plain loop of exactly the same line tests, at most 1.3x.
// Run: scripts/build release -j3 bench_presentation && build/release/bench/presentation/bench_presentation
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bench/tactical/TacticalBenchScene.h"
#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/scene/CScnList.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CCombatItem.h"
#include "game/game/tactical/CPlayerLighting.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CVehicle.h"

namespace {

constexpr int kSoldiers = 24, kVehicles = 4, kItems = 60, kLamps = 6;
constexpr double kFrameBudgetMicroseconds = 2000.0;
constexpr double kLightingGoal = 1.3;
constexpr float kStep = 1.0f / 60.0f;

CMatVector3 SoldierAt(int i) {
  return CMatVector3(20.0f + float(i % 8) * 30.0f, 0.0f, 30.0f + float(i / 8) * 50.0f);
}

// The harbour with its soldiers (half the player's, half hostile), vehicles and items.
struct SPresentationScene : Logic::BK::STacticalBenchScene {
  SPresentationScene() {
    ok = LoadHarbour(EF_TACTICAL_SOURCE_DIR);
    CreateWalledLevel(grid);
    for (int i = 0; i < kSoldiers; ++i) {
      Logic::BK::CPlacement at;
      at.position = SoldierAt(i);
      AddPlayer(at, AddCharacter(i + 1, i % 2 == 0 ? 0 : 2, 50));
    }
    for (int v = 0; v < kVehicles; ++v)
      level->AddVehicle(
          Logic::BK::CVehicle::CreateOfKind(v % 2 == 0 ? Logic::BK::VEHICLE_TANK : Logic::BK::VEHICLE_PLAIN,
                                            v + 1, CMatVector3(40.0f + 60.0f * float(v), 0, 180), 0.5f));
    combat = std::make_unique<Game::BK::CCombat>(nullptr, nullptr, nullptr, nullptr, nullptr);
    combat->CreateVisuals(*level, Game::BK::CPlayerCreation(), nullptr);
    for (int i = 0; i < kItems; ++i) {
      items.push_back(std::make_unique<Logic::BK::CCombatItem>(
          *level, Logic::BK::ITEMKIND_CONTAINER,
          CMatVector3(10.0f + float(i % 12) * 22.0f, 0, 10.0f + float(i / 12) * 40.0f), nullptr, -1, 0, 0.0f,
          0.0f));
      combat->AddItem(items.back()->GetId(),
                      std::make_unique<Game::BK::CCombatItem>(nullptr, items.back().get(), nullptr));
    }
    combat->FinishSetUp();
    // A view over the whole harbour.
    CMatMatrix44 viewProjection = CMatMatrix44::Identity();
    viewProjection.m[0][0] = viewProjection.m[1][1] = 0.006f;
    viewProjection.m[2][2] = 0.001f;
    viewProjection.m[3][0] = -0.9f;
    viewProjection.m[3][1] = -0.1f;
    viewProjection.m[3][2] = 0.5f;
    frustum.FromMatrix(viewProjection);
    ok = ok && int(combat->GetPlayers().size()) == kSoldiers &&
         int(combat->GetVehicles().size()) == kVehicles && int(combat->GetItems().size()) == kItems;
  }
  ~SPresentationScene() {
    combat.reset();  // the soldiers' visuals stop listening while the rules level still stands
    items.clear();
  }

  bool ok = false;
  std::unique_ptr<Logic::BK::CGrid> grid;
  std::unique_ptr<Game::BK::CCombat> combat;
  std::vector<std::unique_ptr<Logic::BK::CCombatItem>> items;
  CDspViewFrustum frustum;
};

void BM_PresentationFrame(benchmark::State& state) {
  SPresentationScene scene;
  if (!scene.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  std::vector<Game::CWorldViewItem*> collected;
  uint32_t frame = 0;
  for (auto _ : state) {
    scene.combat->Update(nullptr, nullptr, kStep, kStep, &scene.frustum, nullptr, ++frame,
                         CMatVector3(150, 200, -100));
    collected.clear();
    scene.combat->CollectItems(collected);
    benchmark::DoNotOptimize(collected.data());
  }
  state.counters["items"] = double(collected.size());
}
BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(6);

// The lighting's line tests, recorded once so that the plain loop makes the same ones.
struct SLine {
  CMatVector3 from, to;
  int32_t id;
};
std::vector<SLine>* g_recorded = nullptr;
bool RecordingLine(const CMatVector3& from, const CMatVector3& to, int32_t id) {
  if (g_recorded) g_recorded->push_back({from, to, id});
  return Game::BK::CPlayerLighting::RulesLineTest(from, to, id);
}

struct SLightingScene : SPresentationScene {
  SLightingScene() {
    CDspContext base;
    CDspDirectionalLight sun;
    sun.direction = CMatVector3(0.3f, -1.0f, 0.2f).Normalized();
    sun.color[0] = sun.color[1] = sun.color[2] = 0.8f;
    base.SetDirectionalLight(sun);
    list.SetContext(base);
    // Lamps over the soldiers' rows, each reaching a few of them.
    for (int l = 0; l < kLamps; ++l) {
      CDspSpotLight lamp;
      lamp.position = CMatVector3(35.0f + float(l % 3) * 80.0f, 30.0f, 40.0f + float(l / 3) * 60.0f);
      lamp.range = 90.0f;
      lamp.cone = 2.6f;
      lamp.color[0] = lamp.color[1] = lamp.color[2] = 1.0f;
      lamp.number = uint32_t(l + 1);
      list.AddSpotLight(lamp);
    }
    for (int i = 0; i < kSoldiers; ++i) {
      lighting.push_back(std::make_unique<Game::BK::CPlayerLighting>());
      transforms.emplace_back(CMatMatrix33(), SoldierAt(i));
      CMatBox box;
      box.min = SoldierAt(i) + CMatVector3(-3, 0, -3);
      box.max = SoldierAt(i) + CMatVector3(3, 18, 3);
      boxes.push_back(box);
    }
    // What one measuring frame tests.
    std::vector<SLine> lines;
    g_recorded = &lines;
    for (int i = 0; i < kSoldiers; ++i) {
      Game::BK::CPlayerLighting probe(&RecordingLine);
      probe.Update(samples, transforms[size_t(i)], list, boxes[size_t(i)], i + 1);
    }
    g_recorded = nullptr;
    recorded = std::move(lines);
  }
  void MeasuringFrame() {
    for (int i = 0; i < kSoldiers; ++i) {
      lighting[size_t(i)]->MarkDirty();
      lighting[size_t(i)]->Update(samples, transforms[size_t(i)], list, boxes[size_t(i)], i + 1);
    }
  }

  CScnList list{16};
  std::vector<CMatVector3> samples = {{0, 16, 0}, {0, 12, 0}, {-3, 11, 0}, {3, 11, 0}, {-1, 3, 0}, {1, 3, 0}};
  std::vector<std::unique_ptr<Game::BK::CPlayerLighting>> lighting;
  std::vector<CMatMatrix43> transforms;
  std::vector<CMatBox> boxes;
  std::vector<SLine> recorded;
};

SLightingScene& TheLightingScene() {
  static SLightingScene scene;
  return scene;
}

void BM_LightingMeasuringFrame(benchmark::State& state) {
  SLightingScene& scene = TheLightingScene();
  if (!scene.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  for (auto _ : state) {
    scene.MeasuringFrame();
    benchmark::DoNotOptimize(scene.lighting[0]->GetSunFactor());
  }
  state.counters["line tests"] = double(scene.recorded.size());
}
BENCHMARK(BM_LightingMeasuringFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(6);

void BM_PlainLineTests(benchmark::State& state) {
  SLightingScene& scene = TheLightingScene();
  if (!scene.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  int free = 0;
  for (auto _ : state) {
    for (const SLine& line : scene.recorded)
      free += Game::BK::CPlayerLighting::RulesLineTest(line.from, line.to, line.id) ? 1 : 0;
    benchmark::DoNotOptimize(free);
  }
  state.counters["line tests"] = double(scene.recorded.size());
}
BENCHMARK(BM_PlainLineTests)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(6);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame = reporter.times["BM_PresentationFrame"];
  const double lighting = reporter.times["BM_LightingMeasuringFrame"],
               plain = reporter.times["BM_PlainLineTests"];
  if (frame > 0)
    std::printf("presentation frame: %.1f us (goal at most %.0f us)\n", frame, kFrameBudgetMicroseconds);
  if (plain > 0)
    std::printf("lighting measuring frame / plain line tests: %.3f (goal at most %.1f)\n", lighting / plain,
                kLightingGoal);
  benchmark::Shutdown();
  return 0;
}
