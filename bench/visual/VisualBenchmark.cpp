// Goals, each measured as a ratio or a budget within one run:
//   TrieFrustumQuery: a frustum query over 2,000 entity boxes costs at most 0.3 x a plain BoxInFrustum
//     loop over the same boxes (counter "ratio").
//   FrameUpdateWithNothingToLoad: ResolvePending + LoadRequested with 500 resolved templates and nothing
//     requested stays within 50 microseconds (0.3 % of a 60 Hz frame; counter "budget_used").
// Run: build/release/bench/visual/bench_visual
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/scene/CScnTrie.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CTemplate.h"
#include "game/visual/CTemplateInstance.h"
#include "game/visual/CTemplateManager.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Box {
  CMatBox box;
  const CMatBox& GetWorldBox() const { return box; }
};

// 2,000 boxes of 2 to 20 units over a 3,000 x 3,000 level.
std::vector<Box> LevelBoxes() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(0.0f, 3000.0f), size(2.0f, 20.0f), height(0.0f, 40.0f);
  std::vector<Box> boxes(2000);
  for (Box& b : boxes) {
    const CMatVector3 min(at(rng), height(rng), at(rng));
    b.box = CMatBox(min, min + CMatVector3(size(rng), size(rng), size(rng)));
  }
  return boxes;
}

// A camera above the level's corner looking along it, 400 units deep.
CDspViewFrustum Camera() {
  CMatMatrix43 camera;
  camera.SetLookAt({300, 10, 300}, {0, 60, 0}, {0, 1, 0});
  const CMatMatrix44 view = camera.ToMatrix44().Inverse();
  const float n = 1.0f, f = 400.0f, s = 1.0f / std::tan(0.6f);
  CMatMatrix44 projection;
  for (auto& row : projection.m)
    for (float& v : row) v = 0.0f;
  projection.m[0][0] = s;
  projection.m[1][1] = s;
  projection.m[2][2] = f / (f - n);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -n * f / (f - n);
  CDspViewFrustum frustum;
  frustum.FromMatrix(view * projection);
  return frustum;
}

void TrieFrustumQuery(benchmark::State& state) {
  std::vector<Box> boxes = LevelBoxes();
  std::vector<Box*> objects;
  for (Box& b : boxes) objects.push_back(&b);
  CScnTrie<Box> trie(objects, 2, 1, CMatVector3(30, 50, 30));
  const CDspViewFrustum frustum = Camera();
  std::vector<Box*> out;
  uint32_t stamp = 0;
  double trieSeconds = 0, loopSeconds = 0;
  size_t reported = 0, inside = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) {
      out.clear();
      trie.QueryFrustum(frustum, 0, ++stamp, out);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < 100; ++i) {
      out.clear();
      for (Box& b : boxes)
        if (BoxInFrustum(b.box, frustum)) out.push_back(&b);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t2 = Clock::now();
    trieSeconds += std::chrono::duration<double>(t1 - t0).count();
    loopSeconds += std::chrono::duration<double>(t2 - t1).count();
    inside = out.size();
  }
  out.clear();
  trie.QueryFrustum(frustum, 1, 1, out);
  reported = out.size();
  state.counters["trie_us"] = trieSeconds / double(state.iterations()) / 100.0 * 1e6;
  state.counters["loop_us"] = loopSeconds / double(state.iterations()) / 100.0 * 1e6;
  state.counters["ratio"] = trieSeconds / loopSeconds;
  state.counters["reported"] = double(reported);
  state.counters["visible"] = double(inside);
}
BENCHMARK(TrieFrustumQuery)->Unit(benchmark::kMicrosecond);

class Holder : public Visual::CTemplateInstance {
 public:
  explicit Holder(Visual::CTemplate* t) : CTemplateInstance(t) {}
  void SetPartVisible(const std::string&, bool) override {}
  void ShowOnlyPart(const std::string&) override {}
};

void FrameUpdateWithNothingToLoad(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_visual_clips";
  std::filesystem::create_directories(folder);
  SceneBuildClip clip;
  std::string error;
  ParseClipDescription("clip 1 loop\ntrack root translation\nk 0 0 0 0\nk 1 0 1 0\n", clip, error);
  const std::vector<uint8_t> clipBytes = BuildClipFile(clip);
  CFmtTemplatePackage package;
  package.groups.resize(1);
  package.groups[0].kind = 1;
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
  const std::vector<uint8_t> bytes = CFmtTemplatePackageWriter::Write(package);
  Visual::CAssetManager assets(folder.string() + "/", nullptr);
  Visual::CTemplateManager templates(false, nullptr);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CBaseProgress progress;
  templates.LoadTemplates(in, progress);
  std::vector<std::unique_ptr<Holder>> holders;
  for (Visual::CTemplate* t : templates.GetAllTemplates()) holders.push_back(std::make_unique<Holder>(t));
  templates.ResolvePending(assets);
  assets.LoadRequested(progress);
  templates.ResolvePending(assets);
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
  state.counters["budget_used"] = perFrame / 50e-6;
  holders.clear();
  std::filesystem::remove_all(folder);
}
BENCHMARK(FrameUpdateWithNothingToLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
