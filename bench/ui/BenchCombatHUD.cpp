// One frame of the combat screen with six soldiers in the squad, over the sample interface on the recording
// device with its log off: the screen's update (content, six quickbars, action buttons, replies, log) and
// its drawing. Reports its goal beside its time ("goal_us").
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/ui/BenchUIStart.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"

namespace {

void BM_CombatHUDFrame(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    SampleArchivesTesting::CSampleArchives archives;
    if (!archives.Mount(EF_BENCH_SAMPLE_DATA)) {
      state.SkipWithError("the sample archives are not built");
      return;
    }
    {
      CombatHUDTesting::CCombatHUDLevel level(6);
      Client::Interface::CDesktop desktop("", nullptr, "bin_win32\\",
                                          Client::Interface::CDesktopRect{0, 0, 1280, 800}, &level.cursor,
                                          nullptr, nullptr);
      desktop.CreateScreens(nullptr);
      desktop.SwitchModule(Client::Interface::kModuleCombat);
      Client::Interface::CCombatHUD& hud = desktop.GetCombatHUD();
      hud.SetSources(level.Sources());
      level.mouse.SelectPlayer(0, false, false);
      for (int n = 1; n < 6; ++n) level.mouse.SelectPlayer(n, true, false);
      CScriptedInput device;
      device.m_cursorX = 640;
      device.m_cursorY = 400;
      CDspMain* display = CDspMain::Get();
      for (auto _ : state) {
        CUIControls input(&device);
        input.Update();
        display->BeginFrame();
        desktop.GetDisplay().BeginFrame();
        hud.Update(input, 1.0f / 60.0f);
        hud.Render(desktop.GetDisplay(), 0);
        desktop.GetDisplay().EndDrawing();
        desktop.GetDisplay().Flush(1280.0f, 800.0f);
        display->EndFrame();
      }
      state.counters["goal_us"] = 500.0;
    }
    // The benchmark runs more than once: the archives go with each run.
    archives.Unmount();
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_CombatHUDFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
