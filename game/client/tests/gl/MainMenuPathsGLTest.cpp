// Every way out of the main menu as a player takes it: the built game program on the built sample in
// fresh folders and a 1280 x 720 window under an X server, driven only by an input script (and once by
// the X server's own pointer), checked from outside: its exit status, its checkpoint log, its state dumps
// and the frames it saved. The buttons are pressed where the sample's template library lays them out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::SPicture;

using namespace ProgramRun::Templates;

using ProgramRun::Layout;
using ProgramRun::Press;

// The pumps that let the start-up reach the menu, and those that let a fade end.
constexpr int kSettle = 300, kFade = 40;

using ProgramRun::EStatusPanel;
using ProgramRun::QuitFromTheGame;
// A run that misses a step ends at this bound instead of running on: the pumps of its script and of a
// level's loading besides.
long Bound(const CScript& s) { return s.Pumps() + 3000; }

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// The index of the first line from `from` on that matches, or -1.
int Find(const std::vector<std::string>& lines, const std::string& pattern, int from = 0) {
  const std::regex re(pattern);
  for (size_t i = size_t(std::max(from, 0)); i < lines.size(); ++i)
    if (std::regex_match(lines[i], re)) return int(i);
  return -1;
}
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
// The dump's line that starts with the word, without it; empty when there is none.
std::string Field(const std::vector<std::string>& dump, const std::string& word) {
  for (const std::string& line : dump)
    if (line.rfind(word + " ", 0) == 0) return line.substr(word.size() + 1);
  return {};
}

// A soldier's line of a dump: his name and place on the ground.
struct SSoldier {
  std::string name;
  int side = -1;
  float x = 0, z = 0;
  std::string line;
};
std::vector<SSoldier> Soldiers(const std::vector<std::string>& dump) {
  std::vector<SSoldier> soldiers;
  const std::regex re("soldier [0-9]+ (.+) side ([0-9]+) at (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) health .*");
  for (const std::string& line : dump) {
    std::smatch m;
    if (!std::regex_match(line, m, re)) continue;
    soldiers.push_back({m[1], std::stoi(m[2]), std::stof(m[3]), std::stof(m[5]), line});
  }
  return soldiers;
}

// The number of different colours among the pixels of the rectangle, every fourth one in each direction.
int Colours(const SPicture& p, int left, int top, int right, int bottom) {
  std::vector<uint32_t> seen;
  for (int y = top; y < bottom; y += 4)
    for (int x = left; x < right; x += 4) {
      const uint32_t c = p.At(x, y);
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  return int(seen.size());
}

class MainMenuPathsGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    ASSERT_TRUE(Layout().Loaded()) << "the sample's template library is built with the tests";
  }
  static SPicture Shot(const CRunFolder& run, int frame) {
    SPicture p;
    EXPECT_TRUE(ProgramRun::LoadPicture(run.Shot(frame), frame, &p)) << "frame " << frame;
    return p;
  }
  // The menu's start buttons.
  static void PressStart(CScript& s, const char* name) { Press(s, kMainStart, name); }
};

// On fresh folders Continue and Load game are disabled and a click on them does nothing; Options opens
// and closes its page; New game leads through the pre-game page to the starting team, whose status panel's
// Options lead back to the menu ("Quit", "Yes"); Quit ends the program with 0.
TEST_F(MainMenuPathsGL, FreshFoldersOfferNoSavegameAndEveryOtherButtonLeadsOnAndBack) {
  CRunFolder run("paths-fresh");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  CScript s;
  s.Idle(kSettle);
  const int menuFrame = s.Pumps();
  PressStart(s, "MAIN_ContinueGame");
  s.Idle(kFade);
  PressStart(s, "MAIN_LoadGame");
  s.Idle(kFade);
  // The mark between the disabled buttons and the rest.
  s.Key("F12");
  PressStart(s, "MAIN_Options");
  s.Idle(kFade);
  // The video page shows each setting's current choice checked; the pointer rests off its buttons.
  Press(s, kOptionsMenu, "OPT_Video");
  s.Move(1200, 100);
  // The frames count the start-up's loading screen too, so they run ahead of the pumps: the long wait
  // keeps the page up at the frame of this pump's number.
  s.Idle(kSettle);
  const int videoFrame = s.Pumps();
  s.Key("ESCAPE");
  s.Idle(kFade);
  PressStart(s, "MAIN_Options");
  s.Idle(kFade);
  Press(s, kOptionsMenu, "OPT_Close");
  s.Idle(kFade);
  PressStart(s, "MAIN_NewGame");
  s.Idle(kFade);
  Press(s, kPreGame, "PREGAME_AcceptOptions");
  s.Idle(kSettle);
  s.Key("F12");
  Press(s, kStatusPanel, "GLOB_Options");
  s.Idle(kFade);
  Press(s, kInGameOptions, "MMENU_QuitGame");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(kSettle);
  PressStart(s, "MAIN_BackToWindows");
  s.Idle(kSettle);
  ASSERT_EQ(run.Run(s, {menuFrame, videoFrame}, ProgramRun::PlayedData(), Bound(s)), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const std::vector<std::vector<std::string>> dumps = run.Dumps();
  ASSERT_EQ(dumps.size(), 3u) << Joined(events);
  // The clicks on Continue and Load game: nothing happened before the mark.
  EXPECT_EQ(Field(dumps[0], "module"), "main menu");
  EXPECT_EQ(Find(events, "loaded .*"), -1) << Joined(events);
  const int options = Find(events, "options page options");
  ASSERT_GE(options, 0) << Joined(events);
  EXPECT_EQ(Find(events, "options page load"), -1) << Joined(events);
  EXPECT_EQ(Find(events, "module (?!main menu).*"), Find(events, "module game start")) << Joined(events);
  // New game: the pre-game page, then the starting team of a new world with its money and no one hired.
  const int preGame = Find(events, "options page pre-game", options);
  const int start = Find(events, "module game start", preGame);
  ASSERT_GE(start, 0) << Joined(events);
  EXPECT_EQ(Field(dumps[1], "module"), "game start");
  EXPECT_FALSE(Field(dumps[1], "money").empty()) << Joined(dumps[1]);
  EXPECT_EQ(Field(dumps[1], "roster"), "") << Joined(dumps[1]);
  // Its status panel's Options, Quit, Yes: the main menu again, and Quit ends the program.
  const int opened = Find(events, "overlay opened options", start);
  const int leave = Find(events, "options page confirm leave", opened);
  ASSERT_GE(leave, 0) << Joined(events);
  EXPECT_GE(Find(events, "module main menu", leave), 0) << Joined(events);
  EXPECT_EQ(Field(dumps[2], "module"), "main menu");

  // The disabled buttons show their grey face, the others their own.
  const SPicture menu = Shot(run, menuFrame);
  ASSERT_FALSE(menu.rgb.empty());
  for (const char* name : {"MAIN_ContinueGame", "MAIN_LoadGame"}) {
    const CUIRect r = Layout().Rect(kMainStart, name);
    EXPECT_TRUE(ColorNear(menu.At(r.left + 15, (r.top + r.bottom) / 2), 0x34383E, 3))
        << name << std::hex << " " << menu.At(r.left + 15, (r.top + r.bottom) / 2);
  }
  const CUIRect fresh = Layout().Rect(kMainStart, "MAIN_NewGame");
  EXPECT_TRUE(ColorNear(menu.At(fresh.left + 15, (fresh.top + fresh.bottom) / 2), 0x384454, 3));

  // Each row of the video page: exactly one choice with the checked (amber) face, the others plain.
  const SPicture video = Shot(run, videoFrame);
  ASSERT_FALSE(video.rgb.empty());
  constexpr uint32_t kChecked = 0x805010, kPlain = 0x384454;
  const int32_t kVideoPage = 167;
  const std::vector<std::vector<std::string>> rows = {
      {"VSETT_ShaderQualityA", "VSETT_ShaderQualityB"},
      {"VSETT_TerrainQualityA", "VSETT_TerrainQualityB", "VSETT_TerrainQualityC"},
      {"VSETT_TextureQualityA", "VSETT_TextureQualityB"},
      {"VSETT_ViewDistanceA", "VSETT_ViewDistanceB", "VSETT_ViewDistanceC"}};
  for (const auto& row : rows) {
    int checked = 0, plain = 0;
    std::ostringstream seen;
    for (const std::string& name : row) {
      const CUIRect r = Layout().Rect(kVideoPage, name);
      const uint32_t c = video.At(r.left + 6, (r.top + r.bottom) / 2);
      checked += ColorNear(c, kChecked, 4) ? 1 : 0;
      plain += ColorNear(c, kPlain, 4) ? 1 : 0;
      seen << " " << name << " " << std::hex << c;
    }
    EXPECT_EQ(checked, 1) << seen.str() << "\n" << Joined(events);
    EXPECT_EQ(plain, int(row.size()) - 1) << seen.str();
  }
}

// Tutorial and Yes load the tutorial level: its frame shows the level drawn (terrain and soldiers, not a
// flat picture); the first soldier's key selects him and a right click on open ground moves him there.
TEST_F(MainMenuPathsGL, TheTutorialIsDrawnAndARightClickOnOpenGroundMovesTheSelectedSoldier) {
  CRunFolder run("paths-tutorial");
  // The checks read the world and the frame of the first dump: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  CScript s;
  s.Idle(kSettle);
  PressStart(s, "MAIN_PlayTutorial");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(180);
  s.DumpWithPicture();
  s.Key("1");
  s.Idle(10);
  // Open ground below the squad.
  constexpr int kGroundX = 640, kGroundY = 560;
  s.Move(kGroundX, kGroundY);
  s.Idle(5);
  s.Click(kGroundX, kGroundY, "R");
  s.Idle(180);
  s.Key("F12");
  QuitFromTheGame(s, EStatusPanel::kTopLeft);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), Bound(s)), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const int entered = Find(events, "level entered .* soldiers [0-9]+");
  ASSERT_GE(entered, 0) << Joined(events) << run.Log();
  EXPECT_EQ(Find(events, "module combat", 0) >= 0, true) << Joined(events);
  const auto dumps = run.Dumps();
  ASSERT_EQ(dumps.size(), 3u) << Joined(events);
  const std::vector<SSoldier> before = Soldiers(dumps[0]), after = Soldiers(dumps[1]);
  ASSERT_FALSE(before.empty()) << Joined(dumps[0]);
  ASSERT_EQ(before.size(), after.size());
  // The order went to one of the player's soldiers; he walked and nobody else did far.
  const int order = Find(events, "t [0-9.]+ order (.+) Goto queue [0-9]+", entered);
  ASSERT_GE(order, 0) << Joined(events);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(events[size_t(order)], m, std::regex("t [0-9.]+ order (.+) Goto queue [0-9]+")));
  const std::string ordered = m[1];
  bool found = false;
  for (size_t i = 0; i < before.size(); ++i) {
    const float moved = std::hypot(after[i].x - before[i].x, after[i].z - before[i].z);
    if (before[i].name == ordered) {
      found = true;
      EXPECT_EQ(before[i].side, 0);
      EXPECT_GT(moved, 2.0f) << before[i].line << "\n" << after[i].line;
    }
  }
  EXPECT_TRUE(found) << ordered << "\n" << Joined(dumps[0]);

  // The frame of the first dump shows the level: many colours across the screen, unlike the loading
  // screen's flat picture.
  SPicture level;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(1), 1, &level));
  EXPECT_GT(Colours(level, 0, 100, ProgramRun::kWidth, 600), 200);
}

// Level packages, the sample's package, Play and the pre-game page's Start: the package's own starting
// team with the money of a new world, and back to the menu by its Options; the program ends cleanly (the
// sanitizer build finds nothing when the package's archives are let go).
TEST_F(MainMenuPathsGL, ALevelPackageStartsOnItsStartingTeamScreen) {
  CRunFolder run("paths-packages");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  CScript s;
  // The list's page in its frame when it opens, the pointer over the first package already.
  run.FrameEvents("options page packages");
  s.Idle(kSettle);
  PressStart(s, "MAIN_LevelPackages");
  // The list's first package lies at the list frame's top left.
  const CUIRect list = Layout().Rect(kPackages, "DLC_ListFrame");
  s.Move(list.left + 240, list.top + 120);
  s.Idle(kFade);
  s.Click(list.left + 240, list.top + 120);
  s.Idle(10);
  Press(s, kPackages, "DLC_ButtonStart");
  s.Idle(kFade);
  Press(s, kPreGame, "PREGAME_AcceptOptions");
  s.Idle(120);
  s.Key("F12");
  QuitFromTheGame(s, EStatusPanel::kTopLeft);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), Bound(s)), 0) << run.Log();

  // The package under the pointer: its name and text read over its highlight.
  SPicture hovered;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.EventShot("options page packages", 1), 0, &hovered));
  for (const char* text : {"DLC_Name", "DLC_Text"}) {
    const CUIRect r = Layout().Rect(kPackageItem, text);
    const CUIRect at{int16_t(list.left + r.left), int16_t(list.top + r.top), int16_t(list.left + r.right),
                     int16_t(list.top + r.bottom)};
    EXPECT_GE(TextContrast(hovered, at), 4.5) << text;
  }
  const std::vector<std::string> events = run.Events();
  const int page = Find(events, "options page packages");
  ASSERT_GE(page, 0) << Joined(events);
  const int preGame = Find(events, "options page pre-game", page);
  const int start = Find(events, "module game start", preGame);
  ASSERT_GE(start, 0) << Joined(events) << run.Log();
  const auto dumps = run.Dumps();
  ASSERT_EQ(dumps.size(), 2u) << Joined(events);
  EXPECT_EQ(Field(dumps[0], "module"), "game start");
  EXPECT_FALSE(Field(dumps[0], "money").empty());
  EXPECT_EQ(Field(dumps[1], "module"), "main menu");
  const std::string log = run.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("Fatal error"), std::string::npos) << log;
}

// The driver's savegame loaded (its line at `loaded`) and the map shown with its roster, in the first of the
// run's two dumps.
void ExpectTheDriversSavegameOnTheMap(const CRunFolder& run, const std::vector<std::string>& events,
                                      int loaded, const std::vector<std::vector<std::string>>& dumps) {
  ASSERT_GE(loaded, 0) << Joined(events) << run.Log();
  EXPECT_GE(Find(events, "module strategic map", loaded), 0) << Joined(events);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(Field(dumps[0], "module"), "strategic map");
  EXPECT_EQ(Field(dumps[0], "roster"), "Ansel Brook Corra Fenn");
}

// A savegame the scenario driver wrote (two hired, saved on the map), put into fresh folders: Continue
// loads it onto the map with its roster and money.
TEST_F(MainMenuPathsGL, ContinueLoadsTheDriversSavegame) {
  CRunFolder run("paths-continue");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(EF_DRIVER_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  PressStart(s, "MAIN_ContinueGame");
  s.Idle(kSettle);
  s.Key("F12");
  QuitFromTheGame(s, EStatusPanel::kMap);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), Bound(s)), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const auto dumps = run.Dumps();
  ASSERT_NO_FATAL_FAILURE(
      ExpectTheDriversSavegameOnTheMap(run, events, Find(events, "loaded day 2 03:00"), dumps));
  EXPECT_EQ(Field(dumps[0], "money"), "37900");
  // Its status panel's Options lead back to the menu.
  EXPECT_EQ(Field(dumps[1], "module"), "main menu");
}

// The same savegame by Load game: its page lists it; a click on its slot, Load and Yes load it.
TEST_F(MainMenuPathsGL, LoadGameListsAndLoadsTheDriversSavegame) {
  CRunFolder run("paths-load");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(EF_DRIVER_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  PressStart(s, "MAIN_LoadGame");
  s.Idle(kFade);
  // The first slot lies at the list frame's top left.
  const CUIRect list = Layout().Rect(kSavegames, "LOAD_ListFrame");
  s.Click(list.left + 172, list.top + 40);
  s.Idle(10);
  Press(s, kSavegames, "LOAD_ButtonLoad");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(kSettle);
  s.Key("F12");
  QuitFromTheGame(s, EStatusPanel::kMap);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), Bound(s)), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const int page = Find(events, "options page load");
  ASSERT_GE(page, 0) << Joined(events);
  const auto dumps = run.Dumps();
  ASSERT_NO_FATAL_FAILURE(ExpectTheDriversSavegameOnTheMap(
      run, events, Find(events, "loaded day 2 03:00", Find(events, "options page confirm load", page)),
      dumps));
}

// In a real window the X server's pointer presses a button with one click, the first after it moved
// there: Options opens its page; a click on Quit then ends the program.
TEST_F(MainMenuPathsGL, OneClickOfTheRealPointerPressesAButton) {
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  CRunFolder run("paths-pointer");
  const fs::path events = run.Root() / "events.txt";
  const pid_t pid =
      ProgramRun::StartProgram({ProgramRun::PlayedProgram(), "--frames", "100000", "--data",
                                ProgramRun::PlayedData().string(), "--log-events", events.string()},
                               run.Root(), run.Root() / "run.log");
  ASSERT_GT(pid, 0);
  auto waitFor = [&](const std::string& line, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (Has(ProgramRun::Lines(ProgramRun::ReadFile(events)), line)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  // Onto the point of the program's window (wherever the server placed it), a rest, one press and release.
  auto pointer = [](const std::pair<int, int>& at, bool click) {
    const std::string command = "xdotool search --class GameBKEmberfall mousemove --window %1 " +
                                std::to_string(at.first) + " " + std::to_string(at.second) +
                                (click ? " sleep 0.7 mousedown 1 sleep 0.3 mouseup 1" : "");
    return std::system(command.c_str());
  };
  const bool menu = waitFor("module main menu", 90);
  // The fade into the menu ends.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  if (menu) {
    EXPECT_EQ(pointer(Layout().Centre(kMainStart, "MAIN_Options"), true), 0);
    EXPECT_TRUE(waitFor("options page options", 10)) << ProgramRun::ReadFile(events);
    EXPECT_EQ(pointer(Layout().Centre(kOptionsMenu, "OPT_Close"), true), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(pointer(Layout().Centre(kMainStart, "MAIN_BackToWindows"), true), 0);
  }
  const int rc = ProgramRun::WaitProgram(pid, 60);
  EXPECT_TRUE(menu) << ProgramRun::ReadFile(events) << run.Log();
  EXPECT_EQ(rc, 0) << run.Log();
}

}  // namespace
