// The scenario driver on the sample campaign, headless through the client system: the two harbour
// scenarios end as they state, a seed plays the same way twice and seeds matter, a game saved in the middle
// of a fight and loaded in a fresh system ends as the game that went on, and random orders break no
// invariant. The whole fights are played once each and shared (tests/shared/SharedRun.h): the tests of a
// suite named after its runs read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileInput.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/ProjectToGround.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/SampleScenario.h"
#include "tools/rulesrun/tests/shared/SharedRun.h"
#include "tools/visualwriter/CVisualSampleBuild.h"

namespace {

RulesRun::SRunResult RunChecked(const RulesRun::SScenario& scenario, RulesRun::SRunOptions options = {}) {
  options.check = true;
  RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  EXPECT_TRUE(result.ok) << result.error;
  for (const std::string& broken : result.brokenInvariants) ADD_FAILURE() << broken;
  return result;
}

// The lines that tell the level load's stages, in order.
std::vector<std::string> LoadStages(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind("load ", 0) == 0) out.push_back(line);
  return out;
}

size_t CountLines(const std::vector<std::string>& log, const std::string& part) {
  return size_t(std::count_if(log.begin(), log.end(),
                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

std::string JoinRulesRunLog(const std::vector<std::string>& log) {
  std::string text;
  for (const std::string& line : log) text += line + "\n";
  return text;
}

}  // namespace

TEST(RulesRunScenarioTest, MalformedScenariosNameTheirLine) {
  struct SCase {
    const char* text;
    const char* message;
  };
  const SCase cases[] = {
      {"NewGame()\nFly(3)\n", "line 2: unknown statement Fly"},
      {"Seed 4\n", "line 1: Seed needs its arguments in parentheses"},
      {"Hire(Ansel)\n", "line 1: Hire needs a quoted name"},
      {"// a comment\nTravel(0)\n", "line 2: Travel needs 2 numbers"},
      {"Advance(10, 20)\n", "line 1: Advance has too many arguments"},
      {"Goto(\"Ansel Brook\", 1, 2\n", "line 1: Goto has too many arguments"},
      {"(\n", "line 1: a statement must start with a keyword"},
      {"Picture(1, 2, 3, 4, 5, 6)\n", "line 1: Picture needs a quoted name"},
      {"Picture(\"a.png\", 1, 2, 3, 4, 5)\n", "line 1: Picture needs 6 numbers"},
  };
  for (const SCase& c : cases) {
    RulesRun::SScenario scenario;
    std::string error;
    EXPECT_FALSE(RulesRun::ParseScenario(c.text, scenario, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario(
      "Seed(20261217)\nDifficulty(1)\nHire(\"Corra Fenn\")\nGoto(\"Corra Fenn\", 3.5, -2)\n"
      "Expect(1, 0)\n",
      scenario, error))
      << error;
  EXPECT_EQ(scenario.seed, 20261217u);
  EXPECT_EQ(scenario.difficulty, 1);
  ASSERT_EQ(scenario.statements.size(), 5u);
  EXPECT_EQ(scenario.statements[3].words, std::vector<std::string>{"Corra Fenn"});
  EXPECT_EQ(scenario.statements[3].numbers, (std::vector<float>{3.5f, -2.0f}));
  EXPECT_EQ(scenario.expectLocation, 1);
  EXPECT_EQ(scenario.expectSide, 0);
}

// Without an X server a picture is skipped and said so; the run goes on and no file is written.
TEST(RulesRunScenarioTest, APictureWithoutDisplayIsSkipped) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario("NewGame()\nPicture(\"skipped-picture.png\", 0, 10, 0, 0, 0, 10)\n",
                                      scenario, error))
      << error;
  std::remove("skipped-picture.png");
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, RulesRun::SRunOptions());
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(CountLines(result.log, "picture skipped: no display"), 1u) << JoinRulesRunLog(result.log);
  EXPECT_FALSE(std::filesystem::exists("skipped-picture.png"));
}

// The assault as the sample plays it, with the invariant check: most of the driver's tests read this one run.
SHARED_RUN(Assault, {"harbour-assault.txt", {}})

// The harbour's terrain stands in the physics: ground under the quay at 0, and the basin's floor below
// the water, where sight and fire rays and the ground projection meet it.
[[maybe_unused]] const bool kGroundProbe =
    SharedRun::AddProbe("Assault", "ground", [](RulesRun::SRunOptions& options, std::string& finding) {
      SharedRun::OnLevelEntered(options, [&finding](Logic::BK::CSystem& rules) {
        if (!finding.empty()) return;
        const float quay = Logic::BK::ProjectToGround({30, 3, 50}).y;
        float basin = 1e9f, soldier = 1e9f;
        for (const auto& [id, player] : rules.GetLevelInstance()->GetCombat().GetPlayers()) {
          const CMatVector3 p = player->GetPosition();
          // One standing on the open quay, clear of the sheds, crates and the crane.
          if (p.z > 2 && p.z < 90 && p.x > 2 && p.x < 240)
            soldier = Logic::BK::ProjectToGround(p + CMatVector3(0, 1, 0)).y;
        }
        const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(0, -1, Logic::BK::CRaycast::kSenderNone,
                                                                     {150, 10, -60}, {0, -1, 0}, 100);
        if (hit.m_hit) basin = hit.m_position.y;
        finding = std::to_string(quay) + " " + std::to_string(soldier) + " " + std::to_string(basin);
      });
    });

// Where the first explosion of the assault stands, as the rules hold it: "x y z" (the blast's picture test on
// the GL face reads it).
[[maybe_unused]] const bool kFirstExplosionProbe = SharedRun::AddProbe(
    "Assault", "first explosion", [](RulesRun::SRunOptions& options, std::string& finding) {
      SharedRun::AfterStep(options, [&finding](Logic::BK::CSystem& rules) {
        Logic::BK::CSystemLevelInstance* level = rules.GetLevelInstance();
        if (!finding.empty() || !level) return;
        std::vector<Logic::BK::CCombatItem*> items;
        level->GetCombat().GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_EXPLOSION);
        if (items.empty()) return;
        const CMatVector3 at = items.front()->GetPosition();
        char text[96];
        std::snprintf(text, sizeof(text), "%.9g %.9g %.9g", double(at.x), double(at.y), double(at.z));
        finding = text;
      });
    });

TEST(AssaultRunTest, TheHarboursGroundIsTheTerrain) {
  READ_SHARED_RUN(run, "Assault");
  std::istringstream seen(run.Finding("ground"));
  float quay = 1e9f, soldier = 1e9f, basin = 1e9f;
  ASSERT_TRUE(seen >> quay >> soldier >> basin) << "the level was not entered";
  EXPECT_GE(CountLines(run.result.log, "terrain: 12 patches"), 1u) << JoinRulesRunLog(run.result.log);
  EXPECT_NEAR(quay, 0.0f, 1e-2f);
  EXPECT_NEAR(soldier, 0.0f, 1e-2f);
  // Row 12 of the basin's ramp: 6 below the quay at row 1, 15 below at row 20.
  EXPECT_NEAR(basin, -6.0f - 9.0f * 11.0f / 19.0f, 0.05f);
}

// The march, the planned assault and the world afterwards: every kind of event appears, the harbour is
// entered with its logic section (its doors and ladder) and ends the player's.
[[maybe_unused]] const bool kAssaultProbe =
    SharedRun::AddProbe("Assault", "assault", [](RulesRun::SRunOptions& options, std::string& finding) {
      struct SSeen {
        size_t doors = 0, ladders = 0, playerKills = 0;
        // The customs shed's south wall stands in the driver's harbour: a line of sight from the quay towards
        // the shed's door-less part stops on it.
        bool wallStopsSight = false;
      };
      auto seen = std::make_shared<SSeen>();
      SharedRun::AfterStep(options, [&finding, seen](Logic::BK::CSystem& rules) {
        if (!seen->wallStopsSight) {
          const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(
              0, -1, Logic::BK::CRaycast::kSenderNone, {50, 10, 100}, {0, 0, 1}, 40);
          seen->wallStopsSight = hit.m_hit && hit.m_position.z >= 119.9f && hit.m_position.z <= 122.1f;
        }
        std::vector<Logic::BK::CCombatItem*> items;
        rules.GetLevelInstance()->GetCombat().GetDoors(items);
        seen->doors = std::max(seen->doors, items.size());
        items.clear();
        rules.GetLevelInstance()->GetCombat().GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_LADDER);
        seen->ladders = std::max(seen->ladders, items.size());
        int32_t kills = 0;
        for (const auto& [id, player] : rules.GetLevelInstance()->GetCombat().GetPlayers())
          if (player->GetSide() == 0) kills += player->GetCharacter().statistics.Get(11);
        seen->playerKills = std::max(seen->playerKills, size_t(kills));
        finding = std::to_string(seen->doors) + " " + std::to_string(seen->ladders) + " " +
                  std::to_string(seen->playerKills) + " " + (seen->wallStopsSight ? "1" : "0");
      });
    });

TEST(AssaultRunTest, TheAssaultTakesTheHarbour) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  READ_SHARED_RUN(run, "Assault");
  const RulesRun::SRunResult& result = run.result;
  std::istringstream probe(run.Finding("assault"));
  size_t doors = 0, ladders = 0, playerKills = 0;
  int wallStopsSight = 0;
  ASSERT_TRUE(probe >> doors >> ladders >> playerKills >> wallStopsSight) << "no level step";
  EXPECT_EQ(doors, 2u);
  EXPECT_EQ(ladders, 1u);
  EXPECT_TRUE(wallStopsSight);
  // The harbour's load, stage by stage with the weights it was begun with; the asset kinds and the level's
  // own set-up nest in their stages, and "First Work" in "Init Level".
  const std::vector<std::string> stages = LoadStages(result.log);
  const std::vector<std::string> expected = {"load Level 0.20",        "load   Visual Level 0.60",
                                             "load   Game Level 0.40", "load   Logic Level 0.60",
                                             "load Assets 0.70",       "load Frustums 0.05",
                                             "load Environment 0.05",  "load Decoding Lightmaps 0.05",
                                             "load Init Level 0.05",   "load   First Work 0.05"};
  std::vector<std::string> seen;
  for (const std::string& line : stages)
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
  EXPECT_EQ(seen, expected) << JoinRulesRunLog(stages);
  EXPECT_EQ(stages.back(), "load   First Work 0.05");
  EXPECT_EQ(result.holder, scenario.expectSide) << JoinRulesRunLog(result.log);
  for (const char* event :
       {"clock day", "encounter", "pending entry", "autosave", "level entered harbour.lvl", "combat started",
        "combat ended", " hit ", " wounded ", " killed Garrison", "experience ", "level left", "saved 5",
        " link Ansel Brook + Corra Fenn", " paused", " resumed", "hash "})
    EXPECT_GE(CountLines(result.log, event), 1u) << event << "\n" << JoinRulesRunLog(result.log);
  // The garrison of six, of two brain kinds (the post holders defend the building, the patrol the area):
  // every one of them falls.
  EXPECT_EQ(CountLines(result.log, " brain "), 6u);
  EXPECT_GE(CountLines(result.log, " brain 1"), 1u);
  EXPECT_GE(CountLines(result.log, " brain 2"), 1u);
  EXPECT_EQ(CountLines(result.log, " killed Garrison"), 6u) << JoinRulesRunLog(result.log);
  // Where the garrison's fire from the quay meets the customs shed, the bullet ends in one of its walls
  // (entities 1001 to 1005, the level's "wall" kinds), as the impact's surface tells (the counter-attack's
  // fight has such shots for certain). The grenade and the mine behind the crates explode.
  size_t walls = 0;
  for (const std::string& line : result.log) {
    const size_t at = line.find(" stopped by wall ");
    if (at == std::string::npos) continue;
    ++walls;
    unsigned id = 0;
    char name[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str() + at, " stopped by wall %u %31s", &id, name), 2) << line;
    EXPECT_GE(id, 1001u) << line;
    EXPECT_LE(id, 1010u) << line;
    EXPECT_TRUE(std::string(name) == "wall25" || std::string(name) == "wall60") << line;
    EXPECT_NE(line.find(" shot by Garrison "), std::string::npos) << line;
  }
  RecordProperty("wallStops", int(walls));
  EXPECT_EQ(CountLines(result.log, " explosion at "), 2u) << JoinRulesRunLog(result.log);
  // The player's kills reached the platform's store through the online services. Where the level's own mine
  // behind the crates kills one of the garrison, he falls to no one's hand and is not among them.
  EXPECT_LE(playerKills, 6u);
  EXPECT_GE(playerKills, 5u);
  const std::string kills = "store stat ENEMIESKILLED " + std::to_string(playerKills);
  EXPECT_EQ(std::count(result.log.begin(), result.log.end(), kills), 1) << JoinRulesRunLog(result.log);
}

// The moves come as the player's input: the soldier's digit, the cursor over the point, a right click. The
// mouse control queues each through the soldier's control, and the harbour falls as before.
TEST(RulesRunScenarioTest, MovesGivenWithTheMouseTakeTheHarbourToo) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  RulesRun::SRunOptions options;
  options.mouse = true;
  const RulesRun::SRunResult result = RunChecked(scenario, options);
  EXPECT_EQ(CountLines(result.log, " Goto queue "), CountLines(result.log, " mouse "));
  EXPECT_GE(CountLines(result.log, " queued"), 2u) << JoinRulesRunLog(result.log);
  // No click is refused (the AI's refused attacks are their own lines).
  size_t refusedClicks = 0;
  for (const std::string& line : result.log)
    refusedClicks += line.find(" mouse ") != std::string::npos && line.find(" refused") != std::string::npos;
  EXPECT_EQ(refusedClicks, 0u) << JoinRulesRunLog(result.log);
  EXPECT_EQ(result.holder, scenario.expectSide) << JoinRulesRunLog(result.log);
}

// With the automatic pause on an enemy sighting, the first sighting after the level's first 12 seconds
// pauses the assault; the scenario's later statements resume it and the harbour still falls.
TEST(RulesRunScenarioTest, AnAutomaticPauseStopsTheAssaultAtTheFirstSighting) {
  RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  RulesRun::SStatement autoPause;
  autoPause.keyword = "AutoPause";
  autoPause.numbers = {1};
  auto newGame = std::find_if(scenario.statements.begin(), scenario.statements.end(),
                              [](const RulesRun::SStatement& s) { return s.keyword == "NewGame"; });
  ASSERT_NE(newGame, scenario.statements.end());
  scenario.statements.insert(newGame + 1, autoPause);
  const RulesRun::SRunResult result = RunChecked(scenario);
  EXPECT_EQ(result.holder, scenario.expectSide) << JoinRulesRunLog(result.log);
  ASSERT_GE(CountLines(result.log, "auto pause 1 at "), 1u) << JoinRulesRunLog(result.log);
  for (const std::string& line : result.log)
    if (line.rfind("auto pause 1 at ", 0) == 0) {
      EXPECT_GE(std::stof(line.substr(16)), 12.0f) << line;
      break;
    }
}

// Four mercenaries who walk into the garrison's posts without a plan fall to it, and the first of the
// player's losses starts the kill camera (on by default), which the log names.
TEST(RulesRunScenarioTest, AKillCameraStartsAtTheFirstLossOfTheSquad) {
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario(
      "Seed(4)\nDifficulty(0)\nNewGame()\nHire(\"Ansel Brook\")\nHire(\"Corra Fenn\")\n"
      "Hire(\"Dorran Pike\")\nHire(\"Wren Calloway\")\nEndOpening()\nTravel(0, 1)\n"
      "Advance(1440)\nAt(0)\nGoto(\"Ansel Brook\", 140, 60)\nGoto(\"Corra Fenn\", 145, 70)\n"
      "Goto(\"Dorran Pike\", 100, 70)\nGoto(\"Wren Calloway\", 130, 30)\nAt(15)\n",
      scenario, error))
      << error;
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, RulesRun::SRunOptions());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_GE(CountLines(result.log, "kill camera at "), 1u) << JoinRulesRunLog(result.log);
  EXPECT_GE(CountLines(result.log, " down "), 1u) << JoinRulesRunLog(result.log);
}

// Held, the harbour draws the army's force; its soldiers (of another brain kind than the garrison's) are
// fought off in a second entry and Saltmere stays the player's.
// The frame times of --frames-at: a list of seconds, read whole or refused whole.
TEST(RulesRunFramesTest, FrameTimesAreReadOrRefused) {
  std::vector<float> times;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseFrameTimes("30,2,10,2.5,10", times, error)) << error;
  EXPECT_EQ(times, (std::vector<float>{2.0f, 2.5f, 10.0f, 30.0f}));
  ASSERT_TRUE(RulesRun::ParseFrameTimes("0", times, error)) << error;
  EXPECT_EQ(times, std::vector<float>{0.0f});
  for (const char* bad :
       {"", ",", "2,", ",2", "2,,10", "2;10", "two", "2s", "-1", "+3", " 2", "2 ", "nan", "inf", "1e40"}) {
    times = {7.0f};
    error.clear();
    EXPECT_FALSE(RulesRun::ParseFrameTimes(bad, times, error)) << '"' << bad << '"';
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_TRUE(times.empty()) << bad;
  }
  EXPECT_EQ(RulesRun::FrameFileName(2.0f), "frame-2.png");
  EXPECT_EQ(RulesRun::FrameFileName(2.5f), "frame-2.5.png");
  // Pause frames: whole numbers from 1.
  std::vector<uint32_t> pause;
  ASSERT_TRUE(RulesRun::ParsePauseFrames("5,1,5,12", pause, error)) << error;
  EXPECT_EQ(pause, (std::vector<uint32_t>{1, 5, 12}));
  for (const char* bad : {"", "0", "1,", ",1", "1,,2", "-1", "+2", "1.5", " 1", "x", "1234567"}) {
    pause = {7};
    error.clear();
    EXPECT_FALSE(RulesRun::ParsePauseFrames(bad, pause, error)) << '"' << bad << '"';
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_TRUE(pause.empty()) << bad;
  }
  EXPECT_EQ(RulesRun::PauseFrameFileName(2, 7), "pause-2-7.png");
}

// Without a display the frames are skipped as pictures are and the run goes on headless to its end; a
// window asked for is refused: that run fails with "no display" and plays nothing.
TEST(RulesRunFramesTest, WithoutADisplayFramesAreSkippedAndTheWindowRefused) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-view.txt");
  RulesRun::SRunOptions options;
  options.framesAt = {0.5f, 1.0f};
  options.outFolder = ::testing::TempDir() + "/rulesrun_frames_skipped";
  options.window = true;
  const RulesRun::SRunResult refused = RulesRun::RunScenario(scenario, options);
  options.window = false;
  const RulesRun::SRunResult result = RunChecked(scenario, options);
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "no display");
  EXPECT_EQ(CountLines(refused.log, "hash "), 0u) << JoinRulesRunLog(refused.log);
  // The two frames and each of the scenario's pictures.
  const size_t pictures =
      size_t(std::count_if(scenario.statements.begin(), scenario.statements.end(),
                           [](const RulesRun::SStatement& s) { return s.keyword == "Picture"; }));
  EXPECT_GE(pictures, 1u);
  EXPECT_EQ(CountLines(result.log, "picture skipped: no display"), 2u + pictures)
      << JoinRulesRunLog(result.log);
  EXPECT_FALSE(std::filesystem::exists(options.outFolder + "/frame-1.png"));
  EXPECT_EQ(CountLines(result.log, "hash "), 1u);
}

// The counter-attack drawn on the recording device, as the command draws it: its sound test reads it too.
SHARED_RUN(CounterDrawn, {"harbour-counter.txt", [](SharedRun::SPlay& play, std::string&) {
                            play.options.present = true;
                            return true;
                          }})

// The arriving force (wanderers) walks to the harbour and fights: none of its soldiers leaves the level
// before he has met the enemy. The second entry's soldiers by side, and which of them still stand when the
// fight is over.
[[maybe_unused]] const bool kCounterProbe =
    SharedRun::AddProbe("CounterDrawn", "counter", [](RulesRun::SRunOptions& options, std::string& finding) {
      struct SSeen {
        std::map<int32_t, int32_t> highest;
        std::set<int32_t> leftUnfought;
        std::map<int32_t, int32_t> secondEntrySides;
        std::set<int32_t> standing;
        int32_t entries = 0;
      };
      auto seen = std::make_shared<SSeen>();
      SharedRun::OnLevelEntered(options, [seen](Logic::BK::CSystem& rules) {
        if (++seen->entries != 2) return;
        for (const auto& [id, player] : rules.GetLevelInstance()->GetCombat().GetPlayers())
          seen->secondEntrySides[id] = player->GetSide();
      });
      SharedRun::AfterStep(options, [seen, &finding](Logic::BK::CSystem& rules) {
        for (const auto& [id, control] : rules.GetArmy().GetController().GetControls()) {
          if (control->GetBrainInfo().order.kind != Logic::BK::BRAIN_WANDERER) continue;
          int32_t& level = seen->highest[id];
          level = std::max(level, control->GetPlayer().GetAlertLevel());
          if (control->HasLeft() && level < Logic::BK::ALERT_HAS_HAD_ENEMY_CONTACT)
            seen->leftUnfought.insert(id);
        }
        if (seen->entries == 2) {
          seen->standing.clear();
          for (const auto& [id, player] : rules.GetLevelInstance()->GetCombat().GetPlayers())
            if (!(player->GetCharacter().flags & (Logic::BK::CHARFLAG_DEAD | Logic::BK::CHARFLAG_DYING)))
              seen->standing.insert(id);
        }
        // "wanderers N unfought M", then a line per soldier of the second entry: "id side standing".
        std::ostringstream text;
        text << "wanderers " << seen->highest.size() << " unfought " << seen->leftUnfought.size() << "\n";
        for (const auto& [id, side] : seen->secondEntrySides)
          text << id << " " << side << " " << seen->standing.count(id) << "\n";
        finding = text.str();
      });
    });

TEST(CounterRunTest, TheCounterAttackIsFoughtOffAndTheHarbourHeld) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-counter.txt");
  READ_SHARED_RUN(run, "CounterDrawn");
  const RulesRun::SRunResult& result = run.result;
  std::istringstream seen(run.Finding("counter"));
  std::string word, also;
  size_t wanderers = 0, unfought = 0;
  ASSERT_TRUE(seen >> word >> wanderers >> also >> unfought) << "no level step";
  EXPECT_EQ(result.holder, scenario.expectSide) << JoinRulesRunLog(result.log);
  EXPECT_EQ(CountLines(result.log, "level entered harbour.lvl"), 2u) << JoinRulesRunLog(result.log);
  // Fought off: every soldier of the force fell, and the squad still has someone on his feet.
  size_t attackers = 0, defendersStanding = 0;
  for (int32_t id = 0, side = 0, standing = 0; seen >> id >> side >> standing;) {
    if (side == 0) {
      defendersStanding += size_t(standing);
    } else if (Logic::BK::GetSideRelation(0, side) == Logic::BK::RELATION_HOSTILE) {
      ++attackers;
      EXPECT_EQ(standing, 0) << "attacker " << id << " still stands\n" << JoinRulesRunLog(result.log);
    }
  }
  EXPECT_GE(attackers, 4u) << JoinRulesRunLog(result.log);
  // The garrison's fire from the quay meets the customs shed's south wall.
  EXPECT_GE(CountLines(result.log, " shot by Garrison Soldier stopped by wall 1001 wall25"), 1u)
      << JoinRulesRunLog(result.log);
  EXPECT_GE(defendersStanding, 1u) << JoinRulesRunLog(result.log);
  // The squad that held the harbour walks out of it onto the map.
  const auto second = std::find_if(result.log.rbegin(), result.log.rend(),
                                   [](const std::string& l) { return l.rfind("level entered", 0) == 0; });
  EXPECT_EQ(CountLines(std::vector<std::string>(result.log.rbegin(), second), "level left"), 1u)
      << JoinRulesRunLog(result.log);
  // Both entries load through the same stages with the same weights.
  const std::vector<std::string> stages = LoadStages(result.log);
  ASSERT_EQ(stages.size() % 2, 0u) << JoinRulesRunLog(stages);
  EXPECT_EQ(std::vector<std::string>(stages.begin(), stages.begin() + stages.size() / 2),
            std::vector<std::string>(stages.begin() + stages.size() / 2, stages.end()));
  EXPECT_GE(stages.size(), 20u);
  EXPECT_GE(CountLines(result.log, " brain 1"), 1u);
  EXPECT_GE(CountLines(result.log, " brain 4"), 1u);
  EXPECT_GT(wanderers, 0u);
  EXPECT_EQ(unfought, 0u) << unfought << " of " << wanderers << "\n" << JoinRulesRunLog(result.log);
}

// The garrison's side of the assault in the log: what raised each alert level, the plans started (the
// soldiers in contact fire more often than they only turn to the enemy) and each soldier's level at the end.
// The assault with other seeds, checked as the sample's.
SHARED_RUN(Seed11, {"harbour-assault.txt",
                    [](SharedRun::SPlay& play, std::string&) { return play.options.seed = 11, true; }})
SHARED_RUN(Seed23, {"harbour-assault.txt",
                    [](SharedRun::SPlay& play, std::string&) { return play.options.seed = 23, true; }})
SHARED_RUN(Seed37, {"harbour-assault.txt",
                    [](SharedRun::SPlay& play, std::string&) { return play.options.seed = 37, true; }})
SHARED_RUN(Seed4242, {"harbour-assault.txt",
                      [](SharedRun::SPlay& play, std::string&) { return play.options.seed = 4242, true; }})
SHARED_RUN(Seed59, {"harbour-assault.txt",
                    [](SharedRun::SPlay& play, std::string&) { return play.options.seed = 59, true; }})

TEST(SeedsRunTest, TheLogTellsWhyEachAISoldierDidWhatItDid) {
  for (const char* key : {"Assault", "Seed23"}) {
    SCOPED_TRACE(key);
    READ_SHARED_RUN(run, key);
    const RulesRun::SRunResult& result = run.result;
    size_t attacks = 0, turns = 0, alerts = 0, caused = 0, finals = 0;
    // Soldiers whose alert changed, and those who fell before they noticed anything (a grenade's victims).
    std::set<std::string> alerted, fellUnalerted;
    for (const std::string& line : result.log) {
      if (line.find(" ai ") == std::string::npos) {
        if (line.rfind("  soldier ", 0) == 0 && line.find(" alert ") != std::string::npos) ++finals;
        if (line.rfind("  soldier ", 0) == 0 && line.find(" dead alert 1 Unalerted") != std::string::npos)
          fellUnalerted.insert(line.substr(10, line.find(' ', 10) - 10));
        continue;
      }
      if (line.find(" plan Attack commands") != std::string::npos) ++attacks;
      const std::string lone = " plan Take AttackPos commands 17";
      if (line.size() >= lone.size() && line.compare(line.size() - lone.size(), lone.size(), lone) == 0)
        ++turns;
      if (line.find(" alert ") != std::string::npos) {
        ++alerts;
        const size_t id = line.find(" ai ") + 4;
        alerted.insert(line.substr(id, line.find(' ', id) - id));
        if (line.find(" -> 11 EnemyContact: saw ") != std::string::npos) ++caused;
      }
    }
    const std::string log = JoinRulesRunLog(result.log);
    EXPECT_GE(attacks, 1u) << log;
    EXPECT_GE(attacks, turns) << log;
    EXPECT_GE(alerts, 1u) << log;
    size_t accounted = alerted.size();
    for (const std::string& id : fellUnalerted) accounted += alerted.count(id) ? 0 : 1;
    EXPECT_GE(accounted, 6u) << log;
    EXPECT_GE(caused, 1u) << log;
    EXPECT_GE(finals, 6u) << log;
  }
}

// Over the assault's six seeds, every garrison soldier who comes into contact with the squad and is still on
// his feet three seconds later has fired (or set about it), struck or moved in those seconds: nobody stands
// idle in the fight, whether he was reloading when he saw the squad or has no line from where he stands. The
// first exchange is what is looked at: the steps up to the scenario's orders at 20 s, watched in the shared
// runs of the six seeds (the sample's own is the assault's).
const char* const kGarrisonSeedRuns[] = {"Assault", "Seed11", "Seed23", "Seed37", "Seed59", "Seed4242"};

// The finding: "judged N", then a line for each soldier who stood idle.
void WatchTheGarrisonsFirstExchange(RulesRun::SRunOptions& options, std::string& finding) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  const auto cut =
      std::find_if(scenario.statements.begin(), scenario.statements.end(), [](const RulesRun::SStatement& s) {
        return s.keyword == "At" && !s.numbers.empty() && s.numbers[0] >= 20.0f;
      });
  if (cut == scenario.statements.end()) {
    finding = "no orders at 20 s in harbour-assault.txt";
    return;
  }
  constexpr int kWindow = 180;  // three seconds of level steps
  // Shots fired and blows struck, as the character's statistics count them.
  constexpr int32_t kShotsFired = 7, kMeleeAttacks = 0;
  struct SWatch {
    int contactStep = -1;
    CMatVector3 contactAt;
    int32_t shotsAtContact = 0;
    bool acted = false, judged = false;
  };
  struct SSeen {
    std::map<int32_t, SWatch> watched;
    std::vector<std::string> idle;
    size_t judged = 0;
    int step = 0;
    float clock = 0.0f;
    bool over = false;
  };
  auto seen = std::make_shared<SSeen>();
  if (options.levelClock == nullptr) options.levelClock = &seen->clock;
  const float* clock = options.levelClock;
  const float until = cut->numbers[0];
  finding = "judged 0\n";
  SharedRun::AfterStep(options, [&finding, seen, clock, until](Logic::BK::CSystem& rules) {
    if (seen->over || rules.GetLevelInstance() == nullptr) return;
    // The step that reaches the orders' time is the last one watched.
    seen->over = *clock >= until;
    const int step = ++seen->step;
    for (const auto& [id, player] : rules.GetLevelInstance()->GetCombat().GetPlayers()) {
      if (player->GetSide() != 2) continue;
      SWatch& w = seen->watched[id];
      if (w.judged) continue;
      const int32_t shots = player->GetCharacter().statistics.Get(kShotsFired) +
                            player->GetCharacter().statistics.Get(kMeleeAttacks);
      if (w.contactStep < 0) {
        if (player->GetAlertLevel() != Logic::BK::ALERT_ENEMY_CONTACT) continue;
        w.contactStep = step;
        w.contactAt = player->GetPosition();
        w.shotsAtContact = shots;
      }
      if (player->GetCharacter().flags & (Logic::BK::CHARFLAG_DEAD | Logic::BK::CHARFLAG_DYING)) {
        w.judged = true;  // fell within the three seconds: not judged
        continue;
      }
      // An attack under way counts: a soldier shot at while he aims takes longer to get his shot off.
      const bool attacking =
          player->GetAction() && player->GetAction()->GetType() == Logic::BK::ACTION_ATTACK;
      w.acted = w.acted || attacking || shots > w.shotsAtContact ||
                (player->GetPosition() - w.contactAt).Length() > 2.0f;
      if (step - w.contactStep < kWindow) continue;
      w.judged = true;
      ++seen->judged;
      if (!w.acted)
        seen->idle.push_back(player->GetCharacter().name + " " + std::to_string(id) +
                             " in contact from step " + std::to_string(w.contactStep));
    }
    finding = "judged " + std::to_string(seen->judged) + "\n";
    for (const std::string& soldier : seen->idle) finding += soldier + "\n";
  });
}

[[maybe_unused]] const bool kGarrisonProbes = [] {
  for (const char* key : kGarrisonSeedRuns)
    SharedRun::AddProbe(key, "garrison", WatchTheGarrisonsFirstExchange);
  return true;
}();

TEST(SeedsRunTest, GarrisonSoldiersInContactFireOrMoveWithinThreeSeconds) {
  for (const char* key : kGarrisonSeedRuns) {
    SCOPED_TRACE(key);
    READ_SHARED_RUN(run, key);
    std::istringstream finding(run.Finding("garrison"));
    std::string word;
    size_t judged = 0;
    ASSERT_TRUE(finding >> word >> judged && word == "judged") << run.Finding("garrison");
    EXPECT_GE(judged, 1u) << JoinRulesRunLog(run.result.log);
    finding >> std::ws;
    for (std::string soldier; std::getline(finding, soldier);)
      ADD_FAILURE() << soldier << " neither fired nor moved\n" << JoinRulesRunLog(run.result.log);
  }
}

// The sample's seed played twice (the second time drawing each frame, which changes no rule: the drawing's
// own test) plays alike; five other seeds end in at least three ways.
TEST(SeedsRunTest, OneSeedPlaysAlikeAndSeedsMatter) {
  READ_SHARED_RUN(first, "Assault");
  READ_SHARED_RUN(again, "AssaultDrawn");
  EXPECT_EQ(JoinRulesRunLog(first.result.log), JoinRulesRunLog(again.result.log));
  EXPECT_EQ(first.result.hash, again.result.hash);
  std::set<std::pair<int32_t, uint64_t>> outcomes;
  for (const char* key : {"Seed11", "Seed23", "Seed37", "Seed59", "Seed4242"}) {
    READ_SHARED_RUN(run, key);
    outcomes.emplace(run.result.holder, run.result.hash);
  }
  EXPECT_GE(outcomes.size(), 3u);
}

// A scenario that ends inside the level saves the level's description with the rules' data root, which
// lies in each run's own temporary folder: its hash is the same in every run all the same.
TEST(RulesRunDeterminismTest, AScenarioEndingInTheLevelHashesAlikeInEachRun) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-view.txt");
  const RulesRun::SRunResult first = RunChecked(scenario);
  const RulesRun::SRunResult again = RunChecked(scenario);
  ASSERT_GE(CountLines(first.log, "level entered harbour.lvl"), 1u);
  EXPECT_EQ(CountLines(first.log, "level left"), 0u);
  EXPECT_EQ(JoinRulesRunLog(first.log), JoinRulesRunLog(again.log));
  EXPECT_EQ(first.hash, again.hash);
}

// Every level frame drawn on the recording device, as the command draws them, with the soldiers' figures
// (the whole fight) and without (soldiers without bodies never end the fight: its first 21 seconds).
SHARED_RUN(AssaultDrawn, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                            return play.options.present = true, true;
                          }})
SHARED_RUN(AssaultDrawnAgain, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                                 return play.options.present = true, true;
                               }})
bool BodilessRun(SharedRun::SPlay& play, bool drawn) {
  play.options.characters = false;
  play.options.levelTimeLimit = 21.0f;
  play.options.present = drawn;
  return true;
}
SHARED_RUN(Bodiless21, {"harbour-assault.txt",
                        [](SharedRun::SPlay& play, std::string&) { return BodilessRun(play, false); }})
SHARED_RUN(BodilessDrawn21, {"harbour-assault.txt",
                             [](SharedRun::SPlay& play, std::string&) { return BodilessRun(play, true); }})
SHARED_RUN(BodilessDrawn21Again, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                                    return BodilessRun(play, true);
                                  }})
// With the figures, the first 21 seconds drawn: the window's test compares its run with this one.
// Seed 4242, as the window's run with figures it is compared with.
SHARED_RUN(FiguresDrawn21, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                              play.options.seed = 4242;
                              play.options.levelTimeLimit = 21.0f;
                              play.options.present = true;
                              return true;
                            }})

// The rules end as without drawing, and two runs issue the same calls with the same arguments and constants
// frame by frame. Without figures and with them: the soldiers' bodies follow their poses more often in view,
// so who is in view must not depend on the drawing.
TEST(DrawnRunTest, DrawingEachFrameChangesNoRuleAndDrawsAlikeTwice) {
  const struct {
    const char* plain;
    const char* first;
    const char* again;
  } kinds[] = {{"Bodiless21", "BodilessDrawn21", "BodilessDrawn21Again"},
               {"Assault", "AssaultDrawn", "AssaultDrawnAgain"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.first);
    READ_SHARED_RUN(plainRun, kind.plain);
    READ_SHARED_RUN(firstRun, kind.first);
    READ_SHARED_RUN(againRun, kind.again);
    const RulesRun::SRunResult &plain = plainRun.result, &first = firstRun.result, &again = againRun.result;
    EXPECT_EQ(plain.presentedFrames, 0u);
    EXPECT_EQ(first.hash, plain.hash);
    EXPECT_EQ(JoinRulesRunLog(first.log), JoinRulesRunLog(plain.log));
    // Each level step but the one that left the level drew a frame of the harbour: ground, walls, soldiers.
    EXPECT_GE(first.presentedFrames + 2, first.levelSteps);
    EXPECT_GT(first.draws, 10ull * first.presentedFrames);
    EXPECT_EQ(again.presentedFrames, first.presentedFrames);
    EXPECT_EQ(again.draws, first.draws);
    EXPECT_EQ(again.drawDigest, first.drawDigest);
    EXPECT_EQ(again.hash, first.hash);
  }
}

// The shots draw from the rules' own clock: a data folder whose harbour has no light maps and no water
// and whose water list is empty (no light maps to wait for, no water templates to load, so the loading
// screen reads the timer hundreds of times less) plays the same fight to the same end.
TEST(LoadTimeRunTest, TheFightDoesNotDependOnHowLongTheLevelTookToLoad) {
  namespace fs = std::filesystem;
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  READ_SHARED_RUN(fullRun, "Assault");
  const RulesRun::SRunResult& full = fullRun.result;
  const fs::path bare = fs::temp_directory_path() / ("rulesrun_bare_" + std::to_string(::getpid()));
  fs::remove_all(bare);
  fs::copy(RulesRun::DefaultSampleFolder(), bare, fs::copy_options::recursive);
  const fs::path visual = bare / "levels" / "harbour" / "harbour_visual.txt";
  std::string kept;
  {
    std::ifstream in(visual);
    bool inPage = false;
    for (std::string line; std::getline(in, line);) {
      const std::string word = line.substr(0, line.find(' '));
      if (word == "page") inPage = true;
      const bool dropped = inPage || word == "lightmaps" || word == "water" || word == "instance";
      if (word == "endpage") inPage = false;
      if (!dropped) kept += line + "\n";
    }
  }
  std::ofstream(visual, std::ios::trunc) << kept;
  std::ofstream(bare / "configs" / "water" / "main.txt", std::ios::trunc);
  RulesRun::SRunOptions options;
  options.sampleFolder = bare.string();
  const RulesRun::SRunResult lean = RunChecked(scenario, options);
  fs::remove_all(bare);
  EXPECT_EQ(JoinRulesRunLog(lean.log), JoinRulesRunLog(full.log));
  EXPECT_EQ(lean.hash, full.hash);
}

// Saved and loaded in a fresh system, the game plays on to the same end as the game that was never
// saved. What the savegame does not store is set alike in both runs (SUnsavedState): the time compression,
// the second's fraction, the movement counter, the C runtime generator, the headless clock, the player's
// pause and the characters' running timers. Saved on the map during the march,
// the final states are the same bytes.
TEST(RulesRunDeterminismTest, AGameSavedOnTheMarchAndLoadedEndsAsTheUninterruptedOne) {
  RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  // The first save (the one reloaded) half-way along the march.
  auto travel = std::find_if(scenario.statements.begin(), scenario.statements.end(),
                             [](const RulesRun::SStatement& s) { return s.keyword == "Travel"; });
  ASSERT_NE(travel, scenario.statements.end());
  RulesRun::SStatement advance = *travel, save = *travel;
  advance.keyword = "Advance";
  advance.numbers = {300.0f};
  save.keyword = "Save";
  save.numbers.clear();
  scenario.statements.insert(travel + 1, {advance, save});
  std::vector<uint8_t> saved;
  RulesRun::SUnsavedState unsaved;
  RulesRun::SRunOptions whole;
  whole.savedBytes = &saved;
  whole.savedUnsaved = &unsaved;
  const RulesRun::SRunResult uninterrupted = RunChecked(scenario, whole);
  ASSERT_FALSE(saved.empty());
  RulesRun::SRunOptions resumed;
  resumed.loadBytes = &saved;
  resumed.loadUnsaved = &unsaved;
  const RulesRun::SRunResult loaded = RunChecked(scenario, resumed);
  EXPECT_EQ(loaded.holder, uninterrupted.holder);
  EXPECT_EQ(loaded.hash, uninterrupted.hash) << "uninterrupted:\n"
                                             << JoinRulesRunLog(uninterrupted.log) << "\nloaded:\n"
                                             << JoinRulesRunLog(loaded.log);
}

// What lasts of a level across a save: every container, pile, mine and door with its state, place, contents
// and lock, in order; the ids of what the level data placed. Loose items made during the fight keep their
// order but not their ids: the grenades and explosions that came before them are gone.
std::vector<std::string> LastingLevelItems(Logic::BK::CSystem& rules) {
  std::vector<std::string> out;
  Logic::BK::CSystemLevelInstance* instance = rules.GetLevelInstance();
  if (!instance) return out;
  for (const auto& [id, item] : instance->GetCombat().GetCombatItemMap()) {
    const int32_t kind = item->GetKind();
    if (kind != Logic::BK::ITEMKIND_CONTAINER && kind != Logic::BK::ITEMKIND_MINE &&
        kind != Logic::BK::ITEMKIND_DOOR)
      continue;
    const CMatVector3 p = item->GetPosition();
    std::ostringstream line;
    const bool placed = item->GetLayout() != nullptr;
    line << (placed ? id : -1) << " kind " << kind << " state " << item->GetState() << " lock "
         << item->GetDifficulty() << " at " << std::lround(p.x * 100) << " " << std::lround(p.y * 100) << " "
         << std::lround(p.z * 100);
    if (kind == Logic::BK::ITEMKIND_CONTAINER)
      for (const auto& [slot, s] :
           static_cast<Logic::BK::CCombatItemContainer*>(item)->GetContainer().GetSlots())
        line << " " << s.id << "x" << s.count << "/" << s.charges << "/" << s.condition;
    out.push_back(line.str());
  }
  return out;
}

// Saved 20 s into the fight (30 s into the counter-attack's) and loaded in a fresh system: right after the
// load the level holds the containers, piles, mines and doors the saving game had, and the fight ends
// the same way. The final bytes are not yet the same: a loaded level also lacks the player's running and
// queued orders (its local entries store no control), the crowd agents' state and the soldiers' running
// actions; with the orders dropped alike the logs still part at the first step after the load.
void ExpectAFightSavedAndLoadedEndsTheSameWay(const char* name) {
  {
    const RulesRun::SScenario scenario = LoadRulesRunScenario(name);
    std::vector<uint8_t> saved;
    RulesRun::SUnsavedState unsaved;
    RulesRun::SRunOptions whole;
    whole.savedBytes = &saved;
    whole.savedUnsaved = &unsaved;
    whole.dropOrdersAtSave = true;
    std::vector<std::string> atSave, afterLoad;
    whole.atFirstSave = [&atSave](Logic::BK::CSystem& rules) { atSave = LastingLevelItems(rules); };
    const RulesRun::SRunResult uninterrupted = RunChecked(scenario, whole);
    ASSERT_FALSE(saved.empty()) << name;
    RulesRun::SRunOptions resumed;
    resumed.loadBytes = &saved;
    resumed.loadUnsaved = &unsaved;
    resumed.afterLoad = [&afterLoad](Logic::BK::CSystem& rules) { afterLoad = LastingLevelItems(rules); };
    const RulesRun::SRunResult loaded = RunChecked(scenario, resumed);
    EXPECT_FALSE(atSave.empty()) << name;
    EXPECT_EQ(afterLoad, atSave) << name;
    EXPECT_EQ(loaded.holder, uninterrupted.holder) << name;
    EXPECT_EQ(loaded.holder, scenario.expectSide) << name;
    // The same soldiers fall and the level ends alike: in both the squad leaves the harbour it holds.
    const auto save = std::find_if(uninterrupted.log.begin(), uninterrupted.log.end(),
                                   [](const std::string& l) { return l.rfind("saved ", 0) == 0; });
    ASSERT_NE(save, uninterrupted.log.end()) << name;
    const std::vector<std::string> afterSave(save, uninterrupted.log.end());
    for (const char* line : {"level left", " killed "})
      EXPECT_EQ(CountLines(loaded.log, line), CountLines(afterSave, line)) << name << " " << line << "\n"
                                                                           << JoinRulesRunLog(loaded.log);
    EXPECT_EQ(CountLines(afterSave, "level left"), 1u) << name << "\n" << JoinRulesRunLog(uninterrupted.log);
  }
}

TEST(RulesRunDeterminismTest, AnAssaultSavedAndLoadedEndsTheSameWay) {
  ExpectAFightSavedAndLoadedEndsTheSameWay("harbour-assault.txt");
}

TEST(RulesRunDeterminismTest, ACounterAttackSavedAndLoadedEndsTheSameWay) {
  ExpectAFightSavedAndLoadedEndsTheSameWay("harbour-counter.txt");
}

// Random valid orders with the check on: a few seeds here; the full soak (50 seeds of 10 minutes) runs with
//   EF_SOAK_SEEDS=50 EF_SOAK_MINUTES=10 build/test/tools/rulesrun/rulesrun_tests --gtest_filter='*Soak*'
TEST(RulesRunSoakTest, RandomOrdersBreakNoInvariant) {
  const char* seedsText = std::getenv("EF_SOAK_SEEDS");
  const char* minutesText = std::getenv("EF_SOAK_MINUTES");
  const uint32_t seeds = seedsText ? uint32_t(std::strtoul(seedsText, nullptr, 10)) : 3u;
  const float minutes = minutesText ? std::strtof(minutesText, nullptr) : 1.0f;
  // The march into the harbour, then the minutes of random orders in the level.
  RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  const auto march = std::find_if(scenario.statements.begin(), scenario.statements.end(),
                                  [](const RulesRun::SStatement& s) { return s.keyword == "Advance"; });
  ASSERT_NE(march, scenario.statements.end());
  RulesRun::SStatement play = *march;
  play.keyword = "At";
  play.numbers = {60.0f * minutes};
  scenario.statements.erase(march + 1, scenario.statements.end());
  scenario.statements.push_back(play);
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    RulesRun::SRunOptions options;
    options.seed = 1000 + seed;
    options.randomOrders = seed;
    options.levelTimeLimit = 60.0f * minutes;
    const RulesRun::SRunResult result = RunChecked(scenario, options);
    // The level runs its minutes, unless the fight is decided first: the squad leaves it, or the garrison
    // kills all four.
    size_t fallen = 0;
    for (const std::string& line : result.log)
      if (line.find(" killed ") != std::string::npos && line.find(" side 0") != std::string::npos) ++fallen;
    if (float(result.levelSteps) < 60.0f * 60.0f * minutes * 0.99f)
      EXPECT_TRUE(CountLines(result.log, "level left") == 1u || fallen == 4u) << seed << "\n"
                                                                              << JoinRulesRunLog(result.log);
  }
}

// The sample harbour's ladder is tied to the navigation link it stands on: a soldier sent up it climbs onto
// the crane platform instead of walking at the link's foot for ever. In the assault Dorran climbs it once the
// harbour is quiet (alone, before the fight, the garrison's posts see and shoot him on the way).
TEST(AssaultRunTest, TheHarbourLadderTakesASoldierOntoThePlatform) {
  READ_SHARED_RUN(run, "Assault");
  const RulesRun::SRunResult& result = run.result;
  EXPECT_GE(CountLines(result.log, "order Dorran Pike Ladder queue"), 1u) << JoinRulesRunLog(result.log);
  // His line of the report the level's end gives.
  const auto left = std::find_if(result.log.begin(), result.log.end(),
                                 [](const std::string& l) { return l.rfind("level left", 0) == 0; });
  const auto report =
      std::find_if(std::make_reverse_iterator(left), result.log.rend(), [](const std::string& l) {
        return l.find("  soldier") == 0 && l.find("Dorran Pike") != std::string::npos &&
               l.find(" health ") != std::string::npos;
      });
  ASSERT_NE(report, result.log.rend()) << JoinRulesRunLog(result.log);
  // "at x y z": the platform is 40 up, and the ladder's order is done.
  std::istringstream words(report->substr(report->find(" at ") + 4));
  float x = 0, y = 0, z = 0;
  words >> x >> y >> z;
  EXPECT_NEAR(y, 40.0f, 1.0f) << *report;
  EXPECT_GT(x, 245.0f) << *report;
  EXPECT_NE(report->find("current 32 queue"), std::string::npos) << *report;
}

// Each rule of the check, broken on purpose in the harbour, is reported with what broke and where; put
// back, the check is quiet again.
TEST(RulesRunInvariantTest, EachBrokenRuleIsReportedWithWhatAndWhere) {
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario(
      "Seed(4242)\nNewGame()\nHire(\"Ansel Brook\")\nHire(\"Corra Fenn\")\nEndOpening()\n"
      "Travel(0, 1)\nAdvance(1440)\nAt(1)\n",
      scenario, error))
      << error;
  RulesRun::SRunOptions options;
  bool checked = false;
  options.afterStep = [&](Logic::BK::CSystem& rules) {
    if (checked) return;
    checked = true;
    Logic::BK::CWorld& world = *rules.GetWorld();
    RulesRun::SInvariantState state;
    state.openingMoney = world.GetFinances().money;
    ASSERT_EQ(RulesRun::CheckInvariants(rules, state), std::vector<std::string>());
    Logic::BK::CWorldCharacter& ansel = *world.FindCharacter("Ansel Brook");
    Logic::BK::CPlayerControlLocal* control = rules.GetArmy().GetLocalControls().front();
    Logic::BK::CWorldObjectPlayerSquad& squad = *world.GetTroops().GetPlayerSquad(0);
    std::vector<uint8_t> inventory;
    struct SBreak {
      const char* report;
      std::function<void(bool)> apply;  // true breaks, false restores
    };
    const SBreak cases[] = {
        {"is not the transaction book's", [&](bool on) { world.GetFinances().money += on ? 1 : -1; }},
        {"health 200.000000 outside 0..70: character Ansel Brook",
         [&, was = ansel.health](bool on) { ansel.health = on ? 200.0f : was; }},
        {"stamina -3.000000 outside",
         [&, was = ansel.stamina](bool on) { ansel.stamina = on ? -3.0f : was; }},
        {"inventory weight 1 is not its contents'",
         [&](bool on) {
           CBaseMemoryStreamOut out;
           if (on) {
             ansel.inventory.Save(out);
             inventory.assign(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
             std::vector<uint8_t> changed = inventory;
             const int32_t one = 1;
             std::memcpy(changed.data() + changed.size() - 4, &one, 4);
             CBaseMemoryStreamIn in(changed.data(), uint32_t(changed.size()), false, false);
             ansel.inventory.Load(in, 1);
           } else {
             CBaseMemoryStreamIn in(inventory.data(), uint32_t(inventory.size()), false, false);
             ansel.inventory.Load(in, 1);
           }
         }},
        {"character Ansel Brook in squads 0 and 0",
         [&](bool on) {
           if (on)
             squad.members.push_back(squad.members.front());
           else
             squad.members.pop_back();
         }},
        {"9 queued orders: soldier",
         [&](bool on) {
           for (int i = 0; i < 9; ++i) {
             if (on) {
               Logic::BK::CPlayerCommand wait;
               wait.InitWait(1.0f + float(i));
               control->GetQueue().push_back(wait);
             } else {
               control->GetQueue().pop_back();
             }
           }
         }},
    };
    for (const SBreak& c : cases) {
      c.apply(true);
      const std::vector<std::string> broken = RulesRun::CheckInvariants(rules, state);
      ASSERT_EQ(broken.size(), 1u) << c.report;
      EXPECT_NE(broken[0].find(c.report), std::string::npos) << broken[0];
      c.apply(false);
      EXPECT_EQ(RulesRun::CheckInvariants(rules, state), std::vector<std::string>()) << c.report;
    }
    // Below zero health is a fall: reported only when the next step has not made the soldier dying.
    const float health = ansel.health;
    ansel.health = -4.0f;
    EXPECT_EQ(RulesRun::CheckInvariants(rules, state), std::vector<std::string>());
    const std::vector<std::string> still = RulesRun::CheckInvariants(rules, state);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_NE(still[0].find("below zero and not dying: character Ansel Brook"), std::string::npos)
        << still[0];
    ansel.health = health;
  };
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(checked);
}

namespace {

// The sample's content package is installed in the driver's data folder: the run lists it before the new
// game, and the first hour of the campaign brings its mail (type 9) with its three bonus stacks.
TEST(RulesRunScenarioTest, TheInstalledPackageBringsItsMailInTheFirstHour) {
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario("Seed(7)\nNewGame()\nAdvance(90)\nSave()\n", scenario, error)) << error;
  RulesRun::SRunOptions options;
  size_t mails = 0, delivered = 0;
  options.atFirstSave = [&](Logic::BK::CSystem& rules) {
    for (const auto& mail : rules.GetWorld()->GetMail().GetMails()) mails += mail.type == 9;
    delivered = rules.GetWorld()->GetFinances().deliveredItems.size();
  };
  const RulesRun::SRunResult result = RunChecked(scenario, options);
  EXPECT_EQ(CountLines(result.log, "content 1 \"Saltmere Coast\""), 1u) << JoinRulesRunLog(result.log);
  EXPECT_EQ(mails, 1u);
  EXPECT_EQ(delivered, 3u);
}

// The soldiers' figures, clips and ragdoll bindings for a plain data root: each source of the sample gives
// its file, the bindings read back whole, and a source that does not parse is named in the error.
TEST(RulesRunDataTest, TheSoldiersFiguresClipsAndBindingsAreBuilt) {
  namespace fs = std::filesystem;
  const fs::path sample = RulesRun::DefaultSampleFolder();
  const fs::path root = fs::temp_directory_path() / ("rulesrun_characters_" + std::to_string(::getpid()));
  fs::remove_all(root);
  std::string error;
  ASSERT_TRUE(BuildCharacterSample(sample.string(), (root / "data").string(), error)) << error;
  const auto built = [&](const fs::path& sources, const std::string& suffix, const fs::path& out,
                         const std::string& extension) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(sources)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name.size() <= suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      const fs::path file = out / (name.substr(0, name.size() - suffix.size()) + extension);
      EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 0) << file;
      ++count;
    }
    return count;
  };
  EXPECT_GE(built(sample / "character", ".txt", root / "data" / "character", ".crf"), 3u);
  EXPECT_GE(built(sample / "character" / "clips", ".txt", root / "data" / "character", ".caf"), 2u);
  EXPECT_EQ(built(sample / "configs", ".bom.txt", root / "data" / "configs", ".bom"), 4u);
  for (const char* kind : {"ragdoll01", "ragdollalive01", "ragdollalive02", "ragdollalive03"}) {
    CFsFileInput in((root / "data" / "configs" / (std::string(kind) + ".bom")).string(), 0);
    ASSERT_TRUE(in.IsOpen()) << kind;
    const CPskRagdollBoneMap map(in);
    const CPskRagdollAniSkeletonLayout binding(in);
    EXPECT_TRUE(map.IsValid() && binding.IsValid()) << kind;
  }
  // A clip source cut short: the build stops and says which file.
  const fs::path broken = root / "broken";
  fs::create_directories(broken / "character" / "clips");
  std::ofstream(broken / "character" / "clips" / "cut_walk.txt")
      << "clip 1 loop\ntrack pelvis translation\nk 0 0\n";
  error.clear();
  EXPECT_FALSE(BuildCharacterSample(broken.string(), (root / "data2").string(), error));
  EXPECT_NE(error.find("cut_walk.txt"), std::string::npos) << error;
  fs::remove_all(root);
}

}  // namespace

// The grenade Wren throws onto the quay in the assault flies, lands and rests on the quay's stone on the
// harbour's real physics, and its blast goes off there: not below the ground it fell through.
TEST(RulesRunScenarioTest, TheThrownGrenadeRestsOnTheQuayAndGoesOffThere) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  RulesRun::SRunOptions options;
  options.levelTimeLimit = 15.0f;
  // A seed in which Wren throws from where her orders take her: in the scenario's own seed the fight around
  // her sends the grenade into the basin.
  options.seed = 4242;
  float lowest = 1e9f, lastY = 1e9f;
  bool flew = false;
  std::vector<CMatVector3> blasts;
  std::set<int32_t> seen;
  options.afterStep = [&](Logic::BK::CSystem& rules) {
    if (!rules.GetLevelInstance()) return;
    const Logic::BK::CCombat& combat = rules.GetLevelInstance()->GetCombat();
    std::vector<Logic::BK::CCombatItem*> items;
    combat.GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_GRENADE);
    for (const Logic::BK::CCombatItem* grenade : items) {
      if (!grenade->GetBody()) continue;
      flew = true;
      lastY = grenade->GetPosition().y;
      lowest = std::min(lowest, lastY);
    }
    items.clear();
    combat.GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_EXPLOSION);
    for (const Logic::BK::CCombatItem* blast : items)
      if (seen.insert(blast->GetId()).second) blasts.push_back(blast->GetPosition());
  };
  const RulesRun::SRunResult result = RunChecked(scenario, options);
  ASSERT_TRUE(flew) << JoinRulesRunLog(result.log);
  // The capsule's half height above the quay at most sinks into it by a little.
  EXPECT_GT(lowest, -0.5f);
  EXPECT_NEAR(lastY, 0.5f, 0.6f);
  ASSERT_FALSE(blasts.empty()) << JoinRulesRunLog(result.log);
  // The blast rises a step over where the grenade lay.
  EXPECT_NEAR(blasts.front().y, 1.5f, 1.0f);
  EXPECT_GT(blasts.front().x, 100.0f);
}

// After each order the camera goes to the soldier it named and follows him as he moves.
TEST(RulesRunScenarioTest, TheCameraFollowsTheSoldierOfTheLastOrder) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  RulesRun::SRunOptions options;
  options.levelTimeLimit = 6.0f;
  const RulesRun::SRunResult result = RunChecked(scenario, options);
  // The last order before the fight resumes is Wren's grenade.
  EXPECT_GE(CountLines(result.log, "camera on Wren Calloway"), 1u) << JoinRulesRunLog(result.log);
  EXPECT_EQ(result.cameraSoldier, "Wren Calloway");
  EXPECT_GE(result.cameraSoldierOffset, 0.0f);
  EXPECT_LT(result.cameraSoldierOffset, 3.0f);
}
