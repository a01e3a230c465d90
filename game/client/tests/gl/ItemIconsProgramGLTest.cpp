// The quickbars' hand slots in the running game, as a player meets them: the tutorial started from the
// main menu, its squad's rifles and pistols (icons wider than a hand slot) drawn inside their weapon slots
// and nothing of them on the quickbar's face around. Checked from a saved frame.
#include <gtest/gtest.h>

#include <algorithm>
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
std::string Click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + Pumps(6) + "down L\n" + Pumps(3) +
         "up L\n" + Pumps(30);
}

// The weapons' icons on the sheet, drawn by the interface: bright and strongly coloured (the rifle yellow,
// the pistol red). The quickbar's face, frames, count box and text are dark, grey or white.
bool IconPixel(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  return high >= 0xF0 && high - low >= 0x40;
}

int CountIcon(const ProgramRun::SPicture& shot, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, shot.width); ++x) n += IconPixel(shot.At(x, y));
  return n;
}

TEST(ItemIconsProgramGL, TheTutorialSquadsWeaponsStandInsideTheirQuickbarHandSlots) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  CRunFolder run("item-icons");
  // The menu's Tutorial, the confirmation's Yes, then the level running.
  const std::string script = Pumps(300) + Click(210, 433) + Click(550, 400) + Pumps(500);
  const fs::path root = run.Root();
  std::ofstream(root / "input.txt") << script;
  const int frame = 850;
  const std::vector<std::string> args = {ProgramRun::PlayedProgram(),
                                         "--frames",
                                         "860",
                                         "--data",
                                         ProgramRun::PlayedData().string(),
                                         "--input-script",
                                         (root / "input.txt").string(),
                                         "--screenshot",
                                         (root / "shots").string(),
                                         "--screenshot-frames",
                                         std::to_string(frame),
                                         "--log-events",
                                         (root / "events.log").string()};
  ASSERT_EQ(ProgramRun::RunProgram(args, root, root / "run.log"), 0) << run.Log();
  const std::string events = ProgramRun::ReadFile(root / "events.log");
  ASSERT_NE(events.find("level entered tutorial.lvl"), std::string::npos) << events;
  // The first hand slot (the weapon) of quickbar i: 40 x 34 at (138, 86 + 86 i); the tutorial's first hint
  // stands over the first quickbar, the three below show a rifle and two pistols.
  ProgramRun::SPicture shot;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(frame), frame, &shot));
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int left = 138, top = 86 + 86 * i, right = left + 40, bottom = top + 34;
    const int inside = CountIcon(shot, left, top, right, bottom);
    EXPECT_GT(inside, 10) << "the weapon's icon in its slot";
    EXPECT_EQ(CountIcon(shot, left - 3, top - 3, right + 3, bottom + 3) - inside, 0)
        << "nothing of the icon outside the slot";
  }
}

}  // namespace
