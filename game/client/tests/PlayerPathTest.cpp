// The game program on the built sample data, driven by an input script through the program's own input
// path (headless devices, the input device's update, the desktop and the mouse control): the tutorial as
// the main menu starts it, and the starting-team screen's way back to the menu.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/CApplication.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CSystem.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/tutorial/CTutorialController.h"
#include "game/client/interface/tutorial/CTutorialWindows.h"
#include "game/client/tests/ProgramPlatformReset.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "platform/dinput/DInput.h"
#include "platform/dinput/DInputScript.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinWindow.h"

namespace {

using namespace Client::Interface;

// A 60th of a second per pump, and a little per reading so that loops that wait on the clock end.
constexpr int64_t kCounterFrequency = 1000000000;
constexpr int64_t kTicksPerPump = (kCounterFrequency + 30) / 60;
constexpr int64_t kTicksPerReading = 10000;
std::atomic<int64_t> g_pathTicks{0};
int64_t PathCounter() { return g_pathTicks.fetch_add(kTicksPerReading) + kTicksPerReading; }

// Where the run's right click lands: open ground below the squad on the 1280 x 720 screen.
constexpr int kGroundX = 640, kGroundY = 560;

std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

std::string Click(int x, int y, const char* button) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + Repeat("PUMP\n", 6) + "down " +
         button + "\n" + Repeat("PUMP\n", 3) + "up " + button + "\n" + Repeat("PUMP\n", 30);
}

// What the tutorial run saw.
struct STutorialRun {
  int rc = -1;
  bool levelEntered = false;
  bool gridRead = false;
  bool groundBelowSquad = false;
  bool contextValid = false;  // the cursor ray over open ground, the pump before the right press
  float contextY = 1e9f;
  int32_t selectedId = -1;
  int gotoQueued = 0;  // Goto commands in the selected soldier's queue after the right click
  std::u16string stepText;
  std::u16string expectedStepText;
  std::vector<std::string> log;
};

// What the starting-team run saw.
struct SStartRun {
  int rc = -1;
  bool sawStart = false;        // the starting-team screen
  bool optionsOnStart = false;  // the in-game options over it
  bool backAtMenu = false;      // the main menu again, with no overlay
  std::vector<std::string> log;
};

class PlayerPathTest : public ::testing::Test {
 protected:
  // Each run is played once per test process, by the first test that reads it.
  static const STutorialRun& Tutorial() {
    static const std::unique_ptr<STutorialRun> run(RunTutorial());
    return *run;
  }
  static const SStartRun& StartingTeam() {
    static const std::unique_ptr<SStartRun> run(RunStartingTeam());
    return *run;
  }

  // Runs the program on the sample data in fresh folders and a 1280 x 720 window through the script;
  // inspect reads the program after each pump's steps, with the pump's number. Answers the exit code and
  // adds the program's log lines.
  static int RunProgram(const std::string& text,
                        const std::function<void(Client::CApplication&, int)>& inspect,
                        std::vector<std::string>& log) {
    char here[4096];
    if (::getcwd(here, sizeof here) != here) return -100;
    char* data = ::realpath(EF_SAMPLE_DATA_DIR, nullptr);
    if (data == nullptr) return -101;
    const std::string dataFolder = data;
    ::free(data);
    char pattern[] = "/tmp/ef_path_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return -102;
    const std::string home = pattern;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    ProgramTesting::ResetPlatformForProgram();
    {
      CGameRegistryKey display("BrennockEF\\display");
      display.WriteDword("resolution_w", 1280);
      display.WriteDword("resolution_h", 720);
      display.WriteDword("vsynch", 0);
    }
    CGameRegistryKey("BrennockEF\\gamesettings").WriteDword("disable_intro", 1);
    DInput::CInputScript script;
    std::string error;
    if (!script.Parse(text, &error)) {
      log.push_back(error);
      return -103;
    }
    if (::chdir(dataFolder.c_str()) != 0) return -104;
    DInput::SetInputFactory(nullptr);
    Win32::WindowScript::SetScriptedCursor(true);
    g_pathTicks = kCounterFrequency;
    const Win32::PerformanceCounterHook previous =
        Win32::SetPerformanceCounterHook(&PathCounter, kCounterFrequency);
    int rc = -1;
    {
      Client::CApplication app;
      int pumps = 0, after = 0;
      Win32::WindowScript::SetIdleHook([&] {
        g_pathTicks += kTicksPerPump;
        if (Win32::IsWaitingPump()) return;
        ++pumps;
        script.OnIdlePump();
        inspect(app, pumps);
        if (script.Finished() && ++after == 60) {
          if (Win32::HWND window = Win32::WindowScript::FindWindowOfClass("UlvarClass"))
            Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
        }
      });
      rc = Client::GameWinMain(&app, nullptr, "");
    }
    Win32::SetPerformanceCounterHook(previous, 0);
    for (const std::string& line : Win32::GetDebugOutput()) log.push_back(line);
    Win32::WindowScript::Reset();
    Win32::WindowScript::SetScriptedCursor(false);
    DInput::SetInputFactory(nullptr);
    Network::CMain::DestroyInstance();
    if (::chdir(here) != 0) rc = -105;
    std::system(("rm -rf " + home).c_str());
    return rc;
  }

  // The pumps before the script's first right press: the cursor has rested where the press goes.
  static int PumpsBeforeRightPress(const std::string& text) {
    DInput::CInputScript script;
    std::string error;
    if (!script.Parse(text, &error)) return -1;
    int pumps = 0;
    for (const DInput::CInputScript::Step& step : script.Steps()) {
      if (step.op == DInput::CInputScript::EOp::kButton && step.x == 1 && step.down) break;
      pumps += step.op == DInput::CInputScript::EOp::kPump ? 1 : 0;
    }
    return pumps;
  }

  static STutorialRun* RunTutorial() {
    auto* run = new STutorialRun();
    // The menu's "Tutorial", the confirmation's "Yes", the first soldier by his key, then a right click on
    // the ground below the squad; the pumps after it let the first step's text come up.
    const std::string text = Repeat("PUMP\n", 170) + Click(210, 433, "L") + Click(550, 400, "L") +
                             Repeat("PUMP\n", 120) + "key 1 down\n" + Repeat("PUMP\n", 3) + "key 1 up\n" +
                             Repeat("PUMP\n", 10) + Click(kGroundX, kGroundY, "R") + Repeat("PUMP\n", 700);
    const int rightPump = PumpsBeforeRightPress(text);
    run->rc = RunProgram(
        text, [&](Client::CApplication& app, int pump) { Inspect(app, *run, pump == rightPump); }, run->log);
    return run;
  }

  // Reads the program's state after each pump's script steps; changes nothing.
  static void Inspect(Client::CApplication& app, STutorialRun& run, bool beforeRightPress) {
    Client::CSystem* system = app.GetClientSystem();
    if (system == nullptr || system->GetGameSystem() == nullptr || system->GetInterfaceHost() == nullptr)
      return;
    Game::BK::CSystem& game = *system->GetGameSystem();
    Logic::BK::CSystem* rules = game.GetRules();
    CDesktop* desktop = system->GetInterfaceHost()->GetDesktop();
    if (rules == nullptr || desktop == nullptr || !game.HasLevel() || rules->GetLevelInstance() == nullptr)
      return;
    Logic::BK::CSystemLevelInstance& level = *rules->GetLevelInstance();
    if (!run.levelEntered) {
      run.levelEntered = true;
      run.gridRead =
          level.GetGrid() != nullptr && level.GetGrid()->IsRead() && !level.GetGrid()->GetCells().empty();
      // Open ground in front of the squad, straight below.
      if (g_pPskMain != nullptr) {
        const CPskRaycastHit hit =
            g_pPskMain->Raycast(CMatVector3(45, 100, 60), CMatVector3(0, -1, 0), ~0u, 1000.0f, false);
        run.groundBelowSquad = hit.m_hit && std::fabs(hit.m_position.y) < 2.0f;
      }
    }
    Game::BK::CPlayerControlMouse* mouse = game.GetMouseControl();
    if (mouse != nullptr && mouse->GetTargetContext() != nullptr && beforeRightPress) {
      const Game::BK::CPlayerTargetContext& context = *mouse->GetTargetContext();
      run.contextValid = context.IsValid();
      run.contextY = context.GetPoint().y;
    }
    if (mouse != nullptr && mouse->GetCurrentCharacterId() > 0) {
      run.selectedId = mouse->GetCurrentCharacterId();
      if (const Logic::BK::CPlayerControlLocal* control =
              rules->GetArmy().FindLocalControlConst(run.selectedId)) {
        int gotos = 0;
        for (const Logic::BK::CPlayerCommand& command : control->GetQueue())
          gotos += command.type == Logic::BK::CMD_GOTO ? 1 : 0;
        run.gotoQueued = std::max(run.gotoQueued, gotos);
      }
    }
    CTutorialController* tutorial = desktop->GetTutorialController();
    if (tutorial != nullptr && tutorial->GetMainWindow() != nullptr &&
        tutorial->GetMainWindow()->IsVisible()) {
      if (CUIWindowElement* element = tutorial->GetMainWindow()->GetElements().GetWindow(1))
        run.stepText = element->m_text;
      run.expectedStepText = desktop->GetText(kTextHelp, 695 + tutorial->GetShownStep());
    }
  }

  // "New game", the pre-game page's "Start", then on the starting-team screen the status panel's
  // "Options", the in-game options' "Quit" and the confirmation's "Yes".
  static SStartRun* RunStartingTeam() {
    auto* run = new SStartRun();
    const std::string text = Repeat("PUMP\n", 170) + Click(210, 233, "L") + Repeat("PUMP\n", 30) +
                             Click(640, 420, "L") + Repeat("PUMP\n", 60) + Click(206, 27, "L") +
                             Repeat("PUMP\n", 40) + Click(640, 390, "L") + Repeat("PUMP\n", 30) +
                             Click(550, 400, "L") + Repeat("PUMP\n", 60);
    run->rc = RunProgram(
        text,
        [run](Client::CApplication& app, int) {
          Client::CSystem* system = app.GetClientSystem();
          if (system == nullptr || system->GetInterfaceHost() == nullptr) return;
          CDesktop* desktop = system->GetInterfaceHost()->GetDesktop();
          if (desktop == nullptr) return;
          const int module = desktop->GetModule();
          if (module == kModuleGameStart) run->sawStart = true;
          if (module == kModuleGameStart && desktop->GetOverlay() != nullptr) run->optionsOnStart = true;
          if (module == kModuleMainMenu && run->optionsOnStart)
            run->backAtMenu = desktop->GetOverlay() == nullptr;
        },
        run->log);
    return run;
  }
};

// The tutorial as the menu starts it, in one run:
// - "Tutorial" and "Yes" load the level and the game goes on: the sample has the level's cover grid, and
//   no file is reported missing or bad;
// - the level's ground is in the physics: a ray straight down finds it, and so does the cursor's ray over
//   open ground;
// - the soldier's key selects him and a right click on open ground reaches the world through the combat
//   screen: a Goto is queued for him;
// - the tutorial's window shows its step's text from the sample's help texts.
TEST_F(PlayerPathTest, TheMenusTutorialLoadsAndAClickOnItsGroundMovesTheSelectedSoldier) {
  const STutorialRun& run = Tutorial();
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(run.levelEntered);
  EXPECT_TRUE(run.gridRead);
  for (const std::string& line : run.log) {
    EXPECT_EQ(line.find("File error"), std::string::npos) << line;
    EXPECT_EQ(line.find("Fatal error"), std::string::npos) << line;
  }
  EXPECT_TRUE(run.groundBelowSquad);
  EXPECT_TRUE(run.contextValid);
  EXPECT_NEAR(run.contextY, 0.0f, 2.0f);
  EXPECT_GT(run.selectedId, 0);
  EXPECT_GE(run.gotoQueued, 1);
  ASSERT_FALSE(run.stepText.empty());
  EXPECT_EQ(run.stepText, run.expectedStepText);
  EXPECT_EQ(run.stepText.find(u"invalid"), std::u16string::npos);
}

// The starting-team screen has a way on and back: its status panel's "Options" opens the in-game
// options, whose "Quit" leads back to the main menu.
TEST_F(PlayerPathTest, TheStartingTeamScreensOptionsLeadBackToTheMenu) {
  const SStartRun& run = StartingTeam();
  EXPECT_EQ(run.rc, 0);
  EXPECT_TRUE(run.sawStart);
  EXPECT_TRUE(run.optionsOnStart);
  EXPECT_TRUE(run.backAtMenu);
}

}  // namespace
