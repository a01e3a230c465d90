// The harbour's fight in the running game, as a player meets it: the built game program on the built sample
// in fresh folders, on the scenario driver's savegames made in the level, loaded by the main menu's
// Continue. From the one made in the middle of the fight the game plays on without input and its event log
// tells the wounds of the squad the checkpoint log records; from the one made after the fight was won a
// soldier loots the ground where a garrison soldier fell with "take all", hands her grenade to a mate in
// the exchange, and the game saved and continued again by the menus holds the same packs. Checked from
// outside: the exit status, the checkpoint log and the state dumps (packs, and where each soldier stands
// on the screen, which a first run of the same start reads for the clicks of the second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::Layout;
using ProgramRun::Press;

using namespace ProgramRun::Templates;
// The start-up to the menu, a fade, and a level's loading from a savegame; the level after the fight, where
// nothing moves, needs less once loaded (its loading takes pumps of its own, which the script waits out).
constexpr int kSettle = 400, kFade = 40, kLoad = 700, kLoadWon = 200;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
std::string Field(const std::vector<std::string>& dump, const std::string& word) {
  for (const std::string& line : dump)
    if (line.rfind(word + " ", 0) == 0) return line.substr(word.size() + 1);
  return {};
}
int Find(const std::vector<std::string>& lines, const std::string& pattern, int from = 0) {
  const std::regex re(pattern);
  for (int i = std::max(from, 0); i < int(lines.size()); ++i)
    if (std::regex_match(lines[size_t(i)], re)) return i;
  return -1;
}

struct SSoldier {
  int id = -1;
  std::string name;
  int side = -1;
  float x = 0, z = 0;
  bool dead = false;
  int sx = 0, sy = 0;
};
// The soldiers of a dump with their places in the level and on the screen.
std::vector<SSoldier> Soldiers(const std::vector<std::string>& dump) {
  std::vector<SSoldier> soldiers;
  std::map<int, std::pair<int, int>> screen;
  const std::regex soldierLine("soldier ([0-9]+) (.+) side ([0-9]+) at ([-0-9.]+) [-0-9.]+ ([-0-9.]+) .*");
  const std::regex screenLine("screen ([0-9]+) (-?[0-9]+) (-?[0-9]+)");
  for (const std::string& line : dump) {
    std::smatch m;
    if (std::regex_match(line, m, soldierLine))
      soldiers.push_back({std::stoi(m[1]), m[2], std::stoi(m[3]), std::stof(m[4]), std::stof(m[5]),
                          line.find(" dead") != std::string::npos});
    else if (std::regex_match(line, m, screenLine))
      screen[std::stoi(m[1])] = {std::stoi(m[2]), std::stoi(m[3])};
  }
  for (SSoldier& s : soldiers)
    if (const auto at = screen.find(s.id); at != screen.end()) std::tie(s.sx, s.sy) = at->second;
  return soldiers;
}
const SSoldier* Named(const std::vector<SSoldier>& soldiers, const std::string& name) {
  for (const SSoldier& s : soldiers)
    if (s.name == name) return &s;
  return nullptr;
}
int IdOf(const std::vector<std::string>& dump, const std::string& name) {
  const std::vector<SSoldier> soldiers = Soldiers(dump);
  const SSoldier* s = Named(soldiers, name);
  return s ? s->id : -1;
}
// A soldier's pack line of a dump: place -> "item x count" ("e0", "b4", ...).
std::map<std::string, std::string> Pack(const std::vector<std::string>& dump, int id) {
  std::map<std::string, std::string> pack;
  const std::string line = Field(dump, "pack " + std::to_string(id));
  const std::regex entry("([eb][0-9]+):([0-9]+x[0-9]+)");
  for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it)
    pack[(*it)[1]] = (*it)[2];
  return pack;
}
// The pieces of an item the squad carries, over every pack of the dump.
int SquadCount(const std::vector<std::string>& dump, int item) {
  int count = 0;
  const std::regex entry("[eb][0-9]+:([0-9]+)x([0-9]+)");
  for (const std::string& line : dump) {
    if (line.rfind("pack ", 0) != 0) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it)
      if (std::stoi((*it)[1]) == item) count += std::stoi((*it)[2]);
  }
  return count;
}
std::string PlaceOf(const std::map<std::string, std::string>& pack, int item) {
  for (const auto& [place, stack] : pack)
    if (stack.rfind(std::to_string(item) + "x", 0) == 0) return place;
  return {};
}

class HarbourProgramGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    ASSERT_TRUE(Layout().Loaded()) << "the sample's template library is built with the tests";
  }
  static fs::path Saves(const char* scenario) { return fs::path(EF_HARBOUR_SAVES_DIR) / scenario; }

 public:
  // The menu's Continue: the newest savegame, in its level.
  static void Continue(CScript& s, int loaded = kLoad) {
    s.Idle(kSettle);
    Press(s, kMainStart, "MAIN_ContinueGame");
    s.Idle(loaded);
  }

 protected:
  // The status panel's Options (the combat screen shows the panel at the top left) and the page's button.
  static void InGameOptions(CScript& s, const char* button) {
    Press(s, kStatusPanel, "GLOB_Options");
    s.Idle(kFade);
    Press(s, kInGameOptions, button);
    s.Idle(kFade);
  }
  // The centre of backpack place p of a side (0 the acting soldier's, 1 the other's) of the exchange, whose
  // places stand in rows of six, 64 by 52 apart.
  static std::pair<int, int> ExchangePlace(int side, int place) {
    const CUIRect frame = Layout().Rect(kExchange, "LOOT_BackgroundFrame");
    return {frame.left + (side == 0 ? 20 : 452) + 64 * (place % 6) + 30,
            frame.top + 156 + 52 * (place / 6) + 24};
  }
};

// The savegame after the fight loaded by Continue, the squad standing among the fallen: the start of the
// looting's run.
CScript AfterTheFight() {
  CScript s;
  HarbourProgramGL::Continue(s, kLoadWon);
  s.Key("F12");
  return s;
}
fs::path LookedDump() { return fs::path(EF_HARBOUR_SAVES_DIR) / "won-looked.txt"; }

// A run of that start alone: where everyone stands on the screen, kept for the looting's run, whose clicks
// go there.
TEST_F(HarbourProgramGL, TheLevelAfterTheFightLoadsWithTheSquadAndTheFallen) {
  const CScript start = AfterTheFight();
  CRunFolder run("harbour-won-look");
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(Saves("won"));
  ASSERT_EQ(run.Run(start, {}, ProgramRun::PlayedData(), start.Pumps() + 20), 0) << run.Log();
  const auto dumps = run.Dumps();
  ASSERT_EQ(dumps.size(), 1u) << Joined(run.Events());
  ASSERT_EQ(Field(dumps[0], "module"), "combat") << Joined(run.Events());
  const std::vector<SSoldier> soldiers = Soldiers(dumps[0]);
  EXPECT_EQ(std::count_if(soldiers.begin(), soldiers.end(), [](const SSoldier& s) { return s.side == 0; }),
            4);
  EXPECT_EQ(std::count_if(soldiers.begin(), soldiers.end(), [](const SSoldier& s) { return s.dead; }), 6);
  // Wren and Ansel stand in the level's view, clear of the panels at its sides.
  for (const char* name : {"Wren Calloway", "Ansel Brook"}) {
    const SSoldier* soldier = Named(soldiers, name);
    ASSERT_NE(soldier, nullptr) << name;
    EXPECT_TRUE(soldier->sx > 262 && soldier->sx < 1230 && soldier->sy > 40 && soldier->sy < 700) << name;
  }
  std::ofstream(LookedDump()) << Joined(dumps[0]);
}

// After the fight, by Continue: Wren goes to the ground where the garrison soldier nearest to her fell
// (a right click there) and takes all it holds; then, in exchange mode, a right click on Ansel opens the
// exchange, where her grenade is dragged into his backpack. Saved by the menu, left for the main menu and
// continued, the packs are as they were.
TEST_F(HarbourProgramGL, TheFallenAreLootedTheGrenadeChangesHandsAndASaveKeepsBoth) {
  const CScript start = AfterTheFight();
  const std::vector<std::vector<std::string>> looked = {
      ProgramRun::Lines(ProgramRun::ReadFile(LookedDump()))};
  ASSERT_FALSE(looked[0].empty()) << "the run of the loaded level comes first";
  const std::vector<SSoldier> soldiers = Soldiers(looked[0]);
  const SSoldier* wren = Named(soldiers, "Wren Calloway");
  const SSoldier* ansel = Named(soldiers, "Ansel Brook");
  ASSERT_TRUE(wren != nullptr && ansel != nullptr) << Joined(looked[0]);
  const SSoldier* fallen = nullptr;
  for (const SSoldier& s : soldiers)
    if (s.dead && s.name.rfind("Garrison", 0) == 0 &&
        (fallen == nullptr ||
         std::hypot(s.x - wren->x, s.z - wren->z) < std::hypot(fallen->x - wren->x, fallen->z - wren->z)))
      fallen = &s;
  ASSERT_NE(fallen, nullptr) << Joined(looked[0]);
  const auto wrenPack = Pack(looked[0], wren->id), anselPack = Pack(looked[0], ansel->id);
  const std::string grenadePlace = PlaceOf(wrenPack, 403);
  ASSERT_EQ(grenadePlace.rfind("b", 0), 0u)
      << "Wren carries her grenade in her backpack: " << Joined(looked[0]);
  // Ansel's first free place past the weapons' three.
  int free = 3;
  while (anselPack.count("b" + std::to_string(free))) ++free;

  CScript s = start;
  // Wren chosen by a click on her (a little to her left, away from Ansel beside her), sent to the fallen's
  // ground by a right click there.
  s.Click(wren->sx - 4, wren->sy + 4);
  s.Idle(10);
  s.Click(fallen->sx, fallen->sy, "R");
  // Hurt as she is, she takes her time.
  s.Idle(600);
  Press(s, kLooting, "OVL_TakeAll");
  s.Idle(20);
  // What the overlay moved is the soldiers' once it closes.
  Press(s, kLooting, "LOOT_CloseButton");
  s.Idle(kFade);
  s.Key("F12");
  // Exchange mode, and Ansel by a right click.
  Press(s, kActionButtons, "CMD_Trade");
  s.Idle(10);
  s.Click(ansel->sx, ansel->sy, "R");
  s.Idle(300);
  // The grenade dragged from her place to his.
  const auto [fromX, fromY] = ExchangePlace(0, std::stoi(grenadePlace.substr(1)));
  const auto [toX, toY] = ExchangePlace(1, free);
  s.Move(fromX, fromY);
  s.Idle(2);
  s.Down("L");
  s.Idle(2);
  for (int k = 1; k <= 10; ++k) s.Move(fromX + (toX - fromX) * k / 10, fromY + (toY - fromY) * k / 10);
  s.Idle(2);
  s.Up("L");
  s.Idle(10);
  Press(s, kExchange, "LOOT_CloseButton");
  s.Idle(kFade);
  s.Key("F12");
  // Saved in a new slot and the options closed.
  InGameOptions(s, "MMENU_SaveGame");
  const CUIRect list = Layout().Rect(kSavegames, "LOAD_ListFrame");
  s.Click(list.left + 172, list.top + 40);
  s.Idle(10);
  Press(s, kSavegames, "LOAD_ButtonLoad");
  s.Idle(60);
  s.Key("ESCAPE");
  s.Idle(kFade);
  // Out to the menu, and Continue: the newest savegame, the one just made.
  InGameOptions(s, "MMENU_QuitGame");
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(2 * kFade);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kLoadWon);
  s.Key("F12");

  CRunFolder run("harbour-won");
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(Saves("won"));
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 20), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const auto dumps = run.Dumps();
  ASSERT_EQ(dumps.size(), 4u) << Joined(events);
  // The start is the first run's.
  EXPECT_EQ(Pack(dumps[0], wren->id), wrenPack);
  EXPECT_EQ(IdOf(dumps[0], "Wren Calloway"), wren->id);

  // Looted: what lay on the ground is in her pack, the rifle's rounds among it; nothing else changed hands.
  const int looting = Find(events, "overlay opened looting");
  ASSERT_GE(looting, 0) << Joined(events);
  EXPECT_GE(Find(events, "overlay closed looting", looting), 0) << Joined(events);
  EXPECT_GT(SquadCount(dumps[1], 302), SquadCount(dumps[0], 302)) << Joined(dumps[1]);
  EXPECT_EQ(Pack(dumps[1], ansel->id), anselPack);
  EXPECT_EQ(Pack(dumps[1], wren->id).at(grenadePlace), wrenPack.at(grenadePlace));

  // Exchanged: the grenade left her place for his, and the squad has as many as before.
  EXPECT_GE(Find(events, "overlay opened exchange", looting), 0) << Joined(events);
  const auto wrenAfter = Pack(dumps[2], wren->id), anselAfter = Pack(dumps[2], ansel->id);
  EXPECT_EQ(wrenAfter.count(grenadePlace), 0u) << Joined(dumps[2]);
  EXPECT_EQ(anselAfter.count("b" + std::to_string(free)) ? anselAfter.at("b" + std::to_string(free)) : "",
            "403x1")
      << Joined(dumps[2]);
  EXPECT_EQ(SquadCount(dumps[2], 403), SquadCount(dumps[0], 403));

  // Saved and loaded: the same packs, in the level again.
  const int saved = Find(events, "saved [0-9]+ day .*");
  ASSERT_GE(saved, 0) << Joined(events);
  EXPECT_GE(Find(events, "loaded day .*", saved), 0) << Joined(events);
  EXPECT_EQ(Field(dumps[3], "module"), "combat");
  for (const SSoldier& member : soldiers)
    if (!Field(dumps[2], "pack " + std::to_string(member.id)).empty())
      EXPECT_EQ(Pack(dumps[3], member.id), Pack(dumps[2], member.id)) << member.name;
}

// In the middle of the fight, by Continue, and no input after: the fight goes on, and the event log writes
// its lines as it does: a soldier of the squad newly wounded by a hit of the checkpoint log is one line that
// names him and says so.
TEST_F(HarbourProgramGL, TheMidFightSavegamePlaysOnAndTheEventLogTellsTheSquadsWounds) {
  CScript s;
  Continue(s);
  // About twenty seconds of the fight: two of the squad are wounded in them.
  s.Idle(450);
  s.Key("F12");
  CRunFolder run("harbour-midfight");
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(Saves("midfight"));
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 20), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const int entered = Find(events, "level entered harbour.lvl .*", Find(events, "loaded day 2 13:40"));
  ASSERT_GE(entered, 0) << Joined(events);
  const auto dumps = run.Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(Field(dumps[0], "module"), "combat");
  // The squad's soldiers in the level, the fallen too.
  std::string roster;
  for (const SSoldier& soldier : Soldiers(dumps[0]))
    if (soldier.side == 0) roster += soldier.name + ",";
  ASSERT_FALSE(roster.empty()) << Joined(dumps[0]);

  const std::regex hit("t [0-9.]+ hit (.+) health .*"), log("log ([0-9]+) (.*)");
  std::vector<std::string> lines, hitNames;
  for (int i = entered; i < int(events.size()); ++i) {
    std::smatch m;
    const std::string& line = events[size_t(i)];
    if (std::regex_match(line, m, hit) && roster.find(m[1].str() + ",") != std::string::npos) {
      hitNames.push_back(m[1]);
    } else if (std::regex_match(line, m, log) && m[1] != "20") {
      SCOPED_TRACE(line);
      lines.push_back(line);
      // A soldier's line names a soldier of the squad, and its text is the sample's, filled in.
      const std::string text = m[2];
      EXPECT_EQ(text.find('%'), std::string::npos);
      EXPECT_EQ(text.find("<invalid"), std::string::npos);
      const size_t named = text.find(" is ") != std::string::npos ? text.find(" is ") : text.find(" has ");
      ASSERT_NE(named, std::string::npos);
      EXPECT_NE(roster.find(text.substr(0, named) + ","), std::string::npos) << roster;
      if (m[1] == "6") {
        EXPECT_EQ(text.substr(named), " is wounded");
        // Wounded by a hit the checkpoint log has already told.
        EXPECT_NE(std::find(hitNames.begin(), hitNames.end(), text.substr(0, named)), hitNames.end())
            << Joined(events);
      }
    }
  }
  EXPECT_FALSE(hitNames.empty()) << "the fight did not go on: " << Joined(events);
  EXPECT_FALSE(lines.empty()) << Joined(events);
  // Each of the squad hit and wounded has his line once, however often he is hit afterwards.
  for (const std::string& name : hitNames)
    EXPECT_LE(std::count(lines.begin(), lines.end(), "log 6 " + name + " is wounded"), 1) << name;
}

}  // namespace
