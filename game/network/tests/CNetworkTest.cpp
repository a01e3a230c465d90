/*
 * Runs the client's network object against the Steam client object and reads the results back from
 * that client's own store and counters, not just from the network object. Every test starts from a
 * new network main object and a newly initialised Steam. The tests follow settings and tables into
 * the main object, achievement ids past the range and enable checks, and statistics from a set
 * call to the platform store.
 */
#include <gtest/gtest.h>

#include "game/network/CAchievementManagerSteam.h"
#include "game/network/CMainSteam.h"
#include "game/network/CNetwork.h"
#include "platform/steam/SteamClient.h"
#include "platform/steam/SteamUniverse.h"

namespace {

class ClientNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A main instance left over from earlier code would carry its state into this test, so it goes
    // first.
    Network::CMain::DestroyInstance();
    ASSERT_TRUE(Steam::Init());
    m_network = std::make_unique<Client::CNetwork>("bin_win32\\", "saves\\", true, "data\\");
    m_network->Update(0.01f);
    // A single update must be enough to reach state 1. If it is not, the fatal assertion in SetUp
    // makes gtest skip the test body.
    ASSERT_EQ(Network::GetMain()->GetState(), 1);
  }
  void TearDown() override {
    // The reverse of SetUp: the network object goes before the main instance and Steam that it was
    // built on.
    m_network.reset();
    Network::CMain::DestroyInstance();
    Steam::Shutdown();
  }
  Steam::CUserStats& Stats() { return Steam::GetClient().UserStats(); }

  std::unique_ptr<Client::CNetwork> m_network;
};

TEST_F(ClientNetworkTest, ConfiguresTheSettingsAndRegistersTheTables) {
  const Network::CMain& main = *Network::GetMain();
  const Network::CSettings& settings = main.GetSettings();
  EXPECT_EQ(settings.m_dataFolder, "data\\");
  EXPECT_EQ(settings.m_appId, Steam::GetAppId());
  EXPECT_EQ(settings.m_appIdHigh, 0u);
  EXPECT_EQ(settings.m_clientFlag, 1);
  EXPECT_EQ(settings.m_channels, (std::map<int32_t, uint8_t>{{0, 16}, {1, 16}, {2, 16}, {6, 16}}));
  EXPECT_EQ(settings.m_keyTerminator, 0);
  EXPECT_NE(std::count(std::begin(settings.m_contentKey), std::end(settings.m_contentKey), 0), 16);
  EXPECT_TRUE(Network::CMain::IsInitialised());
  EXPECT_EQ(main.GetStatistic(0).name, "ENEMIESKILLED");
  EXPECT_EQ(main.GetStatistic(31).name, "DAYSOFSERVICE");
  EXPECT_EQ(main.GetStatistic(31).defaultValue, Network::Statistic::CValue::Int(0));
  EXPECT_EQ(main.GetAchievementName(62).name, "ACH_PEACEMAKER");
  EXPECT_EQ(main.GetAchievementName(83).name, "ACH_BLOODY_SNOW");
  EXPECT_EQ(main.GetAchievementName(61).name, "");
}

TEST_F(ClientNetworkTest, UnlocksOnlyTheGamesRangeWhileEnabled) {
  const struct {
    int32_t id;
    bool disabled;
    bool sent;
  } cases[] = {{61, false, false}, {84, false, false}, {62, true, false}, {62, false, true}, {83, false, true}};
  for (const auto& c : cases) {
    const int before = Stats().GetSetAchievementCount();
    m_network->SetStatsDisabled(c.disabled);
    m_network->UnlockAchievement(c.id);
    EXPECT_EQ(Stats().GetSetAchievementCount(), before + (c.sent ? 1 : 0)) << c.id;
  }
  m_network->SetStatsDisabled(false);
  // Modified data blocks unlocking by itself: statistics are enabled again and 70 is inside the
  // range.
  m_network->SetDataModified(true);
  const int before = Stats().GetSetAchievementCount();
  m_network->UnlockAchievement(70);
  EXPECT_EQ(Stats().GetSetAchievementCount(), before);
}

TEST_F(ClientNetworkTest, StatisticsReachThePlatformStore) {
  m_network->SetStatInt(Logic::BK::NETSTAT_ENEMIESKILLED, 3);
  m_network->AddStatInt(Logic::BK::NETSTAT_ENEMIESKILLED, 2);
  EXPECT_EQ(m_network->GetStatInt(Logic::BK::NETSTAT_ENEMIESKILLED), 5);
  EXPECT_EQ(Stats().GetStore().ints.at("ENEMIESKILLED"), 5);
  const int stores = Stats().GetStoreCount();
  m_network->SetStatInt(Logic::BK::NETSTAT_BULLETSFIRED, 40);
  // Setting a value writes it to the platform store at once but does not count as a store; that
  // takes StoreStats.
  EXPECT_EQ(Stats().GetStoreCount(), stores);
  EXPECT_EQ(Stats().GetStore().ints.at("BULLETSFIRED"), 40);
  m_network->StoreStats();
  EXPECT_EQ(Stats().GetStoreCount(), stores + 1);
  m_network->SetStatsDisabled(true);
  m_network->AddStatInt(Logic::BK::NETSTAT_ENEMIESKILLED, 1);
  m_network->StoreStats();
  // While disabled, the add is dropped and the value stays at 3 + 2 = 5.
  EXPECT_EQ(m_network->GetStatInt(Logic::BK::NETSTAT_ENEMIESKILLED), 5);
  EXPECT_EQ(Stats().GetStoreCount(), stores + 1);
}

}  // namespace
