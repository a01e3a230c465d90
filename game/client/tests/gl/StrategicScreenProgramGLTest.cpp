// The strategic screen as a player walks it: the built game program on the built sample in fresh folders,
// a savegame of the squad marching on the harbour continued onto the map; the squad picked from the list,
// stopped from its panel, ordered on to the harbour by a right click on the town, the time set to 24 x and
// then faster; the encounter comes, the autosave is written and the harbour level starts, its combat screen
// over the drawn harbour. Checked from outside: the exit status, the checkpoint log, the state dumps and a
// saved frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
using ProgramRun::Press;

constexpr int kMainStart = 186, kMapWindow = 13, kSquadPanel = 158;
// The pumps that let the start-up reach the menu, and those after Continue that show the map.
constexpr int kSettle = 300, kLoaded = 40;
constexpr float kMapSide = 2880.0f;
// Saltmere's map object stands at the middle of its area.
constexpr float kHarbourX = 1340.0f, kHarbourY = 1740.0f;
// The map opens fitted to the squad of the savegame, at the closest zoom, 720 pixels to the map's side:
// the town's object lies there.
constexpr float kSquadX = 1352.0f, kSquadY = 1591.7f, kZoom = 5.0f, kImageSide = 720.0f;
const int kHarbourWindowX = int(std::lround(640.0f + kImageSide * kZoom * (kHarbourX - kSquadX) / kMapSide));
const int kHarbourWindowY = int(std::lround(360.0f + kImageSide * kZoom * (kHarbourY - kSquadY) / kMapSide));
// The squad panel of a squad of two: 228 from the right and 464 from the bottom, four rows of 40 lower.
constexpr int kPanelLeft = ProgramRun::kWidth - 228, kPanelTop = ProgramRun::kHeight - 464 + 4 * 40;
// The list's first row, 12 from the left and 64 from the top.
constexpr int kFirstRowX = 12 + 84, kFirstRowY = 64 + 22;

int Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (size_t i = size_t(std::max(from, 0)); i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return int(i);
  return -1;
}
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
std::string Field(const std::vector<std::string>& dump, const std::string& key) {
  for (const std::string& line : dump)
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

TEST(StrategicScreenProgramGL, TheSquadOrderedOnToTheHarbourMeetsItsGarrisonAndTheLevelStarts) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  CRunFolder run("strategic-screen");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(EF_MARCH_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  // Paused at once: the savegame runs at the driver's 64 x, and the garrison would see the squad first.
  s.Idle(kLoaded);
  Press(s, kMapWindow, "MAIN_TimePause");
  s.Idle(20);
  // The squad from the list: its panel opens. Stopped from the panel, then ordered on by a right click on
  // the harbour town; then the time at 24 x.
  s.Click(kFirstRowX, kFirstRowY);
  s.Idle(20);
  s.Key("F12");
  const auto [stopX, stopY] = ProgramRun::Layout().Centre(kSquadPanel, "MSQ_Button_Stop");
  s.Click(kPanelLeft + stopX, kPanelTop + stopY);
  s.Idle(20);
  s.Key("F12");
  s.Click(kHarbourWindowX, kHarbourWindowY, "R");
  s.Idle(20);
  s.Key("F12");
  Press(s, kMapWindow, "MAIN_TimeFastest");
  s.Idle(20);
  s.Key("F12");
  // Faster twice, to 64 x: the march's last minutes pass in real seconds; then the encounter's pause and
  // the level's loading.
  Press(s, kMapWindow, "MAIN_Faster");
  Press(s, kMapWindow, "MAIN_Faster");
  s.Idle(20);
  s.Key("F12");
  s.Idle(1200);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps()), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 5u) << Joined(events) << run.Log();

  // Picked from the list on the map, marching on the harbour (kind 0, id 1); the map fitted to it, where the
  // click on the town was aimed.
  EXPECT_EQ(Field(dumps[0], "module"), "strategic map");
  const std::string marching = Field(dumps[0], "squad");
  EXPECT_NE(marching.find("target 0 1"), std::string::npos) << marching;
  float zoom = 0, cx = 0, cy = 0;
  ASSERT_EQ(std::sscanf(Field(dumps[0], "map").c_str(), "zoom %f target %*f centre %f %f", &zoom, &cx, &cy),
            3)
      << Joined(dumps[0]);
  EXPECT_FLOAT_EQ(zoom, kZoom);
  EXPECT_NEAR(cx, kSquadX, 1.0f);
  EXPECT_NEAR(cy, kSquadY, 1.0f);
  // Stopped: no target, no route; ordered on: the harbour again, by the direct route.
  const std::string stopped = Field(dumps[1], "squad");
  EXPECT_NE(stopped.find("target none legs 0"), std::string::npos) << stopped;
  const std::string ordered = Field(dumps[2], "squad");
  EXPECT_NE(ordered.find("target 0 1"), std::string::npos) << ordered;
  EXPECT_EQ(ordered.find("legs 0"), std::string::npos) << ordered;
  EXPECT_EQ(Field(dumps[0], "compression"), "0");
  EXPECT_EQ(Field(dumps[3], "compression"), "24");

  // The checkpoint log in the driver's order: route set, encounter, autosave, level entered.
  const int loaded = Find(events, "loaded day 2 12:36");
  ASSERT_GE(loaded, 0) << Joined(events) << run.Log();
  const int map = Find(events, "module strategic map", loaded);
  const int travel = Find(events, "travel squad 0 to Saltmere", map);
  const int encounter = Find(events, "encounter ", travel);
  const int saved = Find(events, "saved ", encounter);
  const int combat = Find(events, "module combat", saved);
  const int entered = Find(events, "level entered harbour.lvl", combat);
  EXPECT_GE(map, 0) << Joined(events);
  EXPECT_GE(travel, 0) << Joined(events);
  EXPECT_GE(encounter, 0) << Joined(events);
  EXPECT_GE(saved, 0) << Joined(events);
  EXPECT_GE(entered, 0) << Joined(events);
  const std::string log = run.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("Fatal error"), std::string::npos) << log;
}

// The last frame before the dump: the combat screen over the drawn harbour.
void ExpectCombatScreenOverTheHarbour(const CRunFolder& run, const std::vector<int>& frames) {
  const std::vector<int> dumped = run.DumpFrames();
  ASSERT_FALSE(dumped.empty());
  int shot = -1;
  for (int f : frames)
    if (f <= dumped[0]) shot = f;
  ProgramRun::SPicture picture;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(shot), shot, &picture)) << shot;
  auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
  auto green = [](uint32_t c) { return int(c >> 8 & 0xFF); };
  auto blue = [](uint32_t c) { return int(c & 0xFF); };
  // Counts the samples of a rectangle, every 4 pixels, that the test admits.
  auto count = [&](int x0, int y0, int x1, int y1, auto test) {
    int n = 0, all = 0;
    for (int y = y0; y < y1; y += 4)
      for (int x = x0; x < x1; x += 4, ++all)
        if (test(picture.At(x, y))) ++n;
    return std::pair{n, all};
  };
  // The level is drawn in the middle: the quay's grey stone, lit, where the camera looks down on it.
  const auto [stone, quay] = count(640, 480, 1200, 700, [&](uint32_t c) {
    return red(c) > 40 && std::abs(red(c) - green(c)) < 16 && std::abs(green(c) - blue(c)) < 16;
  });
  EXPECT_GT(stone * 2, quay) << stone << " of " << quay;
  // The quickbars over it on the left: the first one's health bar (x 89..97, 54 pixels up from y 119) red
  // at its foot for the hurt soldier, on the column's dark panel.
  const uint32_t bar = picture.At(93, 116);
  EXPECT_GT(red(bar), green(bar) + 40) << std::hex << bar;
  EXPECT_LT(red(picture.At(130, 300)), 0x50);
  // The action buttons' strip on the right, dark, with the white icon of the chosen button among them.
  EXPECT_LT(red(picture.At(1236, 640)), 0x50);
  const auto [white, icon] = count(
      1238, 90, 1274, 130, [&](uint32_t c) { return red(c) > 0xD0 && green(c) > 0xD0 && blue(c) > 0xD0; });
  EXPECT_GT(white, 0) << icon;
  // The minimap in the bottom left corner shows the world map around the harbour: the town's red roofs
  // and the green of the country, none of the level's stone.
  const auto [roofs, map] =
      count(4, 536, 258, 716, [&](uint32_t c) { return red(c) > 150 && green(c) < 100; });
  const auto [country, ignored] =
      count(4, 536, 258, 716, [&](uint32_t c) { return green(c) > red(c) + 20 && green(c) > blue(c) + 20; });
  EXPECT_GT(roofs * 20, map) << roofs << " of " << map;
  EXPECT_GT(country * 20, map) << country << " of " << map;
  (void)ignored;
}

// The same march, paused, its squad already inside the harbour's sector: the panel's Enter writes the
// autosave first, then the harbour level starts in the combat screen.
TEST(StrategicScreenProgramGL, ThePanelsEnterSavesAndStartsTheSectorsLevel) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  CRunFolder run("strategic-enter");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(EF_MARCH_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  // Paused at once: the savegame runs at the driver's 64 x, and the garrison would see the squad first.
  s.Idle(kLoaded);
  Press(s, kMapWindow, "MAIN_TimePause");
  s.Idle(20);
  s.Click(kFirstRowX, kFirstRowY);
  s.Idle(20);
  const auto [enterX, enterY] = ProgramRun::Layout().Centre(kSquadPanel, "MSQ_Button_Enter");
  s.Click(kPanelLeft + enterX, kPanelTop + enterY);
  s.Idle(400);
  const int dumpPump = s.Pumps();
  s.Key("F12");
  std::vector<int> frames;
  for (int f = dumpPump - 200; f <= dumpPump + 20; f += 20) frames.push_back(f);
  ASSERT_EQ(run.Run(s, frames, ProgramRun::PlayedData(), s.Pumps()), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const int loaded = Find(events, "loaded day 2 12:36");
  ASSERT_GE(loaded, 0) << Joined(events) << run.Log();
  // No encounter came: the button entered. The save is the automatic one, before the level.
  const int saved = Find(events, "saved ", loaded);
  const int combat = Find(events, "module combat", loaded);
  const int entered = Find(events, "level entered harbour.lvl", loaded);
  EXPECT_EQ(Find(events, "encounter ", loaded), -1) << Joined(events);
  ASSERT_GE(saved, 0) << Joined(events);
  EXPECT_GT(combat, saved) << Joined(events);
  EXPECT_GT(entered, saved) << Joined(events);
  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 1u);
  EXPECT_EQ(Field(dumps[0], "module"), "combat");
  EXPECT_FALSE(Field(dumps[0], "soldier").empty()) << Joined(dumps[0]);
  ExpectCombatScreenOverTheHarbour(run, frames);
}

}  // namespace
