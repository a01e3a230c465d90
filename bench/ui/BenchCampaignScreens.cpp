// One presented frame of the screens the sample campaign passes through that have no benchmark of their own
// elsewhere, each over the sample interface on the recording device with its log off: the laptop's
// mercenary agency over a new game of the sample. Goal: at most 4 ms of processor time per frame on one
// core ("goal_us"). The campaign's other screens: bench_desktop (main menu), bench_worldmapview
// (strategic map with a route), bench_planningmode (planning), bench_harbourframe (the harbour with the
// combat screen, 8 ms).
//   scripts/build release bench_campaignscreens && taskset -c N build/release/bench/ui/bench_campaignscreens
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/ui/BenchUIStart.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/laptop/CLaptopBrowserVMAWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserWindow.h"
#include "game/client/interface/laptop/CLaptopWindow.h"
#include "game/client/interface/mainmenu/CMetaGame.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/SampleNewGame.h"

namespace {

using Client::Interface::CDesktop;

void BM_LaptopAgencyFrame(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    setenv("EF_SOURCE_DIR", EF_BENCH_SOURCE_DIR, 0);
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    SampleArchivesTesting::CSampleArchives archives;
    SampleNewGameTesting::CSampleNewGame game;
    std::string error;
    if (!archives.Mount(EF_BENCH_SAMPLE_DATA)) {
      state.SkipWithError("the sample archives are not built");
    } else if (!game.Create("bench-laptop-agency", error)) {
      state.SkipWithError(error.c_str());
    } else {
      CSndMainRecording sound;
      CDesktop desktop("", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr,
                       nullptr, nullptr);
      Client::Interface::CMetaGame meta;
      meta.rules = game.rules.get();
      desktop.SetMetaGame(meta);
      desktop.CreateScreens(nullptr);
      // As the player opens it: the status panel's laptop button, then the agency's tab.
      desktop.OnCommand(false, 2203, 0);
      Client::Interface::CLaptopWindow* laptop = desktop.GetLaptopOverlay();
      if (laptop == nullptr || desktop.GetOverlay() != laptop) {
        state.SkipWithError("the laptop did not open");
      } else {
        laptop->OnCommand(false, 3006, 0);
        if (laptop->GetAgency()->GetAgency()->GetEntries().empty())
          state.SkipWithError("the agency lists nobody");
        CDspMain* display = CDspMain::Get();
        auto frame = [&] {
          display->BeginFrame();
          desktop.GetDisplay().BeginFrame();
          desktop.Tick(1.0f / 60.0f);
          desktop.RenderOffscreen();
          desktop.RenderAll(1280, 720);
          display->EndFrame();
        };
        for (auto _ : state) frame();
        // What one frame sends, on the log that is off while timing.
        D3D9Rec::Script* script = D3D9Rec::CurrentDeviceScript();
        D3D9Rec::Log* log = D3D9Rec::CurrentLog();
        if (script && log) {
          script->logEnabled = true;
          log->Clear();
          frame();
          state.counters["draws"] = double(log->draws.size());
          log->Clear();
          script->logEnabled = false;
        }
        state.counters["goal_us"] = 4000.0;
      }
    }
    game.Destroy();
    archives.Unmount();
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_LaptopAgencyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
