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
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stay's pumps in the short run; the long one stays four times as long.
constexpr int kStay = 2000;
constexpr double kGoal = 1.10;
// A run that misses a button stays in the menu until the frame bound; this is far beyond a sound run.
constexpr int kRunSeconds = 600;

// The script as the input-script reader takes it: a player's clicks, each a move, a press and a release a
// pump apart, then waits while the screen fades.
class CPlayerScript {
 public:
  void Wait(int pumps) {
    m_text += "wait " + std::to_string(pumps) + "\n";
    m_pumps += pumps;
  }
  void Click(int x, int y) {
    m_text += "move " + std::to_string(x) + " " + std::to_string(y) + "\nPUMP\ndown L\nPUMP\nup L\nwait 3\n";
    m_pumps += 5;
  }
  const std::string& Text() const { return m_text; }
  int Pumps() const { return m_pumps; }

 private:
  std::string m_text;
  int m_pumps = 0;
};

// The centres of the sample's buttons on the 1280 x 720 screen, as its template library lays them out.
constexpr int kMenuTutorialX = 210, kMenuTutorialY = 433;  // main_start: MAIN_PlayTutorial
constexpr int kMenuQuitX = 210, kMenuQuitY = 483;          // main_start: MAIN_BackToWindows
constexpr int kYesX = 550, kYesY = 400;                    // options_confirm: CONFIRM_Yes
constexpr int kPanelOptionsX = 206, kPanelOptionsY = 27;   // status_panel: GLOB_Options, at the top left
constexpr int kQuitGameX = 640, kQuitGameY = 390;          // options_ingame: MMENU_QuitGame

std::string StayScript(int stay, int* pumps) {
  CPlayerScript s;
  // The start-up's loading screen and the fade into the menu.
  s.Wait(300);
  s.Click(kMenuTutorialX, kMenuTutorialY);
  s.Wait(40);
  s.Click(kYesX, kYesY);
  // The training ground loads and fades in.
  s.Wait(180);
  s.Wait(stay);
  s.Click(kPanelOptionsX, kPanelOptionsY);
  s.Wait(40);
  s.Click(kQuitGameX, kQuitGameY);
  s.Wait(40);
  s.Click(kYesX, kYesY);
  s.Wait(80);
  s.Click(kMenuQuitX, kMenuQuitY);
  s.Wait(30);
  *pumps = s.Pumps();
  return s.Text();
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SRun {
  bool ok = false;
  std::string error;
  double peakMB = 0.0;
};

// Plays the stay in fresh home, settings and documents folders; the child's peak resident set from wait4.
SRun PlayStay(const std::string& name, int stay) {
  SRun run;
  const fs::path root =
      fs::temp_directory_path() / ("ef-membench-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* folder : {"config", "data", "home"}) fs::create_directories(root / folder);
  // A 1280 x 720 screen, where the clicks' points lie, and no intro before the menu.
  const fs::path settings = root / "config/software/tessmark/brennockef";
  fs::create_directories(settings);
  std::ofstream(settings / "display.reg") << "resolution_w=4:00050000\nresolution_h=4:d0020000\n";
  std::ofstream(settings / "gamesettings.reg") << "disable_intro=4:01000000\n";
  int pumps = 0;
  std::ofstream(root / "input.txt") << StayScript(stay, &pumps);

  const std::vector<std::string> args = {EF_BENCH_GAME_PROGRAM,
                                         "--headless",
                                         "--frames",
                                         std::to_string(pumps + 3000),
                                         "--data",
                                         fs::absolute(EF_BENCH_SAMPLE_DATA).string(),
                                         "--input-script",
                                         (root / "input.txt").string(),
                                         "--log-events",
                                         (root / "events.txt").string()};
  const std::vector<std::string> env = {"HOME=" + (root / "home").string(),
                                        "XDG_CONFIG_HOME=" + (root / "config").string(),
                                        "XDG_DATA_HOME=" + (root / "data").string(), "PATH=/usr/bin:/bin"};
  const std::string log = (root / "run.log").string();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (FILE* out = std::freopen(log.c_str(), "w", stderr)) (void)out;
    if (FILE* out = std::freopen(log.c_str(), "a", stdout)) (void)out;
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    run.error = "the game program could not be started";
    fs::remove_all(root);
    return run;
  }
  int status = 0;
  struct rusage usage {};
  for (int waited = 0;; ++waited) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 || waited >= kRunSeconds * 10) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      run.error = name + ": the game program did not end within " + std::to_string(kRunSeconds) + " s";
      fs::remove_all(root);
      return run;
    }
    usleep(100000);
  }
  // ru_maxrss counts kilobytes on Linux.
  run.peakMB = double(usage.ru_maxrss) / 1024.0;
  const std::string events = ReadText(root / "events.txt");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = name + ": the game program ended with status " + std::to_string(status) + ": " +
                ReadText(log).substr(0, 2000);
  } else if (const size_t entered = events.find("level entered");
             entered == std::string::npos || events.find("module main menu", entered) == std::string::npos) {
    // A stay in the menu measures nothing of the level, and one the frame bound ended stayed too long.
    run.error =
        name + ": the clicks did not lead into the level and back to the menu: " + events.substr(0, 2000);
  } else {
    run.ok = true;
  }
  fs::remove_all(root);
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
