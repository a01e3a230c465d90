// The rules root: content selection, new games by difficulty, the per-frame step, the saved seed, and a
// headless campaign on the sample content set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "platform/win32/WinKernel.h"

using namespace Logic::BK;

namespace {

void IgnoreError(void*, uint32_t, uint32_t, const std::string&) {}
void IgnoreExit(int) {}

std::string ReadSample(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/configs/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A data root whose configuration folder holds the sample content set under every prefix. The world
// navigation mesh is left out: the world's rules here do not walk on it.
class CRulesRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    for (const char* prefix : {"main_", "ao_", "dlc_"}) {
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"}) {
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << ReadSample(std::string("main_") + file);
      }
    }
    std::ofstream(m_root + "/configs/perception.txt", std::ios::binary) << ReadSample("perception.txt");
    CFsFileSystem::Instance().SetErrorCallback(nullptr, IgnoreError);
    m_previousHook = Win32::SetExitProcessHook(IgnoreExit);
  }

  void TearDown() override {
    Win32::SetExitProcessHook(m_previousHook);
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(m_root);
  }

  std::unique_ptr<CSystem> Make() {
    return std::make_unique<CSystem>(m_root + "\\", m_root + "\\saves\\", network);
  }

  // Everything the clock and the new game decide, folded into one number.
  static uint64_t HashWorld(CWorld& world) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint64_t value) {
      hash ^= value;
      hash *= 1099511628211ull;
    };
    mix(world.seconds);
    mix(uint32_t(world.GetFinances().money));
    mix(world.GetFinances().GetTransactions().size());
    mix(world.GetWorldAI().daysUpdated);
    mix(world.GetWorldAI().minutesUpdated);
    mix(world.GetTroops().minutesUpdated);
    mix(uint64_t(world.GetTroops().secondsMoved));
    for (const auto& trader : world.GetTraders()) mix(uint32_t(trader->money));
    for (const auto& character : world.GetCharacters()) {
      mix(uint32_t(character->playerId));
      for (char c : character->name) mix(uint8_t(c));
      for (int32_t value : character->values) mix(uint32_t(value));
    }
    mix(world.GetRandom().NextU32());
    return hash;
  }

  const std::string m_root =
      std::string("rules_root_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  LogicTest::CRecordingNetwork network;
  Win32::ExitProcessHook m_previousHook = nullptr;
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
  root->SelectContent(nullptr, false, false);
  EXPECT_EQ(root->GetWorld(), world);

  struct SCase {
    bool pair, tutorial, ao;
    const char* prefix;
  };
  const SCase cases[] = {{false, true, false, "main_"},
                         {false, false, true, "ao_"},
                         {true, false, true, "dlc_"},
                         {true, false, false, "dlc_"}};
  const SContentPair pair{5, 2};
  for (const SCase& c : cases) {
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
  for (uint32_t compression : {8u, 0u, 1u, 64u}) {
    root->GetWorld()->compression = compression;
    root->InitLevelFromWorld();
    EXPECT_EQ(root->GetWorld()->compression, compression == 0 ? 0u : 1u) << compression;
  }
}

TEST_F(CRulesRootTest, UpdateRunsOnlyWithALevelAndStopsAfterTheArmyWhilePaused) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->NewGame();
  root->Update(0.1f, false, 0);
  EXPECT_EQ(root->GetArmy().GetController().updates, 0u);

  root->NewLevel(nullptr);
  root->EnterLevel("harbour");
  CSystemLevelInstance* level = root->GetLevelInstance();
  ASSERT_NE(level, nullptr);
  // A level without mercenaries is in combat after its first step; the peace time shows the step.
  root->Update(0.1f, true, 0);
  EXPECT_EQ(root->GetArmy().GetController().updates, 0u);
  EXPECT_TRUE(root->GetArmy().IsPaused());
  EXPECT_FLOAT_EQ(level->GetCombat().GetPeaceTime(), 3.001f);
  root->Update(0.1f, false, 0);
  EXPECT_EQ(level->GetCombat().GetPeaceTime(), 0.0f);
  EXPECT_EQ(root->GetArmy().GetController().updates, 1u);
  EXPECT_FALSE(root->GetArmy().IsPaused());

  // Leaving the level forgets the people met there but keeps the player's and the allies'.
  CWorld& world = *root->GetWorld();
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

TEST_F(CRulesRootTest, ASaveReseedsSoContinuingAndLoadingDrawAlike) {
  auto root = Make();
  root->SelectContent(nullptr, false, false);
  root->GetOptions().difficulty = 1;
  root->GetOptions().presentationOption = true;
  root->NewGame();
  root->GetWorld()->seconds = 99999;
  CBaseMemoryStreamOut out;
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

TEST_F(CRulesRootTest, ASampleCampaignRunsThreeDaysTheSameWayTwice) {
  uint64_t hashes[2] = {};
  for (uint64_t& hash : hashes) {
    auto root = Make();
    root->SelectContent(nullptr, false, false);
    ASSERT_FALSE(root->GetConfig().GetCharacters().empty());
    root->GetRandom().Seed(1234);
    root->NewGame();
    CWorld& world = *root->GetWorld();
    ASSERT_FALSE(world.GetCharacters().empty());
    world.compression = 64;
    const uint32_t end = world.seconds + 3 * 86400;
    while (world.seconds < end) world.Advance(0.25f);
    EXPECT_GE(world.GetWorldAI().daysUpdated, 3u);
    EXPECT_EQ(world.GetTroops().minutesUpdated, (world.seconds - 54000) / 60);
    hash = HashWorld(world);
  }
  EXPECT_EQ(hashes[0], hashes[1]);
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
  std::vector<std::string> log;
};

}  // namespace

TEST_F(CRulesRootTest, SwitchingPairsUnmountsTheOldOneFirst) {
  CContentNetwork content;
  CSystem root(m_root + "\\", m_root + "\\saves\\", content);
  const SContentPair five{5, 0}, six{6, 0};
  root.SelectContent(&five, false, false);
  root.SelectContent(&five, false, false);
  root.SelectContent(&six, false, false);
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
  out << uint8_t(1) << uint32_t(99);
  WriteObject(out, *source->GetWorld());
  out << uint8_t(0);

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
  CBaseRandom expected(99);
  EXPECT_EQ(root->GetRandom().NextU32(), expected.NextU32());
}
