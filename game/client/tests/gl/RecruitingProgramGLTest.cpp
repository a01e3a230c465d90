// Recruiting a character in the running game, as a player walks it: the tutorial from the main menu, the
// squad's first soldier chosen by his key, and a right click on the fisherman Orrin, who stands a few steps
// away, sends him over to talk. The first talk offers Orrin's quest and it is taken; the second reports it
// done, which is what makes Orrin willing to join; the third is his recruiting conversation, answered yes.
// Checked from outside: the checkpoint log (the orders, each dialogue's opening and closing, the hire),
// the state dumps (the roster, Orrin's side) and frames of the dialogues.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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
using ProgramRun::TextContrast;

using namespace ProgramRun::Templates;
// Where the tutorial's camera shows Orrin's body at the start, as a run of the same start found it.
constexpr int kOrrinX = 687, kOrrinY = 403;

// Onto the point, let the level see the pointer rest there, then press and release.
void Point(CScript& s, int x, int y, const std::string& button) {
  s.Move(x, y);
  s.Idle(6);
  s.Down(button);
  s.Idle(button == "R" ? 0 : 2);
  s.Up(button);
  s.Idle(20);
}

// A right click on Orrin, then the time the soldier takes to step over (or, beside him already, to turn to
// him) and open the dialogue, whose first answers show 0.4 s later.
void TalkToOrrin(CScript& s, int pumps) {
  Point(s, kOrrinX, kOrrinY, "R");
  s.Idle(pumps);
}

void Answer(CScript& s, const char* option) {
  Press(s, kDialog, option);
  s.Idle(30);
}

std::vector<int> FindAll(const std::vector<std::string>& lines, const std::string& text) {
  std::vector<int> found;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) found.push_back(int(i));
  return found;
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

TEST(RecruitingProgramGL, TheTutorialsFishermanHeardOutAndAnsweredJoinsTheSquad) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(Layout().Loaded());
  CRunFolder run("recruiting");
  // The checks read the world and the frames of the dumps: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  CScript s;
  s.Idle(300);
  Press(s, kMainStart, "MAIN_PlayTutorial");
  s.Idle(40);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(180);
  s.Key("F12");
  s.Key("1");
  s.Idle(10);
  // The quest: its page's first answer takes it, the second closes.
  TalkToOrrin(s, 200);
  Answer(s, "DIALOG_Option1");
  Answer(s, "DIALOG_Option2");
  // Reported done: the report, then the close.
  TalkToOrrin(s, 120);
  Answer(s, "DIALOG_Option2");
  Answer(s, "DIALOG_Option2");
  // Recruited: yes, then the close.
  TalkToOrrin(s, 120);
  s.DumpWithPicture();
  Answer(s, "DIALOG_Option1");
  Answer(s, "DIALOG_Option2");
  s.Idle(30);
  s.DumpWithPicture();
  // Out by the status panel's Options, Quit, Yes and the menu's Quit.
  ProgramRun::QuitFromTheGame(s, ProgramRun::EStatusPanel::kTopLeft);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 3000), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 3u) << Joined(events) << run.Log();
  EXPECT_EQ(Line(dumps[0], "module"), "module combat") << Joined(dumps[0]);
  // Three talks, each the soldier's order and a dialogue opened and closed; the hire comes with the last.
  EXPECT_EQ(FindAll(events, "order Belgrin command 14").size(), 3u) << Joined(events);
  const std::vector<int> opened = FindAll(events, "overlay opened dialog");
  const std::vector<int> closed = FindAll(events, "overlay closed dialog");
  ASSERT_EQ(opened.size(), 3u) << Joined(events);
  ASSERT_EQ(closed.size(), 3u) << Joined(events);
  const std::vector<int> hired = FindAll(events, "hired Orrin");
  ASSERT_EQ(hired.size(), 1u) << Joined(events);
  EXPECT_GT(hired[0], opened[2]) << Joined(events);
  // The combat log tells of him joining, by his name.
  EXPECT_EQ(FindAll(events, "log 17 Orrin has joined the squad").size(), 1u) << Joined(events);
  // Before his last answer the roster is the tutorial's squad; after it, Orrin is on it and on the
  // player's side.
  EXPECT_EQ(Line(dumps[0], "roster"), "roster Mazzor Tavrik Ruskell Belgrin") << Joined(dumps[0]);
  EXPECT_EQ(Line(dumps[1], "roster"), "roster Mazzor Tavrik Ruskell Belgrin") << Joined(dumps[1]);
  EXPECT_EQ(Line(dumps[2], "roster"), "roster Mazzor Tavrik Ruskell Belgrin Orrin") << Joined(dumps[2]);
  bool onSide = false;
  for (const std::string& line : dumps[2])
    onSide = onSide || (line.find(" Orrin side 0 ") != std::string::npos);
  EXPECT_TRUE(onSide) << Joined(dumps[2]);

  // The frame of the dump before his answer: the recruiting conversation with Orrin's portrait, his
  // question and both answers legible; of the next dump: the conversation gone.
  const auto shot = [&](int dump) {
    SPicture p;
    EXPECT_TRUE(ProgramRun::LoadPicture(run.DumpShot(dump + 1), dump + 1, &p)) << "dump " << dump;
    return p;
  };
  const SPicture asking = shot(1), gone = shot(2);
  ASSERT_FALSE(asking.rgb.empty() || gone.rgb.empty());
  for (const char* element : {"DIALOG_Text", "DIALOG_Option1", "DIALOG_Option2", "DIALOG_NameOther"})
    EXPECT_GE(TextContrast(asking, Layout().Rect(kDialog, element)), 4.5) << element;
  const CUIRect portrait = Layout().Rect(kDialog, "DIALOG_PortraitOther");
  // His head, light on the dark plate, where an empty frame would be all plate.
  EXPECT_GE(TextContrast(asking, portrait), 4.5);
  const CUIRect yes = Layout().Rect(kDialog, "DIALOG_Option1");
  EXPECT_NE(ChannelSum(asking, yes), ChannelSum(gone, yes));
}

}  // namespace
