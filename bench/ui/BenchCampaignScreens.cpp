// One presented frame of each screen of the sample campaign's strip on the recording device with its log
// off. Over the sample interface and a new game of the sample: the main menu, the laptop's mercenary
// agency, and the strategic map with a hired squad's route to Saltmere, each ticked and drawn as the game
// draws a frame (goal: at most 4 ms of processor time per frame on one core, "goal_us"). Played and
// presented through the client system by the scenario driver: the harbour with the combat screen, the first
// ten seconds of the sample's harbour assault (goal: at most 8 ms, "goal_ms"), and the planning pause with
// its previews (goal: at most 4 ms).
//   scripts/build release bench_campaignscreens && taskset -c N build/release/bench/ui/bench_campaignscreens
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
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
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "tools/rulesrun/CRulesRun.h"

namespace {

using Client::Interface::CDesktop;

enum class EScreen { kMainMenu, kLaptopAgency, kStrategicMap };

// Brings the desktop to the screen as the player reaches it; the reason it could not, or empty.
std::string ShowScreen(EScreen screen, CDesktop& desktop, Logic::BK::CWorld& world) {
  switch (screen) {
    case EScreen::kMainMenu:
      desktop.SwitchModule(Client::Interface::kModuleMainMenu);
      return desktop.GetModule() == Client::Interface::kModuleMainMenu ? "" : "the main menu did not open";
    case EScreen::kLaptopAgency: {
      // The status panel's laptop button, then the agency's tab.
      desktop.OnCommand(false, 2203, 0);
      Client::Interface::CLaptopWindow* laptop = desktop.GetLaptopOverlay();
      if (laptop == nullptr || desktop.GetOverlay() != laptop) return "the laptop did not open";
      laptop->OnCommand(false, 3006, 0);
      return laptop->GetAgency()->GetAgency()->GetEntries().empty() ? "the agency lists nobody" : "";
    }
    case EScreen::kStrategicMap: {
      // Two of the opening's mercenaries hired, the campaign begun and the squad sent to Saltmere.
      for (const char* name : {"Wren Calloway", "Ansel Brook"}) {
        Logic::BK::CWorldCharacter* c = world.FindCharacter(name);
        if (c == nullptr ||
            !world.HireMercenary(c->GetDefinition().values[Logic::BK::CHARVAL_HIRING_FEE], *c))
          return std::string("cannot hire ") + name;
      }
      world.EndOpening();
      Logic::BK::CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(0);
      Logic::BK::CWorldObjectLocation* town = world.GetWorldMap().GetLocations().FindLocationById(1);
      if (squad == nullptr || town == nullptr || !squad->SetTarget(town, 1, false))
        return "the squad has no way to Saltmere";
      desktop.SwitchModule(Client::Interface::kModuleStrategicMap);
      return desktop.GetModule() == Client::Interface::kModuleStrategicMap ? "" : "the map did not open";
    }
  }
  return "no such screen";
}

void BM_CampaignScreenFrame(benchmark::State& state, EScreen screen) {
  if (!StartUIBenchDisplay(state)) return;
  {
    setenv("EF_SOURCE_DIR", EF_BENCH_SOURCE_DIR, 0);
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    SampleArchivesTesting::CSampleArchives archives;
    SampleNewGameTesting::CSampleNewGame game;
    std::string error;
    if (!archives.Mount(EF_BENCH_SAMPLE_DATA)) {
      state.SkipWithError("the sample archives are not built");
    } else if (!game.Create("bench-campaign-screen", error)) {
      state.SkipWithError(error.c_str());
    } else {
      CSndMainRecording sound;
      CDesktop desktop("", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr,
                       nullptr, nullptr);
      Client::Interface::CMetaGame meta;
      meta.rules = game.rules.get();
      desktop.SetMetaGame(meta);
      // The menu's video plays from the sample's data folder, as in the game.
      desktop.SetVideoFolder(std::string(EF_BENCH_SAMPLE_DATA) + "/");
      desktop.CreateScreens(nullptr);
      error = ShowScreen(screen, desktop, *game.rules->GetWorld());
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
      } else {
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
BENCHMARK_CAPTURE(BM_CampaignScreenFrame, MainMenu, EScreen::kMainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CampaignScreenFrame, LaptopAgency, EScreen::kLaptopAgency)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CampaignScreenFrame, StrategicMapRoute, EScreen::kStrategicMap)
    ->Unit(benchmark::kMicrosecond);

// A scenario of the sample; false, with the benchmark skipped, when it does not read.
bool ReadScenario(benchmark::State& state, const std::string& name, RulesRun::SScenario& scenario) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (RulesRun::ParseScenario(text.str(), scenario, error)) return true;
  state.SkipWithError((name + ": " + error).c_str());
  return false;
}

// The harbour with the combat screen: the march, the encounter and the first ten seconds of the level,
// each level frame presented; the mean frame's processor time (the client's update and the drawing).
void BM_HarbourWithHUDFrame(benchmark::State& state) {
  RulesRun::SScenario scenario;
  if (!ReadScenario(state, "harbour-assault.txt", scenario)) return;
  RulesRun::SRunOptions options;
  options.present = true;
  options.levelTimeLimit = 10.0f;
  for (auto _ : state) {
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
    if (!result.ok || result.presentedFrames == 0)
      return state.SkipWithError(result.ok ? "no frame was drawn" : result.error.c_str());
    const double frames = double(result.presentedFrames);
    state.counters["frames"] = frames;
    state.counters["frame_ms"] = (result.updateSeconds + result.renderSeconds) * 1000.0 / frames;
    state.counters["render_ms"] = result.renderSeconds * 1000.0 / frames;
    state.counters["goal_ms"] = 8.0;
  }
}
BENCHMARK(BM_HarbourWithHUDFrame)->Iterations(1)->Unit(benchmark::kSecond);

// Planning: the harbour paused as it begins, each of the four soldiers' orders planned and two of them
// linked, the pause looked at for four seconds of frames with the command lines, the order stacks and the
// paths' previews, then resumed; the mean of the pause's frames (the level's first ones).
void BM_PlanningWithPreviewsFrame(benchmark::State& state) {
  RulesRun::SScenario scenario;
  if (!ReadScenario(state, "harbour-held.txt", scenario)) return;
  constexpr uint32_t kPauseFrames = 240;
  RulesRun::SRunOptions options;
  options.present = true;
  options.pauseFrames = {kPauseFrames};
  options.levelTimeLimit = 0.5f;
  for (auto _ : state) {
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
    if (!result.ok || result.frameSeconds.size() < kPauseFrames)
      return state.SkipWithError(result.ok ? "the pause was not presented" : result.error.c_str());
    double sum = 0.0;
    for (uint32_t i = 0; i < kPauseFrames; ++i) sum += result.frameSeconds[i];
    state.counters["frames"] = double(kPauseFrames);
    state.counters["frame_ms"] = sum * 1000.0 / kPauseFrames;
    state.counters["goal_ms"] = 4.0;
  }
}
BENCHMARK(BM_PlanningWithPreviewsFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
