// The laptop as a player walks it: the built game program on the built sample in fresh folders, driven by
// an input script: from "New game" the starting team's laptop, the agency's cards and the hiring calls, a
// mail read, the laptop closed and the campaign begun; on the scenario driver's savegames the map's laptop
// hiring the rest of the driver's four, and the weapon shop ordering where the squad holds a base. Checked
// from outside: the exit status, the checkpoint log, the state dumps and saved frames. The four calls are
// split over two runs, each within its time on one processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::Layout;
using ProgramRun::Press;
using ProgramRun::SPicture;

using namespace ProgramRun::Templates;
constexpr int kSettle = 300, kFade = 40;
// A hiring call rings and connects for five seconds of the game's time before the mercenary talks.
constexpr int kConnect = 330;
// The screen's centre, around which the laptop's pages lay their rows and cards.
constexpr int kCx = ProgramRun::kWidth / 2, kCy = ProgramRun::kHeight / 2;

std::string Field(const std::vector<std::string>& dump, const std::string& word) {
  for (const std::string& line : dump)
    if (line.rfind(word + " ", 0) == 0) return line.substr(word.size() + 1);
  return {};
}
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
int Count(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return std::regex_match(l, re); }));
}

double Channel(uint32_t c, int shift) {
  const double v = double((c >> shift) & 0xFF) / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(uint32_t c) {
  return 0.2126 * Channel(c, 16) + 0.7152 * Channel(c, 8) + 0.0722 * Channel(c, 0);
}
double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The strongest contrast inside the rectangle against the colour at its corner (the face the text stands on).
double TextContrast(const SPicture& p, int left, int top, int right, int bottom) {
  const uint32_t face = p.At(left, top);
  double best = 1.0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) best = std::max(best, Contrast(p.At(x, y), face));
  return best;
}

class LaptopProgramGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    ASSERT_TRUE(Layout().Loaded()) << "the sample's template library is built with the tests";
  }
};

// One call through the agency: the laptop from the status panel, the agency's tab, the card, the contact,
// and the answers: hire, then the second answer until the call is over (it confirms a hire after a remark,
// ends a call that is done and closes the dialogue once it ended): two after a plain hire, three after a
// remark.
void Call(CScript& s, int card, int answers, int panelX = 0, int panelY = 0) {
  const auto [lx, ly] = Layout().Centre(kStatusPanel, "GLOB_Laptop");
  s.Click(lx + panelX, ly + panelY);
  s.Idle(30);
  Press(s, kLaptop, "LT_VMA");
  s.Idle(10);
  s.Click(kCx - 110 + 88 * card + 42, kCy - 218 + 38);
  s.Idle(10);
  Press(s, kAgencyDetails, "MDET_ContactButton");
  s.Idle(kConnect);
  Press(s, kDialog, "DIALOG_Option1");
  for (int i = 0; i < answers; ++i) {
    s.Idle(30);
    Press(s, kDialog, "DIALOG_Option2");
  }
  s.Idle(30);
  // The call over, the laptop is back on the agency's page; Escape closes it.
  s.Key("ESCAPE");
  s.Idle(kFade);
}

// The scenario driver's run of the statements: the money after each of its hires, in order.
std::vector<int64_t> DriverMoney(const std::string& statements) {
  CRunFolder driver("laptop-driver");
  std::ofstream(driver.Root() / "hires.txt") << "Seed(4242)\nDifficulty(0)\nNewGame()\n" << statements;
  const char* source = std::getenv("EF_SOURCE_DIR");
  EXPECT_EQ(ProgramRun::RunProgram({EF_RULESRUN, "--sample", std::string(source ? source : ".") + "/sample",
                                    (driver.Root() / "hires.txt").string()},
                                   driver.Root(), driver.Root() / "run.log"),
            0)
      << driver.Log();
  std::vector<int64_t> money;
  for (const std::string& line : ProgramRun::Lines(driver.Log())) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("new game .* money ([0-9]+).*|hired .* money ([0-9]+).*")))
      money.push_back(std::stoll(m[1].matched ? m[1].str() : m[2].str()));
  }
  return money;
}

// From "New game": the starting team's laptop, the first two of the driver's four hired by their calls (the
// other two follow on a savegame, below), a mail read, the laptop closed and the campaign begun with them.
TEST_F(LaptopProgramGL, TheStartingTeamsLaptopHiresByTheAgencysCallsAndReadsAMail) {
  // What the driver's hires cost: the fees of the same two.
  const std::vector<int64_t> driver = DriverMoney("Hire(\"Wren Calloway\")\nHire(\"Ansel Brook\")\n");
  ASSERT_EQ(driver.size(), 3u);

  CRunFolder run("laptop-hires");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_NewGame");
  s.Idle(kFade);
  Press(s, kPreGame, "PREGAME_AcceptOptions");
  s.Idle(150);
  s.Key("F12");
  // The cards stand by price: Wren, Dorran, Corra, Ansel.
  Call(s, 0, 2);
  Call(s, 3, 2);
  // A mail read: the newest first, opened from its row, closed by the reader's button.
  Press(s, kStatusPanel, "GLOB_Laptop");
  s.Idle(kFade);
  Press(s, kLaptop, "LT_EMails");
  s.Idle(10);
  s.Click(kCx + 105, kCy - 290 + 12);
  s.Idle(150);
  const int mailFrame = s.Pumps();
  s.Click(kCx - 275 + 665, kCy - 320 + 616);
  s.Idle(10);
  Press(s, kLaptop, "LT_VMA");
  s.Move(30, 700);
  s.Idle(150);
  const int agencyFrame = s.Pumps();
  Press(s, kLaptop, "LT_Close");
  s.Idle(kFade);
  // Opened again and closed by a quick tap of Escape: the starting team's screen takes the next click.
  Press(s, kStatusPanel, "GLOB_Laptop");
  s.Idle(kFade);
  s.Key("ESCAPE", 1);
  s.Idle(kFade);
  Press(s, kGameStart, "GSTART_StartButton");
  s.Idle(kFade);
  s.Key("F12");
  ASSERT_EQ(run.Run(s, {mailFrame, agencyFrame}, ProgramRun::PlayedData(), s.Pumps() + 100), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const std::vector<std::vector<std::string>> dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 2u) << Joined(events);
  EXPECT_EQ(Field(dumps[0], "module"), "game start");
  EXPECT_EQ(Field(dumps[0], "roster"), "");
  // Each call ends back in the laptop: opened for the call, again when it is over, once for the mail and
  // once more for the tap of Escape, which closes it and leaves the Start button working.
  EXPECT_EQ(Count(events, "overlay opened laptop"), 6) << Joined(events);
  const auto begun = std::find(events.begin(), events.end(), "module strategic map");
  ASSERT_NE(begun, events.end()) << Joined(events);
  ASSERT_GE(begun - events.begin(), 2) << Joined(events);
  EXPECT_EQ(*(begun - 1), "overlay closed laptop") << Joined(events);
  EXPECT_EQ(*(begun - 2), "overlay opened laptop") << Joined(events);
  EXPECT_EQ(Count(events, "overlay opened dialog.*"), 2) << Joined(events);
  for (size_t i = 0; i + 1 < events.size(); ++i)
    if (std::regex_match(events[i], std::regex("overlay closed dialog.*")))
      EXPECT_EQ(events[i + 1], "overlay opened laptop") << Joined(events);
  // Begun with the two, in the order of their calls, their fees paid as the driver pays them (the program's
  // new game and the driver's start with the money of their own settings).
  const std::vector<std::string>& last = dumps.back();
  EXPECT_EQ(Field(last, "module"), "strategic map") << Joined(last);
  EXPECT_EQ(Field(last, "roster"), "Wren Calloway Ansel Brook");
  ASSERT_FALSE(Field(dumps[0], "money").empty());
  ASSERT_FALSE(Field(last, "money").empty());
  EXPECT_EQ(std::stoll(Field(dumps[0], "money")) - std::stoll(Field(last, "money")), driver[0] - driver[2])
      << Joined(last);

  // The pictures: the reader open over the list, the agency with its cards, their texts legible.
  SPicture mail, agency;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(mailFrame), mailFrame, &mail));
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(agencyFrame), agencyFrame, &agency));
  // The laptop's dark face covers the screen (the starting team is not seen through it).
  for (const auto& [x, y] : {std::pair{300, 600}, {1260, 700}}) {
    EXPECT_LT(Luminance(agency.At(x, y)), 0.05) << x << "," << y;
    EXPECT_LT(Luminance(mail.At(x, y)), 0.05) << x << "," << y;
  }
  // The reader's subject and body (in the middle of its plate), the agency's title and the first card's name.
  const int popupLeft = kCx - 275, popupTop = kCy - 320;
  EXPECT_GE(TextContrast(mail, popupLeft + 130, popupTop + 50, popupLeft + 400, popupTop + 74), 4.5);
  EXPECT_GE(TextContrast(mail, popupLeft + 28, popupTop + 330, popupLeft + 500, popupTop + 350), 4.5);
  EXPECT_LT(Luminance(mail.At(popupLeft + 8, popupTop + 300)), 0.05);
  EXPECT_GE(TextContrast(agency, kCx - 110, kCy - 218 + 74, kCx - 26, kCy - 218 + 94), 4.5);
  const auto [tx, ty] = Layout().Centre(kAgency, "VMA_Title");
  EXPECT_GE(TextContrast(agency, tx - 150, ty - 14, tx + 150, ty + 14), 4.5);
  // A hired mercenary's card carries its status plate over the portrait; the third card's does not.
  EXPECT_LT(Luminance(agency.At(kCx - 110 + 6, kCy - 218 + 38)), 0.05);
  EXPECT_GT(Luminance(agency.At(kCx - 110 + 2 * 88 + 10, kCy - 218 + 38)), 0.2);
  // Without a base the shop's tab is disabled: its label greyed, the agency's plain.
  const auto [sx, sy] = Layout().Centre(kLaptop, "LT_Shop");
  const auto [ax, ay] = Layout().Centre(kLaptop, "LT_Financial");
  EXPECT_LT(TextContrast(agency, sx - 60, sy - 10, sx + 60, sy + 10),
            TextContrast(agency, ax - 60, ay - 10, ax + 60, ay + 10) - 1.0);
}

// On the driver's savegame with Wren and Ansel hired and the opening ended, the map's laptop calls the other
// two: Dorran, who remarks on Ansel and is confirmed by the second answer, and Corra. The world then holds
// the driver's four and the money the driver's same four hires leave.
TEST_F(LaptopProgramGL, TheMapsLaptopHiresTheOtherTwoAndTheWorldEqualsTheDriversFour) {
  const std::vector<int64_t> driver = DriverMoney(
      "Hire(\"Wren Calloway\")\nHire(\"Ansel Brook\")\nEndOpening()\nHire(\"Dorran Pike\")\nHire(\"Corra "
      "Fenn\")\n");
  ASSERT_EQ(driver.size(), 5u);
  CRunFolder run("laptop-four");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(EF_LAPTOP_MAP_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kSettle);
  s.Key("F12");
  // The map places the status panel 272 from the right, 10 from the top.
  Call(s, 1, 3, ProgramRun::kWidth - 272, 10);
  Call(s, 2, 2, ProgramRun::kWidth - 272, 10);
  s.Key("F12");
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 100), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 2u) << Joined(events);
  EXPECT_EQ(Field(dumps[0], "module"), "strategic map");
  EXPECT_EQ(Field(dumps[0], "roster"), "Wren Calloway Ansel Brook");
  EXPECT_EQ(Field(dumps[1], "roster"), "Wren Calloway Ansel Brook Dorran Pike Corra Fenn") << Joined(events);
  EXPECT_EQ(Field(dumps[1], "money"), std::to_string(driver.back())) << Joined(dumps[1]);
}

// On the driver's savegame with a base held the shop's tab is open: the first weapon of its catalogue,
// one unit, the order form, express delivery, sent; the world has the order on its way, paid.
TEST_F(LaptopProgramGL, TheShopSendsAnExpressOrderWhereASquadHoldsABase) {
  CRunFolder run("laptop-shop");
  // The checks read the world and the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.PutSavegames(EF_LAPTOP_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  // Loaded, the squad stands in its base's level again: the combat screen shows the status panel at the
  // top left.
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kSettle);
  s.Key("F12");
  Press(s, kStatusPanel, "GLOB_Laptop");
  s.Idle(kFade);
  Press(s, kLaptop, "LT_Shop");
  s.Idle(10);
  // The catalogue opens on its weapons; the first cell's icon chooses it.
  s.Click(kCx - 271 + 47, kCy - 200 + 25);
  s.Idle(5);
  Press(s, kShop, "SHOP_Add");
  s.Idle(5);
  Press(s, kShop, "SHOP_ToOrder");
  s.Idle(10);
  Press(s, kOrderForm, "SOFORM_Express");
  s.Idle(5);
  Press(s, kOrderForm, "SOFORM_Send");
  s.Idle(kSettle);
  const int sentFrame = s.Pumps();
  s.Key("F12");
  ASSERT_EQ(run.Run(s, {sentFrame}, ProgramRun::PlayedData(), s.Pumps() + 100), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 2u) << Joined(events);
  EXPECT_EQ(Field(dumps[0], "module"), "combat");
  EXPECT_EQ(Field(dumps[0], "orders"), "") << Joined(dumps[0]);
  EXPECT_EQ(Field(dumps[1], "orders"), "express 1") << Joined(dumps[1]);
  const int64_t before = std::stoll(Field(dumps[0], "money")), after = std::stoll(Field(dumps[1], "money"));
  // A weapon and its express shipping, at least the rate once.
  EXPECT_LE(after, before - 180 - 1) << Joined(dumps[1]);
  SPicture sent;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(sentFrame), sentFrame, &sent));
  // The form stands after the sending: the note that the order is on its way, legible on the form, and the
  // emptied order's first row gone.
  const CUIRect note = Layout().Rect(kOrderForm, "SOFORM_Warning");
  EXPECT_GE(TextContrast(sent, note.left, note.top, note.right, note.bottom), 4.5);
  EXPECT_LT(TextContrast(sent, kCx - 270, kCy - 124, kCx + 200, kCy - 108), 1.5);
}

}  // namespace
