// The sample campaign played by hand: sample/scenarios/campaign.input, the play as one input script, split
// at its "# step NAME" lines into steps that CTest plays as a chain of fixtures. The first step starts from
// fresh folders; each later one from the savegames the step before (or the one it names) left, after a click
// on "Continue". Each step is played in a 1280 x 720 window under an X server (CampaignGL) and headless
// (CampaignHeadless); both end with exit 0, the same checkpoint log, the same roster and the same world at
// each state dump the script asks for, and the window's frames at the checkpoints are checked at chosen
// pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <regex>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::ChannelSum;
using ProgramRun::CRunFolder;
using ProgramRun::Layout;
using ProgramRun::SPicture;
using ProgramRun::TextContrast;

// The sample campaign's starting team is the second campaign's screen.
enum : int32_t { kStatusPanel = 14, kMainStart = 186, kGameStart = 185 };

// A part of the campaign's script: its name, its lines, the pumps they take, and the step whose savegames it
// starts from ("# step NAME from OTHER"; the one before it unless named).
struct SStep {
  std::string name;
  std::string text;
  long pumps = 0;
  std::string from;
};

// The pumps a line of an input script takes: one for PUMP, N for "wait N", none for the rest.
long PumpsOf(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "PUMP") return 1;
  long n = 0;
  if (word == "wait" && in >> n) return n;
  return 0;
}

// The script's steps in their order; the lines before the first step line belong to none. A line "#> X"
// is X in the step's own run, a comment in the whole play: the menu's Quit that ends a step's own run where
// the whole play clicks "Continue" instead.
std::vector<SStep> ReadSteps(const std::string& text) {
  std::vector<SStep> steps;
  const std::string mark = "# step ", own = "#> ";
  for (std::string line : ProgramRun::Lines(text)) {
    if (line.rfind(mark, 0) == 0) {
      const std::string rest = line.substr(mark.size());
      const size_t from = rest.find(" from ");
      steps.push_back({rest.substr(0, from), "", 0, from == std::string::npos ? "" : rest.substr(from + 6)});
      continue;
    }
    if (steps.empty()) continue;
    if (line.rfind(own, 0) == 0) line = line.substr(own.size());
    steps.back().text += line + "\n";
    steps.back().pumps += PumpsOf(line);
  }
  return steps;
}

const std::vector<SStep>& Steps() {
  static const std::vector<SStep> steps = ReadSteps(ProgramRun::ReadFile(EF_CAMPAIGN_SCRIPT));
  return steps;
}

int StepIndex(const std::string& name) {
  const auto& steps = Steps();
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i].name == name) return int(i);
  return -1;
}

// Where a step leaves the savegames of its window run for the next one.
fs::path ChainFolder(const std::string& step) { return fs::path(EF_CAMPAIGN_DIR) / step; }

// A later step's own run starts the program afresh: the start-up's loading screen and the fade into the
// main menu, where the step's own first lines click "Continue" as the whole play does.
constexpr long kStartUpPumps = 300;

// The main menu's "Continue" after the start-up: a savegame of the soak's plays loaded again.
std::string ContinueFromTheMenu() {
  const auto [x, y] = Layout().Centre(kMainStart, "MAIN_ContinueGame");
  return "# Continue from the savegames of the step before.\nwait 300\nmove " + std::to_string(x) + " " +
         std::to_string(y) + "\nPUMP\ndown L\nPUMP\nup L\nwait 20\n";
}

// The checkpoints at which the window run saves a frame ("module-1.png", "module-2.png", ...).
const char* const kFrameEvents =
    "module,loaded,hired,travel squad,encounter,level entered,paused,link,won,level left,overlay opened "
    "looting,options page save";

// The pumps the loading screens of a step may take besides its script's.
constexpr long kLoadingMargin = 600;

// One run of a script: its exit code, its checkpoint log and its state dumps (the last one at its exit).
struct SRun {
  int exit = -1;
  std::vector<std::string> events;
  std::vector<std::vector<std::string>> dumps;
  std::string log;
};

// Plays the script in the folder, in the window (saving the checkpoints' frames) or headless. Headless the
// program ends by itself 300 pumps after the script; the window's run is bounded as long (pumps a loading
// screen waits do not move the script on, hence the margin).
SRun Play(const CRunFolder& run, const std::string& script, long pumps, bool headless,
          const char* frameEvents = kFrameEvents) {
  const fs::path scriptPath = run.Root() / "campaign.input";
  std::ofstream(scriptPath) << script;
  std::vector<std::string> window;
  if (!headless)
    window = {"--frames",
              std::to_string(pumps + 300 + kLoadingMargin),
              "--screenshot",
              (run.Root() / "shots").string(),
              "--screenshot-at-events",
              frameEvents,
              "--draw-stride",
              std::to_string(ProgramRun::kDrawStride)};
  SRun result;
  result.exit = run.RunCampaign(scriptPath, headless, window);
  result.events = run.Events();
  result.dumps = run.Dumps();
  result.log = run.Log();
  return result;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
std::string Field(const std::vector<std::string>& dump, const std::string& word) {
  for (const std::string& line : dump)
    if (line.rfind(word + " ", 0) == 0 || line == word)
      return line.size() > word.size() ? line.substr(word.size() + 1) : "";
  return {};
}
// The world's hash at each dump the script asked for (F12), one a line; the one at exit follows the
// frame bound, which a window's run and a headless one set differently.
std::string ScriptedHashes(const std::vector<std::vector<std::string>>& dumps) {
  std::string text;
  for (size_t i = 0; i + 1 < dumps.size(); ++i) text += Field(dumps[i], "hash") + "\n";
  return text;
}
// The index of the first line from `from` on that matches, or -1.
int Find(const std::vector<std::string>& lines, const std::string& pattern, int from = 0) {
  const std::regex re(pattern);
  for (size_t i = size_t(std::max(from, 0)); i < lines.size(); ++i)
    if (std::regex_match(lines[i], re)) return int(i);
  return -1;
}

// The dump's "pack N ..." lines, one a line.
std::string Packs(const std::vector<std::string>& dump) {
  std::string text;
  for (const std::string& line : dump)
    if (line.rfind("pack ", 0) == 0) text += line + "\n";
  return text;
}
// The places of a soldier's pack line ("e0:201x1 b3:302x30" -> 2).
size_t Stacks(const std::vector<std::string>& dump, const std::string& id) {
  const std::string line = Field(dump, "pack " + id);
  return size_t(std::count(line.begin(), line.end(), ':'));
}
// The id of the named soldier in a level's dump, or empty.
std::string SoldierId(const std::vector<std::string>& dump, const std::string& name) {
  const std::regex soldier("soldier ([0-9]+) " + name + " side .*");
  std::smatch match;
  for (const std::string& line : dump)
    if (std::regex_match(line, match, soldier)) return match[1];
  return {};
}

enum : int32_t { kLooting = 151, kSavegames = 5, kSavegameSlot = 168 };

// The save list's rows before a slot is chosen: the new slot's text on the first row and the newest
// savegame's date and kind on the second, each readable on its row.
void ExpectReadableSaveList(const SPicture& list) {
  const CUIRect rows = Layout().Rect(kSavegames, "LOAD_ListFrame");
  const CUIRect type = Layout().Rect(kSavegameSlot, "LOADITEM_Type"),
                date = Layout().Rect(kSavegameSlot, "LOADITEM_Date");
  const auto inRow = [&](const CUIRect& r, int row) {
    return CUIRect{int16_t(rows.left + r.left), int16_t(rows.top + 84 * row + r.top),
                   int16_t(rows.left + r.right), int16_t(rows.top + 84 * row + r.bottom)};
  };
  EXPECT_GE(TextContrast(list, inRow(type, 0)), 4.5);
  EXPECT_GE(TextContrast(list, inRow(date, 1)), 4.5);
  EXPECT_GE(TextContrast(list, inRow(type, 1)), 4.5);
}

class CampaignGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    ASSERT_TRUE(Layout().Loaded()) << "the sample's template library is built with the tests";
    ASSERT_EQ(ProgramRun::PlayedMissing(), "");
  }

  // Plays the step in the window (saving the checkpoints' frames) or headless, from fresh folders or the
  // step before's savegames. The window's run leaves its savegames, its checkpoint log and its last state
  // dump for the next step and for the headless twin, which must end alike: the same log, the same hash.
  // A window's run saves the frames of the checkpoints named (all of kFrameEvents unless given): a saved
  // frame is drawn whole and written out, about a third of a second on one processor without a GPU.
  void PlayStep(const std::string& name, bool headless, const char* frameEvents = kFrameEvents) {
    const int index = StepIndex(name);
    ASSERT_GE(index, 0) << "campaign.input has no step " << name;
    const SStep& step = Steps()[size_t(index)];
    const std::string script =
        (index > 0 ? "wait " + std::to_string(kStartUpPumps) + "\n" : std::string()) + step.text;
    const long pumps = step.pumps + (index > 0 ? kStartUpPumps : 0);
    m_folder = std::make_unique<CRunFolder>("campaign-" + name + (headless ? "-headless" : ""));
    if (index > 0) {
      const std::string previous = step.from.empty() ? Steps()[size_t(index - 1)].name : step.from;
      const fs::path before = ChainFolder(previous);
      ASSERT_TRUE(fs::is_directory(before / "saves"))
          << "the step " << previous << " left no savegames in " << before;
      m_folder->PutSavegames(before / "saves");
    }
    m_run = Play(*m_folder, script, pumps, headless, frameEvents);
    ASSERT_EQ(m_run.exit, 0) << m_run.log;
    EXPECT_EQ(m_run.log.find("AddressSanitizer"), std::string::npos) << m_run.log;
    EXPECT_EQ(m_run.log.find("runtime error"), std::string::npos) << m_run.log;
    ASSERT_FALSE(m_run.dumps.empty()) << Joined(m_run.events);
    const fs::path chain = ChainFolder(name);
    if (headless) {
      const std::string windowEvents = ProgramRun::ReadFile(chain / "events.txt");
      ASSERT_FALSE(windowEvents.empty()) << "the window's run of " << name << " left no checkpoint log";
      // A scripted run's clock moves a fixed step a pump, in a window as headless: the same log, clock
      // readings and all, and the same world at every dump.
      EXPECT_EQ(Joined(m_run.events), windowEvents);
      EXPECT_EQ(Field(m_run.dumps.back(), "roster"),
                ProgramRun::Lines(ProgramRun::ReadFile(chain / "roster.txt")).at(0));
      EXPECT_EQ(ScriptedHashes(m_run.dumps), ProgramRun::ReadFile(chain / "hashes.txt"));
      return;
    }
    fs::remove_all(chain);
    fs::create_directories(chain / "saves");
    std::ofstream(chain / "events.txt") << Joined(m_run.events);
    std::ofstream(chain / "roster.txt") << Field(m_run.dumps.back(), "roster") << "\n";
    std::ofstream(chain / "hashes.txt") << ScriptedHashes(m_run.dumps);
    if (fs::is_directory(m_folder->DocumentsFolder()))
      for (const auto& entry : fs::directory_iterator(m_folder->DocumentsFolder()))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), chain / "saves" / entry.path().filename());
  }

  // The window run's frame saved after the checkpoint's count-th line of its kind.
  SPicture Frame(const std::string& checkpoint, int count) const {
    SPicture p;
    EXPECT_TRUE(ProgramRun::LoadPicture(m_folder->EventShot(checkpoint, count), count, &p))
        << checkpoint << " " << count;
    return p;
  }

  std::unique_ptr<CRunFolder> m_folder;
  SRun m_run;
};

// The button face of the sample's plain buttons, lit and disabled.
constexpr uint32_t kFace = 0x384454, kGreyFace = 0x34383E;
uint32_t FaceOf(const SPicture& p, const CUIRect& r, int dx = 0, int dy = 0) {
  return p.At(r.left + 15 + dx, (r.top + r.bottom) / 2 + dy);
}

// From fresh folders: the menu with Continue and Load game disabled, "New game" and the pre-game page's
// "Start" lead to the starting team of a new world with nobody hired and its Start disabled; its Laptop
// opens the laptop; the agency's calls hire two, the campaign begins on the map with them, and the map's
// menu saves the game.
TEST_F(CampaignGL, Team) {
  ASSERT_NO_FATAL_FAILURE(PlayStep("team", false));
  const auto& events = m_run.events;
  const int menu = Find(events, "module main menu");
  const int preGame = Find(events, "options page pre-game", menu);
  const int team = Find(events, "module game start", preGame);
  ASSERT_GE(team, 0) << Joined(events);
  // Its Laptop opens the laptop, and Escape closes it.
  const int laptop = Find(events, "overlay opened laptop", team);
  EXPECT_GE(Find(events, "overlay closed laptop", laptop), 0) << Joined(events);
  const int wren = Find(events, "hired Wren Calloway money [0-9]+", laptop);
  const int ansel = Find(events, "hired Ansel Brook money [0-9]+", wren);
  const int map = Find(events, "module strategic map", ansel);
  const int saved = Find(events, "saved 0 day .*", map);
  EXPECT_GE(saved, 0) << Joined(events);
  ASSERT_EQ(m_run.dumps.size(), 6u) << Joined(events);
  EXPECT_EQ(Field(m_run.dumps[0], "module"), "main menu");
  EXPECT_EQ(Field(m_run.dumps[1], "module"), "game start");
  EXPECT_FALSE(Field(m_run.dumps[1], "money").empty()) << Joined(m_run.dumps[1]);
  EXPECT_EQ(Field(m_run.dumps[1], "roster"), "") << Joined(m_run.dumps[1]);
  EXPECT_EQ(Field(m_run.dumps[2], "roster"), "Wren Calloway Ansel Brook");
  EXPECT_EQ(Field(m_run.dumps[3], "module"), "strategic map");
  EXPECT_EQ(Field(m_run.dumps[4], "roster"), "Wren Calloway Ansel Brook");
  // The fees are paid: the money less than the new world's.
  EXPECT_LT(std::stoll(Field(m_run.dumps[4], "money")), std::stoll(Field(m_run.dumps[1], "money")));
  EXPECT_TRUE(fs::exists(ChainFolder("team") / "saves" / "register.dat"));

  // The menu: New game's face lit, Continue's grey (no savegame yet).
  const SPicture menuFrame = Frame("module", 1);
  ASSERT_FALSE(menuFrame.rgb.empty());
  const CUIRect fresh = Layout().Rect(kMainStart, "MAIN_NewGame"),
                none = Layout().Rect(kMainStart, "MAIN_ContinueGame");
  EXPECT_TRUE(ColorNear(FaceOf(menuFrame, fresh), kFace, 3)) << std::hex << FaceOf(menuFrame, fresh);
  EXPECT_TRUE(ColorNear(FaceOf(menuFrame, none), kGreyFace, 3)) << std::hex << FaceOf(menuFrame, none);
  // The starting team: its Start button grey while nobody is hired, its Laptop lit.
  const SPicture teamFrame = Frame("module", 2);
  ASSERT_FALSE(teamFrame.rgb.empty());
  const CUIRect start = Layout().Rect(kGameStart, "GSTART_StartButton"),
                lit = Layout().Rect(kGameStart, "GSTART_Laptop");
  EXPECT_TRUE(ColorNear(FaceOf(teamFrame, start), kGreyFace, 3)) << std::hex << FaceOf(teamFrame, start);
  EXPECT_TRUE(ColorNear(FaceOf(teamFrame, lit), kFace, 3)) << std::hex << FaceOf(teamFrame, lit);
  // The map: its status panel's Options 272 from the right and 10 from the top.
  const SPicture mapFrame = Frame("module", 3);
  ASSERT_FALSE(mapFrame.rgb.empty());
  const CUIRect options = Layout().Rect(kStatusPanel, "GLOB_Options");
  EXPECT_TRUE(ColorNear(FaceOf(mapFrame, options, ProgramRun::kWidth - 272, 10), kFace, 3))
      << std::hex << FaceOf(mapFrame, options, ProgramRun::kWidth - 272, 10);
}

// From the first step's savegame, by Continue: the map's laptop hires the other two, and the menu saves
// the four.
TEST_F(CampaignGL, Hires) {
  ASSERT_NO_FATAL_FAILURE(PlayStep("hires", false));
  const auto& events = m_run.events;
  const int loaded = Find(events, "loaded day .*");
  const int map = Find(events, "module strategic map", loaded);
  const int dorran = Find(events, "hired Dorran Pike money [0-9]+", map);
  const int corra = Find(events, "hired Corra Fenn money [0-9]+", dorran);
  const int saved = Find(events, "saved 1 day .*", corra);
  EXPECT_GE(saved, 0) << Joined(events);
  ASSERT_GE(m_run.dumps.size(), 2u);
  EXPECT_EQ(Field(m_run.dumps[0], "roster"), "Wren Calloway Ansel Brook Dorran Pike Corra Fenn");
  // The two hired on the map joined the squad at the start point: one squad of four.
  int squads = 0;
  for (const std::string& line : m_run.dumps[0]) squads += line.rfind("squad ", 0) == 0;
  EXPECT_EQ(squads, 1) << Joined(m_run.dumps[0]);
  EXPECT_NE(Field(m_run.dumps[0], "squad").find("members 4"), std::string::npos) << Joined(m_run.dumps[0]);
  EXPECT_EQ(Field(m_run.dumps[1], "module"), "strategic map");
  // The map after Continue shows its status panel where the first step's map did.
  const SPicture mapFrame = Frame("module", 2);
  ASSERT_FALSE(mapFrame.rgb.empty());
  const CUIRect options = Layout().Rect(kStatusPanel, "GLOB_Options");
  EXPECT_TRUE(ColorNear(FaceOf(mapFrame, options, ProgramRun::kWidth - 272, 10), kFace, 3))
      << std::hex << FaceOf(mapFrame, options, ProgramRun::kWidth - 272, 10);
  // The map's save list before the new slot is chosen, the first step's savegame below it.
  const SPicture list = Frame("options page save", 1);
  ASSERT_FALSE(list.rgb.empty());
  ExpectReadableSaveList(list);
}

// The combat screen's portraits' panel and the face of a lit action button.
constexpr uint32_t kPortraitPanel = 0x282F40;

// Bright pixels (each channel above 200) in the rectangle: the dots of a route line on the dark sea.
int BrightPixels(const SPicture& p, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = p.At(x, y);
      count += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
    }
  return count;
}

// From the four hired, by Continue: the map drawn back and panned to Saltmere, the squad picked from the
// list and sent to the town by a right click, the time at its fastest; the garrison meets the squad, the
// encounter's autosave is written and the harbour level starts in the combat screen, where the pause holds
// it; the menu leaves the game with the savegames in place.
TEST_F(CampaignGL, Route) {
  ASSERT_NO_FATAL_FAILURE(PlayStep("route", false));
  const auto& events = m_run.events;
  const int loaded = Find(events, "loaded day .*");
  const int map = Find(events, "module strategic map", loaded);
  const int travel = Find(events, "travel squad 0 to Saltmere", map);
  const int encounter = Find(events, "encounter day .*", travel);
  const int autosave = Find(events, "saved [0-9]+ day .*", encounter);
  const int combat = Find(events, "module combat", autosave);
  const int entered = Find(events, "level entered harbour.lvl soldiers [0-9]+", combat);
  const int paused = Find(events, "t [0-9.]+ paused", entered);
  EXPECT_GE(Find(events, "module main menu", paused), 0) << Joined(events);
  ASSERT_GE(m_run.dumps.size(), 4u) << Joined(events);
  // Picked, with the map panned to the town at the farthest zoom; then sent there (location 1) by the
  // direct route; then the time at 64 x.
  EXPECT_EQ(Field(m_run.dumps[0], "module"), "strategic map");
  float zoom = 0, cx = 0, cy = 0;
  ASSERT_EQ(
      std::sscanf(Field(m_run.dumps[0], "map").c_str(), "zoom %f target %*f centre %f %f", &zoom, &cx, &cy),
      3)
      << Joined(m_run.dumps[0]);
  EXPECT_FLOAT_EQ(zoom, 1.2f);
  EXPECT_NEAR(cx, 699.5f, 15.0f);
  EXPECT_NEAR(cy, 908.0f, 15.0f);
  EXPECT_NE(Field(m_run.dumps[0], "squad").find("target none"), std::string::npos) << Joined(m_run.dumps[0]);
  const std::string ordered = Field(m_run.dumps[1], "squad");
  EXPECT_NE(ordered.find("target 0 1"), std::string::npos) << ordered;
  EXPECT_EQ(ordered.find("legs 0"), std::string::npos) << ordered;
  EXPECT_EQ(Field(m_run.dumps[2], "compression"), "64");
  // Paused in the harbour: the squad's four soldiers on the player's side, the two hired on the map among
  // them.
  EXPECT_EQ(Field(m_run.dumps[3], "module"), "combat");
  int ours = 0;
  for (const std::string& line : m_run.dumps[3])
    ours += line.rfind("soldier ", 0) == 0 && line.find(" side 0 ") != std::string::npos;
  EXPECT_EQ(ours, 4) << Joined(m_run.dumps[3]);

  // The route: the line's dots run east from the squad at the start point along the track to the island,
  // where nothing else is bright, and on down to the town.
  const SPicture route = Frame("travel squad", 1);
  ASSERT_FALSE(route.rgb.empty());
  EXPECT_GT(BrightPixels(route, 400, 236, 500, 256), 20);
  EXPECT_EQ(BrightPixels(route, 830, 150, 850, 330), 0);
  // The harbour with the combat screen's HUD, once the level's fade from black is over (the pause two
  // seconds in): the portraits' panel on the left, the action bar on the right with its "home" button's
  // white icon on its lit face, each as the pause's drained colours show it (sample/postfx/combat_hud.txt).
  const SPicture hud = Frame("paused", 1);
  ASSERT_FALSE(hud.rgb.empty());
  constexpr uint32_t kPausedPanel = 0x212634, kPausedFace = 0x455264, kPausedIcon = 0xD0D0D0;
  EXPECT_TRUE(ColorNear(hud.At(200, 80), kPausedPanel, 8)) << std::hex << hud.At(200, 80);
  EXPECT_TRUE(ColorNear(hud.At(1240, 95), kPausedFace, 8)) << std::hex << hud.At(1240, 95);
  EXPECT_TRUE(ColorNear(hud.At(1256, 108), kPausedIcon, 8)) << std::hex << hud.At(1256, 108);
}

// The times of the level's lines "t T start NAME ..." in order.
std::vector<std::string> Starts(const std::vector<std::string>& events, const std::string& name) {
  std::vector<std::string> times;
  const std::regex start("t ([0-9.]+) start " + name + " .*");
  std::smatch match;
  for (const std::string& line : events)
    if (std::regex_match(line, match, start)) times.push_back(match[1]);
  return times;
}

// From the harbour's savegame, by Continue: the level paused at once; Wren Calloway and Ansel Brook picked
// by clicks on their bodies, two moves each by right clicks on the quay, her second dragged onto his in the
// command lines; resumed, both set off and the linked moves begin together; the menu leaves the game.
TEST_F(CampaignGL, Plan) {
  ASSERT_NO_FATAL_FAILURE(PlayStep("plan", false));
  const auto& events = m_run.events;
  const int loaded = Find(events, "loaded day .*");
  const int entered = Find(events, "level entered harbour.lvl soldiers [0-9]+", loaded);
  const int paused = Find(events, "t [0-9.]+ paused", entered);
  int at = paused;
  for (const char* order : {"Wren Calloway Goto queue 1", "Wren Calloway Goto queue 2",
                            "Ansel Brook Goto queue 1", "Ansel Brook Goto queue 2"}) {
    at = Find(events, std::string("t [0-9.]+ order ") + order, at);
    EXPECT_GE(at, 0) << order << "\n"
                     << Joined(events) << "\n"
                     << (m_run.dumps.empty() ? "" : Joined(m_run.dumps[0]));
  }
  const int link = Find(events, "t [0-9.]+ link Ansel Brook \\+ Wren Calloway", paused);
  const int resumed = Find(events, "t [0-9.]+ resumed", link);
  EXPECT_GE(Find(events, "module main menu", resumed), 0) << Joined(events);
  // Both set off at the resume; the linked second moves begin in one step, unless the garrison's fire has
  // felled one of them first.
  const std::vector<std::string> wren = Starts(events, "Wren Calloway"),
                                 ansel = Starts(events, "Ansel Brook");
  ASSERT_GE(wren.size(), 1u) << Joined(events);
  ASSERT_GE(ansel.size(), 1u) << Joined(events);
  EXPECT_GT(Find(events, "t [0-9.]+ start Wren Calloway Goto", link), link) << Joined(events);
  EXPECT_GT(Find(events, "t [0-9.]+ start Ansel Brook Goto", link), link) << Joined(events);
  if (wren.size() >= 2 && ansel.size() >= 2) {
    EXPECT_EQ(wren[1], ansel[1]) << Joined(events);
  }
  // Planned, still paused: each of them holds two moves (kind 7) in the queue.
  ASSERT_GE(m_run.dumps.size(), 2u) << Joined(events);
  int planned = 0;
  const std::regex twoMoves("soldier [0-9]+ .* side 0 .* queue 7 7");
  for (const std::string& line : m_run.dumps[0]) planned += std::regex_match(line, twoMoves);
  EXPECT_EQ(planned, 2) << Joined(m_run.dumps[0]);

  // Paused, before the plans: the command lines below the level, their rows without orders. With the plans:
  // her moves in her row in her blue, his in his row in green, the link's amber bar over the linked second
  // cells and none over the first; his stack of moves stands on the quay.
  const SPicture before = Frame("paused", 1), planning = Frame("link", 1);
  ASSERT_FALSE(before.rgb.empty());
  ASSERT_FALSE(planning.rgb.empty());
  const auto channels = [](uint32_t c) {
    return std::array<int, 3>{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
  };
  constexpr int kFirst = 351, kSecond = 387, kHerRow = 521, kHisRow = 557, kBetween = 541;
  EXPECT_TRUE(ColorNear(before.At(kFirst, kHerRow), kPortraitPanel, 8))
      << std::hex << before.At(kFirst, kHerRow);
  const auto her = channels(planning.At(kFirst, kHerRow)), his = channels(planning.At(kFirst, kHisRow));
  EXPECT_GT(her[2], her[0] + 40) << std::hex << planning.At(kFirst, kHerRow);
  EXPECT_GT(his[1], his[0] + 20) << std::hex << planning.At(kFirst, kHisRow);
  EXPECT_GT(his[1], his[2] + 10) << std::hex << planning.At(kFirst, kHisRow);
  const auto bar = channels(planning.At(kSecond, kBetween)), plain = channels(planning.At(kFirst, kBetween));
  EXPECT_GT(bar[0], plain[0] + 60) << std::hex << planning.At(kSecond, kBetween);
  EXPECT_GT(bar[0], bar[2] + 40) << std::hex << planning.At(kSecond, kBetween);
  const auto stack = channels(planning.At(720, 404));
  EXPECT_GT(stack[1], stack[0] + 20) << std::hex << planning.At(720, 404);
  EXPECT_FALSE(ColorNear(before.At(720, 404), planning.At(720, 404), 12));
}

// From the harbour's savegame, by Continue: the plans again, then the four fight the garrison by clicks
// alone in two pauses: each chosen by his number key and sent at a soldier of the garrison by a right click
// with the shift key on his body (attack until he falls), the view moved by the arrow keys; the garrison
// falls and the win is logged while the squad stands; once the harbour is at peace the game menu saves the
// won level, and the menu leaves the game.
TEST_F(CampaignGL, Fight) {
  // Its checks read the win's frame alone.
  ASSERT_NO_FATAL_FAILURE(PlayStep("fight", false, "won"));
  const auto& events = m_run.events;
  const int loaded = Find(events, "loaded day .*");
  const int entered = Find(events, "level entered harbour.lvl soldiers 6", loaded);
  const int paused = Find(events, "t [0-9.]+ paused", entered);
  EXPECT_GE(Find(events, "t [0-9.]+ order [A-Za-z ]+ Attack queue 1", paused), 0) << Joined(events);
  const int won = Find(events, "t [0-9.]+ won soldiers [1-4]", paused);
  ASSERT_GE(won, 0) << Joined(events);
  // Saved in the level once the fight is over: the save and the world it holds.
  const int saved = Find(events, "saved [0-9]+ day .*", won);
  ASSERT_GE(saved, 0) << Joined(events);
  EXPECT_GE(Find(events, "world hash [0-9a-f]+", saved), saved + 1) << Joined(events);
  EXPECT_GE(Find(events, "module main menu", saved), 0) << Joined(events);
  // The last dump in the level: nobody of side 2 standing, somebody of side 0.
  ASSERT_GE(m_run.dumps.size(), 2u) << Joined(events);
  const std::vector<std::string>& last = m_run.dumps[m_run.dumps.size() - 2];
  int hostile = 0, ours = 0;
  for (const std::string& line : last) {
    if (line.rfind("soldier ", 0) != 0) continue;
    const bool down = line.find(" dead ") != std::string::npos || line.find(" dying ") != std::string::npos;
    hostile += line.find(" side 2 ") != std::string::npos && !down;
    ours += line.find(" side 0 ") != std::string::npos && !down;
  }
  EXPECT_EQ(hostile, 0) << Joined(last);
  EXPECT_GE(ours, 1) << Joined(last);
  // The harbour at the win, running: the combat screen's portraits' panel in its own colours.
  const SPicture frame = Frame("won", 1);
  ASSERT_FALSE(frame.rgb.empty());
  EXPECT_TRUE(ColorNear(frame.At(200, 80), kPortraitPanel, 8)) << std::hex << frame.At(200, 80);
}

// From the won harbour, by Continue: Corra Fenn chosen by her number key and sent by a right click to
// the ground where a garrison soldier fell; the looting overlay shows what he dropped, "Take all" moves it
// into her backpack and the close button ends the overlay. The action strip's leave button takes the squad
// to the map with what it took; the map's menu saves the game in a new slot, and the menus quit.
TEST_F(CampaignGL, After) {
  ASSERT_NO_FATAL_FAILURE(PlayStep("after", false));
  const auto& events = m_run.events;
  const int loaded = Find(events, "loaded day .*");
  const int entered = Find(events, "level entered harbour.lvl soldiers [0-9]+", loaded);
  const int won = Find(events, "t [0-9.]+ won soldiers [1-4]", entered);
  const int ordered = Find(events, "t [0-9.]+ order Corra Fenn command 12 queue 1", won);
  const int opened = Find(events, "overlay opened looting", ordered);
  const int closed = Find(events, "overlay closed looting", opened);
  const int taken =
      Find(events, "t [0-9.]+ loot taken from Garrison [A-Za-z]+ stacks [1-9][0-9]* left 0", closed);
  const int map = Find(events, "module strategic map", taken);
  const int left = Find(events, "level left day .* mercenaries on the map [1-4] money [0-9]+", map);
  const int saved = Find(events, "saved [0-9]+ day .*", left);
  EXPECT_EQ(Find(events, "world hash [0-9a-f]+", saved), saved + 1) << Joined(events);
  EXPECT_GE(Find(events, "module main menu", saved), 0) << Joined(events);
  // In the level after the win; the overlay open; closed; on the map; saved; and at the exit.
  ASSERT_EQ(m_run.dumps.size(), 6u) << Joined(events);
  const auto &level = m_run.dumps[0], &looted = m_run.dumps[2], &onMap = m_run.dumps[3],
             &afterSave = m_run.dumps[4];
  EXPECT_EQ(Field(level, "module"), "combat");
  const std::string corra = SoldierId(level, "Corra Fenn");
  ASSERT_FALSE(corra.empty()) << Joined(level);
  // What she took is in her pack, and still there on the map and in what was saved.
  EXPECT_GT(Stacks(looted, corra), Stacks(level, corra)) << Joined(looted);
  EXPECT_EQ(Field(onMap, "module"), "strategic map");
  EXPECT_EQ(Field(onMap, "pack " + corra), Field(looted, "pack " + corra)) << Joined(onMap);
  EXPECT_EQ(Packs(onMap), Packs(looted));
  EXPECT_EQ(Field(onMap, "roster"), Field(level, "roster"));
  EXPECT_NE(Field(onMap, "squad").find("members "), std::string::npos) << Joined(onMap);
  EXPECT_EQ(Packs(afterSave), Packs(onMap));
  // What the saved world holds, for its load by Continue.
  std::ofstream(ChainFolder("after") / "packs.txt") << Packs(afterSave);

  // The overlay over the level: its dark plate, the fallen's stack in the ground's first place where the
  // second is empty, and its title, her name and its buttons' texts readable.
  const SPicture loot = Frame("overlay opened looting", 1);
  ASSERT_FALSE(loot.rgb.empty());
  constexpr uint32_t kPlate = 0x202733;
  const CUIRect frame = Layout().Rect(kLooting, "LOOT_BackgroundFrame");
  EXPECT_TRUE(ColorNear(loot.At(frame.left + 50, frame.bottom - 40), kPlate, 6))
      << std::hex << loot.At(frame.left + 50, frame.bottom - 40);
  const CUIRect first = Layout().Rect(kLooting, "LOOT_ContainerInv");
  const CUIRect second{int16_t(first.left + 64), first.top, int16_t(first.right + 64), first.bottom};
  EXPECT_TRUE(
      ColorNear(loot.At((second.left + second.right) / 2, (second.top + second.bottom) / 2), kFace, 3))
      << std::hex << loot.At((second.left + second.right) / 2, (second.top + second.bottom) / 2);
  EXPECT_NE(ChannelSum(loot, first), ChannelSum(loot, second));
  for (const char* text : {"LOOT_Title", "LOOT_PlayerName", "OVL_TakeAll", "LOOT_CloseButton"})
    EXPECT_GE(TextContrast(loot, Layout().Rect(kLooting, text)), 4.5) << text;

  // The map after the level: the squad's row in the squad list at its top left, its name readable on the
  // row's face.
  const SPicture back = Frame("level left", 1);
  ASSERT_FALSE(back.rgb.empty());
  EXPECT_TRUE(ColorNear(back.At(100, 100), kFace, 3)) << std::hex << back.At(100, 100);
  EXPECT_GE(TextContrast(back, {42, 68, 128, 84}), 4.5);

  // The save list over the map, before a slot is chosen: the new slot's row first, its text readable on
  // the row, and so the saved games' rows below it.
  const SPicture list = Frame("options page save", 1);
  ASSERT_FALSE(list.rgb.empty());
  ExpectReadableSaveList(list);
}

// Each step headless ends as its window's run did.
class CampaignHeadless : public CampaignGL {};
TEST_F(CampaignHeadless, Team) { PlayStep("team", true); }
TEST_F(CampaignHeadless, Hires) { PlayStep("hires", true); }
TEST_F(CampaignHeadless, Fight) { PlayStep("fight", true); }
TEST_F(CampaignHeadless, After) { PlayStep("after", true); }

// The lines of a level's log after their clock reading ("t 12.5 order ..." -> "order ...").
std::vector<std::string> Unclocked(const std::vector<std::string>& lines, const std::string& kind) {
  std::vector<std::string> out;
  const std::regex clocked("t [0-9.]+ ((?:" + kind + ") .*)");
  std::smatch match;
  for (const std::string& line : lines)
    if (std::regex_match(line, match, clocked)) out.push_back(match[1]);
  return out;
}

// The play as its chain of steps left it (each window run's checkpoint log): the four hired, the route, the
// encounter and the harbour's start; the plans of the plan step given again and the squad's orders until
// the win; the loot, the level's end and the save on the map, in that order.
TEST(CampaignChain, ThePlayHoldsItsCheckpointsInOrder) {
  std::vector<std::string> play;
  std::map<std::string, std::pair<int, int>> stepLines;
  for (const char* step : {"team", "hires", "route", "fight", "after"}) {
    const std::vector<std::string> lines =
        ProgramRun::Lines(ProgramRun::ReadFile(ChainFolder(step) / "events.txt"));
    ASSERT_FALSE(lines.empty()) << "the step " << step << " left no checkpoint log in " << ChainFolder(step);
    stepLines[step] = {int(play.size()), int(play.size() + lines.size())};
    play.insert(play.end(), lines.begin(), lines.end());
  }
  int at = 0;
  for (const char* checkpoint :
       {"hired Wren Calloway .*", "hired Ansel Brook .*", "hired Dorran Pike .*", "hired Corra Fenn .*",
        "travel squad 0 to Saltmere", "encounter day .*", "level entered harbour.lvl .*"}) {
    at = Find(play, checkpoint, at);
    ASSERT_GE(at, 0) << checkpoint << "\n" << Joined(play);
  }
  ASSERT_GE(at, stepLines["route"].first);
  // The fight's own run starts in the harbour again.
  const int start = Find(play, "level entered harbour.lvl .*", stepLines["fight"].first);
  const int won = Find(play, "t [0-9.]+ won soldiers [1-4]", start);
  ASSERT_GE(won, 0) << Joined(play);
  ASSERT_LT(won, stepLines["fight"].second);
  // The orders of the fight come after the level's start, the plan step's ones first and in their order,
  // and each of the four gives some before the win.
  const std::vector<std::string> fightLines(play.begin() + stepLines["fight"].first, play.begin() + won + 1);
  const std::vector<std::string> orders = Unclocked(fightLines, "order|link");
  EXPECT_EQ(Find(std::vector<std::string>(play.begin() + stepLines["fight"].first, play.begin() + start),
                 "t [0-9.]+ order .*"),
            -1);
  const std::vector<std::string> planned =
      Unclocked(ProgramRun::Lines(ProgramRun::ReadFile(ChainFolder("plan") / "events.txt")), "order|link");
  ASSERT_FALSE(planned.empty());
  ASSERT_GE(orders.size(), planned.size()) << Joined(orders);
  EXPECT_EQ(std::vector<std::string>(orders.begin(), orders.begin() + long(planned.size())), planned);
  for (const char* name : {"Wren Calloway", "Ansel Brook", "Dorran Pike", "Corra Fenn"})
    EXPECT_GE(Find(orders, std::string("order ") + name + " .*"), 0) << name << "\n" << Joined(orders);
  at = won;
  for (const char* checkpoint : {"t [0-9.]+ loot taken from .*", "module strategic map", "level left day .*",
                                 "options page save", "saved [0-9]+ day .*"}) {
    at = Find(play, checkpoint, at);
    ASSERT_GE(at, stepLines["after"].first) << checkpoint << "\n" << Joined(play);
  }
}

// The whole play twenty times with each pointer position moved by up to 2 pixels and each wait by up to 2
// pumps (seeded, so a failing run can be played again): every run ends cleanly (exit 0, no sanitizer's
// report) having won the fight with some of the squad standing, or with the program's line naming a click
// that found no target, and every savegame it leaves loads by Continue. A run whose win leaves one of the
// squad dying cannot save the level (the game keeps saving closed until he is bandaged or dead), and the
// script's after step then plays on from an older savegame: the loot, the save and the way out after the
// win are counted, not required.
class CampaignSoak : public CampaignGL {};

// The script with its moves and waits jittered by the generator.
std::string Jittered(const std::string& text, std::mt19937& random) {
  std::uniform_int_distribution<int> by(-2, 2);
  std::string out;
  for (const std::string& line : ProgramRun::Lines(text)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    long a = 0, b = 0;
    if (word == "move" && in >> a >> b) {
      out += "move " + std::to_string(std::clamp<long>(a + by(random), 0, ProgramRun::kWidth - 1)) + " " +
             std::to_string(std::clamp<long>(b + by(random), 0, ProgramRun::kHeight - 1)) + "\n";
    } else if (word == "wait" && in >> a) {
      out += "wait " + std::to_string(std::max<long>(1, a + by(random))) + "\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

// The checkpoint line of the win with some of the squad standing.
const char* const kWon = "t [0-9.]+ won soldiers [1-4]";

// Whether the play's log holds the win with some of the squad standing.
bool ReachesTheWin(const std::vector<std::string>& events) { return Find(events, kWon) >= 0; }

// Whether the play's log holds, in order, the win with the squad standing and what the play does after it.
bool EndsInTheWin(const std::vector<std::string>& events) {
  int at = Find(events, kWon);
  for (const char* checkpoint :
       {"t [0-9.]+ loot taken from .*", "level left day .*", "saved [0-9]+ day .*", "module main menu"})
    if (at >= 0) at = Find(events, checkpoint, at);
  return at >= 0;
}

TEST_F(CampaignSoak, TwentyJitteredPlaysEndInTheWin) {
  // The whole play as the file stands, its steps' own lines left as comments.
  const std::string whole = ProgramRun::ReadFile(EF_CAMPAIGN_SCRIPT);
  long pumps = 0;
  for (const std::string& line : ProgramRun::Lines(whole)) pumps += PumpsOf(line);
  ASSERT_FALSE(whole.empty());
  const char* given = std::getenv("EF_CAMPAIGN_SEED");
  const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : 107u;
  std::mt19937 random(seed);
  SRun reference;
  {
    CRunFolder run("campaign-soak-reference");
    reference = Play(run, whole, pumps, true);
    ASSERT_EQ(reference.exit, 0) << reference.log;
    ASSERT_FALSE(reference.dumps.empty());
    ASSERT_TRUE(EndsInTheWin(reference.events)) << Joined(reference.events);
  }
  const std::string endModule = Field(reference.dumps.back(), "module");
  const std::string endRoster = Field(reference.dumps.back(), "roster");
  const std::regex missedClick(
      "input script line [0-9]+: the click at [0-9]+ [0-9]+ found no window and no "
      "world target");
  int alike = 0, missed = 0, complete = 0;
  std::string namedClicks;
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(k));
    CRunFolder run("campaign-soak-" + std::to_string(k));
    const SRun r = Play(run, Jittered(whole, random), pumps + 100, true);
    ASSERT_EQ(r.exit, 0) << r.log;
    EXPECT_EQ(r.log.find("AddressSanitizer"), std::string::npos) << r.log;
    ASSERT_FALSE(r.dumps.empty()) << Joined(r.events);
    const bool same = ReachesTheWin(r.events);
    complete += same && EndsInTheWin(r.events) && Field(r.dumps.back(), "module") == endModule &&
                Field(r.dumps.back(), "roster") == endRoster;
    std::smatch click;
    const bool named = std::regex_search(r.log, click, missedClick);
    alike += same;
    missed += named;
    if (named) namedClicks += "  run " + std::to_string(k) + ": " + click.str() + "\n";
    EXPECT_TRUE(same || named) << "ended in " << Field(r.dumps.back(), "module") << " with "
                               << Field(r.dumps.back(), "roster") << ", never won, and no click named\n"
                               << Joined(r.events);
    // Whatever the run saved loads again.
    if (!fs::is_directory(run.DocumentsFolder())) continue;
    bool saved = false;
    for (const auto& entry : fs::directory_iterator(run.DocumentsFolder()))
      saved = saved || entry.path().filename().string().rfind("savegame", 0) == 0;
    if (!saved) continue;
    CRunFolder again("campaign-soak-load-" + std::to_string(k));
    again.PutSavegames(run.DocumentsFolder());
    const SRun loaded = Play(again, ContinueFromTheMenu(), 600, true);
    EXPECT_EQ(loaded.exit, 0) << loaded.log;
    EXPECT_GE(Find(loaded.events, "loaded .*"), 0) << Joined(loaded.events) << loaded.log;
  }
  std::printf(
      "campaign soak, seed %u: %d of 20 runs won, %d of them with the loot, the save and the main menu "
      "after the win; %d named a click that found no target\n%s",
      seed, alike, complete, missed, namedClicks.c_str());
}

}  // namespace
