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
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/terrain/tests/TerrainCamera.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// One recording device and screen view for all benchmarks here. The log is switched off before the
// device is created, so the timed loops don't pay for recording each call. The view stays null
// when the device can't be created or initialized.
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

// A function-local static, so the device is made on the first call and kept until the process
// ends. The benchmark library may call a benchmark function several times while it settles on an
// iteration count, and every such call gets the same device.
BenchDisplay& Display() {
  static BenchDisplay display;
  return display;
}

// 16 x 16 patches of 20 x 20 cells (1,600 x 1,600 units), gently rolling.
std::vector<uint8_t> LargeTerrain() {
  // Builds the level in memory, so no sample data is needed. The index runs along x first: patch
  // 17 lies at column 1, row 1, with its origin at (100, 100).
  CFmtTerrainWorld w;
  w.patterns.patterns.resize(2);
  for (uint32_t i = 0; i < 256; ++i) {
    CFmtTerrainPatch p;
    p.id = i + 1;
    p.columns = p.rows = 20;
    p.origin[0] = float(i % 16) * 100.0f;
    p.origin[2] = float(i / 16) * 100.0f;
    // Both loops include 20, as 20 cells need 21 samples a side, 441 in all. Heights come from the
    // world position, so neighbours agree on their shared edge: column 20 of patch 0 and column 0
    // of patch 1 both use x = 100.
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

// One iteration is a full lap of 64 cameras, so the time the library prints is for 64 frames; the
// counters carry the figure for a single frame.
void PrepareFrame(benchmark::State& state) {
  BenchDisplay& display = Display();
  CDspMeshGrids grids(4096, 8);
  PatchGround::CMain main(&grids, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CBakeSettings(1, 25),
                          nullptr);
  // A named local rather than a temporary, so the pointer given to the stream stays valid through
  // the load.
  const std::vector<uint8_t> bytes = LargeTerrain();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  if (!main.LoadFromLevel(in, nullptr, 0)) {
    state.SkipWithError("the terrain did not load");
    return;
  }
  // A camera circling over the middle; every instance exists after the first lap.
  std::vector<CDspViewFrustum> cameras;
  // The terrain spans 0 to 1,600, hence the centre at 800. Step 16 is a quarter turn, which puts
  // the eye at about (800, 250, 1300).
  for (int i = 0; i < 64; ++i) {
    const float a = 6.2831853f * float(i) / 64.0f;
    cameras.push_back(display.Camera(CMatVector3(800 + 500 * std::cos(a), 250, 800 + 500 * std::sin(a)),
                                     CMatVector3(800, 0, 800)));
  }
  // This lap is not timed, which keeps the one-time creation of instances out of the figures.
  for (const CDspViewFrustum& c : cameras) main.PrepareFrame(c, 255);
  size_t visible = 0, frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const CDspViewFrustum& c : cameras) main.PrepareFrame(c, 255);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    frames += cameras.size();
    // Overwritten by each lap, so the counter shows what the last of the 64 cameras saw, not an
    // average.
    visible = main.GetVisible().size();
  }
  const double perFrame = seconds / double(frames);
  state.counters["frame_us"] = perFrame * 1e6;
  // The budget in seconds: 25 microseconds a frame gives 0.25.
  state.counters["budget_used"] = perFrame / 100e-6;
  state.counters["visible"] = double(visible);
}
BENCHMARK(PrepareFrame)->Unit(benchmark::kMicrosecond);

// 2,000 decals of 1 to 8 units over the same area.
std::vector<uint8_t> ManyDecals() {
  // The template is 4 x 2 units and the scale runs from 0.25 to 2, so widths go from 1 to 8 and
  // depths from 0.5 to 4.
  CFmtTerrainDecals d;
  d.materials = {{1, "a", "b"}};
  d.templates.push_back({});
  d.templates[0].material = 1;
  d.templates[0].width = 4;
  d.templates[0].depth = 2;
  // The fixed seed gives the same layout on every run of a build. All values are drawn from this
  // one generator, so adding or reordering draws in the loop moves every later decal.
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
  // Called only for its effect: the device exists before the decal manager is built. The returned
  // display is not used.
  Display();
  const std::vector<uint8_t> bytes = ManyDecals();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  PatchGround::CDecalManager decals(nullptr, in, 0);
  // The boxes of patches: 100 x 100 units, the whole height.
  std::vector<CMatBox> boxes;
  // The 256 boxes tile the whole area without gaps. Box 17 runs from (100, -10, 100) to (200, 10,
  // 200).
  for (int i = 0; i < 256; ++i) {
    const CMatVector3 min(float(i % 16) * 100.0f, -10, float(i / 16) * 100.0f);
    boxes.emplace_back(min, min + CMatVector3(100, 20, 100));
  }
  std::vector<PatchGround::CDecal*> out;
  // Room for every decal, so the scan never reallocates inside its timed part; clear() keeps the
  // capacity from box to box.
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
    // The same boxes and the same output vector as the trie pass, so the two times differ by how
    // the decals are found.
    for (const CMatBox& b : boxes) {
      out.clear();
      for (PatchGround::CDecal* d : decals.GetDecals())
        if (d->GetWorldBox().Classify(b) != kMatOutside) out.push_back(d);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t2 = Clock::now();
    trie += std::chrono::duration<double>(t1 - t0).count();
    scan += std::chrono::duration<double>(t2 - t1).count();
    // The size after the scan of box 255, the last corner; the trie's own results have been
    // overwritten by then.
    found = out.size();
  }
  state.counters["query_us"] = trie / double(state.iterations()) / double(boxes.size()) * 1e6;
  state.counters["scan_us"] = scan / double(state.iterations()) / double(boxes.size()) * 1e6;
  // Iterations and box count cancel out, so the raw sums suffice. A value of 0.1 means a query
  // takes a tenth of the scan's time.
  state.counters["ratio"] = trie / scan;
  state.counters["found_last"] = double(found);
}
BENCHMARK(DecalQuery)->Unit(benchmark::kMicrosecond);

// Patches of 20 x 20 cells in a square of side x side, two layers under a mask, with decals each.
std::vector<uint8_t> BakedTerrain(uint32_t side, uint32_t decalsEach) {
  // Patterns refer to textures by their place in the name list: a takes ground_a, b takes ground_b
  // under ground_mask. Reordering the names changes what is baked.
  CFmtTerrainWorld w;
  CFmtTerrainPattern a, b;
  a.colour = 0;
  b.colour = 1;
  b.mask = 2;
  w.patterns.patterns = {a, b};
  w.textures.names = {"ground_a", "ground_b", "ground_mask"};
  w.decals.materials = {{1, "decal_c", "decal_n"}};
  CFmtTerrainDecals::Template t;
  t.id = 1;
  t.material = 1;
  t.width = 6;
  t.depth = 3;
  w.decals.templates.push_back(t);
  std::mt19937 rng(5);
  // Offsets within a 100-unit patch. Staying 10 units from each border, more than the decal's
  // 6-unit width, leaves a decal of unscaled size inside its own patch.
  std::uniform_real_distribution<float> inside(10.0f, 90.0f), angle(0.0f, 3.1f);
  for (uint32_t i = 0; i < side * side; ++i) {
    CFmtTerrainPatch p;
    p.id = i + 1;
    p.columns = p.rows = 20;
    p.origin[0] = float(i % side) * 100.0f;
    p.origin[2] = float(i / side) * 100.0f;
    for (int r = 0; r <= 20; ++r)
      for (int c = 0; c <= 20; ++c)
        p.heights.push_back(int16_t(300.0f * std::sin(0.02f * (p.origin[0] + 5.0f * float(c))) *
                                    std::cos(0.017f * (p.origin[2] + 5.0f * float(r)))));
    p.cellLayers.assign(400, 0);
    p.links.assign(80, {255, 0, 255, 0});
    p.patterns[0] = 0;
    p.patterns[1] = 1;
    // The world holds patterns 0 and 1 only, so 9 names neither of them.
    p.patterns[2] = p.patterns[3] = 9;
    p.FitBox();
    w.patches.push_back(p);
    // With decalsEach at 0 the world still carries the decal material and template, but no decals.
    for (uint32_t d = 0; d < decalsEach; ++d) {
      CFmtTerrainDecals::Decal e;
      e.templateId = 1;
      e.x = p.origin[0] + inside(rng);
      e.z = p.origin[2] + inside(rng);
      e.angle = angle(rng);
      e.opacity = 0.8f;
      w.decals.decals.push_back(e);
    }
  }
  return CFmtTerrainWriter::WriteWorld(w);
}

// Times the terrain's own Render against a handwritten loop that issues the same draws in the same
// frame. The counters hold both times and their ratio; the library's own time also includes
// PrepareFrame and the opening and closing of the frame.
void Render(benchmark::State& state) {
  BenchDisplay& display = Display();
  CDspMeshGrids grids(4096, 8);
  PatchGround::CMain main(&grids, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CBakeSettings(26, 25),
                          nullptr);
  const std::vector<uint8_t> bytes = BakedTerrain(10, 0);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CDspMain* device = CDspMain::Get();
  if (!main.LoadFromLevel(in, nullptr, 0) || device == nullptr) {
    state.SkipWithError("the terrain did not load");
    return;
  }
  // Looks straight down on the middle of the 1,000 x 1,000 area. It bypasses BenchDisplay::Camera,
  // which fixes the last argument at 1500, less than this eye's height of 1800.
  const CDspViewFrustum camera =
      TerrainCameraFrustum(*display.view, CMatVector3(500, 1800, 500), CMatVector3(500, 0, 500), 4000.0f);
  CDspContext context;
  const float sky[4] = {0.5f, 0.5f, 0.6f, 1}, ground[4] = {0.3f, 0.3f, 0.25f, 1};
  context.SetColor(sky, 0);
  context.SetColor(ground, 1);
  CDspView* view = display.view;
  if (!device->BeginFrame()) {
    state.SkipWithError("no frame");
    return;
  }
  // Baking happens in PrepareFrame, so this untimed frame fills the atlas before the loop starts.
  main.PrepareFrame(camera, 255);
  device->EndFrame();
  size_t baked = 0;
  for (PatchGround::CPatchInstance* instance : main.GetVisible())
    baked += instance->GetAtlasHandle() >= 0 ? 1 : 0;
  // All 10 x 10 patches must be visible and hold an atlas slot. With fewer, both sides would draw
  // less and the plain loop would ask the atlas for textures under a negative handle.
  if (baked != 100) {
    state.SkipWithError(("baked " + std::to_string(baked) + " of " +
                         std::to_string(main.GetVisible().size()) + " visible patches, not 100")
                            .c_str());
    return;
  }
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vs = CDspVertexStateDX9::Get();
  double render = 0, plain = 0;
  for (auto _ : state) {
    if (!device->BeginFrame()) break;
    main.PrepareFrame(camera, 255);
    view->Begin(1, true, true);
    // The clock starts after PrepareFrame and Begin and stops before End, so both measured parts
    // contain drawing work only.
    const auto t0 = Clock::now();
    main.Render(view, &context, nullptr);
    const auto t1 = Clock::now();
    // The yardstick: the same draws with the same buffers, textures and constant uploads, in a plain loop.
    main.GetBuffer().BindForRender(*view);
    const float specular[4] = {0.15f, 0.15f, 0.15f, 0.15f};
    rs->SetPixelConstants(specular, 10, 1);
    for (PatchGround::CPatchInstance* instance : main.GetVisible()) {
      const PatchGround::CPatch& p = *instance->GetPatch();
      const uint32_t columns = p.GetColumns(), rows = p.GetRows();
      CMatMatrix43 world;
      // The origin is moved to the far z edge, 100 units on for 20 rows, to go with the row step
      // of -5 in the grid constants below.
      world.translation = CMatVector3(p.GetOrigin().x, 0.0f, p.GetOrigin().z + float(rows) * 5.0f);
      view->SetWorldTransform(world);
      view->SetIndexBuffer(main.GetBuffer().FindIndices(columns, rows)->GetHandle());
      const float* rect = instance->GetAtlasRect();
      const float mapping[3][4] = {
          {rect[2] / float(columns), -rect[3] / float(rows), rect[0], rect[1] + rect[3]},
          {1.0f / float(columns), 1.0f / float(rows), 0.0f, 0.0f},
          {1.0f / float(columns), 1.0f / float(rows), 0.0f, 0.0f},
      };
      vs->SetConstants(&mapping[0][0], 11, 3);
      const float grid[4] = {5.0f, 819.175f, -5.0f, float(columns + 1)};
      vs->SetConstants(grid, 14, 1);
      PatchGround::CHeightVertices* heights = instance->GetHeightVertices();
      view->SetVertexBuffer(1, heights->GetHandle(), 0, heights->GetStride());
      rs->SetTexture(0, main.GetAtlas().GetColourTexture(instance->GetAtlasHandle()));
      rs->SetTexture(1, main.GetAtlas().GetNormalTexture(instance->GetAtlasHandle()));
      // For 20 x 20 cells this is 441 vertices and 800 triangles, two to a cell.
      view->DrawIndexed((columns + 1) * (rows + 1), 2 * columns * rows, 0, 0, 0, 0);
    }
    const auto t2 = Clock::now();
    view->End(nullptr, true);
    device->EndFrame();
    render += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["render_us"] = render / double(state.iterations()) * 1e6;
  state.counters["plain_us"] = plain / double(state.iterations()) * 1e6;
  state.counters["ratio"] = render / plain;
}
BENCHMARK(Render)->Unit(benchmark::kMicrosecond);

// Measures a PrepareFrame that has to bake the 4 x 4 patches anew, each with 8 decals.
void Bake(benchmark::State& state) {
  BenchDisplay& display = Display();
  CDspMeshGrids grids(4096, 8);
  PatchGround::CMain main(&grids, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CBakeSettings(20, 25),
                          nullptr);
  const std::vector<uint8_t> bytes = BakedTerrain(4, 8);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CDspMain* device = CDspMain::Get();
  if (!main.LoadFromLevel(in, nullptr, 0) || device == nullptr) {
    state.SkipWithError("the terrain did not load");
    return;
  }
  const CDspViewFrustum camera = display.Camera(CMatVector3(200, 900, 200), CMatVector3(200, 0, 200));
  size_t baked = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (!device->BeginFrame()) break;
    // Without this the textures of the previous iteration would still be valid and later
    // iterations would time a frame with nothing to bake.
    main.InvalidateBakedTextures();
    // Processor time of the process, unlike the wall clock used by the other benchmarks here.
    const auto t0 = std::clock();
    main.PrepareFrame(camera, 255);
    seconds += double(std::clock() - t0) / CLOCKS_PER_SEC;
    device->EndFrame();
    baked = 0;
    // Reported rather than checked, unlike in Render: 16 means that every patch was visible and
    // had a slot, and a lower number means the time covers less work.
    for (PatchGround::CPatchInstance* instance : main.GetVisible())
      baked += instance->GetAtlasHandle() >= 0 ? 1 : 0;
  }
  // The time of one whole PrepareFrame with all its bakes, not of a single patch. Against the
  // budget of 2 ms, 1 ms gives 0.5.
  const double perBake = seconds / double(state.iterations());
  state.counters["bake_ms"] = perBake * 1e3;
  state.counters["budget_used"] = perBake / 2e-3;
  state.counters["baked"] = double(baked);
}
BENCHMARK(Bake)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
