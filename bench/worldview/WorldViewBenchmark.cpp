// The world view's frame. The harbour through the game system on the recording device (the log off): one
// step and one render of a 60 Hz frame, against 4 ms. And items of one node each drawn through the world
// view (collected, passes 1 to 7, each item asked after every pass) against a plain loop that collects the
// same nodes into a render list and draws the same passes: the cost of an item, the difference between
// 4,000 and 1,000 items over 3,000, at most 1.2x the plain loop's. The plain loop's list has the same
// shadow renderer and workers as the view's, so both frames issue the same draws (counted once on the
// recording log and compared at the end).
// The figure judged comes from the four frames drawn in turn and timed one by one (medians of each); the
// separate runs, their repetitions interleaved and taken by median, give the absolute times beside it.
// Run: scripts/build release -j3 bench_worldview && build/release/bench/worldview/bench_worldview
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
#include "game/client/CNetwork.h"
#include "game/game/CWorldView.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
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
  BenchNode(const CMatVector3& at, CDspMaterial* material, CDspMesh* mesh)
      : m_material(material), m_mesh(mesh) {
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
  void AddToRenderList(CScnList& list, const Game::CWorldViewPass&) override {
    list.AddNode(m_node, nullptr);
  }
  void Render(const Game::CWorldViewPass& pass) override { benchmark::DoNotOptimize(pass.pass); }

 private:
  CScnNode* m_node;
};

// A field of nodes 50 wide, two metres apart, in front of the camera.
struct BenchField {
  explicit BenchField(int count) {
    mesh = std::make_unique<CDspStaticMesh>(3, CMatBox(), new CDspStdIndices(3, 0),
                                            new CDspSimpleVertices(3, 0), 3, true);
    for (int i = 0; i < count; ++i)
      nodes.push_back(std::make_unique<BenchNode>(
          CMatVector3(float(i % 50) * 2 - 50, 0, float(i / 50) * 2 + 5), &material, mesh.get()));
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

// The four frames of the per-item figure taken in turn, each timed on the main thread's CPU clock: a burst of
// other work on a shared machine then falls on all four alike. The medians of their frame times give the
// per-item costs, reported as counters (ns) and judged at the end.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class ViewFrame {
 public:
  ViewFrame(CDspMainDX9* display, int count) : m_display(display), m_field(count), m_view(nullptr, nullptr) {
    m_view.SetCamera(m_field.camera, 2.5f);
    m_view.SetItems(m_field.pointers);
  }
  uint32_t Records() { return m_view.GetMainList().GetRecordCount(); }
  void operator()() {
    m_display->BeginFrame();
    m_view.BuildRenderLists(++m_frame);
    m_view.RenderPasses(nullptr);
    m_display->EndFrame();
  }

 private:
  CDspMainDX9* m_display;
  BenchField m_field;
  Game::CWorldView m_view;
  uint32_t m_frame = 0;
};

class PlainFrame {
 public:
  PlainFrame(CDspMainDX9* display, int count)
      : m_display(display),
        m_field(count),
        m_list(Game::CWorldView::kListCapacity, &m_shadows, kIdeal,
               CScnList::WorkersFor(CBaseThread::GetProcessorCount())),
        m_context(Game::CWorldView(nullptr, nullptr).GetRenderContext()) {
    const float shadowColor[4] = {0.0f, 0.0f, 0.0f, 0.3f};
    m_shadows.SetShadowColor(shadowColor);
    m_view = display->CreateScreenView(4, 1);
    m_view->SetNearFar(Game::CWorldView::kNear, Game::CWorldView::kFar);
    m_view->SetCamera(m_field.camera, 2.5f);
  }
  ~PlainFrame() { m_view->Release(); }
  uint32_t Records() const { return m_list.GetRecordCount(); }
  void operator()() {
    m_display->BeginFrame();
    m_list.BeginFrame(*m_view, 1.0f, 1.0f);
    m_list.SetMaxDistance(m_view->GetFar() + 1500.0f);
    m_list.SetContext(m_context);
    for (auto& n : m_field.nodes) m_list.AddNode(n.get(), nullptr);
    m_list.EndCollect();
    if (m_view->Begin(1, true, true)) {
      m_view->Clear(3, 0);
      m_list.RenderPass(*m_view);
      for (int pass = 2; pass <= 7; ++pass) {
        m_view->SetPass(pass, true);
        m_list.RenderPass(*m_view);
      }
      m_view->End(nullptr, true);
    }
    m_display->EndFrame();
  }

 private:
  static constexpr int kIdeal[4] = {-1, 0, 0, 0};
  CDspMainDX9* m_display;
  BenchField m_field;
  CScnShadowVolumeRenderer m_shadows;  // before the list: its workers hand volumes to it
  CScnList m_list;
  CDspContext m_context;
  CDspView* m_view = nullptr;
};

// Items of one node each through the world view, or the same nodes collected and the same passes drawn on a
// plain render list and view with the view's shadow workers.
template <typename Frame>
void ItemFrames(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    Frame frame(display, int(state.range(0)));
    const double draws = CountDraws(frame);
    for (auto _ : state) frame();
    state.counters["records"] = frame.Records();
    state.counters["draws"] = draws;
  }
  display->Release();
}
void WorldViewItems(benchmark::State& state) { ItemFrames<ViewFrame>(state); }
void PlainLoop(benchmark::State& state) { ItemFrames<PlainFrame>(state); }
BENCHMARK(WorldViewItems)
    ->Arg(kFewItems)
    ->Arg(kManyItems)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(kRepetitions);
BENCHMARK(PlainLoop)
    ->Arg(kFewItems)
    ->Arg(kManyItems)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(kRepetitions);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

void ItemCostPaired(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    ViewFrame viewFew(display, kFewItems), viewMany(display, kManyItems);
    PlainFrame plainFew(display, kFewItems), plainMany(display, kManyItems);
    std::function<void()> frames[4] = {std::ref(viewFew), std::ref(viewMany), std::ref(plainFew),
                                       std::ref(plainMany)};
    std::vector<double> times[4];
    for (auto& f : frames) f();  // warm
    uint32_t round = 0;
    for (auto _ : state) {
      // A turning order, so that no frame always follows the same one.
      for (int k = 0; k < 4; ++k) {
        const int i = int((round + uint32_t(k)) % 4);
        const double start = ThreadSeconds();
        frames[i]();
        times[i].push_back(ThreadSeconds() - start);
      }
      ++round;
    }
    const double span = double(kManyItems - kFewItems);
    const double view = (Median(times[1]) - Median(times[0])) / span,
                 plain = (Median(times[3]) - Median(times[2])) / span;
    state.counters["view_ns"] = view * 1e9;
    state.counters["plain_ns"] = plain * 1e9;
    state.counters["ratio"] = plain > 0.0 ? view / plain : 0.0;
  }
  display->Release();
}
BENCHMARK(ItemCostPaired)->Unit(benchmark::kMillisecond)->Iterations(2500);

// The median CPU time per iteration of every run, by name and argument (the main thread's work: the
// shadow workers' waits on a shared machine are not the view's), and its frame's draws.
class ItemReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name =
          r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      samples[name].push_back(r.GetAdjustedCPUTime());
      for (const auto& [key, counter] : r.counters) counters[name][key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Medians() const {
    std::map<std::string, double> out;
    for (const auto& [name, v] : samples) out[name] = Median(v);
    return out;
  }
  std::map<std::string, std::vector<double>> samples;
  std::map<std::string, std::map<std::string, double>> counters;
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
  auto perItem = [&](const std::string& name) {
    return t.count(name + few) && t.count(name + many)
               ? (t.at(name + many) - t.at(name + few)) / double(kManyItems - kFewItems)
               : -1.0;
  };
  const double view = perItem("WorldViewItems"), plain = perItem("PlainLoop");
  if (view > 0.0 && plain > 0.0)
    std::printf("per item, separate runs (median of %d): world view %.1f ns, plain loop %.1f ns: %.3fx\n",
                kRepetitions, view * 1e3, plain * 1e3, view / plain);
  auto& c = reporter.counters;
  for (const std::string& arg : {few, many}) {
    if (!c.count("WorldViewItems" + arg) || !c.count("PlainLoop" + arg)) continue;
    const double v = c["WorldViewItems" + arg]["draws"], p = c["PlainLoop" + arg]["draws"];
    if (v != p)
      std::printf("draws differ at %s items: world view %.0f, plain loop %.0f\n", arg.c_str() + 1, v, p);
  }
  if (c.count("ItemCostPaired")) {
    auto& paired = c["ItemCostPaired"];
    std::printf(
        "per item, frames in turn: world view %.1f ns, plain loop %.1f ns: %.3fx (goal at most %.1fx)\n",
        paired["view_ns"], paired["plain_ns"], paired["ratio"], kItemRatioGoal);
  }
  return 0;
}
