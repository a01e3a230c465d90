// Planning mode in the harbour, as a player walks it: the built game program on the built sample in fresh
// folders continues the scenario driver's savegame of the harbour held (sample/scenarios/harbour-held.txt),
// pauses the level, chooses two soldiers by clicks on their bodies, queues two moves for each by right
// clicks on the ground, drags the first one's second order onto the other's second in the command lines and
// resumes. The run is played once (PlanningModeHarbourRun) and its checkpoint log, state dumps and frames
// are kept for the tests that read them.
#include <gtest/gtest.h>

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

constexpr int kMainStart = 186;
// The harbour as the savegame opens it, at 1280 x 720: Wren's body and Corra's by the crates; the command
// lines' rows (from y 480, row i from 504 + 36 i: Corra is the second of the squad, Wren the fourth) and
// the second order of a row (orders from x 336 in steps of 36).
constexpr int kWrenX = 618, kWrenY = 412, kCorraX = 657, kCorraY = 410;
constexpr int kCorraRowY = 504 + 36 * 1 + 16, kWrenRowY = 504 + 36 * 3 + 16;
constexpr int kFirstX = 336 + 16, kSecondX = 336 + 36 + 16;

// Where the kept run lies: the build's folder for it.
fs::path Kept() { return fs::path(EF_PLANNING_RUN_DIR); }

// Pressed on one point, carried in eight steps to another and let go there.
void Drag(CScript& s, int x0, int y0, int x1, int y1) {
  s.Move(x0, y0);
  s.Idle(5);
  s.Down("L");
  s.Idle(4);
  for (int i = 1; i <= 8; ++i) {
    s.Move(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
    s.Idle(1);
  }
  s.Idle(4);
  s.Up("L");
  s.Idle(30);
}

// A short right click: held longer than a fifth of a second, the button would drag the move's facing out.
void RightClick(CScript& s, int x, int y) {
  s.Move(x, y);
  s.Idle(5);
  s.Down("R");
  s.Up("R");
  s.Idle(12);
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

// The kept state dumps, each its lines after its "dump N frame F" header, and each one's F.
std::vector<std::vector<std::string>> KeptDumps(std::vector<int>* frames) {
  std::vector<std::vector<std::string>> dumps;
  for (const std::string& line : ProgramRun::Lines(ProgramRun::ReadFile(Kept() / "state.txt"))) {
    if (line.rfind("dump ", 0) == 0) {
      dumps.emplace_back();
      const size_t at = line.find(" frame ");
      frames->push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 7)));
    } else if (!line.empty() && !dumps.empty()) {
      dumps.back().push_back(line);
    }
  }
  return dumps;
}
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
int Greenish(const ProgramRun::SPicture& shot, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = shot.At(x, y);
      const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
      count += g > r + 15 && g > b + 15;
    }
  return count;
}

}  // namespace

// The whole run, played once; the tests below read what it kept.
TEST(PlanningModeHarbourRun, PlansInThePausedHarbourAndResumes) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  CRunFolder run("planning-harbour");
  run.PutSavegames(EF_HELD_SAVES_DIR);
  CScript s;
  s.Idle(300);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(300);
  s.Key("SPACE");
  s.Idle(20);
  s.Click(kWrenX, kWrenY);
  s.Idle(10);
  RightClick(s, 740, 250);
  RightClick(s, 800, 280);
  s.Click(kCorraX, kCorraY);
  s.Idle(10);
  RightClick(s, 560, 260);
  RightClick(s, 520, 300);
  s.Idle(20);
  Drag(s, kSecondX, kWrenRowY, kSecondX, kCorraRowY);
  s.Idle(20);
  s.Key("F12");
  s.Key("SPACE");
  s.Idle(150);
  s.Key("F12");
  s.Idle(10);
  std::vector<int> frames;
  for (int n = 700; n <= s.Pumps() + 400; n += 10) frames.push_back(n);
  // Loading the savegame presents frames the script does not count: the run ends a while after its end.
  ASSERT_EQ(run.Run(s, frames, fs::absolute(EF_SAMPLE_DATA_DIR), s.Pumps() + 400), 0) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  fs::remove_all(Kept());
  fs::create_directories(Kept() / "shots");
  for (const char* name : {"events.txt", "state.txt", "run.log"})
    if (fs::exists(run.Root() / name)) fs::copy_file(run.Root() / name, Kept() / name);
  for (const auto& entry : fs::directory_iterator(run.Root() / "shots"))
    fs::copy_file(entry.path(), Kept() / "shots" / entry.path().filename());
}

// Both moves of each soldier were queued while paused, the drop linked the two second moves, and once
// resumed both first moves started, then both linked ones in one step; nobody else had an order.
TEST(PlanningModeHarbourGL, TheDropLinksTheSecondMovesAndTheyStartInOneStep) {
  const std::string events = KeptEvents();
  for (const char* name : {"Wren Calloway", "Corra Fenn"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(events.find(std::string("order ") + name + " Goto queue 1"), std::string::npos) << events;
    EXPECT_NE(events.find(std::string("order ") + name + " Goto queue 2"), std::string::npos) << events;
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
  ASSERT_EQ(corra.size(), 2u) << events;
  ASSERT_EQ(wren.size(), 2u) << events;
  EXPECT_EQ(corra[1], wren[1]) << events;
}

// The dump in the pause holds both queues of two moves; the one after the resume holds them done, each
// soldier away from where he planned.
TEST(PlanningModeHarbourGL, TheQueuesWaitInThePauseAndAreWalkedAfterIt) {
  std::vector<int> frames;
  const auto dumps = KeptDumps(&frames);
  ASSERT_GE(dumps.size(), 2u);
  for (const char* name : {"Wren Calloway", "Corra Fenn"}) {
    SCOPED_TRACE(name);
    const std::string planned = SoldierLine(dumps[0], name), walked = SoldierLine(dumps[1], name);
    EXPECT_NE(planned.find(" current 32 queue 7 7"), std::string::npos) << planned;
    EXPECT_NE(walked.find(" current 32 queue"), std::string::npos) << walked;
    EXPECT_EQ(walked.find(" queue 7"), std::string::npos) << walked;
    const std::string at = " at ";
    EXPECT_NE(planned.substr(planned.find(at), 20), walked.substr(walked.find(at), 20));
  }
}

// A frame in the pause: Corra's (the current soldier's) order cells green in her row, Wren's blue in
// hers, the linked second column under its light bar and the first without it, both soldiers' stacks at
// their destinations and Corra's path drawn in green. A frame after the moves shows none of it.
TEST(PlanningModeHarbourGL, ThePlanIsDrawnInThePauseAndGoneOnceWalked) {
  std::vector<int> frames;
  const auto dumps = KeptDumps(&frames);
  ASSERT_GE(frames.size(), 2u);
  ProgramRun::SPicture before, after;
  int beforeFrame = -1, afterFrame = -1;
  for (int n = 700; n < frames[0] - 10; n += 20)
    if (ProgramRun::LoadPicture(Kept() / "shots" / ("frame-" + std::to_string(n) + ".png"), n, &before))
      beforeFrame = n;
  for (int n = frames[1] + 150; n > frames[1]; --n)
    if (ProgramRun::LoadPicture(Kept() / "shots" / ("frame-" + std::to_string(n) + ".png"), n, &after))
      afterFrame = n;
  ASSERT_GT(beforeFrame, 0) << "no frame saved in the pause";
  ASSERT_GT(afterFrame, 0) << "no frame saved after the moves";
  struct Box {
    const char* what;
    int x0, y0, x1, y1;
    bool blue;
  };
  const Box boxes[] = {
      {"Corra's first order", kFirstX - 12, kCorraRowY - 12, kFirstX + 12, kCorraRowY + 12, false},
      {"Corra's second order", kSecondX - 12, kCorraRowY - 12, kSecondX + 12, kCorraRowY + 12, false},
      {"Wren's first order", kFirstX - 12, kWrenRowY - 12, kFirstX + 12, kWrenRowY + 12, true},
      {"Wren's second order", kSecondX - 12, kWrenRowY - 12, kSecondX + 12, kWrenRowY + 12, true},
      {"Corra's stacks", 505, 230, 575, 300, false},
      {"Wren's stacks", 725, 220, 815, 280, true}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.what);
    const int shown =
        b.blue ? Bluish(before, b.x0, b.y0, b.x1, b.y1) : Greenish(before, b.x0, b.y0, b.x1, b.y1);
    const int left = b.blue ? Bluish(after, b.x0, b.y0, b.x1, b.y1) : Greenish(after, b.x0, b.y0, b.x1, b.y1);
    EXPECT_GT(shown, 100);
    EXPECT_LT(left, 10);
  }
  // The link's bar over the second column of both rows, not over the first.
  for (const int row : {kCorraRowY, kWrenRowY}) {
    const uint32_t bar = before.At(kSecondX, row - 16), plain = before.At(kFirstX, row - 16);
    EXPECT_GT(int(bar >> 16 & 0xFF), int(plain >> 16 & 0xFF) + 60) << std::hex << bar << " " << plain;
  }
  // Corra's path: the green of the path preview between her and her stacks.
  EXPECT_GT(Leaning(before, 1, 570, 280, 630, 350), 20);
  EXPECT_EQ(Leaning(after, 1, 570, 280, 630, 350), 0);
}
