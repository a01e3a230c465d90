// The render list's frame: collecting 2,000 nodes of three sub-meshes each with 48 point lights and 4 fog
// volumes (goal: at most 2 ms on one core), and drawing its passes on the recording device with the log
// off. Run: build/release/bench/scene/bench_scene
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnNode.h"

namespace {

// Node i stands at x = i % 50 * 2 - 50 and z = i / 50 * 2 + 5, so 2,000 nodes fill x from -50 to
// 48 and z from 5 to 83.
constexpr int kBenchNodes = 2000;
constexpr int kBenchLights = 48;
constexpr int kBenchFogVolumes = 4;

// Stands in for a real material with a blend and a type code chosen by the scene. Apply touches
// neither view nor context, so the pass benchmark measures the list's own work and not that of
// setting up materials.
class BenchListMaterial : public CDspMaterial {
 public:
  BenchListMaterial(uint32_t blend, uint16_t type) : CDspMaterial(blend), m_type(type) {}
  uint16_t GetTypeCode() const override { return m_type; }
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override { return 0x1; }

 private:
  uint16_t m_type;
};

class BenchListNode : public CScnNode {
 public:
  BenchListNode(const CMatVector3& at, CDspMaterial* const* materials, CDspMesh* mesh)
      : m_materials(materials), m_mesh(mesh) {
    m_transform.translation = at;
    m_flags |= kScnNodeDrawable;
    // The bounds are refreshed after the translation is set, so they are taken at the node's final
    // place. A virtual call from this constructor's body already reaches the UpdateBounds below,
    // which would not hold in the base's constructor.
    RefreshBounds();
  }
  void UpdateBounds() override { m_localBox = CMatBox({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}); }
  // Adds the same mesh three times, once for each material, so 2,000 recorded nodes give 6,000
  // items. The material array must have at least three entries.
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    for (int i = 0; i < 3; ++i) list.AddRenderItem(m_materials[i], record, m_mesh, nullptr, nullptr);
  }

 private:
  // Borrowed from the scene's materialPointers. That vector must be complete before the first node
  // is made, since growing it later could move the array this points to.
  CDspMaterial* const* m_materials;
  CDspMesh* m_mesh;
};

struct BenchListScene {
  explicit BenchListScene(CDspView* view) : list(10000), view(view) {
    mesh = std::make_unique<CDspStaticMesh>(3, CMatBox(), new CDspStdIndices(3, 0),
                                            new CDspSimpleVertices(3, 0), 3, true);
    // Two materials have blend 0 and one has blend 3, the same numbers as the two lists whose
    // sizes the collect benchmark adds up. The type codes differ, so no two of them look alike to
    // the list.
    materials.push_back(std::make_unique<BenchListMaterial>(0, 10));
    materials.push_back(std::make_unique<BenchListMaterial>(0, 20));
    materials.push_back(std::make_unique<BenchListMaterial>(3, 30));
    for (auto& m : materials) materialPointers.push_back(m.get());
    // A 50 x 40 field of nodes two metres apart in front of the camera.
    for (int i = 0; i < kBenchNodes; ++i)
      nodes.push_back(
          std::make_unique<BenchListNode>(CMatVector3(float(i % 50) * 2 - 50, 0, float(i / 50) * 2 + 5),
                                          materialPointers.data(), mesh.get()));
    // Eight lights to a row make six rows, from x -45 to 39 and z 8 to 78, spread over the field
    // of nodes. The fifth argument rises from 0.50 to 0.97, so the lights differ in more than
    // their place.
    for (int i = 0; i < kBenchLights; ++i) {
      CDspLight l;
      const float c[3] = {1, 0.9f, 0.8f};
      l.Set(c, 2, CMatVector3(float(i % 8) * 12 - 45, 2, float(i / 8) * 14 + 8), 12, 0.5f + 0.01f * float(i),
            0);
      lights.push_back(l);
    }
    for (int i = 0; i < kBenchFogVolumes; ++i) {
      FogVolume v;
      const float grey[3] = {0.5f, 0.5f, 0.5f};
      v.Set(CMatVector3(30, 5, 30), CMatVector3(float(i) * 25 - 40, 0, 40), 0.3f * float(i), 0, grey, 10);
      fogVolumes.push_back(v);
    }
  }
  // Runs one whole collection and returns how many nodes the list accepted. Lights and fog volumes
  // go in before the nodes, so the list already has them when each node is added, and EndCollect
  // must follow the last node.
  int Collect() {
    list.BeginFrame(*view, 1, 1);
    for (const CDspLight& l : lights) list.AddPointLight(l);
    for (const FogVolume& v : fogVolumes) list.AddFogVolume(v);
    int recorded = 0;
    for (auto& n : nodes) recorded += list.AddNode(n.get(), nullptr) ? 1 : 0;
    list.EndCollect();
    return recorded;
  }

  CScnList list;
  CDspView* view;
  std::unique_ptr<CDspStaticMesh> mesh;
  // Declared before the nodes, as the mesh is, so the nodes that point to them are destroyed
  // first.
  std::vector<std::unique_ptr<CDspMaterial>> materials;
  std::vector<CDspMaterial*> materialPointers;
  std::vector<std::unique_ptr<BenchListNode>> nodes;
  std::vector<CDspLight> lights;
  std::vector<FogVolume> fogVolumes;
};

// Both benchmarks take their view from here, so the passes draw what the same camera collects.
CDspView* BenchListView(CDspMainDX9* display) {
  CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, 40}, {0, 70, -50}, {0, 1, 0});
  view->SetNearFar(1.0f, 500.0f);
  view->SetCamera(camera, 2.5f);
  return view;
}

void BM_SceneListCollect(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    // The inner block ends the scene, with its mesh and materials, before the display is released
    // below it.
    CDspView* view = BenchListView(display);
    BenchListScene scene(view);
    int recorded = 0;
    for (auto _ : state) benchmark::DoNotOptimize(recorded = scene.Collect());
    state.counters["records"] = recorded;
    // Read after the loop, so this is the content of the last collection and not a sum over the
    // iterations.
    state.counters["items"] = double(scene.list.GetList(0).size() + scene.list.GetList(3).size());
    state.counters["budget_ms"] = 2.0;
    view->Release();
  }
  display->Release();
}
BENCHMARK(BM_SceneListCollect)->Unit(benchmark::kMicrosecond);

void BM_SceneListPasses(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    CDspView* view = BenchListView(display);
    BenchListScene scene(view);
    // One collection, untimed, serves all iterations. The frame and the view are also opened once
    // and stay open around the loop, so their cost is left out of the result.
    scene.Collect();
    display->BeginFrame();
    view->Begin(1, true, true);
    for (auto _ : state) {
      // RenderPass is given only the view, so the pass has to be set on it first. One iteration
      // draws eight passes, this one and 2 to 8 below, and the reported time is for all eight
      // together.
      view->SetPass(1, false);
      scene.list.RenderPass(*view);
      for (int pass = 2; pass <= 8; ++pass) {
        view->SetPass(pass, false);
        scene.list.RenderPass(*view);
      }
    }
    view->End(nullptr, true);
    view->Release();
  }
  display->Release();
}
BENCHMARK(BM_SceneListPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
