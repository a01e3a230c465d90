// Stencil shadows of a 10,000-triangle scene: 16 skinned soldiers (400 shadow triangles, 40 bones each)
// and 300 static crates (12 triangles) under the sun and 4 point lights, on the recording device.
// BM_ShadowFrame: one frame of the pipeline (wait, prepare, hand-over) with 1, 2 and 4 workers; with one
// worker the worker and generator passes run one after the other (goal: at most 2 ms per frame).
// BM_ShadowMainShare: the main thread's share, StartLight's gather plus the mesh building of
// WaitForVolumes (goal: at most 0.5 ms). BM_ShadowTeardown: four workers made, handed a frame and deleted
// at once. Run: build/release/bench/scene/bench_shadow
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "engine/display/CDspView.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnStencilShadows.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"

namespace {

constexpr int kShadowBenchSoldiers = 16;
constexpr int kShadowBenchCrates = 300;
constexpr int kShadowBenchBones = 40;

// A closed torus of rings x sides quads (2 triangles each), bone = ring * bones / rings.
std::unique_ptr<CScnResource> ShadowBenchResource(const char* name, int rings, int sides, bool torus) {
  std::vector<std::array<float, 3>> p;
  std::vector<uint32_t> tris;
  std::vector<uint8_t> skin;
  if (torus) {
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < sides; ++s) {
        const float a = 6.2831853f * float(r) / float(rings), b = 6.2831853f * float(s) / float(sides);
        p.push_back({(0.6f + 0.2f * std::cos(b)) * std::cos(a), 0.9f + 0.2f * std::sin(b),
                     (0.6f + 0.2f * std::cos(b)) * std::sin(a)});
        skin.insert(skin.end(), {255, 0, 0, 0, uint8_t(r * kShadowBenchBones / rings), 0, 0, 0});
      }
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < sides; ++s) {
        const uint32_t i0 = uint32_t(r * sides + s), i1 = uint32_t(((r + 1) % rings) * sides + s);
        const uint32_t i2 = uint32_t(((r + 1) % rings) * sides + (s + 1) % sides),
                       i3 = uint32_t(r * sides + (s + 1) % sides);
        tris.insert(tris.end(), {i0, i2, i1, i0, i3, i2});
      }
  } else {
    for (int i = 0; i < 8; ++i) {
      p.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 0.5f : -0.5f});
      skin.insert(skin.end(), {255, 0, 0, 0, 0, 0, 0, 0});
    }
    tris = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 4, 6, 0, 6, 2,
            1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3};
  }
  MeshFileDescription d;
  d.boxMin = {-1, 0, -1};
  d.boxMax = {1, 2, 1};
  d.hasShadowMesh = true;
  d.shadowMesh = MakeStaticMesh(p, tris, PositionStream(p));
  d.shadowMesh.streams.push_back({0xC, 8, skin, {}, 0});
  ComputeShadowData(d);
  CChunkFileWriter w;
  w.Root().Add("meshfile", WriteMeshFileChunk(d), 0);
  const std::vector<uint8_t> bytes = w.Write();
  const std::string path = std::string(name) + ".crf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return std::make_unique<CScnResource>(path, 0);
}

class ShadowBenchNode : public CScnNode {
 public:
  ShadowBenchNode(CScnResource* resource, const CMatVector3& at, const CAniSkeleton* skeleton)
      : m_resource(resource) {
    m_transform.translation = at;
    m_flags |= kScnNodeShadowCaster;
    m_localBox = CMatBox({-1, 0, -1}, {1, 2, 1});
    m_shadowLength = 38;
    UpdateWorldBox();
    if (skeleton) m_pose = std::make_unique<CAniSkeletonPose>(*skeleton);
  }
  CScnResource* GetResource() override { return m_resource; }
  CAniSkeletonPose* GetSkeletonPose() override { return m_pose.get(); }
  void UpdateBounds() override {}
  void AddToRenderList(CScnList&, CDspContext*, CScnObjectRecord*) override {}

 private:
  CScnResource* m_resource;
  std::unique_ptr<CAniSkeletonPose> m_pose;
};

struct ShadowBenchScene {
  ShadowBenchScene() : skeleton(std::vector<int32_t>(kShadowBenchBones, -1)) {
    soldier = ShadowBenchResource("bench_shadow_soldier", 20, 10, true);
    crate = ShadowBenchResource("bench_shadow_crate", 0, 0, false);
    for (int i = 0; i < kShadowBenchSoldiers; ++i)
      nodes.push_back(std::make_unique<ShadowBenchNode>(
          soldier.get(), CMatVector3(float(i % 4) * 3, 0, float(i / 4) * 3 + 10), &skeleton));
    for (int i = 0; i < kShadowBenchCrates; ++i)
      nodes.push_back(std::make_unique<ShadowBenchNode>(
          crate.get(), CMatVector3(float(i % 20) * 2 - 20, 0, float(i / 20) * 2 + 5), nullptr));
    const float white[3] = {1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      CDspSpotLight l;
      l.Set(white, CMatVector3(float(i) * 6 - 9, 3, 15), CMatVector3(0, -1, 0), 12, 1, 6.2831855f, 0, 1);
      lights.push_back(l);
    }
    sun.Set(CMatVector3(0.3f, -2, 0.2f), white);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 15}, {0, 30, -20}, {0, 1, 0});
    CMatMatrix44 projection;
    BuildPerspectiveProjection(projection, 2.0f, 1.333f, 1, 500);
    CDspViewParameters parameters;
    parameters.SetProjection(projection);
    parameters.SetView(camera);
    frustum.FromMatrix(parameters.viewProjection);
  }
  // Casters spread over the workers as the render list does.
  void Frame(std::vector<std::unique_ptr<CScnStencilShadows>>& workers) {
    for (auto& w : workers) w->WaitForVolumes();
    for (size_t k = 0; k < workers.size(); ++k) {
      workers[k]->PrepareLight(frustum);
      std::vector<CScnNode*>& n = workers[k]->GetNodes();
      for (size_t i = k; i < nodes.size(); i += workers.size()) n.push_back(nodes[i].get());
      workers[k]->StartLight(lights, &sun);
    }
  }

  CAniSkeleton skeleton;
  std::unique_ptr<CScnResource> soldier, crate;
  std::vector<std::unique_ptr<ShadowBenchNode>> nodes;
  std::vector<CDspSpotLight> lights;
  CDspDirectionalLight sun;
  CDspViewFrustum frustum;
};

void BM_ShadowFrame(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    ShadowBenchScene scene;
    std::vector<std::unique_ptr<CScnStencilShadows>> workers;
    for (int i = 0; i < state.range(0); ++i)
      workers.push_back(std::make_unique<CScnStencilShadows>(i == 0 ? -1 : 0));
    for (int i = 0; i < 3; ++i) scene.Frame(workers);
    for (auto _ : state) scene.Frame(workers);
    for (auto& w : workers) w->WaitForVolumes();
    state.counters["budget_ms"] = 2.0;
  }
  display->Release();
}
BENCHMARK(BM_ShadowFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ShadowMainShare(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    ShadowBenchScene scene;
    CScnStencilShadows worker(-1);
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i) {
      worker.WaitForVolumes();
      worker.PrepareLight(scene.frustum);
      for (auto& n : scene.nodes) worker.GetNodes().push_back(n.get());
      worker.StartLight(scene.lights, &scene.sun);
    }
    for (auto _ : state) {
      worker.WaitForVolumes();
      // The meshes WaitForVolumes built, once more: the same work it did after its wait.
      auto t0 = Clock::now();
      worker.GetGenerator().BuildMeshes();
      double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      worker.PrepareLight(scene.frustum);
      for (auto& n : scene.nodes) worker.GetNodes().push_back(n.get());
      t0 = Clock::now();
      worker.StartLight(scene.lights, &scene.sun);
      seconds += std::chrono::duration<double>(Clock::now() - t0).count();
      state.SetIterationTime(seconds);
    }
    worker.WaitForVolumes();
    state.counters["budget_ms"] = 0.5;
  }
  display->Release();
}
BENCHMARK(BM_ShadowMainShare)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Four workers made and deleted right after a hand-over, as a level's view is torn down with soldiers on
// screen: stopping wakes every worker and generator at once (budget: well under one 50 ms poll per thread).
void BM_ShadowTeardown(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    ShadowBenchScene scene;
    for (auto _ : state) {
      std::vector<std::unique_ptr<CScnStencilShadows>> workers;
      for (int i = 0; i < 4; ++i) workers.push_back(std::make_unique<CScnStencilShadows>(i == 0 ? -1 : 0));
      scene.Frame(workers);
      workers.clear();
    }
    state.counters["budget_ms"] = 50.0;
  }
  display->Release();
}
BENCHMARK(BM_ShadowTeardown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
