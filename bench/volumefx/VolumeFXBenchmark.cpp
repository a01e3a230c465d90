// The volume effects' frame: 64 view-facing volumes of 16 slices each added to the render list and drawn
// (the slices cut towards the view every draw) on the recording device with the log off. Goal: the
// collection and the blended pass together at most 0.5 ms of CPU (3 % of a 60 Hz frame): compare the
// CPU column with the "budget_ms" counter. The worst section's read follows. Run:
// taskset -c 3 build/release/bench/volumefx/bench_volumefx
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CScnList.h"
#include "game/visual/volumefx/CDefaultMaterialFactory.h"
#include "game/visual/volumefx/CScene.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"

namespace {

void BM_VolumeFXFrame(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    std::string text = "template haze color 3 16 255\nvector 0 0.6 0.5 0.4\nscalar 0 0.05\n";
    // An 8 x 8 field of boxes of 6 x 4 x 6, each turned a little further about y.
    for (int i = 0; i < 64; ++i)
      text += "instance haze " + std::to_string(i + 1) + " h " + std::to_string((i % 8) * 10 - 40) + " 0 " +
              std::to_string((i / 8) * 10 + 10) + " " + std::to_string(i * 7) + " 6 4 6\n";
    CFmtVolumeFXSection section;
    std::string error;
    CFmtVolumeFXWriter::Build(text, section, error);
    const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(section);
    Visual::VolumeFX::CDefaultMaterialFactory factory;
    Visual::VolumeFX::CScene scene(&factory);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    scene.Read(in, 0);
    CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 45}, {0, 40, -40}, {0, 1, 0});
    view->SetNearFar(1.0f, 500.0f);
    view->SetCamera(camera, 1.6f);
    CScnList list(1000);
    display->BeginFrame();
    view->Begin(1, true, true);
    view->SetPass(7, false);
    int records = 0;
    for (auto _ : state) {
      list.BeginFrame(*view, 1, 1);
      scene.AddToRenderList(nullptr, list);
      list.EndCollect();
      list.RenderPass(*view);
      records = list.GetRecordCount();
    }
    view->End(nullptr, true);
    view->Release();
    state.counters["records"] = records;
    state.counters["budget_ms"] = 0.5;
  }
  display->Release();
}
BENCHMARK(BM_VolumeFXFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The worst section a level may hold for its size: 3,000 view-facing templates of the most slices each in
// 102 KB. The section's slice budget keeps what is built to six of them; the "geometry_mib" counter is what
// they hold (goal: within the 6 MiB the budget allows, where all of them took 3.3 GB), and the time is the
// whole read.
void BM_VolumeFXWorstSection(benchmark::State& state) {
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  {
    CFmtVolumeFXSection section;
    for (int i = 0; i < 3000; ++i) {
      CFmtVolumeFXTemplate t;
      t.name = "v" + std::to_string(10000 + i).substr(1);
      t.typeCode = 0x434D;
      t.kind = 3;
      t.slices = uint16_t(Visual::VolumeFX::CTemplate::kMaxSlices);
      t.variantMask = 3;
      section.templates.push_back(t);
    }
    const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(section);
    Visual::VolumeFX::CDefaultMaterialFactory factory;
    uint32_t slices = 0;
    for (auto _ : state) {
      Visual::VolumeFX::CScene scene(&factory);
      CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
      benchmark::DoNotOptimize(scene.Read(in, 0));
      slices = scene.GetSlicesBuilt();
    }
    state.counters["section_kb"] = double(bytes.size()) / 1000.0;
    state.counters["geometry_mib"] = double(slices) * (6 * 12 + 12 * 2) / (1024.0 * 1024.0);
  }
  display->Release();
}
BENCHMARK(BM_VolumeFXWorstSection)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
