// The rules root: content selection, new games by difficulty, the per-frame step, the saved seed, and a
// headless campaign on the sample content set.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tactical/CVehicleTargetDummy.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "platform/win32/WinCrt.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/navbuild/CNavBuild.h"
#include "tools/savegame/CSavegameWriter.h"
#include "tools/visualwriter/SampleFiles.h"

using namespace Logic::BK;

namespace {

// SetUp installs this as the exit-process hook, so an exit request runs into an empty function and
// the test can go on to look at the error reports.
void IgnoreExit(int) {}

// Samples are looked up under EF_SOURCE_DIR, or under the working folder when it is not set. A
// file that cannot be read gives an empty text and no error here.
std::string ReadSample(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::string text;
  SampleFiles::ReadText(std::string(root ? root : ".") + "/sample/" + name, text);
  return text;
}

// The strategic map's navigation file, built from the sample's scene as the sample build builds it.
const std::vector<uint8_t>& SampleWorldNavMesh() {
  // Built on the first call and kept for the whole process, as SetUp asks for it before each test.
  // A scene that cannot be read gives an empty vector, which SetUp turns into a failure.
  static const std::vector<uint8_t> bytes = [] {
    std::istringstream scene(ReadSample("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    if (!ReadNavBuildScene(scene, build, settings, error)) return std::vector<uint8_t>();
    return build.BuildNavigationFile(settings);
  }();
  return bytes;
}

// A data root whose configuration folder holds the sample content set and its world navigation mesh under
// every prefix. Every fatal file report fails the test that caused it.
class CRulesRootTest : public ::testing::Test {
 protected:
  // The same sample texts are written under the three prefixes, so a test can tell which set was
  // selected by its prefix, not by its data. What an earlier run left is removed first.
  void SetUp() override {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    for (const char* prefix : {"main_", "ao_", "dlc_"}) {
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"}) {
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << ReadSample(std::string("configs/main_") + file);
      }
    }
    const std::vector<uint8_t>& mesh = SampleWorldNavMesh();
    ASSERT_FALSE(mesh.empty());
    // Only the main_ and ao_ prefixes get a mesh file; the content-pair campaign below still
    // expects a mesh after selecting its set.
    for (const char* prefix : {"main_", "ao_"}) {
      std::ofstream(m_root + "/configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), static_cast<std::streamsize>(mesh.size()));
    }
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << ReadSample(file);
    CFsFileSystem::Instance().SetErrorCallback(this, RecordError);
    // Both the hook and the error callback belong to the process, so the earlier hook is kept for
    // TearDown to put back.
    m_previousHook = Win32::SetExitProcessHook(IgnoreExit);
  }

  void TearDown() override {
    ExpectNoFatalReports();
    Win32::SetExitProcessHook(m_previousHook);
    // The callback holds this fixture as its context, so it has to go before the fixture is
    // destroyed.
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(m_root);
  }

  // Severity 0 is what counts as fatal here. The report is kept as code, space and path, so a test
  // can look for a file name in it.
  static void RecordError(void* context, uint32_t code, uint32_t severity, const std::string& path) {
    if (severity == 0)
      static_cast<CRulesRootTest*>(context)->m_fatal.push_back(std::to_string(code) + " " + path);
  }

  // The list is emptied after reporting, so a test that has already checked it is not failed a
  // second time by TearDown.
  void ExpectNoFatalReports() {
    for (const std::string& report : m_fatal) ADD_FAILURE() << "fatal file report: " << report;
    m_fatal.clear();
  }

  // Roots made in one test share the data folder, the savegame folder and the recording network,
  // so one root's saves and stats switch are visible to the others.
  std::unique_ptr<CSystem> Make() {
    return std::make_unique<CSystem>(m_root + "\\", m_root + "\\saves\\", network);
  }

  // The world's whole saved record, and what it keeps only while running: compression, the second's
  // fraction, the movement counter, the characters' timers, flags and queued events, the transactions, the
  // mercenaries standing alone at each location.
  static uint64_t HashWorld(CWorld& world) {
    // The saved record comes first in the stream, then the values that exist only while running.
    // Two worlds that save alike can therefore still differ in their hash, which is what the
    // side-by-side runs below rely on.
    CBaseMemoryStreamOut out;
    WriteObject(out, world);
    out << world.compression << world.savedCompression << world.fraction << world.moveCounter;
    for (const auto& character : world.GetCharacters()) {
      // Queued events enter only by their number; two queues of equal length with different events
      // hash alike.
      out << character->staminaRestTimer << character->bleedingTimer << character->dyingTimer
          << character->stunTimer << character->gasExposure << character->gasDamageTimer
          << character->gasBuildUp << character->flags << uint32_t(character->events.GetEvents().size());
    }
    for (const STransaction& t : world.GetFinances().GetTransactions())
      out << t.type << t.key << t.amount << t.balance << t.text;
    for (const auto& location : world.GetWorldMap().GetLocations().GetAll()) out << location->loneMercenaries;
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t i = 0; i < out.GetPosition(); ++i) {
      // Each byte is xored in before the multiplication, in the manner of FNV-1a, so the place of
      // a byte counts as well as its value.
      hash ^= out.GetBuffer()[i];
      hash *= 1099511628211ull;
    }
    return hash;
  }

  // The process id keeps two runs of the suite in one working folder out of each other's files.
  const std::string m_root = std::string("rules_root_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(::getpid());
  LogicTest::CRecordingNetwork network;
  Win32::ExitProcessHook m_previousHook = nullptr;
  std::vector<std::string> m_fatal;
};

}  // namespace

TEST_F(CRulesRootTest, SelectingTheSameSetKeepsTheWorldAndPairsReadTheDlcFiles) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  EXPECT_TRUE(root->IsStandard());
  EXPECT_EQ(root->GetPrefix(), "main_");
  root->NewGame();
  CWorld* world = root->GetWorld();
  ASSERT_NE(world, nullptr);
  // Selecting what is already selected must do nothing; the world is compared by address, so one
  // thrown away and built again would most likely show.
  root->SelectContent(nullptr, false, false);
  EXPECT_EQ(root->GetWorld(), world);

  struct SCase {
    bool pair, tutorial, ao;
    const char* prefix;
  };
  // The tutorial reads the main_ files yet does not count as the standard selection. A pair
  // decides the prefix whatever the last flag says: both rows with a pair give dlc_.
  const SCase cases[] = {{false, true, false, "main_"},
                         {false, false, true, "ao_"},
                         {true, false, true, "dlc_"},
                         {true, false, false, "dlc_"}};
  const SContentPair pair{5, 2};
  for (const SCase& c : cases) {
    // The previous selection dropped the world, so a new game is needed for the next change to
    // have something to drop.
    root->NewGame();
    root->SelectContent(c.pair ? &pair : nullptr, c.tutorial, c.ao);
    EXPECT_EQ(root->GetPrefix(), c.prefix);
    EXPECT_EQ(root->GetWorld(), nullptr) << c.prefix;
    EXPECT_FALSE(root->IsStandard());
    EXPECT_EQ(root->GetConfig().GetPath(), m_root + "\\configs\\" + c.prefix);
  }
  // A pair with another group is another selection.
  root->NewGame();
  const SContentPair other{5, 3};
  root->SelectContent(&other, false, false);
  EXPECT_EQ(root->GetWorld(), nullptr);
  ASSERT_NE(root->GetContent(), nullptr);
  EXPECT_EQ(root->GetContent()->group, 3);
}

TEST_F(CRulesRootTest, NewGameMoneyFollowsDifficultyAndCampaign) {
  struct SCase {
    bool ao;
    int32_t difficulty;
    int32_t money;
    uint32_t clock;
  };
  // A start clock of 54000 seconds is 15:00 of the first day. The tutorial below starts at 43200,
  // which is 12:00.
  const SCase cases[] = {
      {false, 0, 40000, 54000}, {false, 1, 25000, 54000}, {true, 0, 30000, 54000}, {true, 1, 20000, 54000}};
  for (const SCase& c : cases) {
    auto root = Make();
    root->SelectContent(nullptr, false, c.ao);
    root->GetOptions().difficulty = c.difficulty;
    root->GetOptions().money[0].startingMoney = 1;  // a changed option does not survive a new game
    root->NewGame();
    ASSERT_NE(root->GetWorld(), nullptr);
    EXPECT_EQ(root->GetWorld()->GetFinances().money, c.money) << c.ao << " " << c.difficulty;
    EXPECT_EQ(root->GetWorld()->mode, c.ao ? 1 : 0);
    EXPECT_EQ(root->GetWorld()->seconds, c.clock);
    // The difficulty outlives the new game, while the starting money of 1 set above gives way to
    // the default for that difficulty and campaign.
    EXPECT_EQ(root->GetOptions().difficulty, c.difficulty);
    EXPECT_FALSE(network.disabled);
  }
  auto tutorial = Make();
  tutorial->SelectContent(nullptr, true, false);
  tutorial->NewGame();
  EXPECT_EQ(tutorial->GetWorld()->seconds, 43200u);
}

TEST_F(CRulesRootTest, EnteringALevelStepsCompressionDownToOne) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->NewGame();
  // Values above 1 drop to 1, and 1 stays as it is. A compression of 0 stays 0, so entering a
  // level does not set a stopped clock going.
  for (uint32_t compression : {8u, 0u, 1u, 64u}) {
    root->GetWorld()->compression = compression;
    root->InitLevelFromWorld();
    EXPECT_EQ(root->GetWorld()->compression, compression == 0 ? 0u : 1u) << compression;
  }
}

// A level's tick count (what a scripted run seeds a shot's deviation from) reads the same in a running
// step however long the level was paused before it and whatever read the count meanwhile.
TEST_F(CRulesRootTest, TheLevelTickCountOfARunningStepDoesNotHangOnThePauseBeforeIt) {
  // Plays a fresh game: one running step, the given number of paused frames with readings in each,
  // then one more running step. It returns two readings taken straight after that step, so calls
  // with different pauses can be compared as whole pairs.
  const auto afterPause = [this](int pausedFrames, int readingsEachFrame) {
    auto root = Make();
    root->SelectContent(nullptr, false, false);
    root->NewGame();
    root->NewLevel(nullptr);
    root->EnterLevel("harbour.lvl");
    root->Update(0.1f, false, 0);
    for (int frame = 0; frame < pausedFrames; ++frame) {
      // A reading itself moves the count on by one, as the second check below shows, so readings
      // made during the pause are what could leak into the next step.
      for (int k = 0; k < readingsEachFrame; ++k) root->LevelTickCount();
      root->Update(0.1f, true, 0);
    }
    root->Update(0.1f, false, 0);
    return std::pair<uint32_t, uint32_t>{root->LevelTickCount(), root->LevelTickCount()};
  };
  const auto straight = afterPause(0, 0);
  // 200 ms of running time plus one for the reading makes 201.
  EXPECT_EQ(straight.first, 201u);  // 0.2 s run, first reading of the step
  EXPECT_EQ(straight.second, straight.first + 1);
  // Thirty paused frames with three readings each are 90 readings, and 32 with five are 160. If
  // they carried over, the count after the pause would be that much higher than 201.
  for (const auto& [frames, readings] : {std::pair{1, 1}, {30, 3}, {32, 5}})
    EXPECT_EQ(afterPause(frames, readings), straight)
        << frames << " paused frames, " << readings << " readings each";
}

TEST_F(CRulesRootTest, UpdateRunsOnlyWithALevelAndStopsAfterTheArmyWhilePaused) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->NewGame();
  // With a world but no level the call must not reach the army, so its controller has counted no
  // update yet.
  root->Update(0.1f, false, 0);
  EXPECT_EQ(root->GetArmy().GetController().updates, 0u);

  root->NewLevel(nullptr);
  root->EnterLevel("harbour.lvl");
  CSystemLevelInstance* level = root->GetLevelInstance();
  ASSERT_NE(level, nullptr);
  // A level without mercenaries is in combat after its first step; the peace time shows the step.
  root->Update(0.1f, true, 0);
  EXPECT_EQ(root->GetArmy().GetController().updates, 0u);
  EXPECT_TRUE(root->GetArmy().IsPaused());
  // The peace time still stands at its starting value, so the paused call did not step the combat,
  // although the army has already been told of the pause.
  EXPECT_FLOAT_EQ(level->GetCombat().GetPeaceTime(), 3.001f);
  root->Update(0.1f, false, 0);
  EXPECT_EQ(level->GetCombat().GetPeaceTime(), 0.0f);
  EXPECT_EQ(root->GetArmy().GetController().updates, 1u);
  EXPECT_FALSE(root->GetArmy().IsPaused());

  // Leaving the level forgets the people met there but keeps the player's and the allies'.
  CWorld& world = *root->GetWorld();
  // Two characters are added after this count and only the one put on side 1 outlives the
  // unloading, hence kept + 1.
  const size_t kept = world.GetCharacters().size();
  world.CreateCharacter("Tamsin Oake", -1);
  world.CreateCharacter("Wenna Harrow", -1)->SetSide(1);
  root->UnloadLevel();
  EXPECT_EQ(root->GetLevelInstance(), nullptr);
  EXPECT_EQ(root->GetLevelInfo(), nullptr);
  EXPECT_EQ(world.GetCharacters().size(), kept + 1);
  EXPECT_EQ(world.FindCharacter("Tamsin Oake"), nullptr);
  EXPECT_NE(world.FindCharacter("Wenna Harrow"), nullptr);
}

// A level files its markers under lower-cased names; the characters they place keep their own spelling.
TEST_F(CRulesRootTest, LevelNamesFindTheirCharactersWhateverTheCase) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->NewGame();
  CWorld& world = *root->GetWorld();
  // Renamed after creation, so the new name can be found only among the characters of the world.
  world.CreateCharacter("Tavrik", -1)->name = "Tavrik Second";
  const struct {
    const char* level;
    const char* resolved;
  } cases[] = {
      {"mazzor", "Mazzor"},                        // a definition only
      {"MILITIA VOLUNTEER", "Militia Volunteer"},  // any case
      {"tavrik second", "Tavrik Second"},          // a character of the world before the definitions
      {"Mazzor", "Mazzor"},
      {"npc_patient_01", "npc_patient_01"},
      {"mazzo", "mazzo"},  // no match: the name as it was
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(world.ResolveCharacterName(c.level), c.resolved) << c.level;
}

TEST_F(CRulesRootTest, ASaveReseedsSoContinuingAndLoadingDrawAlike) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->GetOptions().difficulty = 1;
  root->GetOptions().presentationOption = true;
  root->NewGame();
  // A clock no new game starts with, so finding it again proves that it came from the record.
  root->GetWorld()->seconds = 99999;
  CBaseMemoryStreamOut out;
  // Saving puts the generator on the seed it writes. The game that goes on and the game that loads
  // therefore start from one seed, and the five draws taken from each must match.
  ASSERT_TRUE(root->Save(out));
  std::vector<uint32_t> continued;
  for (int i = 0; i < 5; ++i) continued.push_back(root->GetRandom().NextU32());

  auto loaded = Make();
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(loaded->Load(in));
  ASSERT_NE(loaded->GetWorld(), nullptr);
  EXPECT_EQ(loaded->GetWorld()->seconds, 99999u);
  EXPECT_EQ(loaded->GetOptions().difficulty, 1);
  EXPECT_TRUE(loaded->GetOptions().presentationOption);
  EXPECT_EQ(loaded->GetWorld()->GetCharacters().size(), root->GetWorld()->GetCharacters().size());
  std::vector<uint32_t> replayed;
  for (int i = 0; i < 5; ++i) replayed.push_back(loaded->GetRandom().NextU32());
  EXPECT_EQ(replayed, continued);
}

namespace {

// Three in-game days of a sample campaign at the highest compression, from a standard or a content-pair
// start. The player holds the farm (a base with income), has hired a mercenary and trades with the
// island's trader, so money, transactions and trader money move.
struct SCampaignRun {
  uint64_t hash = 0;
  // The world clock when the three days begin. A content-pair start draws it from the seed, so it
  // tells two such runs apart.
  uint32_t start = 0;
};

}  // namespace

// Headless on the sample island: the squad of the opening walks to Hollins Farm and takes it, the army
// rolls until a force leaves Greystone Pit and a battle starts, and taking the pit brings its counter-attack.
TEST_F(CRulesRootTest, AHeadlessSampleCampaignTakesTheFarmMeetsTheArmyAndIsCounterAttacked) {
  std::unique_ptr<CSystem> root = Make();
  root->SelectContent(nullptr, false, false);
  // Set before NewGame, because starting a game can already draw from the generator.
  root->GetRandom().Seed(99);
  root->NewGame();
  CWorld& world = *root->GetWorld();
  ASSERT_TRUE(world.IsOpeningPhase());
  // Both are hired at no cost while the opening still runs; ending it is what leaves them together
  // in squad 0 at the start point.
  for (const char* name : {"Ansel Brook", "Corra Fenn"})
    ASSERT_TRUE(world.HireMercenary(0, *world.FindCharacter(name)));
  world.EndOpening();
  CWorldTroopManager& troops = world.GetTroops();
  CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(0);
  ASSERT_NE(squad, nullptr);
  ASSERT_EQ(squad->members.size(), 2u);
  EXPECT_NEAR(squad->position.x, 2031.0f, 10.0f);
  CWorldLocations& locations = world.GetWorldMap().GetLocations();
  CWorldObjectLocation& farm = *locations.FindLocationById(3);
  CWorldObjectLocation& pit = *locations.FindLocationById(2);
  ASSERT_TRUE(squad->SetTarget(&farm, 1, false));
  world.compression = 64;
  // The loops in this test stop at a limit on the game clock, so a campaign that goes wrong fails
  // on the assertion after the loop and does not hang.
  const uint32_t start = world.seconds;
  while (farm.side != 0 && world.seconds < start + 86400) world.Advance(0.25f);
  ASSERT_EQ(farm.side, 0) << "the squad never reached the farm";
  // Mostly road: a good deal less than a day.
  EXPECT_LT(world.seconds - start, 12u * 3600u);
  EXPECT_LT(farm.DistanceTo(squad->position.x, squad->position.y), 1.0f);  // at the edge of its area

  // The squad stays at the farm; the army rolls a chance equal to the player's share of the income.
  const CWorldObjectNPCSquad* force = nullptr;
  const uint32_t taken = world.seconds;
  while (world.GetBattles().empty() && world.seconds < taken + 20 * 86400) {
    world.Advance(0.25f);
    for (const auto& npc : troops.GetNPCSquads()) {
      // The first active squad of side 2 that heads for the farm is remembered at once, since its
      // state and target may have changed by the time the battle starts.
      if (!force && npc->IsActive() && npc->side == 2 && npc->target == &farm) force = npc.get();
    }
  }
  ASSERT_NE(force, nullptr) << "no force set off";
  EXPECT_GE(world.GetWorldAI().attacksLaunched, 1);
  ASSERT_FALSE(world.GetBattles().empty()) << "no battle started";
  EXPECT_TRUE(world.GetBattles()[0]->IsParticipant(*squad));
  ASSERT_NE(world.GetPendingEntry(), nullptr);
  // The battle has to leave an entry on the map that points at it, which is how the player is
  // offered the fight.
  EXPECT_EQ(world.GetPendingEntry()->target, world.GetBattles()[0].get());

  // The pit falls: its counter-attack record sends 2 + 2 + 1 soldiers from (1350, 850) against it.
  std::vector<const CWorldObjectNPCSquad*> before;
  // Computer squads are taken from a pool of free ones, so a new force need not lengthen the list.
  // The active ones are noted before the pit changes hands, and an active squad missing from that
  // note must be the new force.
  for (const auto& npc : troops.GetNPCSquads()) {
    if (npc->IsActive()) before.push_back(npc.get());
  }
  pit.SetOwner(0, world);
  const CWorldObjectNPCSquad* counter = nullptr;
  for (const auto& npc : troops.GetNPCSquads()) {
    if (npc->IsActive() && std::find(before.begin(), before.end(), npc.get()) == before.end())
      counter = npc.get();
  }
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->members.size(), 5u);
  EXPECT_EQ(counter->side, 2);
  EXPECT_EQ(counter->target, &pit);
}

TEST_F(CRulesRootTest, ASampleCampaignRunsThreeDaysTheSameWayForTheSameSeed) {
  const SContentPair pair{5, 0};
  // Sets up and plays one campaign and returns its start clock and final hash. The game is handed
  // out through root so that the caller can go on examining its world.
  auto run = [&](uint32_t seed, bool content, std::unique_ptr<CSystem>& root) {
    root = Make();
    root->SelectContent(content ? &pair : nullptr, false, false);
    EXPECT_NE(root->GetConfig().GetWorldNavMesh(), nullptr);
    root->GetRandom().Seed(seed);
    root->NewGame();
    CWorld& world = *root->GetWorld();
    EXPECT_FALSE(world.GetCharacters().empty());
    CWorldObjectLocation* farm = world.GetWorldMap().GetLocations().FindLocationById(3);
    EXPECT_NE(farm, nullptr);
    // ASSERT macros need a function returning void, so this lambda checks with EXPECT and leaves
    // with an empty result when it cannot go on.
    if (!farm) return SCampaignRun{};
    EXPECT_EQ(farm->side, 1);
    EXPECT_TRUE(farm->definition.playerBase);
    // The capture sets the loyalty the income is worked out from, and its time of day sets when
    // that loyalty rises.
    farm->SetOwner(0, world);
    // Fixed amounts here and for the trader make the final sums exact, whatever the start gave.
    world.GetFinances().money = 40000;
    EXPECT_TRUE(world.HireMercenary(1200, *world.FindCharacter("Ansel Brook")));
    EXPECT_NE(world.CreateCharacter("Tamsin Oake", -1), nullptr);
    CWorldTrader* trader = world.FindTrader("Tamsin Oake");
    EXPECT_NE(trader, nullptr);
    if (!trader) return SCampaignRun{};
    trader->locked = 0;
    trader->money = 5000;
    SCampaignRun result;
    result.start = world.seconds;
    world.compression = 64;
    // The army stays at home: this run is about money and trade, not about holding the farm.
    world.GetWorldAI().countdown = 10 * 1440;
    uint32_t days = 0;
    // The observer refers to a counter local to this run, so the world handed out through root is
    // examined afterwards but not advanced.
    world.SetBlockObserver([&](EClockBlock block) { days += block == EClockBlock::Day; });
    const uint32_t end = world.seconds + 3 * 86400;
    while (world.seconds < end) world.Advance(0.25f);
    EXPECT_EQ(days, 3u);
    // The troops must be worked once for each game minute passed, even though a step can cover
    // many seconds. From 54000, three days make 4320 such minutes.
    EXPECT_EQ(world.GetTroops().minutesUpdated, world.seconds / 60 - result.start / 60);
    // Three midnights: three incomes of the farm after the hiring fee, three top-ups of the trader. The
    // farm pays 120 x loyalty %: 40 from the capture, then 4 more every 24 hours from it (15:00).
    EXPECT_EQ(world.GetFinances().GetTransactions().size(), 4u);
    // 40 % of 120 is 48, 44 % is 52.8 and counts as 53, 48 % is 57.6 and counts as 58.
    EXPECT_EQ(world.GetFinances().money, 40000 - 1200 + 48 + 53 + 58);
    // Three rises of 4 from 40. The last one comes after the third midnight, so it shows in the
    // loyalty but not yet in an income.
    EXPECT_EQ(farm->loyalty, 52);
    // Integer division: 8000 / 7 is 1142, so three top-ups bring the trader from 5000 to 8426.
    EXPECT_EQ(trader->money, 5000 + 3 * (8000 / 7));
    result.hash = HashWorld(world);
    return result;
  };

  // The game in root is kept for the field changes at the end; the other two are replaced by later
  // runs.
  std::unique_ptr<CSystem> root, again, other;
  const SCampaignRun first = run(1234, false, root);
  // The map's mesh lies under the sectors and the opening's start point.
  Navigation::CNavMesh* mesh = root->GetConfig().GetWorldNavMesh();
  ASSERT_NE(mesh, nullptr);
  // The box starts inside out, so the comparisons below fail if GetBounds leaves the corners
  // untouched.
  CMatVector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
  mesh->GetBounds(low, high);
  EXPECT_LE(low.x, 960.0f);
  EXPECT_GE(high.x, 2640.0f);
  EXPECT_LE(low.z, 471.0f);
  EXPECT_GE(high.z, 2160.0f);
  EXPECT_EQ(run(1234, false, again).hash, first.hash);
  // The garrisons' daily training draws from the seed and their names are saved, so two seeds give two
  // campaigns; a content-pair start also draws its clock.
  EXPECT_NE(run(987654, false, other).hash, first.hash);
  const SCampaignRun pairA = run(1234, true, again);
  const SCampaignRun pairB = run(987654, true, other);
  EXPECT_NE(pairA.start, pairB.start);
  EXPECT_NE(pairA.hash, pairB.hash);
  EXPECT_EQ(run(987654, true, other).hash, pairB.hash);

  // One changed field, stored or kept only while running, changes the hash; put back, it is the same.
  CWorld& world = *root->GetWorld();
  CWorldCharacter& ansel = *world.FindCharacter("Ansel Brook");
  struct SField {
    // This list guards HashWorld itself: a field the hash missed would let the comparisons in the
    // other tests pass on worlds that differ.
    const char* what;
    std::function<void(int32_t)> change;  // +1 changes, -1 restores
  };
  const SField fields[] = {
      {"a character's attribute", [&](int32_t d) { ansel.values[0] += d; }},
      {"a character's health", [&](int32_t d) { ansel.health += float(d); }},
      {"a character's relation", [&](int32_t d) { ansel.relations[2][0] += d; }},
      {"a character's statistic", [&](int32_t d) { ansel.statistics.Add(3, d); }},
      {"a character's stamina timer", [&](int32_t d) { ansel.staminaRestTimer += float(d); }},
      {"a character's gas build-up", [&](int32_t d) { ansel.gasBuildUp += float(d); }},
      {"the clock", [&](int32_t d) { world.seconds += uint32_t(d); }},
      {"the money", [&](int32_t d) { world.GetFinances().money += d; }},
      {"a trader's money", [&](int32_t d) { world.GetTraders()[0]->money += d; }},
      {"a location's owner",
       [&](int32_t d) { world.GetWorldMap().GetLocations().FindLocationById(1)->side += d; }},
      {"a location's lone mercenaries",
       [&](int32_t d) { world.GetWorldMap().GetLocations().FindLocationById(1)->loneMercenaries += d; }},
      {"a location's day",
       [&](int32_t d) {
         // A quarter can be added to a small float and taken off again without rounding. The value
         // has to come back bit for bit, or the restored hash would not match.
         world.GetWorldMap().GetLocations().FindLocationById(1)->dayProgress += 0.25f * float(d);
       }},
      {"the compression", [&](int32_t d) { world.compression += uint32_t(d); }},
      {"the second's fraction", [&](int32_t d) { world.fraction += 0.25f * float(d); }},
      {"the movement counter", [&](int32_t d) { world.moveCounter += uint32_t(d); }},
  };
  // A change must show, and undoing it must bring back the hash of the finished run, so each field
  // starts from the same unchanged world.
  for (const SField& field : fields) {
    field.change(+1);
    EXPECT_NE(HashWorld(world), first.hash) << field.what;
    field.change(-1);
    EXPECT_EQ(HashWorld(world), first.hash) << field.what;
  }
}

// Saved on the map during a battle (a computer squad in it still has the rest of its route) and loaded
// again, the campaign holds the same world, and saved once more it writes the same bytes as the game that
// was never loaded.
TEST_F(CRulesRootTest, ACampaignSavedOnTheMapDuringABattleLoadsBackWhole) {
  std::unique_ptr<CSystem> root = Make();
  root->SelectContent(nullptr, false, false);
  root->GetRandom().Seed(99);
  root->NewGame();
  CWorld& world = *root->GetWorld();
  for (const char* name : {"Ansel Brook", "Corra Fenn"})
    ASSERT_TRUE(world.HireMercenary(0, *world.FindCharacter(name)));
  world.EndOpening();
  CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(0);
  ASSERT_NE(squad, nullptr);
  ASSERT_TRUE(squad->SetTarget(world.GetWorldMap().GetLocations().FindLocationById(3), 1, false));
  // One more waits on its own in the town, outside any squad.
  ASSERT_TRUE(world.HireMercenary(0, *world.FindCharacter("Dorran Pike")));
  CWorldObjectPlayer* waiting = world.GetTroops().FindPlayerObject("Dorran Pike");
  ASSERT_NE(waiting, nullptr);
  // Hired with no base to go to, he joins the squad at the start point: he leaves it for the town. The
  // remarks that joining and leaving queue for a level are no part of a savegame.
  squad->RemoveMember(*waiting);
  // HashWorld counts queued events but a savegame leaves them out, so any left here would make the
  // loaded world hash differently.
  waiting->character.events.Clear();
  // Taken out of the squad, freed of his assignment and put at the town's position, he has to be
  // counted there as a lone mercenary; the sum further down expects exactly one.
  waiting->ClearAssignment();
  const CMatVector2 town = world.GetWorldMap().GetLocations().FindLocationById(1)->position;
  waiting->SetPosition(town.x, town.y);
  world.compression = 64;
  const uint32_t start = world.seconds;
  while (world.GetBattles().empty() && world.seconds < start + 20 * 86400) world.Advance(0.25f);
  ASSERT_FALSE(world.GetBattles().empty()) << "no battle started";
  int32_t alone = 0;
  // Summed over the locations, so he must be counted in one place and not left over in another as
  // well.
  for (const auto& location : world.GetWorldMap().GetLocations().GetAll()) alone += location->loneMercenaries;
  EXPECT_EQ(alone, 1);
  bool npcInBattle = false;
  for (const auto& npc : world.GetTroops().GetNPCSquads())
    npcInBattle = npcInBattle || (npc->IsActive() && npc->state == SQUAD_IN_BATTLE && !npc->route.empty());
  EXPECT_TRUE(npcInBattle);

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(root->Save(out));
  // Copied out, so the loaded game reads bytes that no later write can touch.
  const std::vector<uint8_t> saved(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  auto loaded = Make();
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  ASSERT_TRUE(loaded->Load(in));
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_NE(loaded->GetWorld(), nullptr);
  CWorld& reopened = *loaded->GetWorld();
  // The map's speed is the player's choice of the moment, not part of the savegame.
  EXPECT_EQ(reopened.compression, 1u);
  // The compression enters the hash and drives the clock, so it is set by hand before the two
  // worlds are compared and run together.
  reopened.compression = world.compression;
  EXPECT_EQ(reopened.fraction, world.fraction);
  EXPECT_EQ(reopened.moveCounter, world.moveCounter);
  EXPECT_EQ(reopened.GetFinances().GetTransactions().size(), world.GetFinances().GetTransactions().size());
  EXPECT_EQ(HashWorld(reopened), HashWorld(world));
  // Saved again, each draws its next seed from the one stored: the two files are the same.
  CBaseMemoryStreamOut second, again;
  ASSERT_TRUE(root->Save(second));
  ASSERT_TRUE(loaded->Save(again));
  // The comparison below runs over as many bytes of the second buffer as the first one has, so the
  // sizes must be equal before it.
  ASSERT_EQ(again.GetPosition(), second.GetPosition());
  EXPECT_TRUE(std::equal(second.GetBuffer(), second.GetBuffer() + second.GetPosition(), again.GetBuffer()));

  // And both draw alike from here on.
  EXPECT_EQ(loaded->GetRandom().NextU32(), root->GetRandom().NextU32());

  // Run on side by side for more than a day: the hourly and daily work of the locations, the squads' moves,
  // the battle and the army's plans come at the same moments in both. The mail's draws of the C runtime
  // generator start alike in each step.
  const uint32_t loadedAt = world.seconds;
  // Twenty-five hours take the run past at least one midnight and many full hours, wherever in the
  // day the save was made.
  for (uint32_t step = 0; world.seconds < loadedAt + 86400 + 3600; ++step) {
    Win32::srand(step);
    world.Advance(0.25f);
    // The C runtime generator belongs to the process. Without seeding it again, the second world
    // would go on from the numbers the first one had already used up.
    Win32::srand(step);
    reopened.Advance(0.25f);
    ASSERT_EQ(reopened.seconds, world.seconds);
    // Compared after each step, so a failure names the first moment at which the two games part.
    ASSERT_EQ(HashWorld(reopened), HashWorld(world))
        << "step " << step << ", " << world.seconds - loadedAt << " s after the load";
  }
}

// An injured squad on its way, saved between two game minutes, goes on at its own slower pace: the pace is
// worked out only once a minute, so the loaded squad must not start at the base speed.
TEST_F(CRulesRootTest, ASquadSavedBetweenTwoMinutesTravelsOnAtItsPace) {
  std::unique_ptr<CSystem> root = Make();
  root->SelectContent(nullptr, false, false);
  root->GetRandom().Seed(7);
  root->NewGame();
  CWorld& world = *root->GetWorld();
  for (const char* name : {"Ansel Brook", "Corra Fenn"})
    ASSERT_TRUE(world.HireMercenary(0, *world.FindCharacter(name)));
  world.EndOpening();
  CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(0);
  ASSERT_NE(squad, nullptr);
  // Set before the squad sets off, so the pace worked out at the next full minute is already the
  // slower one.
  world.FindCharacter("Corra Fenn")->flags |= CHARFLAG_INJURED;
  ASSERT_TRUE(squad->SetTarget(world.GetWorldMap().GetLocations().FindLocationById(3), 1, false));
  world.compression = 8;
  // The clock has to run at least two minutes, so the pace has been worked out, and then stop off
  // a full minute, so the save falls between two calculations.
  const uint32_t start = world.seconds;
  while (world.seconds < start + 120 || world.seconds % 60 == 0) world.Advance(0.1f);
  ASSERT_EQ(squad->state, SQUAD_TRAVELLING);
  // If the squad moved at base speed, a load that forgot the pace would pass unseen.
  ASSERT_LT(squad->speed, CWorldObjectSquad::kBaseSpeed);

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(root->Save(out));
  auto loaded = Make();
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(loaded->Load(in));
  CWorld& reopened = *loaded->GetWorld();
  reopened.compression = world.compression;
  EXPECT_EQ(reopened.GetTroops().GetPlayerSquad(0)->speed, squad->speed);
  // The previous state is checked next to the speed, as the loaded squad has to carry on from both
  // before the next minute is worked out.
  EXPECT_EQ(reopened.GetTroops().GetPlayerSquad(0)->previousState, squad->previousState);
  const uint32_t loadedAt = world.seconds;
  for (uint32_t step = 0; world.seconds < loadedAt + 86400 + 3600; ++step) {
    Win32::srand(step);
    world.Advance(0.1f);
    Win32::srand(step);
    reopened.Advance(0.1f);
    ASSERT_EQ(HashWorld(reopened), HashWorld(world))
        << "step " << step << ", " << world.seconds - loadedAt << " s after the load";
  }
}

TEST_F(CRulesRootTest, AFatalFileReportFailsTheTest) {
  // SetUp has just written this mesh; it must go before the content is selected, since that is
  // when the missing file gets reported.
  std::filesystem::remove(m_root + "/configs/main_worldnavmesh.nav");
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  // The expected failure is caught here. The check also empties the list, so TearDown finds
  // nothing left to complain about.
  EXPECT_NONFATAL_FAILURE(ExpectNoFatalReports(), "main_worldnavmesh.nav");
}

namespace {

// Also writes down which content pairs were mounted and unmounted.
class CContentNetwork : public LogicTest::CRecordingNetwork {
 public:
  void MountContent(const SContentPair& pair) override {
    log.push_back("+" + std::to_string(pair.contentId));
  }
  void UnmountContent(const SContentPair& pair) override {
    log.push_back("-" + std::to_string(pair.contentId));
  }
  // Mounts and unmounts share one list, so their order can be checked as well as their number.
  std::vector<std::string> log;
};

}  // namespace

TEST_F(CRulesRootTest, SwitchingPairsUnmountsTheOldOneFirst) {
  // Declared before the root and so destroyed after it.
  CContentNetwork content;
  CSystem root(m_root + "\\", m_root + "\\saves\\", content);
  const SContentPair five{5, 0}, six{6, 0};
  root.SelectContent(&five, false, false);
  // The same pair a second time must not mount again, so the log holds a single "+5".
  root.SelectContent(&five, false, false);
  root.SelectContent(&six, false, false);
  // Going back to no pair has to unmount the last one, which gives the closing "-6".
  root.SelectContent(nullptr, false, false);
  EXPECT_EQ(content.log, (std::vector<std::string>{"+5", "-5", "+6", "-6"}));
  EXPECT_EQ(root.GetContent(), nullptr);
  EXPECT_TRUE(root.IsStandard());
}

TEST_F(CRulesRootTest, AnOldRecordLoadsWithDefaults) {
  // A record of the first version: version, seed, world, level flag; nothing of options or content.
  auto source = Make();
  source->SelectContent(nullptr, false, false);
  source->NewGame();
  source->GetWorld()->seconds = 60000;
  CBaseMemoryStreamOut out;
  // The version byte and the seed. The world and a zero level flag follow, and nothing else.
  out << uint8_t(1) << uint32_t(99);
  WriteObject(out, *source->GetWorld());
  out << uint8_t(0);

  // Switched on beforehand, as the difficulty is below, so that the load has to put both back and
  // does not merely leave them at their defaults.
  network.disabled = true;
  auto root = Make();
  root->GetOptions().difficulty = 1;
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(root->Load(in));
  EXPECT_FALSE(network.disabled);
  EXPECT_EQ(root->GetOptions().difficulty, 0);  // missing fields take their defaults
  EXPECT_EQ(root->GetPrefix(), "main_");
  ASSERT_NE(root->GetWorld(), nullptr);
  EXPECT_EQ(root->GetWorld()->seconds, 60000u);
  EXPECT_EQ(root->GetLevelInfo(), nullptr);
  // A generator seeded with the 99 of the record must give the loaded game's first draw.
  CBaseRandom expected(99);
  EXPECT_EQ(root->GetRandom().NextU32(), expected.NextU32());
}

// --- Savegame register, crash-safe savegame writes and the root record ------------------------------

namespace {

// Empty when the file cannot be opened.
std::string ReadWholeFile(const std::string& path) {
  std::string text;
  SampleFiles::ReadText(path, text);
  return text;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The times the register's clock hands out, one per entry refresh.
std::vector<CBaseDateTime> g_savegameTimes;
// Index of the next time to hand out; SetUp puts it back to zero together with the list.
size_t g_savegameTimeIndex = 0;

// The times are used in order, and once they run out the last one is given again. With no list set
// it gives a default time. The state is global because the register's clock is installed as a
// plain function.
CBaseDateTime NextSavegameTime() {
  if (g_savegameTimes.empty()) return CBaseDateTime{};
  return g_savegameTimes[std::min(g_savegameTimeIndex++, g_savegameTimes.size() - 1)];
}

CBaseDateTime SavegameTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                           uint8_t second) {
  CBaseDateTime t;
  t.second = second;
  t.minute = minute;
  t.hour = hour;
  // The date is built as day, month, year, the reverse of this function's parameters.
  t.date = CBaseDate{day, month, year};
  return t;
}

// A rules root with a new standard game, and its savegame folder (created) under the test's root.
class CSavegameTest : public CRulesRootTest {
 protected:
  // The base class comes first because it deletes the whole test folder, which would take the
  // savegame folder with it.
  void SetUp() override {
    CRulesRootTest::SetUp();
    std::filesystem::create_directories(m_root + "/saves");
    g_savegameTimes.clear();
    g_savegameTimeIndex = 0;
    m_previousClock = CSavegames::SetClockForTest(NextSavegameTime);
  }
  void TearDown() override {
    CSavegames::SetClockForTest(m_previousClock);
    // A test that left early on a failed assertion may still have faults set; they would hit the
    // file writes of the next test.
    Win32::SetFileFaultsForTest(0, 0);
    CRulesRootTest::TearDown();
  }

  std::unique_ptr<CSystem> MakeGame() {
    auto root = Make();
    root->SelectContent(nullptr, false, false);
    root->NewGame();
    return root;
  }
  // A whole savegame as the client writes it: file byte, visual byte, root record.
  static std::vector<uint8_t> Serialise(CSystem& root) {
    CBaseMemoryStreamOut out;
    // Tests that load these bytes have to read the two leading bytes before they hand the stream
    // to Load.
    out << uint8_t(1) << uint8_t(1);
    EXPECT_TRUE(root.Save(out));
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }
  // Key 0 asks for a free save under a new number, another key for a slot that keeps its number,
  // and a number that is not negative names the file outright. The result is the number used, or
  // -1 if the save failed. Serialising saves the root, so its generator is reseeded each time.
  static int32_t SaveGame(CSystem& root, int32_t key, int32_t number = -1) {
    const std::vector<uint8_t> bytes = Serialise(root);
    return root.GetSavegames().WriteSavegame(key, number, root, bytes.data(), uint32_t(bytes.size()));
  }
  std::string Saves() const { return m_root + "/saves/"; }
  std::vector<std::string> SaveFolderFiles() const { return Win32::FindFiles(m_root + "/saves", "*", false); }

  CSavegames::Clock m_previousClock = nullptr;
};

// Keeps the register's own order, which the test on sorting depends on.
std::vector<int32_t> EntryNumbers(const CSavegames& register_) {
  std::vector<int32_t> numbers;
  for (const SSavegameEntry& e : register_.GetEntries()) numbers.push_back(e.number);
  return numbers;
}

}  // namespace

TEST_F(CSavegameTest, SavesGetNumberedFilesAndSlotsReuseTheirNumber) {
  auto root = MakeGame();
  EXPECT_EQ(root->GetSavegames().GetFileName(7), m_root + "\\saves\\savegame0007.dat");
  // Four digits are a minimum width, not a limit: 7 becomes 0007 and 12345 keeps its five digits.
  EXPECT_EQ(root->GetSavegames().GetFileName(12345), m_root + "\\saves\\savegame12345.dat");
  EXPECT_EQ(SaveGame(*root, 0), 0);
  EXPECT_EQ(SaveGame(*root, 0), 1);
  EXPECT_EQ(SaveGame(*root, 2), 2);
  // The second save under slot key 2 gets the number of the first and overwrites that file, so the
  // folder below holds four savegames after five saves.
  EXPECT_EQ(SaveGame(*root, 2), 2);
  EXPECT_EQ(SaveGame(*root, 0, 12345), 12345);
  EXPECT_EQ(SaveFolderFiles(),
            (std::vector<std::string>{"register.dat", "savegame0000.dat", "savegame0001.dat",
                                      "savegame0002.dat", "savegame12345.dat"}));
  // Saves 0, 1 and 12345 were made with key 0; the one in slot 2 is not counted.
  EXPECT_EQ(root->GetSavegames().CountManualSaves(), 3);

  // A fresh register reads what was written: every entry, the next number and the world's figures.
  CSavegames reread(m_root + "\\saves\\");
  EXPECT_EQ(EntryNumbers(reread), (std::vector<int32_t>{0, 1, 2, 12345}));
  // One past the highest listed number, although the numbers from 3 to 12344 are unused.
  EXPECT_EQ(reread.GetNextNumber(), 12346);
  const SSavegameEntry& first = reread.GetEntries()[0];
  EXPECT_EQ(first.campaignDay, root->GetWorld()->seconds / 86400);
  EXPECT_EQ(first.money, root->GetWorld()->GetFinances().money);
  EXPECT_EQ(first.contentId, -1);
  EXPECT_EQ(reread.GetEntries()[2].slotKey, 2);

  // Delete removes the entry and the file; the register on disk keeps it until the next write, and a
  // fresh read drops it because the file is gone.
  EXPECT_TRUE(root->GetSavegames().Delete(1));
  // The entry is gone after the first call, so a repeated delete reports that there was nothing to
  // remove.
  EXPECT_FALSE(root->GetSavegames().Delete(1));
  EXPECT_EQ(root->GetSavegames().CountManualSaves(), 2);
  EXPECT_FALSE(std::filesystem::exists(Saves() + "savegame0001.dat"));
  EXPECT_EQ(EntryNumbers(CSavegames(m_root + "\\saves\\")), (std::vector<int32_t>{0, 2, 12345}));
}

TEST_F(CSavegameTest, DeleteRemovesTheFileWhileArchivesAreMounted) {
  const std::string documents = std::filesystem::absolute(m_root + "/documents").string();
  const char* oldData = std::getenv("XDG_DATA_HOME");
  // Copied as text, because the pointer from getenv may no longer be valid once the variable is
  // set again.
  const std::string savedData = oldData ? oldData : "";
  ::setenv("XDG_DATA_HOME", documents.c_str(), 1);
  std::filesystem::create_directories(documents + "/saves");
  CFmtPakWriter writer;
  // What the archive holds does not matter. With one mounted the file system can look in more
  // places, and the savegame must still be deleted from the disk.
  writer.AddFile("textures\\wall.dds", "DDS");
  const std::string bytes = writer.Write(false);
  CFsPak pak(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(&pak));
  {
    // Game and register live in an inner block, so they are gone before the archive is unmounted
    // and the variable is put back.
    auto root = MakeGame();
    CSavegames saves(documents + "/saves/");
    const std::vector<uint8_t> game = Serialise(*root);
    ASSERT_EQ(saves.WriteSavegame(0, -1, *root, game.data(), uint32_t(game.size())), 0);
    EXPECT_TRUE(saves.Delete(0));
    EXPECT_FALSE(std::filesystem::exists(documents + "/saves/savegame0000.dat"));
  }
  // The file system outlives this test while the archive does not, so it must be unmounted before
  // it goes out of scope.
  CFsFileSystem::Instance().UnmountPak(&pak);
  // A variable that was missing is removed again and not left behind as an empty one.
  if (oldData)
    ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(CSavegameTest, EntriesAreStoredInTheirFixedLayout) {
  CContentNetwork content;
  CSystem root(m_root + "\\", m_root + "\\saves\\", content);
  const SContentPair pair{77, 3};
  root.SelectContent(&pair, false, false);
  root.NewGame();
  // A fixed time makes the time bytes of the entry predictable.
  g_savegameTimes = {SavegameTime(2013, 2, 28, 23, 59, 58)};
  ASSERT_EQ(SaveGame(root, 5), 0);
  const std::string file = ReadWholeFile(Saves() + "register.dat");
  // Six bytes of tag and version, eight more ahead of the entries and 60 for the single entry make
  // 74, so the entry starts at offset 14.
  ASSERT_EQ(file.size(), 6u + 8u + 60u);
  // Copied byte by byte because the offsets are not multiples of four.
  auto i32 = [&](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  EXPECT_EQ(file.substr(0, 4), "mgvs");  // the tag "svgm" as a little-endian u32
  const size_t entry = 14;
  // Second 58, minute 59 and hour 23 open the entry; day 28 and month 2 stand at offsets 6 and 7,
  // then the year with its low byte first: 221 + 7 * 256 = 2013.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + entry, file.begin() + entry + 12),
            (std::vector<uint8_t>{58, 59, 23, 0, 0, 0, 28, 2, 221, 7, 0, 0}));
  // The slot key stands at 12, the savegame number at 16 and the content id at 44; the three
  // integers after it are filled with -1.
  EXPECT_EQ(i32(entry + 12), 5);
  EXPECT_EQ(i32(entry + 16), 0);
  EXPECT_EQ(i32(entry + 44), 77);
  for (size_t at : {48, 52, 56}) EXPECT_EQ(i32(entry + at), -1) << at;
}

TEST_F(CSavegameTest, OldRegistersReadAndEntriesWithoutAFileAreDropped) {
  // Only number 3 gets a file, so the otherwise equal entry 4 has to be dropped.
  std::ofstream(Saves() + "savegame0003.dat") << "x";
  SavegameTool::SRegisterEntry kept;
  kept.number = 3;
  kept.slotKey = 2;
  kept.money = 4321;
  kept.contentId = 9;
  SavegameTool::SRegisterEntry lost = kept;
  lost.number = 4;
  for (uint16_t version : {1, 2}) {
    // The stored next number is 2, below the listed 3, so the register has to correct it while
    // reading.
    WriteWholeFile(Saves() + "register.dat", SavegameTool::WriteRegister(version, 2, {lost, kept}));
    CSavegames saves(m_root + "\\saves\\");
    ASSERT_EQ(EntryNumbers(saves), (std::vector<int32_t>{3})) << version;
    const SSavegameEntry& e = saves.GetEntries()[0];
    EXPECT_EQ(e.money, 4321);
    EXPECT_EQ(e.slotKey, 2);
    // The first version does not deliver a content id, so its entry comes back with -1 although
    // the source entry held 9.
    EXPECT_EQ(e.contentId, version == 1 ? -1 : 9);
    for (int32_t value : e.reservedValues) EXPECT_EQ(value, -1);
    // The stored next number would name a listed file; it moves past every listed number.
    EXPECT_EQ(saves.GetNextNumber(), 4);
  }
}

TEST_F(CSavegameTest, EntriesSortByTheTimeTheyWereSaved) {
  auto root = MakeGame();
  // The times are out of order and set neighbours apart by different fields. 9:59:59 comes before
  // 10:00:04 in spite of its larger minute and second, and 10:00:04 and 10:00:05 differ by a
  // single second.
  g_savegameTimes = {SavegameTime(2013, 1, 1, 0, 0, 1),    SavegameTime(2012, 12, 31, 23, 0, 0),
                     SavegameTime(2012, 12, 31, 10, 0, 5), SavegameTime(2012, 12, 31, 9, 59, 59),
                     SavegameTime(2012, 12, 31, 10, 0, 4), SavegameTime(2012, 12, 31, 10, 1, 0)};
  for (int i = 0; i < 6; ++i) ASSERT_EQ(SaveGame(*root, 0), i);
  EXPECT_EQ(EntryNumbers(root->GetSavegames()), (std::vector<int32_t>{3, 4, 2, 5, 1, 0}));
  // A fresh read from disk must give the same order as the register that made the saves.
  EXPECT_EQ(EntryNumbers(CSavegames(m_root + "\\saves\\")), (std::vector<int32_t>{3, 4, 2, 5, 1, 0}));
}

TEST_F(CSavegameTest, ANewerRegisterIsNeverOverwritten) {
  std::ofstream(Saves() + "savegame0000.dat") << "x";
  SavegameTool::SRegisterEntry entry;
  // Version 3 is one above the newest the register reads, and its one entry even has its file, so
  // nothing but the version can be the reason to leave it alone.
  WriteWholeFile(Saves() + "register.dat", SavegameTool::WriteRegister(3, 1, {entry}));
  const std::string before = ReadWholeFile(Saves() + "register.dat");
  auto root = MakeGame();
  CSavegames& saves = root->GetSavegames();
  EXPECT_TRUE(saves.IsRegisterNewer());
  EXPECT_TRUE(saves.GetEntries().empty());
  // The three ways to change the register are tried in turn, and each has to refuse before it
  // touches the disk.
  EXPECT_EQ(SaveGame(*root, 0), -1);
  EXPECT_EQ(saves.SaveToSlot(2, *root), -1);
  EXPECT_FALSE(saves.UpdateEntry(0, *root));
  EXPECT_EQ(ReadWholeFile(Saves() + "register.dat"), before);
  // No new savegame was written and no copy of the register was set aside.
  EXPECT_EQ(SaveFolderFiles(), (std::vector<std::string>{"register.dat", "savegame0000.dat"}));
}

TEST_F(CSavegameTest, AFailedWriteLeavesTheOldSavegameAndRegister) {
  auto root = MakeGame();
  ASSERT_EQ(SaveGame(*root, 2), 0);
  const std::string oldGame = ReadWholeFile(Saves() + "savegame0000.dat");
  const std::string oldRegister = ReadWholeFile(Saves() + "register.dat");
  // Three days on, the new savegame would differ from the old one, so a file that was replaced by
  // mistake shows in the comparison.
  root->GetWorld()->seconds += 86400 * 3;
  // The savegame is written first (write 1, rename 1): either failing keeps everything as it was.
  for (const auto& [failWrite, failMove] : {std::pair{1, 0}, std::pair{0, 1}}) {
    Win32::SetFileFaultsForTest(failWrite, failMove);
    EXPECT_EQ(SaveGame(*root, 2), -1);
    // The faults are cleared before anything else is done with files, so the checks below see the
    // disk undisturbed.
    Win32::SetFileFaultsForTest(0, 0);
    EXPECT_EQ(ReadWholeFile(Saves() + "savegame0000.dat"), oldGame);
    EXPECT_EQ(ReadWholeFile(Saves() + "register.dat"), oldRegister);
    EXPECT_EQ(SaveFolderFiles(), (std::vector<std::string>{"register.dat", "savegame0000.dat"}));
  }
  // A "crash" after the savegame's rename and before the register's: the register on disk names only
  // files that exist, and the unlisted new file is not overwritten by the next save.
  for (const auto& [failWrite, failMove] : {std::pair{2, 0}, std::pair{0, 2}}) {
    Win32::SetFileFaultsForTest(failWrite, failMove);
    const int32_t number = SaveGame(*root, 0);
    Win32::SetFileFaultsForTest(0, 0);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(ReadWholeFile(Saves() + "register.dat"), oldRegister);
    CSavegames reread(m_root + "\\saves\\");
    for (const SSavegameEntry& e : reread.GetEntries())
      EXPECT_TRUE(Win32::FileExists(reread.GetFileName(e.number)));
  }
  EXPECT_EQ(SaveFolderFiles(), (std::vector<std::string>{"register.dat", "savegame0000.dat",
                                                         "savegame0001.dat", "savegame0002.dat"}));
  // A fresh register sees the old state and still hands out a number of its own.
  CSavegames fresh(m_root + "\\saves\\");
  EXPECT_EQ(EntryNumbers(fresh), (std::vector<int32_t>{0}));
  auto other = MakeGame();
  const std::vector<uint8_t> game = Serialise(*other);
  // The register lists only number 0, but the files of 1 and 2 exist, so the next free number is
  // 3.
  EXPECT_EQ(fresh.WriteSavegame(0, -1, *other, game.data(), uint32_t(game.size())), 3);
}

// --- The root record ------------------------------------------------------------------------------

namespace {

// The saved record by itself, without the running-only values that HashWorld adds.
std::vector<uint8_t> WorldBytes(CWorld& world) {
  CBaseMemoryStreamOut out;
  WriteObject(out, world);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace

TEST_F(CSavegameTest, EveryRecordVersionLoadsWithItsDefaults) {
  auto source = MakeGame();
  source->GetWorld()->seconds = 123456;
  struct SCase {
    uint8_t version;
    int32_t difficulty;
    bool presentation;
    bool statsDisabled;
    bool pair;
  };
  // Version 1 keeps none of the extra fields, 2 and 3 bring the stats switch, 4 adds difficulty
  // and presentation, and 5 the content pair. The record is filled alike for each, so the
  // differences come from the version alone.
  for (const SCase c :
       {SCase{1, 0, false, false, false}, SCase{2, 0, false, true, false}, SCase{3, 0, false, true, false},
        SCase{4, 2, true, true, false}, SCase{5, 2, true, true, true}}) {
    SavegameTool::SRootRecord record;
    record.version = c.version;
    record.difficulty = 2;
    record.presentationOption = 1;
    record.statsDisabled = 1;
    record.hasPair = true;
    record.contentId = 8;
    record.contentGroup = 1;
    record.seed = 4242;
    record.world = WorldBytes(*source->GetWorld());
    const std::vector<uint8_t> bytes = SavegameTool::WriteRootRecord(record);
    // Preset to the opposite of the expected value, so the load has to set it one way or the
    // other.
    network.disabled = !c.statsDisabled;
    auto root = Make();
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(root->Load(in)) << int(c.version);
    // The shorter old layouts must still be read to their exact end.
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(root->GetOptions().difficulty, c.difficulty);
    EXPECT_EQ(root->GetOptions().presentationOption, c.presentation);
    EXPECT_EQ(network.disabled, c.statsDisabled);
    EXPECT_EQ(root->GetContent() != nullptr, c.pair);
    if (c.pair) {
      EXPECT_EQ(root->GetContent()->group, 1);
    }
    EXPECT_EQ(HashWorld(*root->GetWorld()), HashWorld(*source->GetWorld()));
    CBaseRandom expected(4242);
    EXPECT_EQ(root->GetRandom().NextU32(), expected.NextU32());
  }
}

TEST_F(CSavegameTest, ASavedGameWithItsPairComesBackWhole) {
  CContentNetwork content;
  CSystem root(m_root + "\\", m_root + "\\saves\\", content);
  const SContentPair pair{12, 4};
  root.SelectContent(&pair, false, false);
  root.GetOptions().difficulty = 2;
  root.NewGame();
  // Moves the world away from its starting state, so a load that merely began a new game would not
  // pass.
  root.GetWorld()->Advance(30.0f);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(root.Save(out));
  CContentNetwork other;
  CSystem loaded(m_root + "\\", m_root + "\\saves\\", other);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(loaded.Load(in));
  ASSERT_NE(loaded.GetContent(), nullptr);
  EXPECT_EQ(loaded.GetContent()->contentId, 12);
  EXPECT_EQ(loaded.GetContent()->group, 4);
  // The loading side was told nothing about the pair. It has to select and mount it from the
  // record, and do so once.
  EXPECT_EQ(other.log, (std::vector<std::string>{"+12"}));
  EXPECT_EQ(loaded.GetOptions().difficulty, 2);
  EXPECT_EQ(WorldBytes(*loaded.GetWorld()), WorldBytes(*root.GetWorld()));
  EXPECT_EQ(loaded.GetRandom().NextU32(), root.GetRandom().NextU32());
}

TEST_F(CSavegameTest, ANewerOrDamagedRecordIsRefused) {
  auto source = MakeGame();
  SavegameTool::SRootRecord record;
  record.world = WorldBytes(*source->GetWorld());
  record.hasLevel = true;
  record.levelName = "harbour.lvl";
  auto root = MakeGame();
  root->GetOptions().difficulty = 1;
  CWorld* const world = root->GetWorld();
  // The address shows that the world was not replaced, the hash that nothing was read into it.
  const uint64_t hash = HashWorld(*world);

  // A newer version, or a record cut inside its header (19 bytes here): nothing changes.
  for (const auto& [version, size] :
       {std::pair{7, 0u}, std::pair{200, 0u}, std::pair{5, 1u}, std::pair{5, 5u}, std::pair{5, 18u}}) {
    SavegameTool::SRootRecord newer = record;
    newer.version = uint8_t(version);
    const std::vector<uint8_t> bytes = SavegameTool::WriteRootRecord(newer);
    {
      CBaseMemoryStreamIn in(bytes.data(), size ? size : uint32_t(bytes.size()), false, false);
      EXPECT_FALSE(root->Load(in)) << version << " " << size;
      EXPECT_EQ(root->GetWorld(), world);
      EXPECT_EQ(HashWorld(*world), hash);
      EXPECT_EQ(root->GetOptions().difficulty, 1);
    }
  }

  // A level name that is no plain file name, or names neither a sector nor a map settings file, a world of
  // the wrong kind: the record is refused and the running game stays as it was.
  std::ofstream(m_root + "/configs/main_map_lighthouse.txt") << "Area 0 0 10 10\n";
  struct SCase {
    std::string levelName;
    bool wrongWorldTag;
    bool loads;
  };
  // harbour.lvl loads as a sector and lighthouse.lvl by its settings file. The rest have a wrong
  // or missing ending, path parts or nothing at all, and the last row pairs a good name with a
  // damaged world.
  for (const SCase& c : {SCase{"harbour.lvl", false, true}, SCase{"lighthouse.lvl", false, true},
                         SCase{"harbour.xyz", false, false}, SCase{"harbour", false, false},
                         SCase{"..\\x", false, false}, SCase{"a/b", false, false}, SCase{"C:x", false, false},
                         SCase{"", false, false}, SCase{"harbour.lvl", true, false}}) {
    SavegameTool::SRootRecord damaged = record;
    damaged.levelName = c.levelName;
    // Flipping this bit changes the case of a letter, so the tag no longer matches while the size
    // of the record stays the same.
    if (c.wrongWorldTag) damaged.world[0] ^= 0x20;
    const std::vector<uint8_t> bytes = SavegameTool::WriteRootRecord(damaged);
    // A fresh game for each case, because a record that loads replaces the world the refusals are
    // compared with.
    auto target = MakeGame();
    CWorld* const running = target->GetWorld();
    const uint64_t runningHash = HashWorld(*running);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_EQ(target->Load(in), c.loads) << c.levelName;
    EXPECT_EQ(target->GetLevelInfo() != nullptr, c.loads) << c.levelName;
    if (c.loads) {
      EXPECT_EQ(target->GetLevelInfo()->name, c.levelName);
    } else {
      EXPECT_EQ(target->GetWorld(), running) << c.levelName;
      EXPECT_EQ(HashWorld(*running), runningHash) << c.levelName;
    }
  }
}

TEST_F(CSavegameTest, EveryCutOfASavedGameFailsCleanly) {
  auto source = MakeGame();
  source->GetWorld()->Advance(600.0f);
  source->EnterLevel("harbour.lvl");
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source->Save(out));
  const uint32_t size = out.GetPosition();
  // One root goes through all the cuts, so each failed load must also leave it fit for the next
  // attempt.
  auto root = Make();
  // The root record refuses a cut before its level state; a cut inside the level state fails its read
  // once the level is entered.
  auto loadsInFull = [&root](CBaseMemoryStreamIn& in) {
    // Loading goes in two stages: Load reads the root record, then the named level is built and
    // reads its own state from the rest of the same stream.
    if (!root->Load(in)) return false;
    if (!root->GetLevelInfo()) return true;
    // Copied, because entering a level can replace the level info the name belongs to.
    const std::string name = root->GetLevelInfo()->name;
    root->NewLevel(nullptr);
    root->EnterLevel(name);
    return root->InitLevelFromSavegame(in);
  };
  for (uint32_t cut = 0; cut < size; ++cut) {
    CBaseMemoryStreamIn in(out.GetBuffer(), cut, false, false);
    ASSERT_FALSE(loadsInFull(in)) << cut << " of " << size;
    // As long as no cut has reached the level state, a failed load must leave neither world nor
    // level info. Once a level has been entered by a later cut, the root rightly holds a world and
    // the check no longer applies.
    if (!root->GetLevelInstance()) {
      ASSERT_EQ(root->GetWorld(), nullptr) << cut;
      ASSERT_EQ(root->GetLevelInfo(), nullptr) << cut;
    }
  }
  CBaseMemoryStreamIn in(out.GetBuffer(), size, false, false);
  EXPECT_TRUE(loadsInFull(in));
}

namespace {

// A root inside the harbour with three doors, as the level file makes them.
void EnterHarbourWithDoors(CSystem& root) {
  root.NewLevel(nullptr);
  root.EnterLevel("harbour.lvl");
  CCombat& combat = root.GetLevelInstance()->GetCombat();
  // The doors have to be there before a level state is read: saved door states are put on the
  // doors the level already has, and only when their number agrees.
  for (int32_t n = 1; n <= 3; ++n) combat.AddCombatItem(new CCombatItemDoor(combat, nullptr, n));
}

// The id given to the character is the one the combat later finds the soldier by, so several
// soldiers can be made from one name with different ids. The result is null if the character
// cannot be created.
CPlayer* PlaceSoldier(CSystem& root, const char* name, int32_t id, float x, float z, float heading) {
  CWorldCharacter* character = root.GetWorld()->CreateCharacter(name, id);
  if (!character) return nullptr;
  CPlacement placement;
  placement.position = CMatVector3(x, 0, z);
  placement.heading = heading;
  CCombat& combat = root.GetLevelInstance()->GetCombat();
  auto* soldier = new CPlayer(combat, placement, nullptr, character);
  combat.AddPlayer(soldier);
  return soldier;
}

// Writes the state of the level alone, without the root record and the world, so two games can be
// compared by what their levels hold.
std::vector<uint8_t> LevelStateBytes(CSystem& root) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(root.SaveLevelState(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// The states follow the order in which the combat returns its doors, so position 1 is the second
// door.
std::vector<uint8_t> DoorStates(CSystem& root) {
  std::vector<CCombatItem*> doors;
  root.GetLevelInstance()->GetCombat().GetDoors(doors);
  std::vector<uint8_t> states;
  for (CCombatItem* d : doors) states.push_back(uint8_t(d->GetState()));
  return states;
}

}  // namespace

TEST_F(CSavegameTest, ALevelSavedInsideReopensWithItsSoldiersVehiclesDoorsAndKnowledge) {
  auto source = MakeGame();
  EnterHarbourWithDoors(*source);
  CCombat& combat = source->GetLevelInstance()->GetCombat();
  CArmy& army = source->GetArmy();
  ASSERT_NE(PlaceSoldier(*source, "Ansel Brook", 901, 10, 20, 0.5f), nullptr);
  ASSERT_NE(PlaceSoldier(*source, "Corra Fenn", 902, 12, 22, 1.5f), nullptr);
  // The two soldiers go to squads 0 and 3, so a load that put everybody in the first squad would
  // be noticed.
  army.AddLocalControl(*combat.GetPlayer(901), combat, 0);
  army.AddLocalControl(*combat.GetPlayer(902), combat, 3);
  struct SAiCase {
    int32_t id;
    int32_t category;
    int32_t slot;
    int32_t storedSlot;
  };
  // The harbour has no path group 6: the stored slot is the one the soldier holds there, none.
  const SAiCase aiCases[] = {{903, 0, 1, -1}, {904, 3, 5, -1}};
  for (const SAiCase& c : aiCases) {
    CPlayer* soldier = PlaceSoldier(*source, "Tamsin Oake", c.id, 30.0f + float(c.id - 903), 40, -0.25f);
    ASSERT_NE(soldier, nullptr);
    soldier->GetCharacter().SetSide(1);
    auto* ai = new CPlayerControlAI(combat, *soldier, &army.GetController());
    // The control has to be registered with the army's controller, which is where the loaded game
    // is asked for it by soldier id.
    army.GetController().AddControl(c.id, ai);
    CAIOrder order;
    order.kind = AIORDER_HOLD_LOCATION;
    order.first.id = 4;
    order.second.id = 11;
    order.points = {CMatVector3(1, 2, 3), CMatVector3(4, 5, 6)};
    CAIOrderTarget route;
    route.kind = c.category;
    route.post = CMatVector3(7, 0, 8);
    route.yaw = 2.5f;
    route.routeGroupId = 6;
    route.routeIndex = 2;
    route.slot = c.slot;
    army.GetController().SetupBrain(*ai, order, route);
    // Both computer soldiers have seen soldier 901, so the record must carry a separate knowledge
    // list for each of them.
    CKnowledgePlayer seen;
    seen.observedId = 901;
    seen.position = CMatVector3(10, 0, 20);
    seen.kind = PERCEIVED_SEEN;
    seen.age = 0.0f;
    ai->GetKnowledge().UpdatePlayer(seen);
  }
  auto* tank = new CVehicleTank(50, CMatVector3(60, 0, 60), 0.75f);
  // The hit by 903 gives the tank a health and an attacker of its own, neither of which a newly
  // made tank would have.
  tank->TakeDamage(903, 190, 0);
  combat.AddVehicle(tank);
  combat.AddVehicle(new CVehicleTargetDummy(51, CMatVector3(70, 0, 60), 1.25f));
  std::vector<CCombatItem*> doors;
  combat.GetDoors(doors);
  ASSERT_EQ(doors.size(), 3u);
  // Only the middle door is changed, so the restored states must come back in the right order and
  // not just in the right number.
  doors[1]->SetState(1, -1);
  CKnowledgePlayer sighting;
  sighting.observedId = 903;
  sighting.position = CMatVector3(30, 0, 40);
  sighting.kind = PERCEIVED_SEEN;
  sighting.side = 1;
  combat.GetHumanKnowledge().UpdatePlayer(sighting);
  const std::vector<uint8_t> state = LevelStateBytes(*source);

  const std::vector<uint8_t> bytes = Serialise(*source);
  // The first draw after the save. The loaded game has to give the same number, even though it
  // builds a whole level in between.
  const uint32_t continued = source->GetRandom().NextU32();
  auto target = Make();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  uint8_t fileByte = 0, visualByte = 0;
  in >> fileByte >> visualByte;
  ASSERT_TRUE(target->Load(in));
  ASSERT_NE(target->GetLevelInfo(), nullptr);
  // Load restores the world and names the level; the caller has to build that level, doors
  // included, before the rest of the stream can be read into it.
  EnterHarbourWithDoors(*target);
  ASSERT_TRUE(target->InitLevelFromSavegame(in));
  EXPECT_EQ(in.Remaining(), 0u);
  // Building the level drew nothing the saved game had not drawn before it was saved.
  EXPECT_EQ(target->GetRandom().NextU32(), continued);

  CCombat& loaded = target->GetLevelInstance()->GetCombat();
  ASSERT_EQ(target->GetArmy().GetLocalControls().size(), 2u);
  EXPECT_EQ(target->GetArmy().FindLocalControl(902)->GetSquadIndex(), 3);
  ASSERT_NE(loaded.GetPlayer(902), nullptr);
  EXPECT_EQ(loaded.GetPlayer(902)->GetPosition().x, 12.0f);
  EXPECT_EQ(loaded.GetPlayer(902)->GetHeading(), 1.5f);
  for (const SAiCase& c : aiCases) {
    CPlayerControlAI* ai = target->GetArmy().GetController().GetControl(c.id);
    ASSERT_NE(ai, nullptr) << c.id;
    EXPECT_EQ(ai->GetOrder().kind, AIORDER_HOLD_LOCATION);
    EXPECT_EQ(ai->GetOrder().first.id, 4);
    EXPECT_EQ(ai->GetOrder().points.size(), 2u);
    EXPECT_EQ(ai->GetRouteAssignment().routeGroupId, 6);
    EXPECT_EQ(ai->GetRouteAssignment().routeIndex, 2);
    EXPECT_EQ(ai->GetRouteAssignment().slot, c.storedSlot) << c.id;
    ASSERT_EQ(ai->GetKnowledge().GetPlayers().size(), 1u);
    EXPECT_EQ(ai->GetKnowledge().GetPlayers()[0].observedId, 901);
  }
  // The reopened level was built without vehicles, so both of these come from the record, each as
  // its own kind.
  ASSERT_NE(loaded.GetVehicle(50), nullptr);
  EXPECT_EQ(loaded.GetVehicle(50)->GetKind(), VEHICLE_TANK);
  EXPECT_EQ(loaded.GetVehicle(50)->GetHealth(), tank->GetHealth());
  EXPECT_EQ(loaded.GetVehicle(50)->GetAttackers(), std::vector<int32_t>{903});
  ASSERT_NE(loaded.GetVehicle(51), nullptr);
  EXPECT_EQ(loaded.GetVehicle(51)->GetKind(), VEHICLE_TARGET_DUMMY);
  EXPECT_EQ(loaded.GetVehicle(51)->GetYaw(), 1.25f) << "a dummy keeps its facing";
  EXPECT_EQ(DoorStates(*target), (std::vector<uint8_t>{2, 1, 2}));
  ASSERT_EQ(loaded.GetHumanKnowledge().GetPlayers().size(), 1u);
  EXPECT_EQ(loaded.GetHumanKnowledge().GetPlayers()[0].observedId, 903);
  // Everything the record holds came back: saved again it is the same bytes.
  EXPECT_EQ(LevelStateBytes(*target), state);
}

TEST_F(CSavegameTest, ALoadedAISoldiersBrainComesBackAtTheLevelItWasSavedAt) {
  auto source = MakeGame();
  EnterHarbourWithDoors(*source);
  CCombat& combat = source->GetLevelInstance()->GetCombat();
  CArmy& army = source->GetArmy();
  ASSERT_NE(PlaceSoldier(*source, "Ansel Brook", 901, 10, 20, 0.5f), nullptr);
  army.AddLocalControl(*combat.GetPlayer(901), combat, 0);
  // Near combat (7) and having noticed something (3) both come back as they were saved.
  const std::pair<int32_t, int32_t> aiCases[] = {{903, ALERT_NEAR_COMBAT}, {904, ALERT_NOTICED_STH}};
  // The two levels are fixed to their numbers, so a reordered enumeration shows here and not as a
  // puzzling level after a load.
  ASSERT_EQ(int32_t(ALERT_NEAR_COMBAT), 7);
  ASSERT_EQ(int32_t(ALERT_NOTICED_STH), 3);
  for (const auto& [id, level] : aiCases) {
    CPlayer* soldier = PlaceSoldier(*source, "Tamsin Oake", id, 30.0f + float(id - 903), 40, -0.25f);
    ASSERT_NE(soldier, nullptr);
    soldier->GetCharacter().SetSide(1);
    auto* ai = new CPlayerControlAI(combat, *soldier, &army.GetController());
    army.GetController().AddControl(id, ai);
    CAIOrder order;
    order.kind = AIORDER_HOLD_LOCATION;
    army.GetController().SetupBrain(*ai, order, CAIOrderTarget());
    CBrain* brain = ai->GetBrainPtr();
    ASSERT_NE(brain, nullptr);
    // The brain exists only once SetupBrain has run, so the alert level is set after it.
    SetAlertLevel(level, brain->GetAlert(), brain->GetInfo());
  }
  const std::vector<uint8_t> bytes = Serialise(*source);
  auto target = Make();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  uint8_t fileByte = 0, visualByte = 0;
  in >> fileByte >> visualByte;
  ASSERT_TRUE(target->Load(in));
  EnterHarbourWithDoors(*target);
  ASSERT_TRUE(target->InitLevelFromSavegame(in));
  for (const auto& [id, level] : aiCases) {
    CPlayerControlAI* ai = target->GetArmy().GetController().GetControl(id);
    ASSERT_NE(ai, nullptr) << id;
    ASSERT_NE(ai->GetBrainPtr(), nullptr) << id;
    EXPECT_EQ(ai->GetBrainPtr()->GetAlert().GetLevel(), level) << id;
    // The level is held by the brain and shown by the soldier as well; a load that restored one
    // without the other would leave them at odds.
    EXPECT_EQ(ai->GetPlayer().GetAlertLevel(), level) << id;
  }
}

TEST_F(CSavegameTest, OlderAndDamagedLevelStatesKeepTheLevelFilesPartsOrFail) {
  // No soldiers: two zero counts, then the vehicles, doors, knowledge and the rules' generator.
  {
    auto root = MakeGame();
    EnterHarbourWithDoors(*root);
    const std::vector<uint8_t> bytes = LevelStateBytes(*root);
    // Makes sure that there are nine bytes to compare, as the range below reads that many.
    ASSERT_GE(bytes.size(), 9u);
    // The version byte 6, then two counts of four bytes each, both zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{6, 0, 0, 0, 0, 0, 0, 0, 0}));
  }
  struct SCase {
    const char* what;
    SavegameTool::SLevelStateRecord record;
    bool loads;
    std::vector<uint8_t> doors;
  };
  SavegameTool::SLevelStateRecord v1;
  SavegameTool::SLevelStateRecord wrongDoors;
  wrongDoors.version = 4;
  // Two states for a level with three doors: the count does not agree, so the doors stay as the
  // level made them while the rest of the record still loads.
  wrongDoors.doors = {1, 1};
  SavegameTool::SLevelStateRecord rightDoors = wrongDoors;
  // Three states for three doors are applied. The stored 0 in the middle comes out as 2, the state
  // of a fresh door, so {1, 0, 1} reads back as {1, 2, 1}.
  rightDoors.doors = {1, 0, 1};
  SavegameTool::SLevelStateRecord missing;
  missing.localCount = 1;
  // No character has the id 999, so the entry has nobody to belong to and the level state must be
  // refused.
  SavegameTool::PutLevelStateSoldierHead(missing.localEntries, 999, 0, 0, 0, 0);
  missing.localEntries.resize(missing.localEntries.size() + 16, 0);
  SavegameTool::SLevelStateRecord newer;
  // One above the version written at the top of this test.
  newer.version = 7;
  const SCase cases[] = {
      {"v1", v1, true, {2, 2, 2}},
      {"wrong door count", wrongDoors, true, {2, 2, 2}},
      {"door count", rightDoors, true, {1, 2, 1}},
      {"missing character", missing, false, {2, 2, 2}},
      {"v7", newer, false, {2, 2, 2}},
  };
  for (const SCase& c : cases) {
    auto root = MakeGame();
    EnterHarbourWithDoors(*root);
    CCombat& combat = root->GetLevelInstance()->GetCombat();
    // Stands for a vehicle placed by the level file. These records bring none of their own, so it
    // must still be there afterwards, whether the state loaded or was refused.
    combat.AddVehicle(new CVehicle(7, CMatVector3(1, 0, 1), 0.0f));
    const std::vector<uint8_t> bytes = SavegameTool::WriteLevelState(c.record);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_EQ(root->InitLevelFromSavegame(in), c.loads) << c.what;
    EXPECT_EQ(DoorStates(*root), c.doors) << c.what;
    EXPECT_NE(combat.GetVehicle(7), nullptr) << c.what;
    // The refused entry must not leave a control behind that belongs to no soldier.
    EXPECT_TRUE(root->GetArmy().GetLocalControls().empty()) << c.what;
  }
}

// Headless on the sample: the opening squad takes the farm and meets the army, and the squad then fights
// in the harbour. The game saved there through the register reopens from its file with the same level state,
// and saved again its level state is the same bytes.
TEST_F(CSavegameTest, ASampleCampaignSavedDuringAFightInTheHarbourReopensTheLevel) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->GetRandom().Seed(99);
  root->NewGame();
  CWorld& world = *root->GetWorld();
  for (const char* name : {"Ansel Brook", "Corra Fenn"})
    ASSERT_TRUE(world.HireMercenary(0, *world.FindCharacter(name)));
  world.EndOpening();
  CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(0);
  ASSERT_NE(squad, nullptr);
  CWorldObjectLocation& farm = *world.GetWorldMap().GetLocations().FindLocationById(3);
  ASSERT_TRUE(squad->SetTarget(&farm, 1, false));
  world.compression = 64;
  const uint32_t start = world.seconds;
  while (world.GetBattles().empty() && world.seconds < start + 20 * 86400) world.Advance(0.25f);
  ASSERT_FALSE(world.GetBattles().empty()) << "no battle started";

  EnterHarbourWithDoors(*root);
  CCombat& combat = root->GetLevelInstance()->GetCombat();
  float x = 10.0f;
  for (CWorldObjectPlayer* member : squad->members) {
    CPlacement placement;
    placement.position = CMatVector3(x += 4.0f, 0, 20);
    // The soldiers use the characters of the squad's own members and not new ones, so what happens
    // to them in the level also happens to the world that is saved with it.
    auto* soldier = new CPlayer(combat, placement, nullptr, &member->character);
    combat.AddPlayer(soldier);
    root->GetArmy().AddLocalControl(*soldier, combat, 0);
  }
  // Two soldiers of side 2 stand close by with orders to attack, so the save also covers computer
  // controls that are busy fighting.
  for (int32_t id : {801, 802}) {
    CPlayer* enemy = PlaceSoldier(*root, "Tamsin Oake", id, 30.0f + float(id - 801) * 3.0f, 25, 3.0f);
    ASSERT_NE(enemy, nullptr);
    enemy->GetCharacter().SetSide(2);
    auto* ai = new CPlayerControlAI(combat, *enemy, &root->GetArmy().GetController());
    root->GetArmy().GetController().AddControl(id, ai);
    CAIOrder order;
    order.kind = AIORDER_ATTACK_LOCATION;
    root->GetArmy().GetController().SetupBrain(*ai, order, CAIOrderTarget());
  }
  // A mercenary down keeps the level in combat.
  squad->members[0]->character.flags |= CHARFLAG_DYING;
  // A few running steps let the controls and the combat build up state that a level just entered
  // would not have.
  for (int i = 0; i < 3; ++i) root->Update(0.1f, false, 0);
  // The fight must really be on, otherwise the test would save a quiet level.
  EXPECT_FALSE(combat.IsPeaceful());
  // Taken before the save and compared with the reopened level further down.
  const std::vector<uint8_t> state = LevelStateBytes(*root);
  const int32_t number = SaveGame(*root, 0);
  ASSERT_EQ(number, 0);
  // Read back from the file the register wrote, so the whole way over the disk is covered and not
  // only the bytes in memory.
  std::ifstream file(Saves() + "savegame0000.dat", std::ios::binary);
  const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(saved.size(), state.size());

  auto reopened = Make();
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  uint8_t fileByte = 0, visualByte = 0;
  in >> fileByte >> visualByte;
  EXPECT_EQ(fileByte, 1);
  EXPECT_EQ(visualByte, 1);
  ASSERT_TRUE(reopened->Load(in));
  ASSERT_NE(reopened->GetLevelInfo(), nullptr);
  EXPECT_EQ(reopened->GetLevelInfo()->name, "harbour.lvl");
  EnterHarbourWithDoors(*reopened);
  ASSERT_TRUE(reopened->InitLevelFromSavegame(in));
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(LevelStateBytes(*reopened), state);
  CCombat& loaded = reopened->GetLevelInstance()->GetCombat();
  ASSERT_NE(loaded.GetPlayer(801), nullptr);
  EXPECT_EQ(loaded.GetPlayer(801)->GetCharacter().GetSide(), 2);
  // The squad's own size is the measure, so no member may be lost or added by the load.
  EXPECT_EQ(reopened->GetArmy().GetLocalControls().size(), squad->members.size());
  EXPECT_EQ(reopened->GetWorld()->GetBattles().size(), world.GetBattles().size());
}

namespace {

// The types of the commands a control has queued, front first.
std::vector<int32_t> QueuedTypes(const CPlayerControl& control) {
  std::vector<int32_t> types;
  for (const CPlayerCommand& c : control.GetQueue()) types.push_back(c.type);
  return types;
}

}  // namespace

TEST_F(CSavegameTest, ARecruitJoinsTheSpeakersSquadUnderALocalControl) {
  auto root = MakeGame();
  EnterHarbourWithDoors(*root);
  CWorld& world = *root->GetWorld();
  CArmy& army = root->GetArmy();
  CCombat& combat = root->GetLevelInstance()->GetCombat();
  CWorldCharacter* speaker = world.CreateCharacter("Ansel Brook", 901);
  ASSERT_NE(speaker, nullptr);
  int32_t squad = -1;
  // Hiring fills in the number of the squad the speaker joins; the recruit is expected in the same
  // one.
  ASSERT_TRUE(world.HireCharacter(*speaker, squad));
  CPlayer* recruit = PlaceSoldier(*root, "Tamsin Oake", 902, 20, 30, 0.0f);
  ASSERT_NE(recruit, nullptr);
  recruit->GetCharacter().SetSide(5);
  CWorldObjectNPCSquad& came = world.GetTroops().GetFreeNPCSquad();
  came.AddMember("Tamsin Oake");
  CAIOrder order;
  order.kind = AIORDER_CIVILIAN;
  // The order's first target holds the index of the computer squad, which is how the level knows
  // the group the soldier came with.
  order.first.id = came.index;
  army.AssignControl(*recruit, combat, order);
  ASSERT_NE(army.GetController().GetControl(902), nullptr);
  // Created after the control is assigned, so the recruit is already filed under the squad named
  // in the order. The check below makes sure of it before anything is moved.
  CLevelWorldSync& sync = root->GetLevelInstance()->CreateWorldSync(army);
  army.SetWorldSync(&sync);
  // Computer squads are filed under their index plus an offset, while the player's squads use
  // their number as it is, so the two kinds do not share keys.
  const int32_t cameKey = CLevelWorldSync::kNPCSquadKey + came.index;
  ASSERT_EQ(sync.GetGroups().at(cameKey), std::vector<int32_t>{902});

  // This character exists in the world but has no soldier in the level, so there is nobody to
  // recruit.
  EXPECT_FALSE(root->RecruitInLevel(*world.CreateCharacter("Wenna Harrow", 903), "Ansel Brook"))
      << "no soldier";
  ASSERT_TRUE(root->RecruitInLevel(recruit->GetCharacter(), "Ansel Brook"));
  // The computer control has to be gone before the local one is looked at: the soldier changes
  // hands and is not steered twice.
  EXPECT_EQ(army.GetController().GetControl(902), nullptr);
  CPlayerControlLocal* local = army.FindLocalControl(902);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->GetSquadIndex(), squad);
  EXPECT_EQ(recruit->GetCharacter().GetSide(), 0);
  ASSERT_NE(army.GetSquads().GetSquad(squad), nullptr);
  // World, army and sync each keep a list of the squad, so the recruit has to be found in all
  // three of them.
  EXPECT_TRUE(army.GetSquads().GetSquad(squad)->members.ContainsControl(local));
  EXPECT_TRUE(world.GetTroops().GetPlayerSquad(squad)->HasMemberNamed("Tamsin Oake"));
  EXPECT_TRUE(sync.GetGroups().at(cameKey).empty()) << "out of the group it came with";
  EXPECT_EQ(sync.GetGroups().at(squad), std::vector<int32_t>{902}) << "into its squad's";
  EXPECT_FALSE(root->RecruitInLevel(recruit->GetCharacter(), "Ansel Brook")) << "already hired";
}

TEST_F(CSavegameTest, SwitchingALocationDefenderChangesSideOrderAndOutfit) {
  auto root = MakeGame();
  EnterHarbourWithDoors(*root);
  CWorld& world = *root->GetWorld();
  CArmy& army = root->GetArmy();
  CCombat& combat = root->GetLevelInstance()->GetCombat();
  ASSERT_FALSE(world.GetWorldMap().GetLocations().GetAll().empty());
  CWorldObjectLocation& location = *world.GetWorldMap().GetLocations().GetAll().front();
  // The location belongs to the player, while the soldier starts on side 5 as one of its
  // civilians.
  location.side = 0;
  SWeaponData data;
  // The clip holds 30 rounds and the rifle arrives empty, which is what adds the reload to the
  // commands expected below.
  data.clipSize = 30;
  const auto rifle = std::make_unique<CItemDescription>(int16_t(3901), 0, data);
  ASSERT_TRUE(root->GetConfig().RegisterItem(3901, rifle.get()));

  CPlayer* soldier = PlaceSoldier(*root, "Tamsin Oake", 902, 20, 30, 0.0f);
  ASSERT_NE(soldier, nullptr);
  CWorldCharacter& character = soldier->GetCharacter();
  character.SetSide(5);
  character.inventory.AddItemById(3901, true);
  ASSERT_NE(character.inventory.GetWeapon(), nullptr);
  CAIOrder order;
  order.kind = AIORDER_CIVILIAN;
  // For a civilian the order names the location, and the switch finds the place to defend through
  // it.
  order.first.id = location.id;
  army.AssignControl(*soldier, combat, order);
  CPlayerControlAI* ai = army.GetController().GetControl(902);
  ASSERT_NE(ai, nullptr);

  // Without the level/world sync nothing changes.
  EXPECT_FALSE(root->SwitchLocationDefender(character));
  // The garrison can be missing altogether, so the pointer is tested before its members are
  // searched.
  const auto inGarrison = [&location] {
    const CWorldObjectNPCSquad* g = location.garrison;
    return g && std::find(g->members.begin(), g->members.end(), "Tamsin Oake") != g->members.end();
  };
  EXPECT_EQ(character.GetSide(), 5);
  EXPECT_FALSE(inGarrison());
  EXPECT_TRUE(ai->GetQueue().empty());
  EXPECT_EQ(ai->GetOrder().kind, AIORDER_CIVILIAN);

  army.SetWorldSync(&root->GetLevelInstance()->CreateWorldSync(army));
  ASSERT_TRUE(root->SwitchLocationDefender(character));
  EXPECT_EQ(character.GetSide(), 1);
  EXPECT_TRUE(inGarrison());
  // Looked up again after the switch, which may have given the soldier another control.
  ai = army.GetController().GetControl(902);
  EXPECT_EQ(ai->GetOrder().kind, AIORDER_HOLD_LOCATION);
  // An empty magazine adds the wait and the reload; a new armed defender keeps its weapon in hand.
  EXPECT_EQ(QueuedTypes(*ai), (std::vector<int32_t>{CMD_CHANGE_OUTFIT, CMD_WAIT, CMD_RELOAD}));

  // Unarmed, the defender leaves again.
  ai->GetQueue().clear();
  // Moves the rifle to the backpack. The second switch then finds a defender without a weapon and
  // sends him back to the civilians.
  character.inventory.UnequipToBackpack(SLOT_WEAPON, 0);
  ASSERT_EQ(character.inventory.GetWeapon(), nullptr);
  ASSERT_TRUE(root->SwitchLocationDefender(character));
  EXPECT_EQ(character.GetSide(), 5);
  EXPECT_FALSE(inGarrison());
  ai = army.GetController().GetControl(902);
  EXPECT_EQ(ai->GetOrder().kind, AIORDER_LOCATION_CIVILIANS);
  EXPECT_EQ(QueuedTypes(*ai), (std::vector<int32_t>{CMD_CHANGE_OUTFIT, CMD_CHANGE_ARMAMENT}));

  EXPECT_FALSE(root->SwitchLocationDefender(*world.CreateCharacter("Wenna Harrow", 903))) << "no soldier";
}

TEST_F(CSavegameTest, ARevealEntryShowsTheSoldiersOfItsWorldSquad) {
  auto root = MakeGame();
  EnterHarbourWithDoors(*root);
  CWorld& world = *root->GetWorld();
  CArmy& army = root->GetArmy();
  CCombat& combat = root->GetLevelInstance()->GetCombat();
  CWorldObjectNPCSquad& squad = world.GetTroops().GetFreeNPCSquad();
  squad.side = 2;
  squad.AddMember("Garrison Soldier");
  CPlayer* watcher = PlaceSoldier(*root, "Tamsin Oake", 901, 20, 30, 0.0f);
  // Placed far from the watcher at (20, 30), so knowledge of this soldier has to come from the
  // reveal entry and not from the watcher's own eyes.
  CPlayer* shown = PlaceSoldier(*root, "Garrison Soldier", 902, 200, 150, 0.0f);
  ASSERT_TRUE(watcher && shown);
  watcher->GetCharacter().SetSide(1);
  shown->GetCharacter().SetSide(2);
  CAIOrder order;
  order.kind = 3;
  // The lambda works on a copy, so the squad index set for the shown soldier does not end up in
  // the order the watcher gets next.
  army.AssignControl(*shown, combat, [&] {
    CAIOrder o = order;
    o.first.id = squad.index;
    return o;
  }());
  // The entry names the squad by its id, while the order above uses its index; mixing the two up
  // would reveal another squad or none. The second value is a time of 0.05 s.
  order.reveal = {{squad.id, 0.05f}};
  army.AssignControl(*watcher, combat, order);
  army.SetWorldSync(&root->GetLevelInstance()->CreateWorldSync(army));
  CPlayerControlAI* ai = army.GetController().GetControl(901);
  ASSERT_NE(ai, nullptr);
  ASSERT_NE(watcher->GetPerception(), nullptr);
  ai->GetReactionTimer().remaining = 10.0f;  // no merge of the perception knowledge yet
  ai->Update(1.0f / 60.0f, combat);
  const CKnowledgePlayer* record = watcher->GetPerception()->GetKnowledge().FindPlayer(902);
  ASSERT_NE(record, nullptr) << "told about the squad's soldier";
  EXPECT_EQ(record->kind, PERCEIVED_SEEN);
  // An observer of -1 means that no soldier made the sighting.
  EXPECT_EQ(record->observer, -1);
  // With the first call these make four steps of 1/60 s, about 0.067 s together and past the 0.05
  // s of the entry, so the list has to be empty.
  for (int i = 0; i < 3; ++i) ai->Update(1.0f / 60.0f, combat);
  EXPECT_TRUE(ai->GetBrainInfo().order.reveal.empty());
}

// --- Damaged registers and killed writes ------------------------------------------------------------

namespace {

// For lists rebuilt from files, where the numbers matter and not the order.
std::vector<int32_t> SortedEntryNumbers(const CSavegames& register_) {
  std::vector<int32_t> numbers = EntryNumbers(register_);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

TEST_F(CSavegameTest, ADamagedRegisterIsKeptAsideAndTheListRebuiltFromTheSavegames) {
  std::vector<SavegameTool::SRegisterEntry> entries(3);
  for (int32_t n = 0; n < 3; ++n) entries[size_t(n)].number = n;
  const std::vector<uint8_t> whole = SavegameTool::WriteRegister(2, 3, entries);
  struct SCase {
    const char* what;
    // The length the register is cut to, with 0 for no cut. Entries start at byte 14, so 30 falls
    // inside the first one and 3 inside the tag.
    size_t cut;
    bool wrongTag;
  };
  for (const SCase& c : {SCase{"cut in an entry", 30, false}, SCase{"cut in the header", 3, false},
                         SCase{"wrong tag", 0, true}}) {
    // Each case starts with an empty folder, or the copies set aside by the one before would
    // change the names expected below.
    std::filesystem::remove_all(Saves());
    std::filesystem::create_directories(Saves());
    // The last two names do not have plain digits after "savegame", so the rebuilt list must leave
    // them out.
    for (const char* name :
         {"savegame0000.dat", "savegame0001.dat", "savegame0002.dat", "savegame_old.dat", "savegame00x3.dat"})
      std::ofstream(Saves() + name) << "x";
    std::vector<uint8_t> damaged = whole;
    if (c.cut) damaged.resize(c.cut);
    if (c.wrongTag) damaged[0] ^= 0x20;
    WriteWholeFile(Saves() + "register.dat", damaged);
    const std::string kept(damaged.begin(), damaged.end());

    auto root = MakeGame();
    EXPECT_EQ(SortedEntryNumbers(root->GetSavegames()), (std::vector<int32_t>{0, 1, 2})) << c.what;
    EXPECT_EQ(ReadWholeFile(Saves() + "register.dat.bad"), kept) << c.what;
    // The next save lists every savegame still; a register damaged again goes aside beside the first.
    EXPECT_EQ(SaveGame(*root, 0), 3) << c.what;
    EXPECT_EQ(SortedEntryNumbers(CSavegames(m_root + "\\saves\\")), (std::vector<int32_t>{0, 1, 2, 3}))
        << c.what;
    WriteWholeFile(Saves() + "register.dat", damaged);
    EXPECT_EQ(SortedEntryNumbers(CSavegames(m_root + "\\saves\\")), (std::vector<int32_t>{0, 1, 2, 3}))
        << c.what;
    EXPECT_EQ(ReadWholeFile(Saves() + "register.dat.bad"), kept) << c.what;
    // The second damaged register gets a name of its own, so the first copy is not overwritten.
    EXPECT_EQ(ReadWholeFile(Saves() + "register.dat.bad1"), kept) << c.what;
  }
}

TEST_F(CSavegameTest, NoSaveReusesAListedNumberAndNoEntryLacksItsFile) {
  // The next number at the last one, which a listed savegame holds: a free save is refused.
  std::ofstream(Saves() + "savegame2147483647.dat") << "listed";
  SavegameTool::SRegisterEntry last;
  // The highest number an int32 can hold, so there is no next one to give to a free save.
  last.number = INT32_MAX;
  WriteWholeFile(Saves() + "register.dat", SavegameTool::WriteRegister(2, uint32_t(INT32_MAX), {last}));
  {
    auto root = MakeGame();
    EXPECT_EQ(EntryNumbers(root->GetSavegames()), (std::vector<int32_t>{INT32_MAX}));
    EXPECT_EQ(SaveGame(*root, 0), -1);
    EXPECT_EQ(ReadWholeFile(Saves() + "savegame2147483647.dat"), "listed");
    EXPECT_EQ(EntryNumbers(root->GetSavegames()), (std::vector<int32_t>{INT32_MAX}));
  }
  // SaveToSlot alone writes no savegame: it lists a number only where the file already stands.
  std::filesystem::remove_all(Saves());
  std::filesystem::create_directories(Saves());
  auto root = MakeGame();
  CSavegames& saves = root->GetSavegames();
  // Neither a free save nor a slot may be listed while no file stands behind it.
  EXPECT_EQ(saves.SaveToSlot(0, *root), -1);
  EXPECT_EQ(saves.SaveToSlot(2, *root), -1);
  EXPECT_TRUE(saves.GetEntries().empty());
  ASSERT_EQ(SaveGame(*root, 2), 0);
  // Slot 2 now has its file, so the same call that was refused above updates the entry and returns
  // its number.
  EXPECT_EQ(saves.SaveToSlot(2, *root), 0);
  EXPECT_EQ(EntryNumbers(saves), (std::vector<int32_t>{0}));
}

TEST_F(CSavegameTest, AWriteKilledAnywhereLeavesTheOldOrTheNewFileAndNoTemporaryAfterTheNextStart) {
  const std::string target = m_root + "\\saves\\savegame0000.dat";
  const std::string old = "the old savegame";
  // 48 MiB, large enough for the kill to land in the middle of the write for some of the delays.
  std::vector<uint8_t> fresh(48u << 20);
  // A running pattern, so a file that is cut short or partly old cannot equal the whole new one.
  for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = uint8_t(i * 131 + 7);
  const std::string whole(fresh.begin(), fresh.end());
  size_t olds = 0, news = 0;
  // The delays between starting the child and killing it run from none to a quarter of a second,
  // to reach different moments of the write.
  for (const int delayMicros : {0, 200, 1000, 3000, 8000, 15000, 30000, 60000, 120000, 250000}) {
    std::ofstream(Saves() + "savegame0000.dat", std::ios::binary) << old;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child does nothing but the write and then leaves by _exit, which skips the exit handlers
    // and buffered output it inherited from the test process.
    if (child == 0) {
      Win32::WriteFileReplacing(target, fresh.data(), fresh.size());
      ::_exit(0);
    }
    ::usleep(useconds_t(delayMicros));
    ::kill(child, SIGKILL);
    int status = 0;
    // The file is read only after the child has ended, so nothing can still be changing it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string now = ReadWholeFile(Saves() + "savegame0000.dat");
    ASSERT_TRUE(now == old || now == whole) << delayMicros << ": " << now.size() << " bytes";
    (now == old ? olds : news)++;
  }
  // At least one kill must come before the replacement. How many writes finish depends on the
  // machine, so that number is recorded and not checked.
  EXPECT_GT(olds, 0u);
  // The next start clears what the killed writes left, and only that.
  CSavegames register_(m_root + "\\saves\\");
  for (const std::string& name : SaveFolderFiles()) EXPECT_NE(name[0], '~') << name;
  EXPECT_TRUE(std::filesystem::exists(Saves() + "savegame0000.dat"));
  RecordProperty("old", int(olds));
  RecordProperty("new", int(news));
}

// --- Nested records, trailing bytes and a failed read into a running world ----------------------------

namespace {

// The offset of the first header of that tag with its current version in the bytes; npos when none.
size_t FindRecordHeader(const std::vector<uint8_t>& bytes, uint32_t tag) {
  const uint16_t version = GetFileObjectVersion(tag);
  // Tag and version are stored with the low byte first. Searching for the six bytes together makes
  // it less likely to hit the same four letters inside other data.
  const uint8_t header[6] = {uint8_t(tag),       uint8_t(tag >> 8), uint8_t(tag >> 16),
                             uint8_t(tag >> 24), uint8_t(version),  uint8_t(version >> 8)};
  auto it = std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header));
  return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

}  // namespace

TEST_F(CSavegameTest, NewerNestedRecordsAndBytesAfterTheRecordAreRefusedWithNothingChanged) {
  auto source = MakeGame();
  CWorld& sourceWorld = *source->GetWorld();
  int32_t squad = -1;
  // A hired mercenary puts a squad and its member among the records, so there is more to find and
  // damage.
  ASSERT_TRUE(sourceWorld.HireCharacter(*sourceWorld.FindCharacter("Ansel Brook"), squad));
  sourceWorld.Advance(600.0f);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source->Save(out));
  const std::vector<uint8_t> saved(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  EXPECT_EQ(saved[0], CSystem::kRecordVersion);

  struct SCase {
    const char* what;
    // Changes the bytes in place and returns false if the record it wants is not there, so a case
    // cannot pass on bytes it never touched.
    std::function<bool(std::vector<uint8_t>&)> damage;
    bool loads;
  };
  const auto newer = [](uint32_t tag) {
    return [tag](std::vector<uint8_t>& b) {
      const size_t at = FindRecordHeader(b, tag);
      if (at == std::string::npos) return false;
      // The version follows the four tag bytes; raising its low byte makes the record one version
      // newer than the game knows.
      b[at + 4] = uint8_t(GetFileObjectVersion(tag) + 1);
      return true;
    };
  };
  // The quest manager's first state: count, quest id, then the state's own version byte.
  const auto questState = [](size_t field, uint8_t value, int32_t id) {
    return [field, value, id](std::vector<uint8_t>& b) {
      // After the six header bytes come a count of four bytes, the quest id at offset 10 and the
      // state's version at 14. An empty list has nothing to damage, so it is reported as a
      // failure.
      const size_t at = FindRecordHeader(b, kTagQuestManager);
      if (at == std::string::npos || b[at + 6] == 0) return false;
      // An id of 0 leaves the stored quest as it is, and a field of 0 below leaves the version, so
      // one helper serves both quest cases.
      if (id != 0) std::memcpy(&b[at + 10], &id, 4);
      if (field) b[at + field] = value;
      return true;
    };
  };
  const SCase cases[] = {
      {"as saved", [](std::vector<uint8_t>&) { return true; }, true},
      {"wrld", newer(kTagWorld), false},
      {"wfnc", newer(kTagWorldFinances), false},
      {"wmap", newer(kTagWorldMap), false},
      {"wobj", newer(kTagWorldObject), false},
      {"tmng", newer(kTagTroopManager), false},
      {"qsmg", newer(kTagQuestManager), false},
      {"wlco", newer(kTagWorldCommunication), false},
      {"char", newer(kTagWorldCharacter), false},
      {"quest state version", questState(14, 2, 0), false},
      // A quest the quest list no longer has is read past.
      {"unknown quest", questState(0, 0, 987654), true},
      {"a byte after the record",
       [](std::vector<uint8_t>& b) {
         b.push_back(0);
         return true;
       },
       false},
      {"root version 5",
       [](std::vector<uint8_t>& b) {
         // The same bytes under the previous root version must still load.
         b[0] = 5;
         return true;
       },
       true},
  };
  for (const SCase& c : cases) {
    std::vector<uint8_t> bytes = saved;
    ASSERT_TRUE(c.damage(bytes)) << c.what;
    auto target = MakeGame();
    // Not the default, so a refused record that had already reset the options would be caught.
    target->GetOptions().difficulty = 1;
    CWorld* const running = target->GetWorld();
    const uint64_t hash = HashWorld(*running);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_EQ(target->Load(in), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(target->GetWorld(), running) << c.what;
      EXPECT_EQ(HashWorld(*running), hash) << c.what;
      EXPECT_EQ(target->GetOptions().difficulty, 1) << c.what;
    }
  }
}

TEST_F(CSavegameTest, AWorldWhoseReadFailsCanStillBeAdvanced) {
  auto root = MakeGame();
  CWorld& world = *root->GetWorld();
  int32_t squad = -1;
  ASSERT_TRUE(world.HireCharacter(*world.FindCharacter("Ansel Brook"), squad));
  world.EndOpening();
  // The good record is kept and copied for each case, so one damage does not add to the next.
  const std::vector<uint8_t> whole = WorldBytes(world);
  struct SCase {
    const char* what;
    uint32_t tag;  // the record whose tag is damaged
  };
  for (const SCase& c : {SCase{"map", kTagWorldMap}, SCase{"troops", kTagTroopManager},
                         SCase{"character", kTagWorldCharacter}, SCase{"quests", kTagQuestManager}}) {
    std::vector<uint8_t> bytes = whole;
    const size_t at = FindRecordHeader(bytes, c.tag);
    ASSERT_NE(at, std::string::npos) << c.what;
    // Spoils the tag of a nested record, so the read breaks off partway, after the world has
    // already taken in what came before it.
    bytes[at] ^= 0x20;
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    // The same world goes through all four failures, so each read starts from whatever the one
    // before left.
    EXPECT_FALSE(ReadObject(in, world)) << c.what;
    // Under the sanitizers: nothing the world still holds points at what the read threw away.
    world.Advance(2.0f);
    world.Advance(3600.0f);
  }
}

TEST_F(CSavegameTest, EndingTheOpeningInsideALocationKeepsItsLoneCount) {
  // Adds a location whose area, 1980 to 2080 by 420 to 520, covers the start point of the opening.
  // The line is appended before the game is made, since the file is read when the content is
  // selected.
  std::ofstream(m_root + "/configs/main_locations.txt", std::ios::app)
      << "\nLocation(\"Landing Camp\", 9, 3)\n{\n  Area 1980 420 2080 520\n  Faction 1\n  Function Farm\n}\n";
  auto root = MakeGame();
  CWorld& world = *root->GetWorld();
  CWorldObjectLocation* camp = world.GetWorldMap().GetLocations().FindLocationById(9);
  ASSERT_NE(camp, nullptr);
  for (const char* name : {"Ansel Brook", "Corra Fenn"}) {
    int32_t squad = -1;
    ASSERT_TRUE(world.HireCharacter(*world.FindCharacter(name), squad)) << name;
  }
  world.EndOpening();
  // The two go from the opening into a squad, not through a spell alone at the camp, so the count
  // must stay at 0 and not be lowered for men it never included.
  EXPECT_EQ(camp->loneMercenaries, 0);
  for (const auto& location : world.GetWorldMap().GetLocations().GetAll())
    EXPECT_GE(location->loneMercenaries, 0);
}

TEST_F(CSavegameTest, MilitiaSlotsFromTheTextBoundTheCivilians) {
  std::string text = ReadSample("configs/main_locations.txt");
  const size_t at = text.find("MilSlots 6");
  // Stops the test if the sample text has changed, since the replacement would otherwise have
  // nothing to act on.
  ASSERT_NE(at, std::string::npos);
  // Ten is the length of "MilSlots 6"; the new figure is far beyond any crowd a level could hold.
  text.replace(at, 10, "MilSlots 30000000");
  std::ofstream(m_root + "/configs/main_locations.txt", std::ios::binary | std::ios::trunc) << text;
  auto root = MakeGame();
  CWorld& world = *root->GetWorld();
  int32_t squad = -1;
  ASSERT_TRUE(world.HireCharacter(*world.FindCharacter("Ansel Brook"), squad));
  // Squad and pending entry get the same point, so the groups are collected for the location
  // there.
  world.GetTroops().GetPlayerSquad(squad)->position = CMatVector2(1440, 1800);
  world.SetPendingEntry(CMatVector2(1440, 1800));
  size_t civilians = 0;
  for (const SEntryGroup& group : world.CollectEntryGroups())
    if (group.order.kind == AIORDER_LOCATION_CIVILIANS) civilians += group.names.size();
  EXPECT_GT(civilians, 0u);
  // The number from the text must not be taken at face value; the civilians are held to at most
  // 1000, while the check above rules out that they are simply left away.
  EXPECT_LE(civilians, 1000u);
}
