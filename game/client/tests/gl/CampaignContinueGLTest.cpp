// The world a step of the sample campaign saved, reloaded by "Continue": the short script
// sample/scenarios/campaign-continue.input clicks the main menu's Continue on the savegames the step's
// window run left and dumps the state. The world's hash the program logs once the load is done is the one
// it logged when the step saved. Played headless and in a 1280 x 720 window under an X server.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::Layout;

constexpr int32_t kMainStart = 186, kStrategicMap = 13;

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

// The first "world hash" line after the last line of the log matching the pattern, or empty.
std::string HashAfterLast(const std::vector<std::string>& events, const std::regex& pattern) {
  std::string hash;
  bool after = false;
  for (const std::string& line : events) {
    if (std::regex_match(line, pattern)) {
      after = true;
      hash.clear();
    } else if (after && line.rfind("world hash ", 0) == 0) {
      hash = line.substr(11);
      after = false;
    }
  }
  return hash;
}

class CampaignContinue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Layout().Loaded()) << "the sample's template library is built with the tests";
    ASSERT_EQ(ProgramRun::PlayedMissing(), "");
  }

  // Continues the savegames the step's window run left, headless or in the window: the run's state dump
  // (empty when there is none). The hash of the step's save and of the load go to the two strings. The save
  // is the step's last one, or with upTo the one numbered so: the savegames after it are left out, and
  // Continue loads it as the newest.
  std::vector<std::string> ContinueStep(const std::string& step, bool headless, std::string* saved,
                                        std::string* loaded, int upTo = -1) {
    const fs::path chain = fs::path(EF_CAMPAIGN_DIR) / step;
    const std::vector<std::string> before = ProgramRun::Lines(ProgramRun::ReadFile(chain / "events.txt"));
    *saved = HashAfterLast(before, std::regex(upTo < 0 ? std::string("saved [0-9]+ day .*")
                                                       : "saved " + std::to_string(upTo) + " day .*"));
    EXPECT_TRUE(fs::is_directory(chain / "saves") && !saved->empty())
        << "the campaign's " << step << " step left no savegames or no saved world's hash in " << chain
        << "\n"
        << Joined(before);
    if (saved->empty()) return {};
    m_folder = std::make_unique<CRunFolder>("campaign-continue-" + step + (headless ? "-headless" : ""));
    m_folder->PutSavegames(chain / "saves");
    for (const auto& entry : fs::directory_iterator(m_folder->DocumentsFolder())) {
      int number = -1;
      if (upTo >= 0 && std::sscanf(entry.path().filename().c_str(), "savegame%d.dat", &number) == 1 &&
          number > upTo)
        fs::remove(entry.path());
    }
    const int exit = m_folder->RunCampaign(
        EF_CONTINUE_SCRIPT, headless,
        headless ? std::vector<std::string>{} : std::vector<std::string>{"--frames", "1200"});
    EXPECT_EQ(exit, 0) << m_folder->Log();
    EXPECT_EQ(m_folder->Log().find("AddressSanitizer"), std::string::npos) << m_folder->Log();
    *loaded = HashAfterLast(m_folder->Events(), std::regex("loaded day .*"));
    const auto dumps = m_folder->Dumps();
    // The script's dump, then the one at exit.
    EXPECT_EQ(dumps.size(), 2u) << Joined(m_folder->Events());
    return dumps.empty() ? std::vector<std::string>{} : dumps.front();
  }

  std::unique_ptr<CRunFolder> m_folder;
};

// The script clicks where the sample's layout puts the menu's Continue.
TEST_F(CampaignContinue, TheScriptClicksContinue) {
  const CUIRect button = Layout().Rect(kMainStart, "MAIN_ContinueGame");
  int moves = 0;
  for (const std::string& line : ProgramRun::Lines(ProgramRun::ReadFile(EF_CONTINUE_SCRIPT))) {
    std::istringstream in(line);
    std::string word;
    int x = 0, y = 0;
    if (!(in >> word) || word != "move" || !(in >> x >> y)) continue;
    ++moves;
    EXPECT_TRUE(x > button.left && x < button.right && y > button.top && y < button.bottom)
        << line << " is off Continue at " << button.left << "," << button.top << " .. " << button.right << ","
        << button.bottom;
  }
  EXPECT_EQ(moves, 1);
}

// The four hired and saved from the map's menu: Continue loads that savegame onto the map, with the world
// that was saved.
TEST_F(CampaignContinue, HiresHeadless) {
  std::string saved, loaded;
  const std::vector<std::string> dump = ContinueStep("hires", true, &saved, &loaded);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(loaded, saved) << Joined(m_folder->Events());
  EXPECT_EQ(Field(dump, "module"), "strategic map") << Joined(dump);
  EXPECT_EQ(Field(dump, "roster"), "Wren Calloway Ansel Brook Dorran Pike Corra Fenn");
}

TEST_F(CampaignContinue, HiresWindow) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  std::string saved, loaded;
  const std::vector<std::string> dump = ContinueStep("hires", false, &saved, &loaded);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(loaded, saved) << Joined(m_folder->Events());
  EXPECT_EQ(Field(dump, "module"), "strategic map") << Joined(dump);
}

// The state dump only looks: on the map with its time paused, two dumps a second apart see one world.
TEST_F(CampaignContinue, TwoDumpsOfAPausedMapSeeOneWorld) {
  const fs::path saves = fs::path(EF_CAMPAIGN_DIR) / "hires" / "saves";
  ASSERT_TRUE(fs::is_directory(saves)) << "the campaign's hires step left no savegames in " << saves;
  m_folder = std::make_unique<CRunFolder>("campaign-continue-paused");
  m_folder->PutSavegames(saves);
  const auto [x, y] = Layout().Centre(kStrategicMap, "MAIN_TimePause");
  std::string script = ProgramRun::ReadFile(EF_CONTINUE_SCRIPT);
  script += "move " + std::to_string(x) + " " + std::to_string(y) + "\nPUMP\ndown L\nPUMP\nup L\nwait 3\n";
  for (int look = 0; look < 2; ++look) script += "wait 60\nkey F12 down\nPUMP\nkey F12 up\nPUMP\n";
  std::ofstream(m_folder->Root() / "input.txt") << script;
  const int exit = m_folder->RunCampaign(m_folder->Root() / "input.txt", true);
  ASSERT_EQ(exit, 0) << m_folder->Log();
  const auto dumps = m_folder->Dumps();
  ASSERT_EQ(dumps.size(), 4u) << m_folder->Log();
  EXPECT_EQ(Field(dumps[1], "compression"), "0") << Joined(dumps[1]);
  EXPECT_EQ(Field(dumps[1], "hash"), Field(dumps[2], "hash"));
}

// The route step's encounter autosave, made as the garrison met the squad (the level's own quicksave that
// follows it left out): Continue loads that world, whose level is entered after it.
TEST_F(CampaignContinue, RouteAutosaveHeadless) {
  const std::vector<std::string> events =
      ProgramRun::Lines(ProgramRun::ReadFile(fs::path(EF_CAMPAIGN_DIR) / "route" / "events.txt"));
  int autosave = -1;
  for (size_t i = 0; i + 1 < events.size() && autosave < 0; ++i)
    if (events[i].rfind("encounter day ", 0) == 0)
      std::sscanf(events[i + 1].c_str(), "saved %d day", &autosave);
  ASSERT_GE(autosave, 0) << "no autosave follows the encounter\n" << Joined(events);
  std::string saved, loaded;
  const std::vector<std::string> dump = ContinueStep("route", true, &saved, &loaded, autosave);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(loaded, saved) << Joined(m_folder->Events());
}

// The route step's last save is the harbour level's quicksave, made as the level began: Continue loads it
// into the combat screen with the level that was saved.
TEST_F(CampaignContinue, RouteHeadless) {
  std::string saved, loaded;
  const std::vector<std::string> dump = ContinueStep("route", true, &saved, &loaded);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(loaded, saved) << Joined(m_folder->Events());
}

// The play's last save, made from the map's menu after the won harbour was looted and left: started again,
// Continue loads that world onto the map, the survivors with what they took.
TEST_F(CampaignContinue, AfterHeadless) {
  std::string saved, loaded;
  const std::vector<std::string> dump = ContinueStep("after", true, &saved, &loaded);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(loaded, saved) << Joined(m_folder->Events());
  EXPECT_EQ(Field(dump, "module"), "strategic map") << Joined(dump);
  const fs::path chain = fs::path(EF_CAMPAIGN_DIR) / "after";
  EXPECT_EQ(Field(dump, "roster"), ProgramRun::Lines(ProgramRun::ReadFile(chain / "roster.txt")).at(0));
  std::string packs;
  for (const std::string& line : dump)
    if (line.rfind("pack ", 0) == 0) packs += line + "\n";
  EXPECT_EQ(packs, ProgramRun::ReadFile(chain / "packs.txt"));
}

TEST_F(CampaignContinue, AfterWindow) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  std::string saved, loaded;
  const std::vector<std::string> dump = ContinueStep("after", false, &saved, &loaded);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(loaded, saved) << Joined(m_folder->Events());
  EXPECT_EQ(Field(dump, "module"), "strategic map") << Joined(dump);
}

}  // namespace
