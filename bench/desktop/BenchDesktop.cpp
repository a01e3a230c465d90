// The game desktop's frame and the level loading screen's notification, on the recording device with its
// log off, over a written data folder. Each reports its goal beside its time ("goal_us").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/ui/BenchUIStart.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlitchEffect.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/CQuestUpdateWindow.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/gamestart/CGameStart.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"
#include "game/client/interface/mainmenu/CMainMenu.h"
#include "game/client/tests/GameDesktopData.h"
#include "game/client/tests/SampleArchives.h"

namespace {

using Client::Interface::CDesktop;

// A desktop over the data folder with its screens, in the combat module.
struct SBenchDesktop {
  SBenchDesktop() {
    folder = GameDesktopTesting::MakeTempFolder("ef-bench-desktop-");
    GameDesktopTesting::WriteDesktopData(folder);
    desktop = std::make_unique<CDesktop>(
        "", nullptr, folder, Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
  }
  ~SBenchDesktop() {
    desktop.reset();
    std::filesystem::remove_all(folder);
  }
  std::string folder;
  CSndMainRecording sound;
  std::unique_ptr<CDesktop> desktop;
};

// The goal beside the measured time of an iteration.
void ReportBudget(benchmark::State& state, double budgetSeconds) {
  state.counters["goal_us"] = budgetSeconds * 1e6;
}

void BM_DesktopFrame(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    SBenchDesktop bench;
    CDesktop& desktop = *bench.desktop;
    Client::Interface::CEventLog& log = *desktop.GetCombatHUD().GetEventLog();
    Client::Interface::CGlitchEffect glitch(&desktop);
    glitch.m_area = {200, 200, 600, 500};
    glitch.m_barCount = 5;
    CDspMain* display = CDspMain::Get();
    int frame = 0;
    for (auto _ : state) {
      // Five lines always in the log, a quest note always showing, the tooltip asked for.
      if (log.GetQueued() == 0) log.AddEntry(385, u"Corra Fenn was hit", frame % 3);
      if (desktop.GetQuestWindow()->IsIdle()) {
        desktop.GetQuestWindow()->Enqueue({7, 0, 0});
        desktop.GetQuestWindow()->ShowNext();
      }
      desktop.ShowToolTip(u"Move the selected squad", 0, 0);
      display->BeginFrame();
      desktop.GetDisplay().BeginFrame();
      desktop.Tick(1.0f / 60.0f);
      glitch.Update(1.0f / 60.0f, CUIRect{0, 0, 256, 256});
      glitch.Draw(nullptr, desktop.GetDisplay(), 20);
      desktop.RenderAll(1280, 720);
      display->EndFrame();
      ++frame;
    }
    ReportBudget(state, 1e-3);
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_DesktopFrame)->Unit(benchmark::kMicrosecond);

void BM_LoadingNotification(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    SBenchDesktop bench;
    Client::Interface::CLevelLoadingScreen& screen = *bench.desktop->GetLevelLoadingScreen();
    screen.Prepare(u"Harbour is loading");
    screen.BeginStep(1.0f, "Level");
    // Without a view nothing is presented: the notification's own work.
    for (auto _ : state) screen.Advance(0.0f, true);
    screen.EndStep();
    ReportBudget(state, 0.5e-3);
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_LoadingNotification)->Unit(benchmark::kMicrosecond);

// The main menu over the built sample archives: its looping video decoded and drawn, the start buttons,
// the build text, ticked and drawn once a frame (goal: 1 ms, 6 % of a 60 Hz frame).
void BM_MainMenuFrame(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    SampleArchivesTesting::CSampleArchives archives;
    if (!archives.Mount(EF_BENCH_SAMPLE_DATA)) state.SkipWithError("the sample archives are not built");
    CSndMainRecording sound;
    CDesktop desktop("", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr,
                     nullptr, nullptr);
    desktop.SetVideoFolder(std::string(EF_BENCH_SAMPLE_DATA) + "/");
    desktop.CreateScreens(nullptr);
    desktop.SwitchModule(Client::Interface::kModuleMainMenu);
    if (!desktop.GetMainMenu()->GetBackground().GetVideo().IsPlaying())
      state.SkipWithError("the menu video does not play");
    CDspMain* display = CDspMain::Get();
    // A skipped benchmark runs no iteration.
    for (auto _ : state) {
      display->BeginFrame();
      desktop.GetDisplay().BeginFrame();
      desktop.Tick(1.0f / 60.0f);
      desktop.RenderOffscreen();
      desktop.RenderAll(1280, 720);
      display->EndFrame();
    }
    ReportBudget(state, 1e-3);
    archives.Unmount();
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
