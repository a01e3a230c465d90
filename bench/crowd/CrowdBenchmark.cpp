// One crowd update per iteration while 16, 64 or 256 agents cross a 256 m square level (2560 world
// units) with rows of obstacles, half of them eastwards and half westwards: once through the game's
// crowd manager, and once side by side, our crowd library against the packaged DetourCrowd on the same
// tile set with the same agents, targets, parameters and obstacle-avoidance preset.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CrowdBenchScene.h"
#include "DetourNavMeshQuery.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "platform/win32/WinCrt.h"
#include "tools/navbuild/CNavBuild.h"

namespace {

constexpr float kSide = 2560.0f;

Navigation::CNavMeshRECAST& Level() {
  static std::unique_ptr<Navigation::CNavMeshRECAST> mesh = [] {
    CNavBuild build;
    CNavBuildBox floor;
    floor.min[1] = -1;
    floor.max[0] = kSide, floor.max[2] = kSide;
    build.AddBox(floor);
    // Staggered blocks between the two edges the agents start from.
    for (int row = 0; row < 12; ++row) {
      for (int col = 0; col < 12; ++col) {
        CNavBuildBox block;
        const float x = 300.0f + col * 170.0f, z = 60.0f + row * 210.0f + (col % 2) * 90.0f;
        block.min[0] = x, block.min[1] = -1, block.min[2] = z;
        block.max[0] = x + 60, block.max[1] = 30, block.max[2] = z + 80;
        block.walkable = false;
        build.AddBox(block);
      }
    }
    CNavBuildSettings settings;
    settings.cellSize = 2.0f;
    settings.agentRadius = 3.0f;
    settings.tileCells = 128;
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings);
    auto m = std::make_unique<Navigation::CNavMeshRECAST>("bench");
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    if (!m->Load(in, "", 0)) m.reset();
    return m;
  }();
  return *mesh;
}

void CrowdCrossing(benchmark::State& state) {
  Navigation::CNavMeshRECAST& mesh = Level();
  std::unique_ptr<Navigation::CNavMoveEntities> crowd(mesh.CreateMoveEntities());
  Win32::srand(1);
  const int count = static_cast<int>(state.range(0));
  std::vector<Navigation::CNavMoveEntity*> agents;
  for (int i = 0; i < count; ++i) {
    const bool east = i % 2 == 0;
    const float z = 40.0f + (Win32::rand() % 2480);
    Navigation::CNavMoveEntity* e = crowd->AddEntity(
        i % 3, CMatVector3(east ? 40.0f + (i % 7) * 15 : kSide - 40.0f - (i % 7) * 15, 0, z));
    if (!e) continue;
    CMatVector3 target(east ? kSide - 40.0f : 40.0f, 0, 40.0f + (Win32::rand() % 2480));
    e->RequestMoveTarget(target);
    agents.push_back(e);
  }
  for (auto _ : state) crowd->Update(1.0f / 30.0f);
  state.counters["agents"] = static_cast<double>(agents.size());
  for (Navigation::CNavMoveEntity* e : agents) e->Release();
}

// The agents of the side-by-side runs, placed as in CrowdCrossing, snapped onto the mesh in Detour units.
CCrowdBenchScene SideBySideScene(int count) {
  Navigation::CNavMeshRECAST& mesh = Level();
  CCrowdBenchScene scene;
  scene.mesh = mesh.GetDetourMesh();
  const dtQueryFilter filter;
  const float extents[3] = {2.0f, 4.0f, 2.0f};
  dtNavMeshQuery* query = mesh.GetDetourQuery();
  Win32::srand(1);
  for (int i = 0; i < count; ++i) {
    const bool east = i % 2 == 0;
    const float side = kSide * 0.1f;
    const float start[3] = {east ? 4.0f + (i % 7) * 1.5f : side - 4.0f - (i % 7) * 1.5f, 0,
                            4.0f + static_cast<float>(Win32::rand() % 2480) * 0.1f};
    const float target[3] = {east ? side - 4.0f : 4.0f, 0,
                             4.0f + static_cast<float>(Win32::rand() % 2480) * 0.1f};
    CCrowdBenchAgent agent{};
    dtPolyRef startRef = 0;
    if (dtStatusFailed(query->findNearestPoly(start, extents, &filter, &startRef, agent.start)) || !startRef)
      continue;
    if (dtStatusFailed(query->findNearestPoly(target, extents, &filter, &agent.targetRef, agent.target)) ||
        !agent.targetRef)
      continue;
    scene.agents.push_back(agent);
  }
  return scene;
}

constexpr int kSideBySideUpdates = 1500;

void RunSideBySide(benchmark::State& state,
                   std::unique_ptr<CCrowdBenchRun> (*make)(const CCrowdBenchScene& scene)) {
  const CCrowdBenchScene scene = SideBySideScene(static_cast<int>(state.range(0)));
  // A fresh crowd for every repetition, so each one times the same 1500 updates.
  std::unique_ptr<CCrowdBenchRun> run = make(scene);
  for (auto _ : state) run->Update(1.0f / 30.0f);
  state.counters["agents"] = run->GetAgentCount();
  state.counters["walked"] = run->GetMeanDistanceWalked();
}

void OurCrowd(benchmark::State& state) { RunSideBySide(state, MakeOurCrowdBenchRun); }
void PackagedCrowd(benchmark::State& state) { RunSideBySide(state, MakePackagedCrowdBenchRun); }

}  // namespace

// 1500 updates: 50 s of game time, so the agents are still crossing when the run ends.
BENCHMARK(CrowdCrossing)->Arg(16)->Arg(64)->Arg(256)->Iterations(1500)->Unit(benchmark::kMillisecond);
// Side by side: the ratio OurCrowd/N over PackagedCrowd/N is the figure to read.
BENCHMARK(OurCrowd)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(kSideBySideUpdates)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PackagedCrowd)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(kSideBySideUpdates)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
