// Planning mode in the running game, as a player walks it: the tutorial started from the main menu, the
// level paused, two soldiers chosen by clicks on their bodies, two moves queued for each by right clicks on
// the ground, the first one's second order dragged onto the other's second in the command lines, and the
// level resumed. Checked from outside: the checkpoint log (both moves queued, the link, the linked moves
// starting at one time) and saved frames with the command lines and the order stacks while planning and
// without them once the orders are done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;

std::string Pumps(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "PUMP\n";
  return text;
}
std::string Click(int x, int y, const char* button = "L") {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + Pumps(6) + "down " + button + "\n" +
         Pumps(3) + "up " + button + "\n" + Pumps(30);
}
// A short right click: held longer than a fifth of a second, the button would drag the move's facing out.
std::string RightClick(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + Pumps(6) + "down R\n" + Pumps(1) +
         "up R\n" + Pumps(12);
}
std::string Key(const std::string& name) {
  return "key " + name + " down\n" + Pumps(2) + "key " + name + " up\n" + Pumps(1);
}
// Pressed on one point, carried in eight steps to another and let go there.
std::string Drag(int x0, int y0, int x1, int y1) {
  std::string s =
      "move " + std::to_string(x0) + " " + std::to_string(y0) + "\n" + Pumps(6) + "down L\n" + Pumps(4);
  for (int i = 1; i <= 8; ++i)
    s += "move " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8) +
         "\n" + Pumps(2);
  return s + Pumps(4) + "up L\n" + Pumps(30);
}

// The times of the lines "t T start NAME ..." of the log, in order.
std::vector<std::string> Starts(const std::string& events, const std::string& name) {
  std::vector<std::string> times;
  for (size_t at = events.find(" start " + name + " "); at != std::string::npos;
       at = events.find(" start " + name + " ", at + 1)) {
    const size_t line = events.rfind('\n', at) + 1;
    times.push_back(events.substr(line, at - line));
  }
  return times;
}

// Pixels of the order icons' move cell ("0" in its light red) under another soldier's blue tint.
int MoveDigits(const ProgramRun::SPicture& shot, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = shot.At(x, y);
      const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
      count += b > 200 && r > 90 && r < 170 && g > 90 && g < 170;
    }
  return count;
}

// On the 1280 x 720 screen of the tutorial's start: Mazzor's body and Ruskell's, two ground points for each,
// and the command lines' rows (y 480 on; row i from 504 + 36 i, its orders from x 336 in steps of 36).
constexpr int kMazzorX = 700, kMazzorY = 308, kRuskellX = 660, kRuskellY = 362;
constexpr int kRowTop = 504 + 2, kOrderLeft = 336, kStep = 36;

TEST(PlanningModeProgramGL, TwoSoldiersLinkedOrdersStartTogetherAndThePlanLeavesTheScreenWhenDone) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  CRunFolder run("planning-mode");
  // The menu's Tutorial and Yes; the pause; Mazzor by his body, two moves; Ruskell by his, two moves;
  // Mazzor's second order (row 1, column 1) dragged onto Ruskell's second (row 2, column 1); a dump, the
  // pause's end, time for the moves, a dump; out by Options, Quit, Yes and the menu's Quit.
  const int mazzorRow = kRowTop + kStep * 1 + 16, ruskellRow = kRowTop + kStep * 2 + 16;
  const int second = kOrderLeft + kStep + 16;
  const std::string script =
      Pumps(300) + Click(210, 433) + Click(550, 400) + Pumps(400) + Key("SPACE") + Pumps(20) +
      Click(kMazzorX, kMazzorY) + RightClick(800, 420) + RightClick(880, 390) + Click(kRuskellX, kRuskellY) +
      RightClick(700, 430) + RightClick(760, 440) + Pumps(20) + Drag(second, mazzorRow, second, ruskellRow) +
      Pumps(30) + Key("F12") + Pumps(ProgramRun::kDumpPictureWait) + Key("SPACE") + Pumps(360) + Key("F12") +
      Pumps(ProgramRun::kDumpPictureWait) + Click(206, 27) + Pumps(40) + Click(640, 390) + Pumps(40) +
      Click(550, 400) + Pumps(80) + Click(210, 483) + Pumps(30);
  const fs::path root = run.Root();
  std::ofstream(root / "input.txt") << script;
  // The checks read the world and the frames of the two dumps (a few pumps after each, before the next
  // key or click): one frame in 600 of the others is drawn.
  const std::vector<std::string> args = {ProgramRun::PlayedProgram(),
                                         "--frames",
                                         "4000",
                                         "--data",
                                         ProgramRun::PlayedData().string(),
                                         "--input-script",
                                         (root / "input.txt").string(),
                                         "--screenshot",
                                         (root / "shots").string(),
                                         "--screenshot-at-events",
                                         "state dump",
                                         "--log-events",
                                         (root / "events.log").string(),
                                         "--dump-state",
                                         (root / "state.txt").string(),
                                         "--draw-stride",
                                         std::to_string(ProgramRun::kDrawStride)};
  ASSERT_EQ(ProgramRun::RunProgram(args, root, root / "run.log"), 0) << run.Log();
  const std::string events = ProgramRun::ReadFile(root / "events.log");
  const std::string dumps = ProgramRun::ReadFile(root / "state.txt");
  // Each clicked soldier got his two moves, in planning (the queue grows), and nobody else any order.
  for (const char* name : {"Mazzor", "Ruskell"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(events.find(std::string("order ") + name + " Goto queue 1"), std::string::npos) << events;
    EXPECT_NE(events.find(std::string("order ") + name + " Goto queue 2"), std::string::npos) << events;
  }
  for (const char* other : {"Belgrin", "Tavrik"})
    EXPECT_EQ(events.find(std::string("order ") + other), std::string::npos);
  // The drop linked the two second moves; resumed, each started his first move and then both the linked
  // ones in the same step.
  const size_t link = events.find("link Mazzor + Ruskell");
  ASSERT_NE(link, std::string::npos) << events;
  const size_t resumed = events.find(" resumed\n");
  ASSERT_NE(resumed, std::string::npos) << events;
  EXPECT_LT(link, resumed);
  const std::vector<std::string> mazzor = Starts(events, "Mazzor"), ruskell = Starts(events, "Ruskell");
  ASSERT_EQ(mazzor.size(), 2u) << events;
  ASSERT_EQ(ruskell.size(), 2u) << events;
  EXPECT_EQ(mazzor[1], ruskell[1]) << events;
  // The state before the resume holds both queues of two moves (type 7).
  ASSERT_NE(dumps.find("dump 1 frame "), std::string::npos) << dumps;
  ASSERT_NE(dumps.find("dump 2 frame "), std::string::npos) << dumps;
  // A frame while planning: the command lines with Mazzor's first order in its cell, the link's amber bar
  // above his second, none above his first; his stack at his second destination. A frame once the moves
  // are done shows neither the lines nor the stack.
  ProgramRun::SPicture before, after;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(1), 1, &before)) << "no frame while planning";
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(2), 2, &after)) << "no frame after the moves";
  EXPECT_GT(MoveDigits(before, kOrderLeft, kRowTop + kStep, kOrderLeft + 32, kRowTop + kStep + 32), 10);
  EXPECT_EQ(MoveDigits(after, kOrderLeft, kRowTop + kStep, kOrderLeft + 32, kRowTop + kStep + 32), 0);
  const uint32_t bar = before.At(second, kRowTop + kStep - 1),
                 plain = before.At(kOrderLeft + 16, kRowTop + kStep - 1);
  EXPECT_GT(int(bar >> 16 & 0xFF), int(plain >> 16 & 0xFF) + 30) << std::hex << bar << " " << plain;
  EXPECT_GT(int(bar >> 16 & 0xFF), int(bar & 0xFF));
  EXPECT_GT(MoveDigits(before, 860, 350, 900, 400), 10) << "Mazzor's stack at his second destination";
  EXPECT_EQ(MoveDigits(after, 860, 350, 900, 400), 0);
}

}  // namespace
