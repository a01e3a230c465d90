// The laptop as a player walks it: the built game program on the built sample in fresh folders, driven by
// an input script from "New game": the starting team's laptop, the agency's cards and the hiring calls of
// the four mercenaries the scenario driver hires, a mail read, the laptop closed and the campaign begun.
// Checked from outside: the exit status, the checkpoint log, the state dumps and saved frames.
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

enum : int32_t {
  kStatusPanel = 14,
  kMainStart = 186,
  kPreGame = 178,
  kGameStart = 175,
  kLaptop = 8,
  kAgencyDetails = 24,
  kDialog = 143,
  kShop = 104,
  kOrderForm = 105,
};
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
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}
int Count(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, re); }));
}

double Channel(uint32_t c, int shift) {
  const double v = double((c >> shift) & 0xFF) / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(uint32_t c) { return 0.2126 * Channel(c, 16) + 0.7152 * Channel(c, 8) + 0.0722 * Channel(c, 0); }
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
  static fs::path SampleData() { return fs::absolute(EF_SAMPLE_DATA_DIR); }
};

// One call through the agency: the laptop from the status panel, the agency's tab, the card, the contact,
// and the answers: hire, then the second answer until the call is over (it confirms a hire after a remark,
// ends a call that is done and closes the dialogue once it ended): two after a plain hire, three after a
// remark.
void Call(CScript& s, int card, int answers) {
  Press(s, kStatusPanel, "GLOB_Laptop");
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
}

TEST_F(LaptopProgramGL, TheAgencyHiresTheDriversFourByTheirCallsAndTheCampaignBeginsWithThem) {
  // What the scenario driver's four hires leave: its log's last money.
  CRunFolder driver("laptop-driver");
  std::ofstream(driver.Root() / "hires.txt")
      << "Seed(4242)\nDifficulty(0)\nNewGame()\nHire(\"Ansel Brook\")\nHire(\"Corra Fenn\")\n"
         "Hire(\"Dorran Pike\")\nHire(\"Wren Calloway\")\n";
  const char* source = std::getenv("EF_SOURCE_DIR");
  ASSERT_EQ(ProgramRun::RunProgram({EF_RULESRUN, "--sample", std::string(source ? source : ".") + "/sample",
                                    (driver.Root() / "hires.txt").string()},
                                   driver.Root(), driver.Root() / "run.log"),
            0)
      << driver.Log();
  int64_t driverOpening = -1, driverMoney = -1;
  for (const std::string& line : ProgramRun::Lines(driver.Log())) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("new game .* money ([0-9]+).*"))) driverOpening = std::stoll(m[1]);
    if (std::regex_match(line, m, std::regex(".*hired .* money ([0-9]+).*"))) driverMoney = std::stoll(m[1]);
  }
  ASSERT_TRUE(driverOpening >= 0 && driverMoney >= 0) << driver.Log();

  CRunFolder run("laptop-hires");
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_NewGame");
  s.Idle(kFade);
  Press(s, kPreGame, "PREGAME_AcceptOptions");
  s.Idle(150);
  s.Key("F12");
  // The cards stand by price: Wren, Dorran, Corra, Ansel. Wren will not serve beside Dorran, and Dorran
  // asks a share of the island unless a man he knows is on the team: Wren, Ansel, Dorran, Corra.
  Call(s, 0, 2);
  Call(s, 3, 2);
  Call(s, 1, 3);
  Call(s, 2, 2);
  // A mail read: the newest first, opened from its row, closed by the reader's button.
  Press(s, kStatusPanel, "GLOB_Laptop");
  s.Idle(kFade);
  Press(s, kLaptop, "LT_EMails");
  s.Idle(10);
  s.Click(kCx + 105, kCy - 290 + 12);
  s.Idle(150);
  const int mailFrame = s.Pumps();
  s.Key("F12");
  s.Click(kCx - 275 + 665, kCy - 320 + 616);
  s.Idle(10);
  Press(s, kLaptop, "LT_VMA");
  s.Move(30, 700);
  s.Idle(150);
  const int agencyFrame = s.Pumps();
  Press(s, kLaptop, "LT_Close");
  s.Idle(kFade);
  Press(s, kGameStart, "GSTART_StartButton");
  s.Idle(kFade);
  s.Key("F12");
  ASSERT_EQ(run.Run(s, {mailFrame, agencyFrame}, SampleData(), s.Pumps() + 100), 0) << run.Log();

  const std::vector<std::string> events = run.Events();
  const std::vector<std::vector<std::string>> dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 3u) << Joined(events);
  EXPECT_EQ(Field(dumps[0], "module"), "game start");
  EXPECT_EQ(Field(dumps[0], "roster"), "");
  // Five openings of the laptop from the status panel, four calls.
  EXPECT_EQ(Count(events, "overlay opened laptop"), 5) << Joined(events);
  EXPECT_EQ(Count(events, "overlay opened dialog.*"), 4) << Joined(events);
  EXPECT_EQ(Field(dumps[1], "module"), "game start");
  // Begun with the four: the world's money and roster are the driver's.
  const std::vector<std::string>& last = dumps[2];
  EXPECT_NE(Field(last, "module"), "game start") << Joined(last);
  // The program's new game and the driver's start with money of their own settings: the fees paid agree.
  ASSERT_FALSE(Field(dumps[0], "money").empty());
  ASSERT_FALSE(Field(last, "money").empty());
  EXPECT_EQ(std::stoll(Field(dumps[0], "money")) - std::stoll(Field(last, "money")), driverOpening - driverMoney)
      << Joined(last);
  std::vector<std::string> roster = Words(Field(last, "roster") + " ");
  std::string names = Field(last, "roster");
  for (const char* name : {"Ansel Brook", "Corra Fenn", "Dorran Pike", "Wren Calloway"})
    EXPECT_NE(names.find(name), std::string::npos) << name << " in " << names;
  EXPECT_EQ(roster.size(), 8u) << names;

  // The pictures: the reader open over the list, the agency with its cards, their texts legible.
  SPicture mail, agency;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(mailFrame), mailFrame, &mail));
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(agencyFrame), agencyFrame, &agency));
  // The laptop's dark face covers the screen (the starting team is not seen through it).
  for (const auto& [x, y] : {std::pair{300, 600}, {1260, 700}}) {
    EXPECT_LT(Luminance(agency.At(x, y)), 0.05) << x << "," << y;
    EXPECT_LT(Luminance(mail.At(x, y)), 0.05) << x << "," << y;
  }
  // The reader's subject and body, the agency's title and the first card's name.
  const int popupLeft = kCx - 275, popupTop = kCy - 320;
  EXPECT_GE(TextContrast(mail, popupLeft + 130, popupTop + 50, popupLeft + 400, popupTop + 74), 4.5);
  // The body stands in the middle of its plate.
  EXPECT_GE(TextContrast(mail, popupLeft + 28, popupTop + 330, popupLeft + 500, popupTop + 350), 4.5);
  EXPECT_GE(TextContrast(agency, kCx - 110, kCy - 218 + 74, kCx - 26, kCy - 218 + 94), 4.5);
  const auto [tx, ty] = Layout().Centre(22, "VMA_Title");
  EXPECT_GE(TextContrast(agency, tx - 150, ty - 14, tx + 150, ty + 14), 4.5);
  // The hired mercenaries' cards carry their status plate over the portrait.
  EXPECT_LT(Luminance(agency.At(kCx - 110 + 6, kCy - 218 + 38)), 0.05);
  // The reader's face stands over the list where the list's rows would show.
  EXPECT_LT(Luminance(mail.At(popupLeft + 8, popupTop + 300)), 0.05);
}

// On the driver's savegame with a base held the shop's tab is open: the first weapon of its catalogue,
// one unit, the order form, express delivery, sent; the world has the order on its way, paid.
TEST_F(LaptopProgramGL, TheShopSendsAnExpressOrderWhereASquadHoldsABase) {
  CRunFolder run("laptop-shop");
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
  ASSERT_EQ(run.Run(s, {sentFrame}, SampleData(), s.Pumps() + 100), 0) << run.Log();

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
