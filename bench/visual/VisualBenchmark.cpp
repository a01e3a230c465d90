// Goals, each measured as a ratio or a budget within one run:
//   TrieFrustumQuery: a frustum query over 2,000 entity boxes costs at most 0.3 x a plain BoxInFrustum
//     loop over the same boxes (counter "ratio").
//   FrameUpdateWithNothingToLoad: ResolvePending + LoadRequested with 500 resolved templates and nothing
//     requested stays within 50 microseconds (0.3 % of a 60 Hz frame; counter "budget_used").
//   EntitySceneFrame: the entity scene's Update and AddToRenderList for two cameras over 2,000 trie-placed
//     entities and 50 changeable ones (a swaying mesh each) stay within 1 ms (6 % of a 60 Hz frame;
//     counter "budget_used"), on the recording display.
//   TrieBuildLargeObjects: 5,000 boxes the size of a 100,000-unit level and 5,000 small ones with the entity
//     parameters; argument 0 copies every object into every cell it touches, 64 at most 64 cells an
//     object (the bound). Counters "entries" and the build time: the bound's entries within 64 x the
//     objects, where the copies into every cell made 40.8 million.
// Run: taskset -c 3 build/release/bench/visual/bench_visual
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnTrie.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplate.h"
#include "game/visual/CTemplateInstance.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// CScnTrie is instantiated over this type and holds plain pointers to its objects, so a vector of
// boxes must have its final size before the pointers are taken and must not grow while a trie uses
// them.
struct Box {
  CMatBox box;
  const CMatBox& GetWorldBox() const { return box; }
};

// 2,000 boxes of 2 to 20 units over a 3,000 x 3,000 level.
std::vector<Box> LevelBoxes() {
  // The fixed seed gives the same level on every run, and TrieFrustumQuery and EntitySceneFrame
  // both work on it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(0.0f, 3000.0f), size(2.0f, 20.0f), height(0.0f, 40.0f);
  std::vector<Box> boxes(2000);
  for (Box& b : boxes) {
    const CMatVector3 min(at(rng), height(rng), at(rng));
    // Adding a positive size to the minimum keeps the maximum above it on every axis, so no box is
    // empty or inverted.
    b.box = CMatBox(min, min + CMatVector3(size(rng), size(rng), size(rng)));
  }
  return boxes;
}

// A camera above the level's corner looking along it, 400 units deep.
CDspViewFrustum Camera() {
  CMatMatrix43 camera;
  camera.SetLookAt({300, 10, 300}, {0, 60, 0}, {0, 1, 0});
  const CMatMatrix44 view = camera.ToMatrix44().Inverse();
  // 0.6 is half the field of view in radians, 1.2 in all, so s is about 1.46. These angles and
  // planes match the 1, 400 and 1.2 that EntitySceneFrame gives its views.
  const float n = 1.0f, f = 400.0f, s = 1.0f / std::tan(0.6f);
  CMatMatrix44 projection;
  // Only five elements are assigned below, so the rest must be zero first.
  for (auto& row : projection.m)
    for (float& v : row) v = 0.0f;
  projection.m[0][0] = s;
  projection.m[1][1] = s;
  // Depth runs from 0 at the near plane to 1 at the far one: z = 1 gives 400/399 - 400/399 = 0,
  // and z = 400 gives (160000 - 400)/399 = 400, which the divide by w = z turns into 1.
  projection.m[2][2] = f / (f - n);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -n * f / (f - n);
  CDspViewFrustum frustum;
  // The matrices are for row vectors, with the translation in the last row, so the view stands on
  // the left and is applied first.
  frustum.FromMatrix(view * projection);
  return frustum;
}

// Each iteration times 100 trie queries and then 100 plain loops with the same frustum. Both sides
// share one run, so the ratio depends little on the speed of the machine.
void TrieFrustumQuery(benchmark::State& state) {
  std::vector<Box> boxes = LevelBoxes();
  std::vector<Box*> objects;
  for (Box& b : boxes) objects.push_back(&b);
  // These are the same cell parameters that TrieBuildLargeObjects uses. The boxes vector stays
  // untouched from here on because the trie points into it.
  CScnTrie<Box> trie(objects, 2, 1, CMatVector3(30, 50, 30));
  const CDspViewFrustum frustum = Camera();
  std::vector<Box*> out;
  uint32_t stamp = 0;
  double trieSeconds = 0, loopSeconds = 0;
  size_t reported = 0, inside = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // A hundred repetitions spread the cost of reading the clock. Clearing the vector keeps its
    // capacity, so later rounds need not allocate for the results.
    for (int i = 0; i < 100; ++i) {
      out.clear();
      // Every timed query takes a new stamp, starting at 1, so no two of them share one.
      trie.QueryFrustum(frustum, 0, ++stamp, out);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < 100; ++i) {
      out.clear();
      // The baseline tests every box, so its cost does not shrink when few boxes are in view.
      for (Box& b : boxes)
        if (BoxInFrustum(b.box, frustum)) out.push_back(&b);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t2 = Clock::now();
    trieSeconds += std::chrono::duration<double>(t1 - t0).count();
    loopSeconds += std::chrono::duration<double>(t2 - t1).count();
    inside = out.size();
  }
  // The trie's result is counted outside the timed part. The pair of arguments 1 and 1 has not
  // been used by a timed query, which passed 0 with its stamps.
  out.clear();
  trie.QueryFrustum(frustum, 1, 1, out);
  reported = out.size();
  // The total is divided by the iterations and by the 100 queries in each, then turned into
  // microseconds: 0.5 s over 1,000 iterations is 5 microseconds a query.
  state.counters["trie_us"] = trieSeconds / double(state.iterations()) / 100.0 * 1e6;
  state.counters["loop_us"] = loopSeconds / double(state.iterations()) / 100.0 * 1e6;
  state.counters["ratio"] = trieSeconds / loopSeconds;
  // "reported" is the trie's count and "visible" that of the box-by-box test, so the two side by
  // side show how far the trie's answer departs from the exact loop.
  state.counters["reported"] = double(reported);
  state.counters["visible"] = double(inside);
}
// Half of the boxes span the whole level and so touch every cell of it on the ground plane, which
// is the worst case for a trie that stores an object in each cell it touches.
void TrieBuildLargeObjects(benchmark::State& state) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> at(0.0f, 100000.0f);
  std::vector<Box> boxes;
  for (int i = 0; i < 5000; ++i) boxes.push_back(Box{CMatBox({0, 0, 0}, {100000, 40, 100000})});
  for (int i = 0; i < 5000; ++i) {
    const float x = at(random), z = at(random);
    boxes.push_back(Box{CMatBox({x, 0, z}, {x + 5, 10, z + 5})});
  }
  std::vector<Box*> objects;
  for (Box& b : boxes) objects.push_back(&b);
  size_t entries = 0;
  for (auto _ : state) {
    // The last argument is the benchmark's own: 0 for no bound, 64 for at most 64 cells an object.
    // With 10,000 objects the bound allows at most 640,000 entries.
    CScnTrie<Box> trie(objects, 2, 1, CMatVector3(30, 50, 30), uint32_t(state.range(0)));
    entries = 0;
    // The nodes are visited with an explicit stack instead of recursion. Their order does not
    // matter because only the sum of their object lists is wanted. This walk and the trie's
    // destruction are inside the loop and count towards the reported time.
    std::vector<const CScnTrie<Box>::Node*> todo{trie.GetTrie().GetRoot()};
    while (!todo.empty()) {
      const auto* node = todo.back();
      todo.pop_back();
      entries += node->objects.size();
      for (const auto* child : node->children) todo.push_back(child);
    }
  }
  state.counters["entries"] = double(entries);
}
// One iteration is fixed because the unbounded build makes tens of millions of entries, too many
// to repeat until the timing settles.
BENCHMARK(TrieBuildLargeObjects)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TrieFrustumQuery)->Unit(benchmark::kMicrosecond);

// The package read by a template manager, with asset caches over the folder.
struct BenchTemplates {
  // The package is written to bytes and read back through LoadTemplates, so the templates come
  // from the package format and not from the structures. The bytes and the stream end with the
  // constructor.
  BenchTemplates(const std::filesystem::path& folder, const CFmtTemplatePackage& package)
      : assets(folder.string() + "/", nullptr), templates(false, nullptr) {
    const std::vector<uint8_t> bytes = CFmtTemplatePackageWriter::Write(package);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CBaseProgress progress;
    templates.LoadTemplates(in, progress);
  }
  // Members are destroyed in reverse order, so the templates go first, while the asset manager
  // still exists. Keep this order.
  Visual::CAssetManager assets;
  Visual::CTemplateManager templates;
};

// A clip of one looping track with two keys.
std::vector<uint8_t> ClipBytes() {
  // Both benchmarks that need an animation use these bytes: one writes them 500 times under
  // different names, the other once as sway.caf.
  SceneBuildClip clip;
  std::string error;
  ParseClipDescription("clip 1 loop\ntrack root translation\nk 0 0 0 0\nk 1 0 1 0\n", clip, error);
  return BuildClipFile(clip);
}

// The smallest concrete template instance: the two part functions do nothing because no part is
// ever shown or hidden here.
class Holder : public Visual::CTemplateInstance {
 public:
  explicit Holder(Visual::CTemplate* t) : CTemplateInstance(t) {}
  void SetPartVisible(const std::string&, bool) override {}
  void ShowOnlyPart(const std::string&) override {}
};

void FrameUpdateWithNothingToLoad(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_visual_clips";
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> clipBytes = ClipBytes();
  CFmtTemplatePackage package;
  package.groups.resize(1);
  package.groups[0].kind = 1;
  // Every template names a file of its own, though the contents are equal, so there are 500
  // separate assets. The temporary stream closes at the end of its statement, which puts each file
  // on disk before the loading starts.
  for (uint32_t i = 0; i < 500; ++i) {
    const std::string name = "clip" + std::to_string(i) + ".caf";
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(clipBytes.data()), std::streamsize(clipBytes.size()));
    CFmtTemplateRecord r;
    r.id = i;
    r.name = "t" + std::to_string(i);
    r.parts = {{"main", 0, {name}}};
    package.groups[0].records.push_back(r);
  }
  BenchTemplates loaded(folder, package);
  Visual::CAssetManager& assets = loaded.assets;
  Visual::CTemplateManager& templates = loaded.templates;
  CBaseProgress progress;
  std::vector<std::unique_ptr<Holder>> holders;
  // The instances are made before the first ResolvePending, one for each template, and live until
  // the timing is over.
  for (Visual::CTemplate* t : templates.GetAllTemplates()) holders.push_back(std::make_unique<Holder>(t));
  // The first pass runs before any file is loaded, LoadRequested then loads what is requested, and
  // the second pass lets the templates pick up the loaded assets.
  templates.ResolvePending(assets);
  assets.LoadRequested(progress);
  templates.ResolvePending(assets);
  // Without all 500 resolved, the loop would measure another state than the one named. After
  // SkipWithError the timed loop is not entered.
  if (templates.GetResolved().size() != 500) state.SkipWithError("the templates did not resolve");
  CBaseProgress unseen;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    templates.ResolvePending(assets);
    unseen.Reset();
    assets.LoadRequested(unseen);
  }
  const double perFrame =
      std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
  state.counters["frame_us"] = perFrame * 1e6;
  // The share of the 50 microseconds: a frame of 10 gives 0.2, and a value above 1 is over the
  // budget. The number is only reported, nothing fails on it.
  state.counters["budget_used"] = perFrame / 50e-6;
  holders.clear();
  std::filesystem::remove_all(folder);
}
BENCHMARK(FrameUpdateWithNothingToLoad)->Unit(benchmark::kMicrosecond);

// The level's entities: the boxes' places for the trie-placed ones, the changeable ones before the camera.
void EntitySceneFrame(benchmark::State& state) {
  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().logEnabled = false;  // the call log would grow with every frame
  if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings())) {
    state.SkipWithError("the display did not start");
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_visual_entities";
  std::filesystem::create_directories(folder);
  // A tetrahedron with edges of 4 units along the axes, as one submesh of four triangles.
  SceneBuildDescription mesh;
  std::string error;
  ParseSceneDescription(
      "meshfile 0\nsubmesh 1 0 0\nv 0 0 0\nv 4 0 0\nv 0 4 0\nv 0 0 4\n"
      "t 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n",
      mesh, error);
  const std::vector<uint8_t> meshBytes = BuildSceneResource(mesh);
  std::ofstream(folder / "crate.crf", std::ios::binary)
      .write(reinterpret_cast<const char*>(meshBytes.data()), std::streamsize(meshBytes.size()));
  const std::vector<uint8_t> clipBytes = ClipBytes();
  std::ofstream(folder / "sway.caf", std::ios::binary)
      .write(reinterpret_cast<const char*>(clipBytes.data()), std::streamsize(clipBytes.size()));
  // The ids 1 and 2 given here are the ones the template sets below refer to.
  CFmtTemplatePackage package;
  CFmtTemplatePackageWriter::Parse(
      "group resource\ntemplate 1 crate\npart default 0 crate.crf\n"
      "group animation\ntemplate 2 sway\npart idle 0 sway.caf\n",
      package, error);
  {
    // The inner block ends the life of the templates, the scene and the lists before the display
    // is released after it.
    BenchTemplates loaded(folder, package);
    Visual::CAssetManager& assets = loaded.assets;
    Visual::CTemplateManager& templates = loaded.templates;
    CBaseProgress progress;
    // CTemplateSet is filled from a stream, so the five ids are written to memory and read back:
    // the crate first, then the animation or kNone, then three times kNone.
    const auto set = [&](uint32_t animation) {
      CBaseMemoryStreamOut out;
      for (uint32_t id : {1u, animation, Visual::CTemplateSet::kNone, Visual::CTemplateSet::kNone,
                          Visual::CTemplateSet::kNone})
        out << id;
      CBaseMemoryStreamIn ids(out.GetBuffer(), out.GetPosition(), false, false);
      Visual::CTemplateSet s;
      s.Read(templates, ids);
      return s;
    };
    const Visual::CTemplateSet plain = set(Visual::CTemplateSet::kNone);
    const Visual::CTemplateSet swaying = set(2);
    Visual::CEntityScene scene;
    const std::vector<Box> boxes = LevelBoxes();
    uint32_t id = 1;
    const auto add = [&](const Visual::CTemplateSet& s, const CMatVector3& at, bool trie) {
      CMatMatrix43 placement;
      placement.translation = at;
      auto* e = new Visual::CStaticEntity(s, placement, id++, 0, true);
      // The flags are set before the entity is handed over, so the scene sees them when it adds
      // it. Release gives up the creator's reference and leaves the entity to the scene.
      e->SetFlag(Visual::CEntity::kInTrie, trie);
      e->SetRenderFlags(Visual::CEntity::kRenderWithContext | Visual::CEntity::kRenderReflection);
      scene.AddStaticEntity(e);
      e->Release();
    };
    for (const Box& b : boxes) add(plain, b.box.min, true);
    // The changeable entities form a grid of ten columns and five rows, 8 units apart: i = 23
    // stands at x = 250 - 3 * 8 = 226 and z = 250 - 2 * 8 = 234.
    for (int i = 0; i < 50; ++i)
      add(swaying, CMatVector3(250.0f - float(i % 10) * 8.0f, 5, 250.0f - float(i / 10) * 8.0f), false);
    templates.ResolvePending(assets);
    assets.LoadRequested(progress);
    templates.ResolvePending(assets);
    CDspMain::Get()->BeginFrame();
    CDspView* views[2];
    // The second camera is the first one mirrored at the plane y = 0, as for a water reflection,
    // and it fills the reflection list.
    for (int v = 0; v < 2; ++v) {
      views[v] = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
      CMatMatrix43 camera;
      camera.SetLookAt({300, v == 0 ? 10.0f : -10.0f, 300}, {0, v == 0 ? 60.0f : -60.0f, 0}, {0, 1, 0});
      views[v]->SetNearFar(1.0f, 400.0f);
      views[v]->SetCamera(camera, 1.2f);
    }
    const std::vector<CDspViewFrustum> cameras = {views[0]->GetFrustum(), views[1]->GetFrustum()};
    // These updates pass no time and no cameras. They bring the entities to the ready state that
    // the check below requires, outside the timing.
    scene.Update(0.0f, 4294967294u, {}, false);
    for (uint32_t frame = 0; frame < 3; ++frame) scene.Update(0.0f, frame, {}, frame == 2);
    if (scene.GetTrieEntities().size() != 2000 || scene.GetChangeable().size() != 50)
      state.SkipWithError("the entities did not become ready");
    CDspContext context;
    CScnList mainList(4096), reflectionList(4096);
    CScnList* lists[2] = {&mainList, &reflectionList};
    // The stamps start above the 0 to 2 of the updates before and grow by one each frame.
    uint32_t stamp = 100;
    size_t records = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
      scene.Update(0.016f, stamp++, cameras, true);
      for (int v = 0; v < 2; ++v) {
        lists[v]->BeginFrame(*views[v], 0, 0);
        scene.AddToRenderList(cameras[v], v == 1, *lists[v], &context);
        // The count is taken after the collection for each view and overwritten by the second, so
        // the counter "records" shows the reflection list of the last frame.
        records = size_t(lists[v]->GetRecordCount());
        lists[v]->EndCollect();
      }
    }
    const double perFrame =
        std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["budget_used"] = perFrame / 1e-3;
    state.counters["visible"] = double(scene.GetVisible(0).size());
    state.counters["records"] = double(records);
    // The views are released while the frame is still open and the display still exists.
    for (CDspView* v : views) v->Release();
    CDspMain::Get()->EndFrame();
  }
  CDspMain::Get()->Release();
  std::filesystem::remove_all(folder);
}
BENCHMARK(EntitySceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
