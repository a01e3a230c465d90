// The rules of the built sample for the item screens' tests: the archives mounted as the program mounts
// them, the game system with the sample configuration, and a new game whose world holds the sample's
// characters, items and sectors. A mercenary is hired and stands at the farm, the player's base, so that
// the ground around him is the farm's containers (the harbour, held by the enemy, is ground he cannot use).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseProgress.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/CNetwork.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace ItemAccessTesting {

// Sample items by what the tests need of them.
enum : int16_t {
  kPistol = 201,      // 9 mm, magazine 12
  kRifle = 202,       // 7.62 mm, magazine 30
  kHeavyRifle = 203,  // 50 cal
  kScope = 250,       // a rifle attachment
  kRounds9 = 301,     // stacks of 60
  kRounds762 = 302,   // stacks of 50
  kMedikit = 401,
  kCap = 501,  // the head place
  kVest = 502,
  kFood = 701,  // a consumable
  kCash = 801,  // a collectible paid in as money, stacks of 20
  kIdol = 702,  // a collectible that stays an item
};

constexpr CMatVector2 kFarm{2200.0f, 1300.0f};
constexpr CMatVector2 kHarbour{1200.0f, 1600.0f};

// An interface window that keeps the sounds it is asked to play.
class CSoundRecorder : public CUIWindow {
 public:
  CSoundRecorder() : CUIWindow(0, 0, 640, 480, 0) {}
  void PlaySound(int32_t sound) override { sounds.push_back(sound); }
  std::vector<int32_t> sounds;
};

class CSampleRules {
 public:
  // makeDisplay false: over a display the caller has made (a picture test's).
  explicit CSampleRules(bool makeDisplay = true)
      : m_sample(makeDisplay),
        m_network("bin_win32\\", "", false),
        m_game("bin_win32\\", "", nullptr, &m_network) {
    if (!m_sample.Ready() || !m_game.Init(0)) return;
    CBaseProgress progress;
    if (!m_game.LoadConfig("main", &progress, 1)) return;
    rules = m_game.GetRules();
    rules->SelectContent(nullptr, false, false);
  }
  bool Ready() const { return rules != nullptr; }
  Client::CNetwork& Network() { return m_network; }
  // The game system, with the soldiers' bodies and portrait clips of the sample.
  Game::BK::CSystem& Game() { return m_game; }

  Logic::BK::CSystem* rules = nullptr;

 private:
  HarbourSampleWorld m_sample;
  Client::CNetwork m_network;
  Game::BK::CSystem m_game;
};

// One shared sample per test program: the configuration loads once, every test starts a new game.
class ItemAccessSampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!s_sample) s_sample = new CSampleRules();
  }
  static void TearDownTestSuite() {
    delete s_sample;
    s_sample = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_sample && s_sample->Ready()) << "the sample archives are built with the tests";
    s_sample->rules->NewGame();
    world = s_sample->rules->GetWorld();
    ASSERT_NE(world, nullptr);
    database = &world->GetConfig();
    merc = world->FindCharacter("Ansel Brook");
    if (!merc) merc = world->CreateCharacter("Ansel Brook", 777);
    ASSERT_NE(merc, nullptr);
    if (!world->GetTroops().FindPlayerObject(merc->name)) {
      int32_t squad = 0;
      ASSERT_TRUE(world->HireCharacter(*merc, squad));
    }
    Logic::BK::CWorldObjectPlayer* object = world->GetTroops().FindPlayerObject(merc->name);
    ASSERT_NE(object, nullptr);
    object->position = kFarm;
    for (int32_t sector : {1, 3}) {
      Logic::BK::CWorldMapSetting* setting = world->GetWorldMap().GetSectorSetting(sector);
      ASSERT_NE(setting, nullptr);
      setting->ExpandContents(*database);
    }
  }
  const Logic::BK::CItemDescription& Item(int16_t id) const {
    const Logic::BK::CItemDescription* d = database->FindItemDescription(id);
    if (d) return *d;
    ADD_FAILURE() << "no sample item " << id;
    return *database->GetItems().begin()->second;
  }
  Logic::BK::CItemStack Full(int16_t id, int16_t count = 1) const {
    Logic::BK::CItemStack s;
    Logic::BK::InitItemStack(s, Item(id), count);
    return s;
  }
  Logic::BK::CWorldFinances& Finances() { return world->GetFinances(); }

  static inline CSampleRules* s_sample = nullptr;
  Logic::BK::CWorld* world = nullptr;
  Logic::BK::CConfigDatabase* database = nullptr;
  Logic::BK::CWorldCharacter* merc = nullptr;
  CSoundRecorder desktop;
};

}  // namespace ItemAccessTesting
