// The game program on the sample data, toured by an input script as a player would: the main menu's
// options, a new game with its starting team, a save from the in-game options, and back to the menu to
// load and continue it. The mixer runs on a clock of its own (a 60th of a second per pump), so that two
// runs of one script mix the same samples at the same frames.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "code_shared/base/CBaseDateTime.h"
#include "game/client/CApplication.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CSystem.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/gamestart/CGameStart.h"
#include "game/client/interface/gamestart/CGameStartWindow.h"
#include "game/client/interface/mainmenu/CMainMenu.h"
#include "game/client/interface/mainmenu/CMainMenuStartWindow.h"
#include "game/client/interface/options/COptionsAudioWindow.h"
#include "game/client/interface/options/COptionsLoadingItemWindow.h"
#include "game/client/interface/options/COptionsLoadingWindow.h"
#include "game/client/interface/options/COptionsPages.h"
#include "game/client/interface/options/COptionsWindow.h"
#include "game/client/tests/ProgramPlatformReset.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/strategic/CSavegames.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/dinput/DInput.h"
#include "platform/dinput/DInputScript.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/physx/NxPhysics.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinWindow.h"

namespace {

using namespace Client::Interface;

// The mixer's frames per pump: a 60th of a second at the output rate.
constexpr uint64_t kFramesPerPump = FmodStandIn::kOutputRate / 60;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's clock: a 60th of a second per pump, so that its fades and timers run as at 60 frames a
// second however fast the frames really come. Each reading adds 10 microseconds besides, so that a loop
// that waits for time between pumps (the start-up's fade) still ends.
// Nanoseconds, as the platform counts: parts of the program keep the counter's frequency from their start.
constexpr int64_t kCounterFrequency = 1000000000;
constexpr int64_t kTicksPerPump = (kCounterFrequency + 30) / 60;
constexpr int64_t kTicksPerReading = 10000;
std::atomic<int64_t> g_ticks{0};
int64_t TourCounter() { return g_ticks.fetch_add(kTicksPerReading) + kTicksPerReading; }

CBaseDateTime g_saveClock;
CBaseDateTime SaveClock() { return g_saveClock; }

class MenuTourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_EQ(::getcwd(here, sizeof here), here);
    previous_ = here;
    char* data = ::realpath(EF_SAMPLE_DATA_DIR, nullptr);
    ASSERT_NE(data, nullptr) << "the sample data is built beside the tests";
    data_ = data;
    ::free(data);
    char pattern[] = "/tmp/ef_tour_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    setenv("XDG_DATA_HOME", home_.c_str(), 1);
    g_saveClock = {};
    g_saveClock.date = {7, 3, 2024};
    g_saveClock.hour = 9;
    g_saveClock.minute = 5;
    Logic::BK::CSavegames::SetClockForTest(SaveClock);
  }
  void TearDown() override {
    Logic::BK::CSavegames::SetClockForTest(nullptr);
    FmodStandIn::SetHeadlessClock(nullptr);
    FmodStandIn::SetOutputTap(nullptr);
    Win32::WindowScript::Reset();
    Win32::WindowScript::SetScriptedCursor(false);
    DInput::SetInputFactory(nullptr);
    Network::CMain::DestroyInstance();
    Win32::SetMessageEcho(true);
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    std::system(("rm -rf " + home_).c_str());
  }

  // A fresh start of the program on the sample data: empty registry and documents folder, no limiter.
  void Fresh() {
    std::system(("rm -rf " + home_ + "/*").c_str());
    ProgramTesting::ResetPlatformForProgram();
    // The display every program test runs at.
    CGameRegistryKey display("BrennockEF\\display");
    display.WriteDword("resolution_w", 1280);
    display.WriteDword("resolution_h", 720);
    display.WriteDword("vsynch", 0);
    // The music at its loudest, so that a slider click can halve it, and the buttons' own sounds silent, so
    // that what the mixer gives is the music.
    CGameRegistryKey settings("BrennockEF\\gamesettings");
    settings.WriteDword("music_volume", 100);
    settings.WriteDword("interface_volume", 0);
  }

  // Runs the program through the script; hook sees every pump after the script's steps for it, with the
  // pump's number and the program. Answers the exit code.
  int RunTour(const std::string& scriptText, std::function<void(int, Client::CApplication&)> hook) {
    Fresh();
    DInput::CInputScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(scriptText, &error)) << error;
    EXPECT_EQ(::chdir(data_.c_str()), 0);
    DInput::SetInputFactory(nullptr);
    Win32::WindowScript::SetScriptedCursor(true);
    uint64_t pumps = 0;
    FmodStandIn::SetHeadlessClock([&pumps] { return pumps * kFramesPerPump; });
    g_ticks = kCounterFrequency;
    const Win32::PerformanceCounterHook previous =
        Win32::SetPerformanceCounterHook(&TourCounter, kCounterFrequency);
    Client::CApplication app;
    Win32::WindowScript::SetIdleHook([&] {
      // The pumps of loading screens let time pass too; the script and the mixer count the frames'.
      g_ticks += kTicksPerPump;
      if (Win32::IsWaitingPump()) return;
      ++pumps;
      script.OnIdlePump();
      if (hook) hook(int(pumps), app);
      // A tour that does not end on its own is stopped well after its last step.
      if (script.Finished() && ++after_ == 600) {
        stopped_ = true;
        if (Win32::HWND window = Win32::WindowScript::FindWindowOfClass("UlvarClass"))
          Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
      }
    });
    after_ = 0;
    stopped_ = false;
    const int rc = Client::GameWinMain(&app, nullptr, "");
    Win32::SetPerformanceCounterHook(previous, 0);
    FmodStandIn::SetHeadlessClock(nullptr);
    FmodStandIn::SetOutputTap(nullptr);
    EXPECT_EQ(::chdir(previous_.c_str()), 0);
    return rc;
  }

  static CDesktop* DesktopOf(Client::CApplication& app) {
    Client::CSystem* system = app.GetClientSystem();
    return system != nullptr && system->GetInterfaceHost() != nullptr
               ? system->GetInterfaceHost()->GetDesktop()
               : nullptr;
  }

  std::string previous_, data_, home_;
  int after_ = 0;
  bool stopped_ = false;  // the tour did not quit by itself
};

// What a tour saw, pump by pump.
struct STourLog {
  std::map<uint64_t, std::vector<float>> mixed;  // the mixer's output, by the pump before which it was mixed
  int halvedAt = -1;                             // the first pump with the music at 50
  uint32_t storedMusic = 0;                      // the registry's music volume after the run
  int hired = -1;
  int portraitsShown = -1;
  std::vector<int32_t> saved;  // the register's numbers once the save was made
  std::u16string loadDate;     // the load page's first slot
  int32_t loadNumber = -1;
  size_t mercenariesAfterContinue = 0;
  int continuedAt = -1;  // the pump the map came back after Continue
  std::string loadFailure = "not loaded";
  bool quit = false;                // by the menu's last button
  std::vector<std::string> events;  // the checkpoint log's lines
  int rc = -1;
};

TEST_F(MenuTourTest, TheTourHalvesTheMusicThenSavesAGameThatLoadAndContinueFind) {
  const std::string tour = ReadText(std::string(EF_SAMPLE_SCRIPTS_DIR) + "/menu-tour-game.txt");
  ASSERT_FALSE(tour.empty());
  // The twin clicks the music slider's selected division (20 of 0-20, the loudest) instead of the middle.
  const std::string middle = "move 700 310\n", loudest = "move 860 310\n";
  const size_t at = tour.find(middle);
  ASSERT_NE(at, std::string::npos);
  std::string twin = tour;
  twin.replace(at, middle.size(), loudest);

  auto run = [&](const std::string& script, STourLog& log) {
    uint64_t mixedPump = 0;
    FmodStandIn::SetOutputTap([&](const float* samples, uint32_t frames) {
      std::vector<float>& block = log.mixed[mixedPump];
      block.insert(block.end(), samples, samples + size_t(frames) * 2);
    });
    bool wasInGame = false;
    const std::string eventsPath = home_ + "/../ef_tour_events.txt";
    EXPECT_TRUE(CBaseCheckpointLog::Open(eventsPath));
    log.rc = RunTour(script, [&](int pump, Client::CApplication& app) {
      mixedPump = uint64_t(pump);
      CDesktop* desktop = DesktopOf(app);
      if (desktop == nullptr || app.GetClientSystem()->GetGameSystem() == nullptr) return;
      Game::BK::CSystem& game = *app.GetClientSystem()->GetGameSystem();
      Logic::BK::CSystem* rules = game.GetRules();
      Logic::BK::CWorld* world = rules != nullptr ? rules->GetWorld() : nullptr;
      const int module = desktop->GetModule();
      if (log.halvedAt < 0 && game.GetOptions().values[Game::BK::CGameOptions::kMusicVolume] == 50)
        log.halvedAt = pump;
      // The starting team: the mercenaries the script hires on the laptop's agency.
      if (module == kModuleGameStart && world != nullptr)
        log.hired = int(world->GetTroops().GetMercenaries().size());
      if (module == kModuleGameStart && desktop->GetGameStart()->GetWindow() != nullptr) {
        CGameStartWindow* window = desktop->GetGameStart()->GetWindow();
        log.portraitsShown = 0;
        for (int i = 0; i < CGameStartWindow::kPortraits; ++i)
          log.portraitsShown +=
              window->GetPortrait(i) != nullptr && window->GetPortrait(i)->IsVisible() ? 1 : 0;
      }
      if (rules != nullptr && log.saved.empty() && !rules->GetSavegames().GetEntries().empty()) {
        for (const auto& entry : rules->GetSavegames().GetEntries()) log.saved.push_back(entry.number);
        // Hired after the save: the game Continue loads has only the two.
        for (const auto& character : world->GetCharacters()) {
          int32_t squad = 0;
          if (world->HireCharacter(*character, squad)) break;
        }
      }
      // Back on the map after Continue; the script opens its options by the status panel's button.
      if (module == kModuleStrategicMap && desktop->GetOverlay() == nullptr && log.loadNumber >= 0 &&
          log.continuedAt < 0) {
        log.continuedAt = pump;
        log.mercenariesAfterContinue = world != nullptr ? world->GetTroops().GetMercenaries().size() : 0;
        log.loadFailure = app.GetClientSystem()->GetLoadFailure();
      }
      if (module != kModuleMainMenu) wasInGame = true;
      COptionsWindow& menuOptions = desktop->GetMainMenu()->GetOptions();
      if (module == kModuleMainMenu && menuOptions.IsVisible() &&
          menuOptions.GetPages().GetCurrent() == COptionsPages::kLoad && log.loadNumber < 0) {
        auto* load =
            dynamic_cast<COptionsLoadingWindow*>(menuOptions.GetPages().GetPage(COptionsPages::kLoad));
        if (load != nullptr && load->GetSlot(0) != nullptr && load->GetSlot(0)->IsVisible()) {
          log.loadDate = load->GetSlot(0)->GetTable().GetWindow(COptionsLoadingItemWindow::kDate)->m_text;
          log.loadNumber = load->GetSlot(0)->GetNumber();
        }
      }
      if (module == kModuleMainMenu && wasInGame && log.continuedAt > 0) log.quit = desktop->m_quit;
    });
    log.quit = log.quit && !stopped_;
    CBaseCheckpointLog::Close();
    std::istringstream events(ReadText(eventsPath));
    for (std::string line; std::getline(events, line);) log.events.push_back(line);
    std::remove(eventsPath.c_str());
    log.storedMusic = CGameRegistryKey("BrennockEF\\gamesettings").ReadDword("music_volume", 0);
    FmodStandIn::SetOutputTap(nullptr);
  };
  STourLog halved, full;
  run(tour, halved);
  run(twin, full);
  EXPECT_EQ(halved.rc, 0);
  EXPECT_EQ(full.rc, 0);

  // The middle division gives 50 at once and keeps it; the twin's click keeps the loudest.
  ASSERT_GT(halved.halvedAt, 0);
  EXPECT_EQ(halved.storedMusic, 50u);
  EXPECT_EQ(full.halvedAt, -1);
  EXPECT_EQ(full.storedMusic, 100u);
  // The next 100 frames' output: half the twin's, sample for sample.
  float peak = 0.0f;
  double worst = 0.0;
  for (int pump = halved.halvedAt; pump < halved.halvedAt + 100; ++pump) {
    const std::vector<float>& a = halved.mixed[uint64_t(pump)];
    const std::vector<float>& b = full.mixed[uint64_t(pump)];
    ASSERT_EQ(a.size(), kFramesPerPump * 2) << pump;
    ASSERT_EQ(b.size(), a.size()) << pump;
    for (size_t i = 0; i < a.size(); ++i) {
      peak = std::max(peak, std::fabs(b[i]));
      worst = std::max(worst, std::fabs(double(a[i]) - 0.5 * double(b[i])));
    }
  }
  EXPECT_GT(peak, 0.1f);  // the menu's music is playing there
  EXPECT_LT(worst, 1e-6);

  // The game: two hires on the starting team, one savegame, listed with its date, continued.
  EXPECT_EQ(halved.hired, 2);
  EXPECT_EQ(halved.portraitsShown, 2);
  ASSERT_EQ(halved.saved.size(), 1u);
  EXPECT_EQ(halved.loadNumber, halved.saved[0]);
  EXPECT_EQ(halved.loadDate, u"03/07/2024 09:05");
  EXPECT_GT(halved.continuedAt, 0);
  EXPECT_EQ(halved.loadFailure, "");
  EXPECT_EQ(halved.mercenariesAfterContinue, 2u);
  EXPECT_TRUE(halved.quit);

  // The checkpoint log told the tour in order: the hires on the starting team, the map, the in-game options
  // opened by the status panel's button, the save, the load by Continue, the menu again.
  std::vector<std::string> expected = {
      "module game start",      "hired .* money [0-9]+", "module strategic map",
      "overlay opened options", "saved [0-9]+ day .*",   "module main menu",
      "loaded day .*",          "module strategic map",  "module main menu"};
  size_t met = 0;
  for (const std::string& line : halved.events)
    if (met < expected.size() && std::regex_match(line, std::regex(expected[met]))) ++met;
  std::string text;
  for (const std::string& line : halved.events) text += line + "\n";
  EXPECT_EQ(met, expected.size()) << "missing: " << (met < expected.size() ? expected[met] : "") << "\n"
                                  << text;
}

}  // namespace
