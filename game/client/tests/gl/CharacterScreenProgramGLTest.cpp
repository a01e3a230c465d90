// The character screen opened from the strategic map as a player opens it: the built game program on the
// built sample in fresh folders, the savegame of the squad marching on the harbour continued onto the map,
// paused; the squad picked from the list, then its second member's row button in the squad panel. Checked
// from outside: the exit status, the checkpoint log and the saved frames before and after the click.
// Which mercenary the sheet shows is checked in process, over the same sample new game.
#include <gtest/gtest.h>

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

constexpr int kMainStart = 186, kMapWindow = 13, kSquadPanel = 158, kMemberRow = 159;
constexpr int kSettle = 300, kLoaded = 40;
// The squad panel of a squad of two: 228 from the right and 464 from the bottom, four rows of 40 lower;
// its member rows 12 in and 200 down, 40 apart.
constexpr int kPanelLeft = ProgramRun::kWidth - 228, kPanelTop = ProgramRun::kHeight - 464 + 4 * 40;
constexpr int kRowLeft = kPanelLeft + 12, kRowTop = kPanelTop + 200, kRowHeight = 40;
// The squad list's first row.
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

TEST(StrategicScreenProgramGL, TheCharacterScreenOpensFromAMemberRowsButton) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  CRunFolder run("character-screen-from-map");
  run.PutSavegames(EF_MARCH_SAVES_DIR);
  // The checks read the frames of the dumps: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kLoaded);
  Press(s, kMapWindow, "MAIN_TimePause");
  s.Idle(20);
  s.Click(kFirstRowX, kFirstRowY);
  s.Idle(30);
  s.DumpWithPicture();
  const auto [buttonX, buttonY] = ProgramRun::Layout().Centre(kMemberRow, "MSQM_InventoryButton");
  ASSERT_GT(buttonX, 0);
  // The pointer comes over the button a few frames before it presses it, as a player's hand would.
  s.Move(kRowLeft + buttonX, kRowTop + kRowHeight + buttonY);
  s.Idle(5);
  s.Click(kRowLeft + buttonX, kRowTop + kRowHeight + buttonY);
  s.Idle(60);
  s.Key("F12");
  s.Idle(500);
  ASSERT_EQ(run.Run(s, {}, fs::absolute(EF_SAMPLE_DATA_DIR), s.Pumps()), 0) << run.Log();
  const std::vector<std::string> events = run.Events();
  const int map = Find(events, "module strategic map");
  ASSERT_GE(map, 0) << Joined(events) << run.Log();
  EXPECT_GE(Find(events, "overlay opened character", map), 0) << Joined(events);

  // The frames of the two dumps: the map with the squad's panel, then the sheet over it.
  ASSERT_GE(run.Dumps().size(), 2u);
  ProgramRun::SPicture shown, opened;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(1), 1, &shown));
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(2), 2, &opened));
  // The sheet's dark plate (1040 x 700, centred) now covers the map where the map showed its country: the
  // plate, the frames and the item places are all drawn over the busy map, not only the sheet's texts.
  auto bright = [](uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); };
  int darkened = 0, samples = 0;
  for (int y = 200; y < 520; y += 8)
    for (int x = 400; x < 880; x += 8, ++samples)
      darkened += bright(opened.At(x, y)) + 30 < bright(shown.At(x, y));
  EXPECT_GT(darkened * 2, samples) << darkened << " of " << samples;
  const std::string log = run.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

}  // namespace
