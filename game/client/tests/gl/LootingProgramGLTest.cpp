// Looting a fallen soldier in the running game, as a player walks it: a savegame the scenario driver wrote
// after the harbour fight, loaded by the menu's Continue; Corra Fenn chosen by a click on her body, a right
// click on the ground where the first garrison soldier fell sends her to what he dropped, the looting
// overlay comes up with her name and his rounds, "take all" moves them into her backpack and the close
// button ends the overlay. Checked from outside: the checkpoint log, the state dumps and saved frames.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::ChannelSum;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::Layout;
using ProgramRun::Press;
using ProgramRun::SPicture;

using namespace ProgramRun::Templates;
// Where the loaded level's camera shows Corra's body, and the ground where the soldier at 131.0 75.8 fell.
constexpr int kCorraX = 657, kCorraY = 410, kFallenX = 640, kFallenY = 427;

// Onto the point, let the level see the pointer rest there, then press and release.
void Point(CScript& s, int x, int y, const std::string& button) {
  s.Move(x, y);
  s.Idle(6);
  s.Down(button);
  s.Idle(button == "R" ? 0 : 2);
  s.Up(button);
  s.Idle(20);
}

int Find(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return int(i);
  return -1;
}

std::string Line(const std::vector<std::string>& dump, const std::string& start) {
  for (const std::string& line : dump)
    if (line.rfind(start, 0) == 0) return line;
  return {};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(LootingProgramGL, TakeAllMovesWhatTheFallenSoldierDroppedIntoTheBackpack) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(Layout().Loaded());
  CRunFolder run("looting");
  // The checks read the world and the frames of the dumps: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  run.PutSavegames(EF_LOOT_SAVES_DIR);
  CScript s;
  s.Idle(300);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(200);
  Point(s, kCorraX, kCorraY, "L");
  Point(s, kFallenX, kFallenY, "R");
  // She steps over and opens what he dropped.
  s.Idle(250);
  s.DumpWithPicture();
  const auto [takeX, takeY] = Layout().Centre(kLooting, "OVL_TakeAll");
  s.Click(takeX, takeY);
  s.Idle(30);
  s.DumpWithPicture();
  const auto [closeX, closeY] = Layout().Centre(kLooting, "LOOT_CloseButton");
  s.Click(closeX, closeY);
  s.Idle(40);
  s.Key("F12");
  // Out by the status panel's Options, Quit, Yes and the menu's Quit.
  ProgramRun::QuitFromTheGame(s, ProgramRun::EStatusPanel::kTopLeft);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 3000), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  ASSERT_GE(Find(events, "module combat"), 0) << Joined(events) << run.Log();
  // The right click is her order to open what lies there, which brings up the looting overlay, and its
  // close button ends it.
  bool ordered = false;
  for (const std::string& e : events)
    ordered = ordered || e.find("order Corra Fenn command 12") != std::string::npos;
  EXPECT_TRUE(ordered) << Joined(events);
  const int opened = Find(events, "overlay opened looting");
  ASSERT_GE(opened, 0) << Joined(events);
  EXPECT_GT(Find(events, "overlay closed looting"), opened) << Joined(events);
  // What the overlay moved is told once, naming whose drop it was: all of it, so nothing is left.
  std::vector<std::string> taken;
  for (const std::string& e : events)
    if (e.find("loot taken from ") != std::string::npos) taken.push_back(e);
  EXPECT_EQ(taken.size(), 1u) << Joined(events);
  if (!taken.empty()) {
    EXPECT_TRUE(
        std::regex_match(taken[0], std::regex("t [0-9.]+ loot taken from .+ stacks [1-9][0-9]* left 0")))
        << taken[0];
  }

  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 3u);
  EXPECT_EQ(Line(dumps[2], "module"), "module combat");
  const auto shot = [&](int dump) {
    SPicture p;
    EXPECT_TRUE(ProgramRun::LoadPicture(run.DumpShot(dump + 1), dump + 1, &p)) << "dump " << dump;
    return p;
  };
  const SPicture before = shot(0), after = shot(1), closed = shot(2);
  ASSERT_FALSE(before.rgb.empty() || after.rgb.empty() || closed.rgb.empty());
  // Before: the body's stack in the container's first slot; after "take all" that slot is as empty as its
  // neighbour, and the backpack, empty before, holds something.
  const CUIRect first = Layout().Rect(kLooting, "LOOT_ContainerInv");
  const CUIRect second{int16_t(first.left + 64), first.top, int16_t(first.right + 64), first.bottom};
  const CUIRect bag = Layout().Rect(kLooting, "LOOT_PlayerInv");
  // The backpack's three rows of six places, 64 and 52 pixels apart.
  const CUIRect pack{bag.left, bag.top, int16_t(bag.left + 5 * 64 + (bag.right - bag.left)),
                     int16_t(bag.top + 2 * 52 + (bag.bottom - bag.top))};
  EXPECT_NE(ChannelSum(before, first), ChannelSum(before, second));
  EXPECT_EQ(ChannelSum(after, first), ChannelSum(after, second));
  EXPECT_NE(ChannelSum(before, pack), ChannelSum(after, pack));
  // Closed: the level shows again where the overlay's slot was.
  EXPECT_NE(ChannelSum(closed, second), ChannelSum(after, second));
}

}  // namespace
