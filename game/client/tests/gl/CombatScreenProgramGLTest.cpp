// The combat screen in the running game, as a player walks it: the tutorial started from the main menu, a
// soldier selected by a click on his body, the prone button of the action buttons pressed where it is drawn,
// the space key pausing and resuming the level. Checked from outside: the exit status, the checkpoint log,
// the state dumps and a saved frame.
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
// Onto the point, a few pumps of hovering, then a press and a release with time for what they start.
std::string Click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + Pumps(6) + "down L\n" + Pumps(3) +
         "up L\n" + Pumps(30);
}
std::string Key(const std::string& name) {
  return "key " + name + " down\n" + Pumps(2) + "key " + name + " up\n" + Pumps(1);
}

// The line of dump N ("dump N frame F" up to the next dump) that names the soldier.
std::string SoldierLine(const std::string& dumps, int dump, const std::string& name) {
  const size_t start = dumps.find("dump " + std::to_string(dump) + " ");
  if (start == std::string::npos) return {};
  const size_t end = dumps.find("dump " + std::to_string(dump + 1) + " ", start);
  const size_t at = dumps.find(" " + name + " side ", start);
  if (at == std::string::npos || (end != std::string::npos && at > end)) return {};
  const size_t lineStart = dumps.rfind('\n', at) + 1;
  return dumps.substr(lineStart, dumps.find('\n', at) - lineStart);
}

TEST(CombatScreenProgramGL,
     TheTutorialsSoldierChosenByHisBodyLiesDownByTheProneButtonAndSpacePausesTheLevel) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  CRunFolder run("combat-screen");
  // The menu's Tutorial, the confirmation's Yes, the level's start; a click on Mazzor's body, the prone
  // button at the right strip's bottom (1236..1276 x 528..568 on the 1280 x 720 screen), then the dump
  // key, the pause and the pause's end with a dump between; out by the status panel's Options (top left in
  // the combat screen), Quit, Yes and the menu's Quit.
  const std::string script = Pumps(300) + Click(210, 433) + Click(550, 400) + Pumps(400) + Click(700, 308) +
                             Pumps(10) + Click(1256, 548) + Pumps(120) + Key("F12") +
                             Pumps(ProgramRun::kDumpPictureWait) + Key("SPACE") + Pumps(60) + Key("F12") +
                             Key("SPACE") + Pumps(60) + Click(206, 27) + Pumps(40) + Click(640, 390) +
                             Pumps(40) + Click(550, 400) + Pumps(80) + Click(210, 483) + Pumps(30);
  const fs::path root = run.Root();
  std::ofstream(root / "input.txt") << script;
  // The checks read the world and the frame of the first dump (a few pumps after it, before the space key):
  // one frame in 600 of the others is drawn.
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
  // The level ran in the combat screen; the button's order is the take-stance order of the soldier the click
  // chose, and nobody else's.
  EXPECT_NE(events.find("module combat\nlevel entered tutorial.lvl"), std::string::npos) << events;
  EXPECT_NE(events.find("order Mazzor command 2 queue"), std::string::npos) << events;
  EXPECT_EQ(events.find("order ", events.find("order Mazzor") + 1), std::string::npos) << events;
  // The game left for the menu and the program ended by its Quit.
  EXPECT_NE(events.find("module main menu", events.find("level entered")), std::string::npos) << events;
  // Each dump has him lying, the others standing.
  for (int dump : {1, 2}) {
    SCOPED_TRACE(dump);
    EXPECT_NE(SoldierLine(dumps, dump, "Mazzor").find(" stance 0"), std::string::npos) << dumps;
    for (const char* other : {"Belgrin", "Ruskell", "Tavrik"})
      EXPECT_NE(SoldierLine(dumps, dump, other).find(" stance 2"), std::string::npos) << other;
  }
  // The space key paused the level and, pressed again, let it go on.
  const size_t paused = events.find(" paused\n"), resumed = events.find(" resumed\n");
  ASSERT_NE(paused, std::string::npos) << events;
  EXPECT_NE(resumed, std::string::npos) << events;
  EXPECT_LT(paused, resumed);
  // The first dump's frame shows the screen: the chosen prone button's amber frame in the right strip's dark
  // panel.
  ProgramRun::SPicture shot;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(1), 1, &shot));
  const uint32_t frame = shot.At(1237, 529), panel = shot.At(1240, 700);
  EXPECT_GT(frame >> 16 & 0xFF, 0xC0u) << std::hex << frame;
  EXPECT_GT(frame >> 8 & 0xFF, 0x90u) << std::hex << frame;
  EXPECT_LT((panel >> 16 & 0xFF) + (panel >> 8 & 0xFF) + (panel & 0xFF), 0x100u) << std::hex << panel;
}

}  // namespace
