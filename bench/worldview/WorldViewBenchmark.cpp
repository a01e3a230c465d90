// The world view's frame. The harbour through the game system on the recording device (the log off): one
// step and one render of a 60 Hz frame, against 4 ms. And items of one node each drawn through the world
// view (collected, passes 1 to 7, each item asked after every pass) against a plain loop that collects the
// same nodes into a render list and draws the same passes: the cost of an item, the difference between
// 4,000 and 1,000 items over 3,000, at most 1.2x the plain loop's. The plain loop's list has the same
// shadow renderer and workers as the view's, so both frames issue the same draws (counted once on the
// recording log and compared at the end).
// The repetitions of all four runs are interleaved and each one's median CPU time is taken: on a shared
// machine a burst of other work then falls on one repetition of one run, not on a whole run.
// Run: scripts/build release -j3 bench_worldview && build/release/bench/worldview/bench_worldview
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "game/game/CWorldView.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/network/CNetwork.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

constexpr double kFrameBudgetSeconds = 4e-3;
constexpr double kItemRatioGoal = 1.2;
constexpr int kFewItems = 1000, kManyItems = 4000;
constexpr int kRepetitions = 15;

// The draws of one frame on the recording log (the log is off again afterwards).
template <typename Frame>
double CountDraws(Frame&& frame) {
  D3D9Rec::Script* script = D3D9Rec::CurrentDeviceScript();
  D3D9Rec::Log* log = D3D9Rec::CurrentLog();
  if (!script || !log) return -1.0;
  script->logEnabled = true;
  log->Clear();
  frame();
  const double draws = double(log->draws.size());
  log->Clear();
  script->logEnabled = false;
  return draws;
}

void HarbourTickRender(benchmark::State& state) {
  HarbourSampleWorld world;
  if (!world.Ready()) {
    state.SkipWithError("the sample archives are missing (build sample_content)");
    return;
  }
  D3D9Rec::CurrentScript().logEnabled = false;
  {
    Client::CNetwork network("bin_win32\\", "", false);
    Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
    if (!game.Init(0) || !game.LoadConfig("main", nullptr, 1) ||
        !game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, nullptr)) {
      state.SkipWithError("the harbour does not load");
      return;
    }
    uint32_t frame = 1;
    game.Update(0.0f, 100000.0f, frame, 1);
    for (auto _ : state) {
      ++frame;
      game.Update(1.0f / 60.0f, 100000.0f, frame, 0);
      CDspMain::Get()->BeginFrame();
      game.Render(nullptr, frame);
      CDspMain::Get()->EndFrame();
    }
    state.counters["budget_ms"] = kFrameBudgetSeconds * 1e3;
  }
}
BENCHMARK(HarbourTickRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class BenchMaterial : public CDspMaterial {
 public:
  BenchMaterial() : CDspMaterial(0) {}
  uint16_t GetTypeCode() const override { return 10; }
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override { return 0x1; }
};

class BenchNode : public CScnNode {
 public:
  BenchNode(const CMatVector3& at, CDspMaterial* material, CDspMesh* mesh) : m_material(material), m_mesh(mesh) {
    m_transform.translation = at;
    m_flags |= kScnNodeDrawable;
    RefreshBounds();
  }
  void UpdateBounds() override { m_localBox = CMatBox({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}); }
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    list.AddRenderItem(m_material, record, m_mesh, nullptr, nullptr);
  }

 private:
  CDspMaterial* m_material;
  CDspMesh* m_mesh;
};

class BenchItem : public Game::CWorldViewItem {
 public:
  explicit BenchItem(CScnNode* node) : m_node(node) {}
  void AddToRenderList(CScnList& list, const Game::CWorldViewPass&) override { list.AddNode(m_node, nullptr); }
  void Render(const Game::CWorldViewPass& pass) override { benchmark::DoNotOptimize(pass.pass); }

 private:
  CScnNode* m_node;
};

// A field of nodes 50 wide, two metres apart, in front of the camera.
struct BenchField {
  explicit BenchField(int count) {
    mesh = std::make_unique<CDspStaticMesh>(3, CMatBox(), new CDspStdIndices(3, 0), new CDspSimpleVertices(3, 0), 3, true);
    for (int i = 0; i < count; ++i)
      nodes.push_back(std::make_unique<BenchNode>(CMatVector3(float(i % 50) * 2 - 50, 0, float(i / 50) * 2 + 5),
                                                  &material, mesh.get()));
    for (auto& n : nodes) items.push_back(std::make_unique<BenchItem>(n.get()));
    for (auto& i : items) pointers.push_back(i.get());
    camera.SetLookAt({0, 0, 40}, {0, 70, -50}, {0, 1, 0});
  }
  BenchMaterial material;
  std::unique_ptr<CDspStaticMesh> mesh;
  std::vector<std::unique_ptr<BenchNode>> nodes;
  std::vector<std::unique_ptr<BenchItem>> items;
  std::vector<Game::CWorldViewItem*> pointers;
  CMatMatrix43 camera;
};

void WorldViewItems(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    BenchField field(int(state.range(0)));
    Game::CWorldView view(nullptr, nullptr);
    view.SetCamera(field.camera, 2.5f);
    view.SetItems(field.pointers);
    uint32_t frame = 0;
    auto draw = [&] {
      display->BeginFrame();
      view.BuildRenderLists(++frame);
      view.RenderPasses(nullptr);
      display->EndFrame();
    };
    const double draws = CountDraws(draw);
    for (auto _ : state) draw();
    state.counters["records"] = view.GetMainList().GetRecordCount();
    state.counters["draws"] = draws;
  }
  display->Release();
}
BENCHMARK(WorldViewItems)->Arg(kFewItems)->Arg(kManyItems)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(kRepetitions);

// The same nodes collected and the same passes drawn on a plain render list and view.
void PlainLoop(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    BenchField field(int(state.range(0)));
    CDspView* view = display->CreateScreenView(4, 1);
    view->SetNearFar(Game::CWorldView::kNear, Game::CWorldView::kFar);
    view->SetCamera(field.camera, 2.5f);
    // The view's shadow renderer and workers: pass 1 waits for and hands over shadow volumes as the view's does.
    CScnShadowVolumeRenderer shadows;
    const float shadowColor[4] = {0.0f, 0.0f, 0.0f, 0.3f};
    shadows.SetShadowColor(shadowColor);
    const int ideal[4] = {-1, 0, 0, 0};
    CScnList list(Game::CWorldView::kListCapacity, &shadows, ideal,
                  CScnList::WorkersFor(CBaseThread::GetProcessorCount()));
    // The same lighting as the view's, so that every draw carries the same context.
    const CDspContext context = Game::CWorldView(nullptr, nullptr).GetRenderContext();
    auto draw = [&] {
      display->BeginFrame();
      list.BeginFrame(*view, 1.0f, 1.0f);
      list.SetMaxDistance(view->GetFar() + 1500.0f);
      list.SetContext(context);
      for (auto& n : field.nodes) list.AddNode(n.get(), nullptr);
      list.EndCollect();
      if (view->Begin(1, true, true)) {
        view->Clear(3, 0);
        list.RenderPass(*view);
        for (int pass = 2; pass <= 7; ++pass) {
          view->SetPass(pass, true);
          list.RenderPass(*view);
        }
        view->End(nullptr, true);
      }
      display->EndFrame();
    };
    const double draws = CountDraws(draw);
    for (auto _ : state) draw();
    state.counters["records"] = list.GetRecordCount();
    state.counters["draws"] = draws;
    view->Release();
  }
  display->Release();
}
BENCHMARK(PlainLoop)->Arg(kFewItems)->Arg(kManyItems)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(kRepetitions);

// The median CPU time per iteration of every run, by name and argument (the main thread's work: the
// shadow workers' waits on a shared machine are not the view's), and its frame's draws.
class ItemReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      samples[name].push_back(r.GetAdjustedCPUTime());
      if (auto d = r.counters.find("draws"); d != r.counters.end()) draws[name] = d->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Medians() const {
    std::map<std::string, double> out;
    for (auto [name, v] : samples) {
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      out[name] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
    }
    return out;
  }
  std::map<std::string, std::vector<double>> samples;
  std::map<std::string, double> draws;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  ItemReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto t = reporter.Medians();
  if (t.count("HarbourTickRender"))
    std::printf("harbour Tick + Render: %.3f ms, %.0f%% of the 4 ms budget\n", t.at("HarbourTickRender"),
                100.0 * t.at("HarbourTickRender") * 1e-3 / kFrameBudgetSeconds);
  const std::string few = "/" + std::to_string(kFewItems), many = "/" + std::to_string(kManyItems);
  auto perItem = [&](const std::map<std::string, double>& m, const std::string& name) {
    return m.count(name + few) && m.count(name + many)
               ? (m.at(name + many) - m.at(name + few)) / double(kManyItems - kFewItems)
               : -1.0;
  };
  const double view = perItem(t, "WorldViewItems"), plain = perItem(t, "PlainLoop");
  if (view > 0.0 && plain > 0.0)
    std::printf("per item (median of %d): world view %.1f ns, plain loop %.1f ns: %.3fx (goal at most %.1fx)\n",
                kRepetitions, view * 1e3, plain * 1e3, view / plain, kItemRatioGoal);
  const auto& d = reporter.draws;
  for (const std::string& arg : {few, many})
    if (d.count("WorldViewItems" + arg) && d.count("PlainLoop" + arg) &&
        d.at("WorldViewItems" + arg) != d.at("PlainLoop" + arg))
      std::printf("draws differ at %s items: world view %.0f, plain loop %.0f\n", arg.c_str() + 1,
                  d.at("WorldViewItems" + arg), d.at("PlainLoop" + arg));
  return 0;
}
