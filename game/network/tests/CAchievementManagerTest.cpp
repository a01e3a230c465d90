/*
 * Checks the achievement and statistics managers against user statistics whose answers, refusals
 * and failures the tests choose. Request modes are set before Start, because starting and the
 * updates after it depend on them. Update then moves time on and lets answers and confirmations
 * arrive, after which the tests compare the managers' state with the store and its call counters.
 * Listener calls are collected through Record, which shows their number, order and sender.
 */
#include <gtest/gtest.h>

#include "game/network/CProfile.h"
#include "game/network/tests/NetworkFixture.h"

namespace {

using ERequest = Steam::CUserStats::ERequest;

struct SHeard {
  void* sender;
  intptr_t id;
};

// The cast is unchecked: user must be the address of the vector that was handed to Add with this
// function.
void Record(void* user, void* sender, intptr_t argument) {
  static_cast<std::vector<SHeard>*>(user)->push_back(SHeard{sender, argument});
}

class AchievementTest : public NetworkTest {
 protected:
  // One update is enough to become ready in the fixture's default request mode. The listener is
  // added only afterwards, so m_heard holds nothing from the start-up.
  Network::CAchievementManagerSteam& Ready() {
    Network::CMainSteam& main = Start();
    main.Update(0.01f);
    EXPECT_TRUE(main.GetAchievements().IsReady());
    main.GetAchievements().GetListeners().Add(&Record, &m_heard);
    return main.GetAchievements();
  }
  std::vector<SHeard> m_heard;
};

TEST_F(AchievementTest, StateIsTwoUntilReadyThenFromTheStore) {
  Stats().GetStore().achievements["ACH_GODLIKE"] = true;
  // With 1 as the second argument the answer comes one update later: the first update below still
  // gives state 2, the second gives 1.
  Stats().SetRequestMode(ERequest::kAnswer, 1);
  Network::CMainSteam& main = Start();
  Network::CAchievementManagerSteam& achievements = main.GetAchievements();
  EXPECT_EQ(achievements.GetState(nullptr, 70), 2);
  EXPECT_TRUE(achievements.IsBusy());
  main.Update(0.01f);
  EXPECT_EQ(achievements.GetState(nullptr, 70), 2);
  main.Update(0.01f);
  EXPECT_EQ(achievements.GetState(nullptr, 70), 1);
  EXPECT_EQ(achievements.GetState(nullptr, 62), 0);
  EXPECT_FALSE(achievements.IsBusy());
}

TEST_F(AchievementTest, TheTenSecondScanFindsWhatThePlatformHasThen) {
  Stats().SetRequestMode(ERequest::kNever);
  Network::CMainSteam& main = Start();
  for (int i = 0; i < 10; ++i) main.Update(1.0f);
  // The achievement enters the store after ten one-second updates. An earlier scan would have
  // missed it, so state 1 after the eleventh update shows that the scan ran in that one.
  Stats().GetStore().achievements["ACH_PEACEMAKER"] = true;
  main.Update(1.0f);
  EXPECT_EQ(main.GetAchievements().GetState(nullptr, 62), 1);
}

TEST_F(AchievementTest, UnlockSendsOnceAndConfirmationReachesListenersOnceNextUpdate) {
  Network::CAchievementManagerSteam& achievements = Ready();
  Network::CMainSteam& main = *m_main;
  // Taken as a baseline, so the checks below count only the calls made by the unlocks.
  const int sets = Stats().GetSetAchievementCount();
  const int stores = Stats().GetStoreCount();
  achievements.Unlock(nullptr, 70);
  achievements.Unlock(nullptr, 62);
  // 70 is still pending from the first call, so this one sends nothing: three unlocks make two
  // sets and two stores.
  achievements.Unlock(nullptr, 70);
  EXPECT_EQ(Stats().GetSetAchievementCount(), sets + 2);
  EXPECT_EQ(Stats().GetStoreCount(), stores + 2);
  EXPECT_EQ(achievements.GetPending(), (std::set<int32_t>{62, 70}));
  main.Update(0.01f);  // the confirmations arrive in this update's dispatch
  // The confirmations have emptied the pending set by now, but listeners are told one update
  // later.
  EXPECT_TRUE(m_heard.empty());
  EXPECT_TRUE(achievements.GetPending().empty());
  main.Update(0.01f);
  ASSERT_EQ(m_heard.size(), 2u);
  // 62 is heard before 70 although 70 was unlocked first: the order is by ascending id, not by
  // time of unlocking.
  EXPECT_EQ(m_heard[0].id, 62);
  EXPECT_EQ(m_heard[1].id, 70);
  EXPECT_EQ(m_heard[0].sender, main.GetProfileManager()->GetPrimaryProfile());
  main.Update(0.01f);
  EXPECT_EQ(m_heard.size(), 2u);
  achievements.Unlock(nullptr, 70);
  EXPECT_EQ(Stats().GetSetAchievementCount(), sets + 2);
  EXPECT_EQ(achievements.GetState(nullptr, 70), 1);
}

TEST_F(AchievementTest, UnlockBeforeReadyOrOfAnUnregisteredIdDoesNothing) {
  Stats().SetRequestMode(ERequest::kNever);
  Network::CMainSteam& main = Start();
  main.GetAchievements().Unlock(nullptr, 62);
  EXPECT_EQ(Stats().GetSetAchievementCount(), 0);
  // One step of 11 seconds passes the ten-second wait, so the next unlock is ignored for its id
  // and not because the manager is still waiting.
  main.Update(11.0f);
  main.GetAchievements().Unlock(nullptr, 63);
  EXPECT_EQ(Stats().GetSetAchievementCount(), 0);
  EXPECT_EQ(Stats().GetStoreCount(), 0);
  EXPECT_TRUE(main.GetAchievements().GetPending().empty());
}

TEST_F(AchievementTest, ARefusedStoreLeavesItUnlockable) {
  Network::CAchievementManagerSteam& achievements = Ready();
  Stats().SetRefuseStore(true);
  achievements.Unlock(nullptr, 62);
  // The id must not stay pending after a refusal, since a pending id is skipped by later unlocks
  // and could not be tried again.
  EXPECT_TRUE(achievements.GetPending().empty());
  Stats().SetRefuseStore(false);
  achievements.Unlock(nullptr, 62);
  EXPECT_EQ(achievements.GetPending(), (std::set<int32_t>{62}));
}

TEST_F(AchievementTest, ConfirmationsOfUnknownNamesOrOtherGamesChangeNothing) {
  Network::CAchievementManagerSteam& achievements = Ready();
  Network::CMainSteam& main = *m_main;
  // One unknown name for the right game, then a known name for two other games. The last id is
  // kApp with bit 32 added, so a comparison of the low 32 bits alone would wrongly accept it.
  const struct {
    uint64_t gameId;
    const char* name;
  } cases[] = {{kApp, "ACH_NOT_OURS"}, {kApp + 1, "ACH_GODLIKE"}, {uint64_t{1} << 32 | kApp, "ACH_GODLIKE"}};
  for (const auto& c : cases) {
    auto record = std::make_shared<Steam::UserAchievementStored>();
    record->gameId = c.gameId;
    record->achievementName = c.name;
    m_client.Post(Steam::kUserAchievementStored, record);
    // Two updates are needed: a confirmation is dispatched in the first and would reach the
    // listeners only in the second.
    main.Update(0.01f);
    main.Update(0.01f);
    EXPECT_TRUE(m_heard.empty()) << c.name;
    EXPECT_TRUE(achievements.GetUnlocked().empty()) << c.name;
  }
  // A received answer for another game does not make a waiting manager ready.
  NetworkTest::m_main.reset();
  Stats().SetInjectedGameId(kApp + 1);
  // The references achievements and main point into the object released above, so only other may
  // be used from here on.
  Network::CMainSteam& other = Start();
  other.Update(0.01f);
  other.Update(0.01f);
  EXPECT_FALSE(other.GetAchievements().IsReady());
  EXPECT_EQ(other.GetState(), 0);
}

TEST_F(AchievementTest, AFailedReceiveIsReadyWithoutAScan) {
  Stats().GetStore().achievements["ACH_GODLIKE"] = true;
  Stats().SetRequestMode(ERequest::kAnswer, 0, Steam::kResultFail);
  Network::CMainSteam& main = Start();
  main.Update(0.01f);
  EXPECT_TRUE(main.GetAchievements().IsReady());
  // The store has this achievement, yet the state is 0: the failed answer ends the wait without
  // reading the store.
  EXPECT_EQ(main.GetAchievements().GetState(nullptr, 70), 0);
}

TEST_F(AchievementTest, RaiseChangedShowsTheFlagOnlyDuringTheFirstRaise) {
  Network::CAchievementManagerSteam& achievements = Ready();
  struct SSeen {
    Network::CMain* main;
    std::vector<std::pair<intptr_t, uint32_t>> calls;
  } seen{m_main.get(), {}};
  m_main->GetEventListeners().Add(
      [](void* user, void*, intptr_t argument) {
        auto* s = static_cast<SSeen*>(user);
        s->calls.push_back({argument, s->main->GetFlags()});
      },
      &seen);
  achievements.RaiseChanged();
  // The listeners are called with 1 and then with 0. The flags read 2 in the first call and 0 in
  // the second, so the flag is cleared between the two.
  EXPECT_EQ(seen.calls, (std::vector<std::pair<intptr_t, uint32_t>>{{1, 2u}, {0, 0u}}));
  EXPECT_EQ(m_main->GetFlags(), 0u);
}

TEST_F(NetworkTest, StatisticsReadAndWriteByTheirRegisteredKind) {
  Network::CMainSteam& main = Start();
  Network::Statistic::CManagerSteam& statistics = main.GetStatistics();
  EXPECT_TRUE(statistics.IsBusy());
  main.Update(0.01f);
  EXPECT_FALSE(statistics.IsBusy());
  using Network::Statistic::CValue;
  CValue value;
  statistics.GetStat(nullptr, 0, value);
  EXPECT_EQ(value, CValue::Int(0));
  EXPECT_TRUE(statistics.SetStat(nullptr, 0, CValue::Int(7)));
  EXPECT_TRUE(statistics.SetStat(nullptr, 1, CValue::Float(0.5f)));
  statistics.GetStat(nullptr, 0, value);
  EXPECT_EQ(value, CValue::Int(7));
  statistics.GetStat(nullptr, 1, value);
  EXPECT_EQ(value, CValue::Float(0.5f));
  const CValue others[] = {CValue::TwoWords(1, 2), CValue::Int64(3),   CValue::WideString(L"x"),
                           CValue::Bytes({1}),     CValue::Bool(true), CValue()};
  // Six kinds are tried on an integer statistic and all are refused, so the store must still hold
  // the 7 written earlier.
  for (const CValue& other : others) EXPECT_FALSE(statistics.SetStat(nullptr, 0, other)) << other.GetKind();
  EXPECT_EQ(Stats().GetStore().ints.at("ENEMIESKILLED"), 7);
  // With reads failing, the registered defaults replace the stored 7 and 0.5: integer 0 and float
  // 0.25.
  Stats().SetFailReads(true);
  statistics.GetStat(nullptr, 0, value);
  EXPECT_EQ(value, CValue::Int(0));
  statistics.GetStat(nullptr, 1, value);
  EXPECT_EQ(value, CValue::Float(0.25f));
  EXPECT_TRUE(statistics.StoreStats());
}

TEST(NetworkValue, OwnedKindsCopyInFull) {
  using Network::Statistic::CValue;
  CValue bytes = CValue::Bytes({1, 2, 3});
  CValue copy = bytes;
  // Giving the source another kind after the copy shows that the copy has its own bytes.
  bytes = CValue::WideString(L"abc");
  EXPECT_EQ(copy.GetBytes(), (std::vector<uint8_t>{1, 2, 3}));
  CValue wide = bytes;
  EXPECT_EQ(wide.GetWideString(), L"abc");
  EXPECT_EQ(CValue::TwoWords(1, 2), CValue::TwoWords(1, 2));
  EXPECT_FALSE(CValue::TwoWords(1, 2) == CValue::TwoWords(2, 1));
}

}  // namespace
