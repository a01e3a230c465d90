// One planning frame of the combat screen with six soldiers of eight orders each (moves, stances, turns,
// attacks and a throw), over the sample interface on the recording device: the command lines, the order
// stacks and the previews walked over real paths, and the drawing. Reports its goal beside its time
// ("goal_us").
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/ui/BenchUIStart.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/logic/tactical/CPlayerCommand.h"

namespace {

// Measures the combat screen's frame while a full plan is on show. Plan fills one soldier's queue
// with eight orders, and the benchmark calls it for all six before the timed loop, so queueing
// costs nothing in the result. The positions depend on n, which gives every soldier a path of its
// own: x starts at 30 for the first and 155 for the sixth. Each iteration then feeds scripted
// input to the HUD's update, renders it and flushes the desktop's display inside one device frame.
void Plan(Logic::BK::CPlayerControl& control, int n) {
  const float x = 30.0f + 25.0f * float(n);
  control.SetPlanning(true);
  control.QueueTakeStance(1);
  control.QueueGoto(CMatVector3(x, 0.0f, 70.0f));
  Logic::BK::CPlayerCommand turn;
  // The second point repeats the destination of the move queued just before; the throw below does
  // the same with the second move. If a move changes, the matching point has to change with it.
  turn.InitRotateTo(CMatVector3(x + 10.0f, 0.0f, 90.0f), CMatVector3(x, 0.0f, 70.0f));
  control.QueueCommand(turn);
  // The first argument runs from 2 to 6 and then wraps: n = 0 gives 2, n = 4 gives 6 and n = 5
  // gives 1, so it never equals n + 1.
  control.QueueAttackPlayer(1 + (n + 1) % 6, 1);
  control.QueueGoto(CMatVector3(x + 5.0f, 0.0f, 20.0f));
  control.QueueTakeStance(2);
  control.QueueThrowGrenade(CMatVector3(x, 0.0f, 60.0f), CMatVector3(x + 5.0f, 0.0f, 20.0f), 0.0f);
  control.QueueTakeStance(0);
}

void BM_PlanningFrame(benchmark::State& state) {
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
      // Reports a pause for the whole run, set before any order is queued.
      level.mouse.SetPauseSource([] { return true; });
      level.mouse.SelectPlayer(0, false, false);
      for (int n = 0; n < 6; ++n) {
        level.Equip(n, Logic::BK::SLOT_AMMUNITION, LogicTest::kCharRounds, 30);
        Plan(level.Control(n), n);
      }
      CScriptedInput device;
      device.m_cursorX = 640;
      device.m_cursorY = 300;
      CDspMain* display = CDspMain::Get();
      // Overwritten after each frame, so the counter shows the stack elements present after the
      // last one. A zero there would mean the time was taken without any plan elements.
      size_t stacks = 0;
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
        stacks = hud.GetCommandStack()->GetElements().size();
      }
      state.counters["stacks"] = double(stacks);
      state.counters["goal_us"] = 1000.0;
    }
    // The desktop and the level are already gone here, since their scope has closed; the archives
    // are released after the objects built over them, and the display last.
    archives.Unmount();
  }
  CDspMain::Get()->Release();
}
BENCHMARK(BM_PlanningFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
