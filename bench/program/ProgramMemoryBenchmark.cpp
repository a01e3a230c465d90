// The built game program's peak resident memory over a long headless stay in a level: from the main menu's
// Tutorial and the question's Yes into the training ground, as a player clicks it on the 1280 x 720 screen,
// a stay of N pumps there, and out by the status panel's Options, Quit, Yes and the menu's Quit; then the
// same with a stay of 4N pumps. Every pump draws the level on the recording display device.
// Goal: the long stay peaks within 10 % of the short one (long / short at most 1.10): nothing the program
// keeps may grow with the frames drawn (the device's call log, when the program kept it, grew by 300 to
// 600 KB a frame). Reported: the peak of each run in MB (wait4's ru_maxrss), the ratio, and the growth per
// extra frame in KB; the program ends with 1 when the goal is missed.
//
//   scripts/build release bench_program GameBKEmberfall sample_content
//   taskset -c 13 build/release/bench/program/bench_program
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/client/tests/gl/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;

// The stay's pumps in the short run; the long one stays four times as long.
constexpr int kStay = 2000;
constexpr double kGoal = 1.10;
// A run that misses a button stays in the menu until the frame bound; this is far beyond a sound run.
constexpr int kRunSeconds = 600;

// The centres of the sample's buttons on the 1280 x 720 screen, as its template library lays them out.
constexpr int kMenuTutorialX = 210, kMenuTutorialY = 433;  // main_start: MAIN_PlayTutorial
constexpr int kMenuQuitX = 210, kMenuQuitY = 483;          // main_start: MAIN_BackToWindows
constexpr int kYesX = 550, kYesY = 400;                    // options_confirm: CONFIRM_Yes
constexpr int kPanelOptionsX = 206, kPanelOptionsY = 27;   // status_panel: GLOB_Options, at the top left
constexpr int kQuitGameX = 640, kQuitGameY = 390;          // options_ingame: MMENU_QuitGame

CScript StayScript(int stay) {
  CScript s;
  // The start-up's loading screen and the fade into the menu.
  s.Idle(300);
  s.Click(kMenuTutorialX, kMenuTutorialY);
  s.Idle(40);
  s.Click(kYesX, kYesY);
  // The training ground loads and fades in.
  s.Idle(180);
  s.Idle(stay);
  s.Click(kPanelOptionsX, kPanelOptionsY);
  s.Idle(40);
  s.Click(kQuitGameX, kQuitGameY);
  s.Idle(40);
  s.Click(kYesX, kYesY);
  s.Idle(80);
  s.Click(kMenuQuitX, kMenuQuitY);
  s.Idle(30);
  return s;
}

struct SRun {
  bool ok = false;
  std::string error;
  double peakMB = 0.0;
};

// Plays the stay in a run folder of its own; the child's peak resident set from wait4.
SRun PlayStay(const std::string& name, int stay) {
  SRun run;
  const CRunFolder folder("membench-" + name);
  const CScript script = StayScript(stay);
  const fs::path scriptPath = folder.Root() / "input.txt";
  std::ofstream(scriptPath) << script.Text();
  const std::vector<std::string> args = {EF_GAME_PROGRAM,  "--headless",
                                         "--frames",       std::to_string(script.Pumps() + 3000),
                                         "--data",         fs::absolute(EF_SAMPLE_DATA_DIR).string(),
                                         "--input-script", scriptPath.string(),
                                         "--log-events",   (folder.Root() / "events.txt").string()};
  struct rusage usage {};
  const int exit = ProgramRun::WaitProgram(
      ProgramRun::StartProgram(args, folder.Root(), folder.Root() / "run.log"), kRunSeconds, &usage);
  // ru_maxrss counts kilobytes on Linux.
  run.peakMB = double(usage.ru_maxrss) / 1024.0;
  const std::vector<std::string> events = folder.Events();
  const auto level = std::find_if(events.begin(), events.end(), [](const std::string& line) {
    return line.rfind("level entered", 0) == 0;
  });
  if (exit < 0) {
    run.error =
        name + ": the game program did not start or did not end within " + std::to_string(kRunSeconds) + " s";
  } else if (exit != 0) {
    run.error =
        name + ": the game program ended with " + std::to_string(exit) + ": " + folder.Log().substr(0, 2000);
  } else if (level == events.end() || std::find(level, events.end(), "module main menu") == events.end()) {
    // A stay in the menu measures nothing of the level, and one the frame bound ended stayed too long.
    std::string text;
    for (const std::string& line : events) text += line + "\n";
    run.error =
        name + ": the clicks did not lead into the level and back to the menu: " + text.substr(0, 2000);
  } else {
    run.ok = true;
  }
  return run;
}

struct SFigures {
  bool measured = false;
  double shortMB = 0.0, longMB = 0.0;
} g_figures;

void BM_ProgramPeakOverALongStay(benchmark::State& state) {
  const int stay = int(state.range(0));
  for (auto _ : state) {
    const SRun shortRun = PlayStay("short", stay);
    if (!shortRun.ok) {
      state.SkipWithError(shortRun.error.c_str());
      return;
    }
    const SRun longRun = PlayStay("long", 4 * stay);
    if (!longRun.ok) {
      state.SkipWithError(longRun.error.c_str());
      return;
    }
    g_figures = {true, shortRun.peakMB, longRun.peakMB};
    state.counters["short_MB"] = shortRun.peakMB;
    state.counters["long_MB"] = longRun.peakMB;
    state.counters["long_over_short"] = longRun.peakMB / shortRun.peakMB;
    state.counters["KB_per_frame"] = (longRun.peakMB - shortRun.peakMB) * 1024.0 / (3.0 * stay);
  }
}
BENCHMARK(BM_ProgramPeakOverALongStay)->Arg(kStay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_figures.measured) {
    const double ratio = g_figures.longMB / g_figures.shortMB;
    std::printf("peak of the long stay / the short one: %.3f (%.1f MB / %.1f MB), goal at most %.2f: %s\n",
                ratio, g_figures.longMB, g_figures.shortMB, kGoal, ratio <= kGoal ? "met" : "MISSED");
    if (ratio > kGoal) return 1;
  }
  return 0;
}
