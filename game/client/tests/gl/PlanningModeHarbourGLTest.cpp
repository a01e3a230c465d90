// Planning mode in the harbour, as a player walks it: the built game program on the built sample in fresh
// folders loads the scenario driver's savegame of the harbour held (sample/scenarios/harbour-held.txt) by
// the main menu's Load game, pauses the level, chooses two soldiers by clicks on their bodies and queues for
// each two moves by right clicks on the ground, a stance by the action strip's button and a shot at the
// ground by the quickbar's weapon and a right click; it drags the first one's second order onto the other's
// second in the command lines and resumes; once the plan is walked it pauses again and leaves the game. The
// run is played once (PlanningModeHarbourRun) and its checkpoint log, state dumps and frames are kept for
// the tests that read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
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

using namespace ProgramRun::Templates;
// The harbour as the savegame opens it, at 1280 x 720: Wren's body and Corra's by the crates; the command
// lines' rows (from y 480, row i from 504 + 36 i: Corra is the second of the squad, Wren the fourth) and
// the orders of a row (from x 336 in steps of 36).
constexpr int kWrenX = 618, kWrenY = 412, kCorraX = 657, kCorraY = 410;
constexpr int kCorra = 1, kWren = 3;
constexpr int kCorraRowY = 504 + 36 * kCorra + 16, kWrenRowY = 504 + 36 * kWren + 16;
constexpr int OrderX(int k) { return 336 + 36 * k + 16; }
constexpr int kFirstX = OrderX(0), kSecondX = OrderX(1);
// The quickbars stand down the left column, one a soldier from y 40 in steps of 86.
constexpr int kQuickbarTop = 40, kQuickbarStep = 86;
// Each soldier's plan: two moves, the aiming stance, and a shot at a point of the ground.
struct SPlan {
  int member, bodyX, bodyY;
  int moves[2][2];
  int shot[2];
};
// Short moves, each away from the others: Wren to the left, Corra to the right of Ansel.
constexpr SPlan kWrenPlan = {kWren, kWrenX, kWrenY, {{570, 385}, {530, 355}}, {400, 230}};
constexpr SPlan kCorraPlan = {kCorra, kCorraX, kCorraY, {{700, 365}, {745, 345}}, {930, 170}};
// The savegame page lists the driver's quicksave and autosave of the level's entry before its own save,
// one slot every 84 pixels.
constexpr int kHeldSlot = 2, kSlotStep = 84;
// The pumps from the start to the menu, and from the savegame's load to the pause; a fade; the walk.
constexpr int kSettle = 120, kEnter = 20, kFade = 40, kWalk = 220;
// The program saves a checkpoint's frame this many presents after its line ("link-1.png" after the first
// link): the script stays on the screen a little longer, so that the frame shows what the dump beside it saw.
constexpr int kCheckpointFrame = 40, kHold = kCheckpointFrame + 10;
// A run that misses a step ends at this bound instead of running on: its script's pumps and those of the
// loading screens, which the script does not count, besides.
constexpr long kLoadingMargin = 1500;

// Where the kept run lies: the build's folder for it.
fs::path Kept() { return fs::path(EF_PLANNING_RUN_DIR); }

// Pressed on one point, carried in eight steps to another and let go there.
void Drag(CScript& s, int x0, int y0, int x1, int y1) {
  s.Move(x0, y0);
  s.Idle(2);
  s.Down("L");
  s.Idle(3);
  for (int i = 1; i <= 8; ++i) {
    s.Move(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
    s.Idle(1);
  }
  s.Idle(2);
  s.Up("L");
  s.Idle(10);
}

// A short right click: held longer than a fifth of a second, the button would drag the move's facing out.
void RightClick(CScript& s, int x, int y) {
  s.Move(x, y);
  s.Down("R");
  s.Up("R");
  s.Idle(2);
}

std::string KeptEvents() { return ProgramRun::ReadFile(Kept() / "events.txt"); }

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

// The kept state dumps, each its lines after its "dump N frame F" header.
std::vector<std::vector<std::string>> KeptDumps() { return ProgramRun::ReadDumps(Kept() / "state.txt"); }
std::string SoldierLine(const std::vector<std::string>& dump, const std::string& name) {
  for (const std::string& line : dump)
    if (line.rfind("soldier ", 0) == 0 && line.find(" " + name + " side ") != std::string::npos) return line;
  return {};
}

// Pixels of the picture in the box whose colour leans to one channel by more than 60 over both others
// (0 red, 1 green, 2 blue).
int Leaning(const ProgramRun::SPicture& shot, int channel, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = shot.At(x, y);
      const int c[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
      count += c[channel] > c[(channel + 1) % 3] + 60 && c[channel] > c[(channel + 2) % 3] + 60;
    }
  return count;
}
// Pixels whose blue leads red and green by 25 (the darker tint of another soldier's orders).
int Bluish(const ProgramRun::SPicture& shot, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = shot.At(x, y);
      const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
      count += b > r + 25 && b > g + 25;
    }
  return count;
}
// Pixels of the box within 6 of the colour in each channel.
int Near(const ProgramRun::SPicture& shot, uint32_t colour, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = shot.At(x, y);
      bool near = true;
      for (int shift = 0; shift < 24; shift += 8)
        near = near && std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 6;
      count += near;
    }
  return count;
}

// The checkpoints whose frames the run keeps: the plan in the pause once linked, and the pause after the
// walk.
const char* const kFrameEvents = "link,paused";

bool EndsWith(const std::string& line, const std::string& word) {
  return line.size() >= word.size() && line.compare(line.size() - word.size(), word.size(), word) == 0;
}
// The frame beside each of the two dumps: the one saved after the first link line (in the pause, once the
// drop linked the orders), and the one saved after the first pause that follows the resume (the walk done).
bool KeptFrame(size_t dump, ProgramRun::SPicture* out) {
  std::string name = "link-1";
  if (dump == 1) {
    int pauses = 0;
    bool resumed = false;
    name.clear();
    for (const std::string& line : ProgramRun::Lines(KeptEvents())) {
      if (EndsWith(line, " resumed")) {
        resumed = true;
      } else if (EndsWith(line, " paused")) {
        ++pauses;
        if (resumed) {
          name = "paused-" + std::to_string(pauses);
          break;
        }
      }
    }
    if (name.empty()) return false;
  }
  return ProgramRun::LoadPicture(Kept() / "shots" / (name + ".png"), int(dump), out);
}

}  // namespace

// The whole run, played once; the tests below read what it kept.
TEST(PlanningModeHarbourRun, PlansInThePausedHarbourAndResumes) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  CRunFolder run("planning-harbour");
  run.PutSavegames(EF_HELD_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  // Load game, the held savegame's slot (the list's third), Load and Yes.
  Press(s, kMainStart, "MAIN_LoadGame");
  s.Idle(kFade);
  const CUIRect list = ProgramRun::Layout().Rect(kSavegames, "LOAD_ListFrame");
  s.Click(list.left + 172, list.top + 40 + kSlotStep * kHeldSlot);
  s.Idle(10);
  Press(s, kSavegames, "LOAD_ButtonLoad");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(kEnter);
  s.Key("SPACE");
  s.Idle(2);
  const CUIRect weapon = ProgramRun::Layout().Rect(kQuickbar, "PQUICK_Slot1");
  for (const SPlan& plan : {kWrenPlan, kCorraPlan}) {
    s.Click(plan.bodyX, plan.bodyY);
    for (const auto& move : plan.moves) RightClick(s, move[0], move[1]);
    Press(s, kActionButtons, "CMD_StanceAiming");
    // The weapon of his quickbar readies the shot; the right click places it.
    s.Click((weapon.left + weapon.right) / 2,
            kQuickbarTop + kQuickbarStep * plan.member + (weapon.top + weapon.bottom) / 2);
    RightClick(s, plan.shot[0], plan.shot[1]);
  }
  s.Idle(2);
  Drag(s, kSecondX, kWrenRowY, kSecondX, kCorraRowY);
  // The drop's link line has its frame taken in the pause, before the dump.
  s.Idle(kHold);
  s.Key("F12");
  s.Key("SPACE");
  s.Idle(kWalk);
  // Paused again once walked: the dump and the pause's frame see the squad where it stopped.
  s.Key("SPACE");
  s.Idle(2);
  s.Key("F12");
  s.Idle(kHold);
  ProgramRun::QuitFromTheGame(s, ProgramRun::EStatusPanel::kTopLeft);
  run.FrameEvents(kFrameEvents);
  // The checks read the world and the frames of the events: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + kLoadingMargin), 0) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  fs::remove_all(Kept());
  fs::create_directories(Kept() / "shots");
  for (const char* name : {"events.txt", "state.txt", "run.log"})
    if (fs::exists(run.Root() / name)) fs::copy_file(run.Root() / name, Kept() / name);
  for (const auto& entry : fs::directory_iterator(run.Root() / "shots"))
    fs::copy_file(entry.path(), Kept() / "shots" / entry.path().filename());
}

// Each soldier's four orders were queued while paused, the drop linked the two second moves, and once
// resumed each order started in turn, the linked ones in one step; nobody else had an order.
TEST(PlanningModeHarbourGL, TheDropLinksTheSecondMovesAndTheyStartInOneStep) {
  const std::string events = KeptEvents();
  for (const char* name : {"Wren Calloway", "Corra Fenn"}) {
    SCOPED_TRACE(name);
    for (const char* order : {" Goto queue 1", " Goto queue 2", " command 2 queue 3", " command 18 queue 4"})
      EXPECT_NE(events.find(std::string("order ") + name + order), std::string::npos) << order << "\n"
                                                                                      << events;
  }
  for (const char* other : {"Ansel Brook", "Dorran Pike"})
    EXPECT_EQ(events.find(std::string("order ") + other), std::string::npos) << events;
  const size_t paused = events.find(" paused\n"), link = events.find(" link Corra Fenn + Wren Calloway\n"),
               resumed = events.find(" resumed\n");
  ASSERT_NE(paused, std::string::npos) << events;
  ASSERT_NE(link, std::string::npos) << events;
  ASSERT_NE(resumed, std::string::npos) << events;
  EXPECT_LT(paused, link);
  EXPECT_LT(link, resumed);
  const std::vector<std::string> corra = Starts(events, "Corra Fenn"), wren = Starts(events, "Wren Calloway");
  ASSERT_EQ(corra.size(), 4u) << events;
  ASSERT_EQ(wren.size(), 4u) << events;
  EXPECT_EQ(corra[1], wren[1]) << events;
  for (const char* name : {"Wren Calloway", "Corra Fenn"}) {
    SCOPED_TRACE(name);
    size_t at = 0;
    for (const char* order : {" Goto\n", " Goto\n", " command 2\n", " command 18\n"}) {
      at = events.find(std::string(" start ") + name + order, at);
      ASSERT_NE(at, std::string::npos) << order << "\n" << events;
      ++at;
    }
  }
}

// The dump in the pause holds both queues of move, move, stance and shot; the one after the resume holds
// them done: each soldier away from where he planned, aiming, and with fewer rounds in his weapon.
TEST(PlanningModeHarbourGL, TheQueuesWaitInThePauseAndAreWalkedAfterIt) {
  const auto dumps = KeptDumps();
  ASSERT_GE(dumps.size(), 2u);
  for (const char* name : {"Wren Calloway", "Corra Fenn"}) {
    SCOPED_TRACE(name);
    const std::string planned = SoldierLine(dumps[0], name), walked = SoldierLine(dumps[1], name);
    EXPECT_NE(planned.find(" stance 2 "), std::string::npos) << planned;
    EXPECT_NE(planned.find(" current 32 queue 7 7 2 18"), std::string::npos) << planned;
    EXPECT_NE(walked.find(" current 32 queue"), std::string::npos) << walked;
    EXPECT_EQ(walked.find(" queue 7"), std::string::npos) << walked;
    EXPECT_NE(walked.find(" stance 3 "), std::string::npos) << walked;
    const std::string at = " at ";
    EXPECT_NE(planned.substr(planned.find(at), 20), walked.substr(walked.find(at), 20));
    const auto rounds = [](const std::string& line) {
      const size_t r = line.find(" rounds ");
      return r == std::string::npos ? -1 : std::stoi(line.substr(r + 8));
    };
    EXPECT_LT(rounds(walked), rounds(planned)) << planned << "\n" << walked;
    EXPECT_GE(rounds(walked), 0) << walked;
  }
}

// A frame in the pause: Corra's (the current soldier's) order cells in her row and in her stack at her
// second destination each show its cell's number in its own colour under her green, Wren's row the same
// under her blue and her stack blue too; the linked second column stands under its light bar and the first
// without it, and Corra's path is drawn in green. A frame after the walk shows none of it.
TEST(PlanningModeHarbourGL, ThePlanIsDrawnInThePauseAndGoneOnceWalked) {
  ProgramRun::SPicture before, after;
  ASSERT_TRUE(KeptFrame(0, &before)) << "no frame saved after the link";
  ASSERT_TRUE(KeptFrame(1, &after)) << "no frame saved in the pause after the walk";
  // The icon cells' numbers as drawn: the cell's colour times twice the soldier's colour (Corra's
  // 40C040), the move's "0" in FF7F7F, the aiming stance's "2" in C9FF7F (its green more than
  // twice is full), the shot's "19" in FF7FD4.
  constexpr uint32_t kMove = 0x80BF40, kAim = 0x65FF40, kShot = 0x80BF6A;
  // Under Wren's 4080FF in her row the move's and the shot's numbers come out alike, the stance's not.
  constexpr uint32_t kMoveBlue = 0x807FFE, kAimBlue = 0x65FFFE;
  const std::vector<uint32_t> green = {kMove, kAim, kShot}, blue = {kMoveBlue, kAimBlue};
  struct SCell {
    const char* what;
    int x, y;
    uint32_t digit;
    const std::vector<uint32_t>* palette;
  };
  const int sx = kCorraPlan.moves[1][0], sy = kCorraPlan.moves[1][1] - 17;
  const SCell cells[] = {{"Corra's row's first move", kFirstX, kCorraRowY, kMove, &green},
                         {"Corra's row's second move", kSecondX, kCorraRowY, kMove, &green},
                         {"Corra's row's stance", OrderX(2), kCorraRowY, kAim, &green},
                         {"Corra's row's shot", OrderX(3), kCorraRowY, kShot, &green},
                         {"Corra's stack's move", sx, sy, kMove, &green},
                         {"Corra's stack's stance", sx, sy - 32, kAim, &green},
                         {"Corra's stack's shot", sx, sy - 64, kShot, &green},
                         {"Wren's row's first move", kFirstX, kWrenRowY, kMoveBlue, &blue},
                         {"Wren's row's second move", kSecondX, kWrenRowY, kMoveBlue, &blue},
                         {"Wren's row's stance", OrderX(2), kWrenRowY, kAimBlue, &blue},
                         {"Wren's row's shot", OrderX(3), kWrenRowY, kMoveBlue, &blue}};
  for (const SCell& c : cells) {
    SCOPED_TRACE(c.what);
    for (const uint32_t digit : *c.palette) {
      const int count = Near(before, digit, c.x - 16, c.y - 16, c.x + 16, c.y + 16);
      if (digit == c.digit)
        EXPECT_GT(count, 20) << std::hex << digit;
      else
        EXPECT_EQ(count, 0) << std::hex << digit;
    }
    EXPECT_EQ(Near(after, c.digit, c.x - 16, c.y - 16, c.x + 16, c.y + 16), 0);
  }
  // Wren's four cells and her stack at her second destination, blue.
  struct Box {
    const char* what;
    int x0, y0, x1, y1;
  };
  const int wx = kWrenPlan.moves[1][0], wy = kWrenPlan.moves[1][1] - 17;
  const Box boxes[] = {{"Wren's row", kFirstX - 12, kWrenRowY - 12, OrderX(3) + 12, kWrenRowY + 12},
                       {"Wren's stack", wx - 16, wy - 80, wx + 16, wy + 16}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.what);
    EXPECT_GT(Bluish(before, b.x0, b.y0, b.x1, b.y1), 400);
    EXPECT_LT(Bluish(after, b.x0, b.y0, b.x1, b.y1), 10);
  }
  // The link's bar over the second column of both rows, not over the first.
  for (const int row : {kCorraRowY, kWrenRowY}) {
    const uint32_t bar = before.At(kSecondX, row - 16), plain = before.At(kFirstX, row - 16);
    EXPECT_GT(int(bar >> 16 & 0xFF), int(plain >> 16 & 0xFF) + 60) << std::hex << bar << " " << plain;
  }
  // Corra's path: the green of the path preview a quarter of the way between her two destinations.
  const int px = (3 * kCorraPlan.moves[0][0] + kCorraPlan.moves[1][0]) / 4,
            py = (3 * kCorraPlan.moves[0][1] + kCorraPlan.moves[1][1]) / 4;
  EXPECT_GT(Leaning(before, 1, px - 9, py - 9, px + 9, py + 9), 10);
  EXPECT_EQ(Leaning(after, 1, px - 9, py - 9, px + 9, py + 9), 0);
}

// The minimap in the frames of the pause and after the walk: each soldier of the squad has his dot where
// his level position lies on the world map around the harbour. The harbour is sector 1 of the sample's
// world (its area 960, 1440, 960 x 720 about the map point 1440, 1800), its logic box x 0..300, z 0..200
// about the level point 150, 100, a map unit ten level units, the level's z along the map's x: the squad's
// own map position, the mean of its soldiers', tells that the rules place them so. The minimap shows the
// map about its centre at size x zoom pixels over the map's span, turned with the camera.
TEST(PlanningModeHarbourGL, TheMinimapShowsEachSoldierWhereHeStands) {
  const auto dumps = KeptDumps();
  ASSERT_GE(dumps.size(), 2u);
  const auto toMap = [](float x, float z) {
    return std::pair<float, float>{1440.0f + (z - 100.0f) * 0.1f, 1800.0f + (x - 150.0f) * 0.1f};
  };
  const std::regex soldier("soldier [0-9]+ (.+) side 0 at (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) health .*");
  for (size_t d = 0; d < 2; ++d) {
    SCOPED_TRACE(d == 0 ? "in the pause" : "after the walk");
    ProgramRun::SPicture shot;
    ASSERT_TRUE(KeptFrame(d, &shot));
    std::string minimap, squad;
    std::vector<std::pair<std::string, std::pair<float, float>>> soldiers;
    for (const std::string& line : dumps[d]) {
      std::smatch m;
      if (std::regex_match(line, m, soldier))
        soldiers.push_back({m[1], toMap(std::stof(m[2]), std::stof(m[4]))});
      if (line.rfind("minimap ", 0) == 0) minimap = line;
      if (line.rfind("squad 0 at ", 0) == 0) squad = line;
    }
    ASSERT_EQ(soldiers.size(), 4u);
    float sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(squad.c_str(), "squad 0 at %f %f", &sx, &sy), 2) << squad;
    float mx = 0, my = 0;
    for (const auto& s : soldiers) mx += s.second.first / 4, my += s.second.second / 4;
    EXPECT_NEAR(sx, mx, 0.1f);
    EXPECT_NEAR(sy, my, 0.1f);
    float zoom = 0, cx = 0, cy = 0, spanX = 0, spanY = 0, size = 0, turn = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(minimap.c_str(),
                          "minimap zoom %f centre %f %f span %f %f size %f at %d %d %d %d rotation %f", &zoom,
                          &cx, &cy, &spanX, &spanY, &size, &left, &top, &right, &bottom, &turn),
              11)
        << minimap;
    const float c = std::cos(-turn), s = std::sin(-turn);
    for (const auto& [name, at] : soldiers) {
      SCOPED_TRACE(name);
      const float dx = (at.first - cx) * size * zoom / spanX, dy = (at.second - cy) * size * zoom / spanY;
      const int x = int(std::lround((left + right) * 0.5f + dx * c - dy * s)),
                y = int(std::lround((top + bottom) * 0.5f + dx * s + dy * c));
      // A dot: blue or, for the soldier the mouse holds, a light green (the dark green of the fields is
      // not), each blinking towards white; the map under it (grey ground, red roofs, green fields, a pale
      // road, the view's thin lines) is none of them. The dot covers most of the box about his point.
      int dot = 0;
      for (int py = y - 3; py <= y + 3; ++py)
        for (int px = x - 3; px <= x + 3; ++px) {
          const uint32_t p = shot.At(px, py);
          const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
          dot += (b > 120 && b > r + 40) || (g > 150 && g > r + 60 && g > b + 60) ||
                 (r > 230 && g > 230 && b > 230);
        }
      EXPECT_GE(dot, 30) << "at " << x << ", " << y;
    }
  }
}
