// The quickbars' name strips in the running game, as a player walks them: the tutorial started from the
// main menu, a soldier chosen by a click on his quickbar's name strip and sent off by a right click on the
// ground, then another the same way. Checked from outside: the exit status and the checkpoint log, where
// each order names the soldier whose strip was clicked and no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;

// Quickbar i stands at (0, 40 + 86 i) on the left; its name strip runs from (86, 2) over 174 x 22.
constexpr int kStripX = 86 + 87;
int StripY(int slot) { return 40 + 86 * slot + 2 + 11; }

// A short right click: held longer than a fifth of a second, the button would drag the move's facing out.
void RightClick(CScript& s, int x, int y) {
  s.Move(x, y);
  s.Idle(5);
  s.Down("R");
  s.Up("R");
  s.Idle(30);
}

TEST(QuickbarProgramGL, ANameStripChoosesTheSoldierTheNextOrderGoesTo) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  CRunFolder run("quickbar-strip");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  // The menu's Tutorial and Yes; the second quickbar's strip, a move; the third's, a move.
  CScript s;
  s.Idle(300);
  s.Click(210, 433);
  s.Idle(30);
  s.Click(550, 400);
  s.Idle(400);
  s.Click(kStripX, StripY(1));
  s.Idle(20);
  RightClick(s, 800, 420);
  s.Click(kStripX, StripY(2));
  s.Idle(20);
  RightClick(s, 700, 430);
  s.Idle(20);
  // The run ends by its frame bound, a while after the script (the loading presents frames of its own).
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 600), 0) << run.Log();
  std::string events;
  for (const std::string& line : run.Events()) events += line + "\n";
  // Mazzor's strip and then Ruskell's: one move each, in that order, and nobody else any order.
  const size_t mazzor = events.find("order Mazzor Goto"), ruskell = events.find("order Ruskell Goto");
  ASSERT_NE(mazzor, std::string::npos) << events;
  ASSERT_NE(ruskell, std::string::npos) << events;
  EXPECT_LT(mazzor, ruskell);
  for (const char* other : {"Belgrin", "Tavrik"})
    EXPECT_EQ(events.find(std::string("order ") + other), std::string::npos) << events;
}

}  // namespace
