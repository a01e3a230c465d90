/*
 * Runs the client's network object against the Steam client and checks what reaches the other
 * side. The fixture makes a fresh main object and client object for each test; calls go in through
 * m_network and are read back from the main object's settings and content manager or from the
 * platform's user statistics. Content tests first put packages into the content manager, then
 * mount and unmount them by id and group, and the state of a mounted group can switch statistics
 * off. The main object and the platform hooks are global, so what a test changes there has to be
 * put back or cleared.
 */
#include <gtest/gtest.h>

#include "game/client/CNetwork.h"
#include "game/network/CAchievementManagerSteam.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMainSteam.h"
#include "game/network/content/CManager.h"
#include "game/network/file/CLoader.h"
#include "game/network/tests/ContentFixture.h"
#include "platform/steam/SteamClient.h"
#include "platform/steam/SteamUniverse.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinRegistry.h"

namespace {

class ClientNetworkTest : public ::testing::Test {
 protected:
  // A main object left by an earlier test is dropped first, and Steam has to run before the client
  // object is made. The one update brings the main object to state 1, which the tests take for
  // granted.
  void SetUp() override {
    Network::CMain::DestroyInstance();
    ASSERT_TRUE(Steam::Init());
    m_network = std::make_unique<Client::CNetwork>("bin_win32\\", "saves\\", true, "data\\");
    m_network->Update(0.01f);
    ASSERT_EQ(Network::GetMain()->GetState(), 1);
  }
  void TearDown() override {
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
  // 61 and 84 lie just outside the range 62..83; 62 is tried with statistics off and then on.
  const struct {
    int32_t id;
    bool disabled;
    bool sent;
  } cases[] = {
      {61, false, false}, {84, false, false}, {62, true, false}, {62, false, true}, {83, false, true}};
  for (const auto& c : cases) {
    const int before = Stats().GetSetAchievementCount();
    m_network->SetStatsDisabled(c.disabled);
    m_network->UnlockAchievement(c.id);
    EXPECT_EQ(Stats().GetSetAchievementCount(), before + (c.sent ? 1 : 0)) << c.id;
  }
  m_network->SetStatsDisabled(false);
  // Modified data blocks unlocking by itself: statistics are on here and 70 is in range.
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
  // Writing a value and storing are separate steps: SetStatInt puts 40 into the platform's values
  // at once, but the store count moves with StoreStats.
  const int stores = Stats().GetStoreCount();
  m_network->SetStatInt(Logic::BK::NETSTAT_BULLETSFIRED, 40);
  EXPECT_EQ(Stats().GetStoreCount(), stores);
  EXPECT_EQ(Stats().GetStore().ints.at("BULLETSFIRED"), 40);
  m_network->StoreStats();
  EXPECT_EQ(Stats().GetStoreCount(), stores + 1);
  m_network->SetStatsDisabled(true);
  m_network->AddStatInt(Logic::BK::NETSTAT_ENEMIESKILLED, 1);
  m_network->StoreStats();
  EXPECT_EQ(m_network->GetStatInt(Logic::BK::NETSTAT_ENEMIESKILLED), 5);
  EXPECT_EQ(Stats().GetStoreCount(), stores + 1);
}

// A package of the main object's content manager, made from the given paks (in folder) and groups.
Network::Content::CContent* AddBridgeContent(int32_t id, const ContentFolder& folder,
                                             std::vector<Network::Content::SDescriptor::SPak> paks,
                                             std::vector<std::vector<int32_t>> groups) {
  Network::Content::SDescriptor d;
  d.contentId = id;
  d.paks = std::move(paks);
  // Each inner list holds the indexes of the paks that make up one group: {{0}} is one group with
  // the first pak, {{}} is one group with no pak.
  for (auto& group : groups) d.groups.push_back({"G", std::move(group), {}});
  Network::CMain& main = *Network::GetMain();
  auto* item = new Network::Content::CContent(d, folder.Folder(), *main.GetFileLoader(), ContentTestKey());
  main.GetContentManager()->AddContent(item);
  return item;
}

TEST_F(ClientNetworkTest, OnlyContentIdsOfTheCountersMount) {
  ContentFolder folder;
  // With an empty group there is nothing to load, so the id decides. 7 and -1 exist in the manager
  // and are still not mounted; 12 was never added, hence the null checks on item below.
  for (int32_t id : {7, -1, 6}) AddBridgeContent(id, folder, {}, {{}});
  const struct {
    int32_t id;
    int32_t mounts;
  } cases[] = {{7, 0}, {-1, 0}, {6, 1}, {12, 0}};
  for (const auto& c : cases) {
    m_network->MountContent({c.id, 0});
    auto item = Network::GetMain()->GetContentManager()->GetContent(c.id);
    EXPECT_EQ(item ? item->GetGroupMountCount(0) : 0, c.mounts) << c.id;
    EXPECT_EQ(m_network->GetMountCount(c.id), c.mounts) << c.id;
    m_network->UnmountContent({c.id, 0});
    EXPECT_EQ(item ? item->GetGroupMountCount(0) : 0, 0) << c.id;
    EXPECT_EQ(m_network->GetMountCount(c.id), 0) << c.id;
  }
  EXPECT_TRUE(m_network->IsContentAvailable(7));
  EXPECT_FALSE(m_network->IsContentAvailable(3));
}

// A group that differs from its recorded checksums switches statistics off while it is mounted; the
// unmount undoes what its own mount counted, whatever the files look like by then.
TEST_F(ClientNetworkTest, AModifiedGroupSwitchesStatisticsOffUntilItIsUnmounted) {
  ContentFolder folder;
  // The loose file written below has the packed file's path but other content, which makes the
  // group differ from its recorded checksums.
  folder.WriteSealedPak("dlc.pak.crypt", {{"bin_win32\\dlc.txt", "original"}});
  AddBridgeContent(2, folder, {{"dlc.pak.crypt", true}}, {{0}});
  struct SCase {
    bool looseAtMount;
    bool looseAtUnmount;
    bool flag;
  } cases[] = {{false, false, false},
               {true, true, false},
               {true, false, false},
               {false, true, false},
               {true, false, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.looseAtMount << c.looseAtUnmount << c.flag);
    std::error_code ec;
    std::filesystem::remove(folder.Root() + "/bin_win32/dlc.txt", ec);
    if (c.looseAtMount) folder.Write("bin_win32/dlc.txt", "patched");
    // The cache has to be flushed after each change on disk, or the next look-up could still
    // answer from the state before it.
    Win32::FlushPathCache();
    m_network->SetStatsDisabled(c.flag);
    m_network->MountContent({2, 0});
    EXPECT_EQ(m_network->AreStatsDisabled(), c.looseAtMount || c.flag);
    EXPECT_EQ(m_network->GetModifiedGroups(), c.looseAtMount ? 1 : 0);
    std::filesystem::remove(folder.Root() + "/bin_win32/dlc.txt", ec);
    if (c.looseAtUnmount) folder.Write("bin_win32/dlc.txt", "patched");
    Win32::FlushPathCache();
    m_network->UnmountContent({2, 0});
    EXPECT_EQ(m_network->GetModifiedGroups(), 0);
    // Statistics are off for either of two reasons, the flag or the count of modified groups. The
    // unmount takes back just the count, so a flag set beforehand stays.
    EXPECT_EQ(m_network->AreStatsDisabled(), c.flag);
    // An unmount without a mount changes nothing.
    m_network->UnmountContent({2, 0});
    EXPECT_EQ(m_network->GetModifiedGroups(), 0);
    EXPECT_EQ(m_network->GetMountCount(2), 0);
  }
  m_network->SetStatsDisabled(false);
}

std::atomic<int64_t> g_bridgeTicks{0};
// Each reading moves the clock by 1000 ticks, which is one second at the rate of 1000 the hook is
// given, so a wait of 30 s ends after some thirty readings.
int64_t BridgeCounter() { return g_bridgeTicks += 1000; }

// A worker that never finishes does not hang the mount: after 30 s of the platform counter the group counts
// as not ready, statistics go off, and the group stays mounted.
TEST_F(ClientNetworkTest, AMountWaitsAtMostThirtySeconds) {
  ContentFolder folder;
  folder.WritePlainPak("slow.pak", {{"slow.txt", "s"}});
  Network::Content::CContent* item = AddBridgeContent(4, folder, {{"slow.pak", false}}, {{0}});
  // The gate captures this local by reference and runs on the worker, so the gate has to be
  // cleared before the test returns.
  std::atomic<bool> hold{true};
  Network::File::CLoader::CThread& worker = Network::GetMain()->GetFileLoader()->GetThread();
  worker.SetGate([&hold] {
    while (hold.load()) Win32::Sleep(1);
  });
  const Win32::PerformanceCounterHook previous = Win32::SetPerformanceCounterHook(BridgeCounter, 1000);
  m_network->MountContent({4, 0});
  Win32::SetPerformanceCounterHook(previous, 0);
  EXPECT_GE(g_bridgeTicks.load(), 30000);
  EXPECT_EQ(item->GetGroupState(0), Network::Content::CContent::kLoading);
  EXPECT_EQ(item->GetGroupMountCount(0), 1);
  EXPECT_TRUE(m_network->AreStatsDisabled());
  // The worker may still be waiting inside the gate, so it is let go before the gate is removed.
  hold = false;
  worker.SetGate({});
  // The load goes on after the mount gave up waiting, so updates run until it ends, 5000 rounds at
  // most, before the group is unmounted.
  for (int i = 0; i < 5000 && item->IsLoading(); ++i) {
    m_network->Update(0.0f);
    Win32::Sleep(1);
  }
  m_network->UnmountContent({4, 0});
  EXPECT_FALSE(m_network->AreStatsDisabled());
}

// "MELEEKILLS_DLC05" moves with "MELEEKILLS", up and down, while content 5 is mounted.
TEST_F(ClientNetworkTest, MeleeKillsOfContentFiveFollowTheMeleeKills) {
  ContentFolder folder;
  AddBridgeContent(5, folder, {}, {{}});
  const struct {
    bool mounted;
    int32_t delta;
    int32_t moved;
  } cases[] = {{false, 3, 0}, {true, 3, 3}, {true, -2, -2}, {false, 4, 0}};
  for (const auto& c : cases) {
    if (c.mounted) m_network->MountContent({5, 0});
    // Read anew in each round, since the moves add up: 3 and then -2 leave the counter 1 higher
    // for the last case.
    const int32_t before = m_network->GetStatInt(Logic::BK::NETSTAT_MELEEKILLS_DLC05);
    m_network->AddStatInt(Logic::BK::NETSTAT_MELEEKILLS, c.delta);
    EXPECT_EQ(m_network->GetStatInt(Logic::BK::NETSTAT_MELEEKILLS_DLC05), before + c.moved) << c.delta;
    if (c.mounted) m_network->UnmountContent({5, 0});
  }
  // A float write is never stored.
  const int stores = Stats().GetStoreCount();
  m_network->SetStatFloat(Logic::BK::NETSTAT_DAMAGETAKEN, 2.5f);
  EXPECT_EQ(Stats().GetStoreCount(), stores);
}

TEST_F(ClientNetworkTest, RegistryValuesLiveUnderTheGamesKey) {
  Win32::SetRegistryStore(nullptr);
  Win32::GetMemoryRegistry().Clear();
  EXPECT_EQ(m_network->ReadRegistryDword("AutoPauses", "EnemySighted", 7u), 7u);
  m_network->WriteRegistryDword("AutoPauses", "EnemySighted", 1u);
  EXPECT_EQ(m_network->ReadRegistryDword("AutoPauses", "EnemySighted", 7u), 1u);
  // The first argument names a key of its own: the value written under "AutoPauses" is not seen
  // here, so the default comes back.
  EXPECT_EQ(m_network->ReadRegistryDword("display", "EnemySighted", 9u), 9u);
  EXPECT_EQ(CGameRegistryKey("BrennockEF\\AutoPauses").ReadDword("EnemySighted", 0u), 1u);
}

}  // namespace
