// Line-of-sight rays over a busy level: a 513 x 513 height field with 200 boxes standing on it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "platform/win32/WinCrt.h"

namespace {

// Measures ray casts against one fixed scene that all three benchmarks share. The level is built
// on first use, before the timed loop starts, and holds both the physics world and a table of 4096
// prepared rays, so neither random numbers nor terrain heights are computed while timing. Each
// benchmark walks that table from its start and wraps around. The plain and the filtered cast get
// the same rays and mask, which keeps their times comparable.
constexpr uint32_t kSide = 513;
constexpr float kCell = 2.0f;         // world units between samples
constexpr float kHeightUnit = 0.05f;  // world units per height step
constexpr float kEye = 9.0f;
constexpr uint32_t kRayMask = ~0x6u;  // the rules' masks leave out dynamic bodies and ragdolls

float Random01() { return float(Win32::rand()) / float(Win32::kRandMax); }

// Stays within -26 to 26. Samples, boxes and eyes all take their height from here, so they agree
// with each other up to rounding and the interpolation between samples.
float TerrainHeight(float x, float z) {
  return 20.0f * std::sin(x * 0.013f) * std::cos(z * 0.011f) + 6.0f * std::sin(x * 0.07f + z * 0.05f);
}

struct Level {
  Level() {
    // The fixed seed gives the same level on each run. Boxes draw before rays, so changing the
    // number of boxes also changes every ray.
    Win32::srand(1);
    main = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    CPskMaterial* ground = main->CreateMaterial("ground");
    ground->m_userId = 1;
    CPskMaterial* wood = main->CreateMaterial("wood");
    wood->m_userId = 2;
    // The filtered casts pass this same bit as their 0x4 arguments; the two must change together.
    wood->m_surfaceFlags = 0x4;
    std::vector<uint8_t> samples(size_t(kSide) * kSide * 6, 0);
    for (uint32_t j = 0; j < kSide; ++j)
      for (uint32_t i = 0; i < kSide; ++i) {
        // Heights are stored in steps of 0.05: 26 units become 520, far inside the int16 range.
        // Rows run along z, and each sample takes 6 bytes, of which the last 4 stay zero.
        const int16_t h =
            int16_t(std::lround(TerrainHeight(float(i) * kCell, float(j) * kCell) / kHeightUnit));
        std::memcpy(&samples[(size_t(j) * kSide + i) * 6], &h, 2);
      }
    CPskActorLayout* terrain = main->CreateActorLayout("terrain", true, false, 10);
    terrain->AddHeightField({ground}, kSide, kSide, samples.data(), uint32_t(samples.size()),
                            CMatVector3(kCell, kHeightUnit, kCell), 100);
    main->CreateActor(terrain, CMatMatrix43());
    terrain->Release();
    CPskActorLayout* crate = main->CreateActorLayout("crate", true, false, 10);
    crate->AddBox(wood, CMatVector3(3, 3, 3), CMatMatrix43());
    const float extent = float(kSide - 1) * kCell;
    for (int k = 0; k < 200; ++k) {
      // Separate initialisers fix the order of the draws, x before z; as arguments of one call
      // their order would be unspecified.
      const float x = 100 + Random01() * (extent - 200), z = 100 + Random01() * (extent - 200);
      main->CreateActor(crate, CMatMatrix43(CMatMatrix33(), CMatVector3(x, TerrainHeight(x, z) + 2.5f, z)));
    }
    crate->Release();
    // Soldiers' eyes in the middle part of the map, and targets 20 to 150 units away from them.
    for (int k = 0; k < 4096; ++k) {
      // The map is 1024 units wide, so eyes lie between 300 and 724, and targets at most 150 away
      // stay between 150 and 874, well over the terrain.
      const float x = 300 + Random01() * (extent - 600), z = 300 + Random01() * (extent - 600);
      const float angle = Random01() * 6.2831853f, range = 20 + Random01() * 130;
      const float tx = x + std::cos(angle) * range, tz = z + std::sin(angle) * range;
      const CMatVector3 from(x, TerrainHeight(x, z) + kEye, z), to(tx, TerrainHeight(tx, tz) + kEye, tz);
      const CMatVector3 d = to - from;
      rays.push_back({from, d.Normalized(), d.Length()});
    }
  }
  ~Level() { main->Release(); }

  struct Ray {
    CMatVector3 origin, dir;
    float length;
  };
  CPskMainNX* main;
  std::vector<Ray> rays;
};

Level& TheLevel() {
  static Level level;
  return level;
}

void BM_LineOfSightClosest(benchmark::State& state) {
  Level& level = TheLevel();
  size_t k = 0, blocked = 0;
  for (auto _ : state) {
    // The mask works as a modulo because the table has 4096 entries, a power of two: k = 4096
    // reads ray 0 again. Resizing the table means changing it here too.
    const Level::Ray& r = level.rays[k++ & 4095];
    const CPskRaycastHit hit = level.main->Raycast(r.origin, r.dir, kRayMask, r.length, false);
    blocked += hit.m_hit;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["blocked"] = benchmark::Counter(double(blocked) / double(state.iterations()));
}
BENCHMARK(BM_LineOfSightClosest);

// Surfaces with bit 2 (wood) let the ray through: every hit along the ray is judged.
void BM_LineOfSightFiltered(benchmark::State& state) {
  Level& level = TheLevel();
  size_t k = 0;
  for (auto _ : state) {
    const Level::Ray& r = level.rays[k++ & 4095];
    benchmark::DoNotOptimize(
        level.main->RaycastFiltered(r.origin, r.dir, kRayMask, r.length, false, 0x4, 0x4, false, nullptr));
  }
}
BENCHMARK(BM_LineOfSightFiltered);

// One busy frame: 1,000 rays, half of them filtered.
void BM_FrameOf1000Rays(benchmark::State& state) {
  Level& level = TheLevel();
  size_t k = 0;
  for (auto _ : state) {
    for (int n = 0; n < 1000; ++n) {
      const Level::Ray& r = level.rays[k++ & 4095];
      // The ray index and n advance together and 1000 and 4096 are even, so odd rays are always
      // cast plain and even ones filtered, 500 each per frame.
      if (n & 1)
        benchmark::DoNotOptimize(level.main->Raycast(r.origin, r.dir, kRayMask, r.length, false));
      else
        benchmark::DoNotOptimize(level.main->RaycastFiltered(r.origin, r.dir, kRayMask, r.length, false, 0x4,
                                                             0x4, false, nullptr));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_FrameOf1000Rays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
