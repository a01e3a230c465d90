// Goals, each measured as a ratio or a budget within one run:
//   PrepareFrame: the terrain main's frame (dynamic decals, visibility, level of detail, grid upkeep and the
//     scheduler, no bakes) over 256 patches of 20 x 20 cells seen by a moving camera stays within 0.1 ms
//     (counter "budget_used", 1.0 = the budget).
//   DecalQuery: a box query of the static decal trie among 2,000 decals costs at most 0.2 x a plain scan of
//     the decal list with the same test (counter "ratio").
// Run: build/release/bench/terrain/bench_terrain
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "game/visual/terrain/tests/TerrainCamera.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchDisplay {
  BenchDisplay() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    if (CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings()))
      view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
  }
  CDspViewFrustum Camera(const CMatVector3& eye, const CMatVector3& target) {
    return TerrainCameraFrustum(*view, eye, target, 1500.0f);
  }
  CDspView* view = nullptr;
};

BenchDisplay& Display() {
  static BenchDisplay display;
  return display;
}

// 16 x 16 patches of 20 x 20 cells (1,600 x 1,600 units), gently rolling.
std::vector<uint8_t> LargeTerrain() {
  CFmtTerrainWorld w;
  w.patterns.patterns.resize(2);
  for (uint32_t i = 0; i < 256; ++i) {
    CFmtTerrainPatch p;
    p.id = i + 1;
    p.columns = p.rows = 20;
    p.origin[0] = float(i % 16) * 100.0f;
    p.origin[2] = float(i / 16) * 100.0f;
    for (int r = 0; r <= 20; ++r)
      for (int c = 0; c <= 20; ++c)
        p.heights.push_back(int16_t(200.0f * std::sin(0.01f * (p.origin[0] + 5.0f * float(c))) *
                                    std::cos(0.013f * (p.origin[2] + 5.0f * float(r)))));
    p.cellLayers.assign(400, 0);
    p.links.assign(80, {255, 0, 255, 0});
    p.FitBox();
    w.patches.push_back(p);
  }
  return CFmtTerrainWriter::WriteWorld(w);
}

void PrepareFrame(benchmark::State& state) {
  BenchDisplay& display = Display();
  CDspMeshGrids grids(4096, 8);
  PatchGround::CMain main(&grids, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CBakeSettings(1, 25), nullptr);
  const std::vector<uint8_t> bytes = LargeTerrain();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  if (!main.LoadFromLevel(in, nullptr, 0)) {
    state.SkipWithError("the terrain did not load");
    return;
  }
  // A camera circling over the middle; every instance exists after the first lap.
  std::vector<CDspViewFrustum> cameras;
  for (int i = 0; i < 64; ++i) {
    const float a = 6.2831853f * float(i) / 64.0f;
    cameras.push_back(display.Camera(CMatVector3(800 + 500 * std::cos(a), 250, 800 + 500 * std::sin(a)),
                                     CMatVector3(800, 0, 800)));
  }
  for (const CDspViewFrustum& c : cameras) main.PrepareFrame(c, 255);
  size_t visible = 0, frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const CDspViewFrustum& c : cameras) main.PrepareFrame(c, 255);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    frames += cameras.size();
    visible = main.GetVisible().size();
  }
  const double perFrame = seconds / double(frames);
  state.counters["frame_us"] = perFrame * 1e6;
  state.counters["budget_used"] = perFrame / 100e-6;
  state.counters["visible"] = double(visible);
}
BENCHMARK(PrepareFrame)->Unit(benchmark::kMicrosecond);

// 2,000 decals of 1 to 8 units over the same area.
std::vector<uint8_t> ManyDecals() {
  CFmtTerrainDecals d;
  d.materials = {{1, "a", "b"}};
  d.templates.push_back({});
  d.templates[0].material = 1;
  d.templates[0].width = 4;
  d.templates[0].depth = 2;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> at(0.0f, 1600.0f), scale(0.25f, 2.0f), angle(0.0f, 3.1f);
  for (int i = 0; i < 2000; ++i) {
    CFmtTerrainDecals::Decal e;
    e.x = at(rng);
    e.z = at(rng);
    e.scaleX = e.scaleZ = scale(rng);
    e.angle = angle(rng);
    d.decals.push_back(e);
  }
  return CFmtTerrainWriter::WriteDecals(d);
}

void DecalQuery(benchmark::State& state) {
  Display();
  const std::vector<uint8_t> bytes = ManyDecals();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  PatchGround::CDecalManager decals(nullptr, in, 0);
  // The boxes of patches: 100 x 100 units, the whole height.
  std::vector<CMatBox> boxes;
  for (int i = 0; i < 256; ++i) {
    const CMatVector3 min(float(i % 16) * 100.0f, -10, float(i / 16) * 100.0f);
    boxes.emplace_back(min, min + CMatVector3(100, 20, 100));
  }
  std::vector<PatchGround::CDecal*> out;
  out.reserve(2000);
  double trie = 0, scan = 0;
  size_t found = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const CMatBox& b : boxes) {
      out.clear();
      decals.Query(b, out);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t1 = Clock::now();
    for (const CMatBox& b : boxes) {
      out.clear();
      for (PatchGround::CDecal* d : decals.GetDecals())
        if (d->GetWorldBox().Classify(b) != kMatOutside) out.push_back(d);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t2 = Clock::now();
    trie += std::chrono::duration<double>(t1 - t0).count();
    scan += std::chrono::duration<double>(t2 - t1).count();
    found = out.size();
  }
  state.counters["query_us"] = trie / double(state.iterations()) / double(boxes.size()) * 1e6;
  state.counters["scan_us"] = scan / double(state.iterations()) / double(boxes.size()) * 1e6;
  state.counters["ratio"] = trie / scan;
  state.counters["found_last"] = double(found);
}
BENCHMARK(DecalQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
