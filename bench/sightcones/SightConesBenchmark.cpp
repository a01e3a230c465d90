// A sight cone of 140 rays on 120 rings cast in a closed room with pillars, against a plain loop of the
// same surface casts along the same directions. The cone's own work (ray directions, end points, the mesh)
// must stay within 1.2 times the plain casts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "game/visual/CSightRays.h"

namespace {

// The scene both benchmarks share. The constructor builds the room and casts one untimed cone,
// which yields the buffer sizes and the directions for the plain loop.
struct Room {
  Room() {
    main = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    // The cone is given no physics object of its own, so the global has to be set before one is
    // made.
    g_pPskMain = main;
    CPskMaterial* plaster = main->CreateMaterial("plaster");
    plaster->m_userId = 1;
    const auto box = [&](const CMatVector3& centre, const CMatVector3& half) {
      CPskActorLayout* layout = main->CreateActorLayout("room", true, false, 0);
      layout->AddBox(plaster, half, CMatMatrix43());
      main->CreateActor(layout, CMatMatrix43(CMatMatrix33(), centre));
      layout->Release();
    };
    // The boxes are given by centre and half size. The floor's top is at y = 0, the ceiling's
    // underside at 60 and the walls' inner faces at 200 either way, so no direction leads out of
    // the room.
    box({0, -1, 0}, {200, 1, 200});
    box({0, 61, 0}, {200, 1, 200});
    box({-201, 30, 0}, {1, 30, 200});
    box({201, 30, 0}, {1, 30, 200});
    box({0, 30, -201}, {200, 30, 1});
    box({0, 30, 201}, {200, 30, 1});
    // Eight columns by five rows: x from -160 to 155, z from -140 to 140. A half height of 30
    // makes each pillar reach from floor to ceiling.
    for (int i = 0; i < 40; ++i) box({float(i % 8) * 45 - 160, 30, float(i / 8) * 70 - 140}, {3, 30, 3});
    rays.origin = CMatVector3(0, 10, -180);
    rays.direction = CMatVector3(0, 0, 1);
    rays.axis = CMatVector3(0, 1, 0);
    rays.halfAngle = 0.7f;
    rays.range = 400;
    rays.rayGroupMask = 881;
    rays.surfaceFlagMask = 2;
    rays.surfaceFlagValue = 2;
    rays.squash = 0.75f;
    auto* cone = new Visual::CSightCone(rays, 140, 120);
    // Three floats per vertex. BM_SightCone reuses both buffers, so its cones must keep the same
    // 140 and 120.
    vertices.resize(cone->GetVertexCount() * 3);
    indices.resize(cone->GetIndexCount());
    Visual::CSightBox box2;
    cone->Fill(vertices.data(), indices.data(), box2, 0, 0);
    // The directions the cone casts, for the plain loop.
    for (const CMatVector3& end : cone->GetEndPoints())
      directions.push_back((end - rays.origin).Normalized());
    cone->Release();
  }
  ~Room() {
    // Cleared before the release, so the global does not point at a deleted physics object.
    g_pPskMain = nullptr;
    main->Release();
  }
  CPskMainNX* main;
  Visual::CSightRays rays;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  std::vector<CMatVector3> directions;
};

Room& TheRoom() {
  // Built on the first call, which both benchmarks make ahead of their timed loop.
  static Room room;
  return room;
}

void BM_SightCone(benchmark::State& state) {
  Room& room = TheRoom();
  for (auto _ : state) {
    // Construction and release are timed with the fill, as part of the cone's own work.
    auto* cone = new Visual::CSightCone(room.rays, 140, 120);
    Visual::CSightBox box;
    cone->Fill(room.vertices.data(), room.indices.data(), box, 0, 0);
    benchmark::DoNotOptimize(room.vertices.data());
    cone->Release();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(room.directions.size()));
}
BENCHMARK(BM_SightCone)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PlainSurfaceCasts(benchmark::State& state) {
  Room& room = TheRoom();
  for (auto _ : state) {
    float sum = 0;
    for (const CMatVector3& d : room.directions) {
      const CPskSurfaceHit hit =
          room.main->RaycastSurfaceFiltered(room.rays.origin, d, 881, room.rays.range, false, 2, 2, false);
      sum += hit.m_distance;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(room.directions.size()));
}
BENCHMARK(BM_PlainSurfaceCasts)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double cone = reporter.times["BM_SightCone"], plain = reporter.times["BM_PlainSurfaceCasts"];
  // A benchmark left out by a filter has no time, and the guard then avoids a division by zero.
  if (plain > 0) std::printf("sight cone / plain casts: %.3f (goal at most 1.2)\n", cone / plain);
  return 0;
}
