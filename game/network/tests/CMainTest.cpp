/*
 * Checks how the network main object starts, updates, shuts down and answers lookups. The
 * NetworkTest cases script how the Steam statistics request is answered, call Start, then feed
 * Update fixed time steps and read the state after them; the request already goes out during
 * Start, so its mode must be set first. Time is only what Update is given, which makes the
 * timeouts exact. The plain TEST cases need no started main object: they cover settings copies,
 * the shared instance and listener lists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "game/network/CMain.h"
#include "game/network/CPacketManagerSteam.h"
#include "game/network/CProfile.h"
#include "game/network/content/CManager.h"
#include "game/network/tests/NetworkFixture.h"

namespace {

using ERequest = Steam::CUserStats::ERequest;

// The third update already shows state 1 because an update runs its callbacks step before its
// state step, so an answer delivered by the dispatch is seen in the same call.
TEST_F(NetworkTest, StateWaitsForTheStoredStatisticsWithProfileZeroSignedIn) {
  Stats().SetRequestMode(ERequest::kAnswer, 2);
  Network::CMainSteam& main = Start();
  main.Update(0.01f);
  main.Update(0.01f);
  EXPECT_EQ(main.GetState(), 0);
  main.Update(0.01f);  // the answer comes with this update's dispatch
  EXPECT_EQ(main.GetState(), 1);
  EXPECT_TRUE(main.GetProfileManager()->GetProfile(0)->IsSignedIn());
}

// The limit is strict: ten updates of 1.0 add up to exactly 10 seconds and leave the state at 0;
// the eleventh makes 11 and lets it through.
TEST_F(NetworkTest, AnAcceptedRequestNeverAnsweredGoesOnlineOnceTenSecondsAreExceeded) {
  Stats().SetRequestMode(ERequest::kNever);
  Network::CMainSteam& main = Start();
  for (int i = 0; i < 10; ++i) {
    main.Update(1.0f);
    EXPECT_EQ(main.GetState(), 0) << "update " << i + 1;
  }
  main.Update(1.0f);
  EXPECT_EQ(main.GetState(), 1);
}

// The request was accepted in Start, so the whole first step counts: 11 seconds exceed 10 at once,
// with no earlier update needed.
TEST_F(NetworkTest, AFirstUpdateOverTenSecondsStillGoesOnline) {
  Stats().SetRequestMode(ERequest::kNever);
  Network::CMainSteam& main = Start();
  main.Update(11.0f);
  EXPECT_EQ(main.GetState(), 1);
}

// Requests add up as 1 in Start, 20 refused repeats and 1 accepted, 22 in all; once accepted, the
// request is not sent again.
TEST_F(NetworkTest, ARefusedRequestRepeatsEveryUpdateAndTheTimerStartsAtAcceptance) {
  Stats().SetRequestMode(ERequest::kRefuse);
  Network::CMainSteam& main = Start();
  EXPECT_EQ(Stats().GetRequestCount(), 1);
  for (int i = 0; i < 20; ++i) main.Update(1.0f);
  EXPECT_EQ(Stats().GetRequestCount(), 21);
  EXPECT_EQ(main.GetState(), 0);
  Stats().SetRequestMode(ERequest::kNever);
  main.Update(1.0f);  // accepted here: time counts from now
  // The accepting update adds nothing to the timer. If its second counted, these ten updates would
  // reach 11 and the state would already be 1; instead they reach exactly 10 and one more is
  // needed.
  for (int i = 0; i < 10; ++i) main.Update(1.0f);
  EXPECT_EQ(main.GetState(), 0);
  main.Update(1.0f);
  EXPECT_EQ(main.GetState(), 1);
  EXPECT_EQ(Stats().GetRequestCount(), 22);
}

// Pins three orders that the parts depend on. The hook appends to the local trace, so the vector
// has to outlive the main object, which is why the test destroys it itself.
TEST_F(NetworkTest, UpdateConstructionAndDestructionRunInOrder) {
  std::vector<std::string> trace;
  Network::CMainSteam& main = Start([&](const char* step) { trace.push_back(step); });
  EXPECT_EQ(trace, (std::vector<std::string>{"make packets", "make loader", "make profiles",
                                             "make achievements", "make presence", "make variables",
                                             "make friends", "make community", "make matchmaking",
                                             "make leaderboards", "make content", "make statistics"}));
  trace.clear();
  main.Update(0.1f);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"packets", "profiles", "matchmaking", "leaderboards", "community",
                                      "content", "achievements", "statistics-ready", "callbacks", "state"}));
  trace.clear();
  EXPECT_TRUE(Network::CMain::IsInitialised());
  m_main.reset();
  // Destruction is construction reversed, with one exception: the loader is made second but freed
  // first. Its destructor fails the requests still queued, so content freed afterwards cannot be
  // left waiting on a read that will never run.
  EXPECT_EQ(trace, (std::vector<std::string>{"free loader", "free statistics", "free content",
                                             "free leaderboards", "free matchmaking", "free community",
                                             "free friends", "free variables", "free presence",
                                             "free achievements", "free profiles", "free packets"}));
  EXPECT_FALSE(Network::CMain::IsInitialised());
}

// A raised event is held back for one second and keeps IsIdle false until it is delivered. After
// the first poll the state reads 3, and later updates do not take it back.
TEST_F(NetworkTest, ShutdownPollWaitsForAPendingProfileEvent) {
  Network::CMainSteam& main = Start();
  main.Update(0.1f);
  int delivered = 0;
  main.GetProfileManager()->GetEventListeners().Add(
      [](void* user, void*, intptr_t) { ++*static_cast<int*>(user); }, &delivered);
  Network::CProfile* profile = main.GetProfileManager()->GetProfile(0);

  EXPECT_TRUE(main.IsIdle());
  EXPECT_EQ(main.GetState(), 3);
  ASSERT_TRUE(profile->RaiseEvent());
  EXPECT_FALSE(main.IsIdle());
  main.Update(0.5f);
  main.Update(0.5f);  // exactly 0 left: not yet
  EXPECT_EQ(delivered, 0);
  EXPECT_FALSE(main.IsIdle());
  // Delivery needs the remaining time to fall below zero: 1.0 goes to 0.5, then 0, then -0.5 here.
  main.Update(0.5f);
  EXPECT_EQ(delivered, 1);
  EXPECT_TRUE(main.IsIdle());
  EXPECT_EQ(main.GetState(), 3);

  // Raised twice half a second apart: once, on the first update more than a second after the second.
  profile->RaiseEvent();
  main.Update(0.5f);
  // Raising again restarts the second instead of queuing another event. Without the restart the
  // delivery would come two updates from here, at -0.5; with it the time left is 0 there, and the
  // event goes out on the third.
  profile->RaiseEvent();
  main.Update(0.5f);
  main.Update(0.5f);
  EXPECT_EQ(delivered, 1);
  main.Update(0.5f);
  EXPECT_EQ(delivered, 2);
  // Nothing is pending any more, so even a long step delivers nothing.
  main.Update(5.0f);
  EXPECT_EQ(delivered, 2);
}

// Unknown ids give an empty name and index -1, and unknown names give -1, so callers must test for
// these instead of expecting an error. Name lookup is case-sensitive.
TEST_F(NetworkTest, RegistriesAnswerUnknownsAndReplace) {
  Network::CMainSteam& main = Start();
  const Network::SAchievementRecord none = main.GetAchievementName(5);
  EXPECT_EQ(none.name, "");
  EXPECT_EQ(none.platformIndex, -1);
  const Network::SStatisticRecord noStat = main.GetStatistic(99);
  EXPECT_EQ(noStat.name, "");
  EXPECT_EQ(noStat.platformIndex, -1);
  EXPECT_EQ(noStat.defaultValue.GetKind(), Network::Statistic::CValue::kEmpty);
  EXPECT_EQ(main.FindAchievementId("ACH_NOPE"), -1);
  EXPECT_EQ(main.FindAchievementId("ach_peacemaker"), -1);
  EXPECT_EQ(main.FindAchievementId("ACH_PEACEMAKER"), 62);
  // Registering a taken id replaces its entry in both directions: 62 now gives the new name, and
  // the old name no longer finds 62.
  main.RegisterAchievement(62, "ACH_OTHER");
  EXPECT_EQ(main.GetAchievementName(62).name, "ACH_OTHER");
  EXPECT_EQ(main.FindAchievementId("ACH_OTHER"), 62);
  EXPECT_EQ(main.FindAchievementId("ACH_PEACEMAKER"), -1);
  main.RegisterStatistic(0, "KILLS", Network::Statistic::CValue::Float(1.0f));
  EXPECT_EQ(main.GetStatistic(0).name, "KILLS");
  EXPECT_EQ(main.GetStatistic(0).defaultValue, Network::Statistic::CValue::Float(1.0f));
  EXPECT_EQ(main.FindPlatformContentId(1), -1);
  EXPECT_EQ(main.FindContentId(1), -1);
  EXPECT_TRUE(main.GetChannels().empty());
}

// Covers the copy constructor and the assignment operator alike. A field added to the settings
// needs a value here and a check in the loop, or a copy that drops it goes unnoticed.
TEST(NetworkSettings, ACopyCarriesEveryField) {
  Network::CSettings settings;
  for (uint8_t b : settings.m_contentKey) EXPECT_EQ(b, 0);
  settings.m_dataFolder = "data\\";
  settings.m_appId = 17;
  settings.m_appIdHigh = 3;
  settings.m_wide[2] = L"w";
  const uint8_t key[16] = {'t', 'e', 's', 't', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3', '4', '5', '6'};
  settings.SetContentKey(key);
  settings.m_clientFlag = 1;
  settings.m_channels[6] = 16;
  Network::CSettings copy(settings);
  Network::CSettings assigned;
  assigned = settings;
  for (const Network::CSettings* c : {&copy, &assigned}) {
    EXPECT_EQ(c->m_dataFolder, "data\\");
    // The high half is widened to 64 bits before the shift; 3 and 17 give 12884901905.
    EXPECT_EQ(c->GetGameId(), (uint64_t{3} << 32) | 17u);
    EXPECT_EQ(c->m_wide[2], L"w");
    EXPECT_EQ(std::memcmp(c->m_contentKey, key, 16), 0);
    EXPECT_EQ(c->m_keyTerminator, 0);
    EXPECT_EQ(c->m_clientFlag, 1);
    EXPECT_EQ(c->m_channels.at(6), 16);
  }
}

// The threads spin on the flag so that they enter GetMain as close together as possible. Each
// writes only its own slot of the vector and the slots are read after the joins, so no lock is
// needed.
TEST(NetworkInstance, SixteenThreadsGetOneInstanceBuiltOnce) {
  // Drops an instance that an earlier test may have left, so that the threads really compete to
  // build one.
  Network::CMain::DestroyInstance();
  std::atomic<bool> go{false};
  std::vector<Network::CMain*> seen(16, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = Network::GetMain();
    });
  go = true;
  for (std::thread& t : threads) t.join();
  const std::set<Network::CMain*> distinct(seen.begin(), seen.end());
  ASSERT_EQ(distinct.size(), 1u);
  EXPECT_NE(*distinct.begin(), nullptr);
  Network::CMain::DestroyInstance();
  EXPECT_TRUE(Network::CMain::WasDestroyed());
}

// A listener is known by its function and user pointer: adding the same pair twice returns false
// and leaves a single call. The lambdas capture nothing, since the list takes plain function
// pointers and state travels through the user pointer.
TEST(NetworkEvents, ListenersAreCalledOnceEachInOrder) {
  Network::CListenerList list;
  std::vector<intptr_t> calls;
  auto record = [](void* user, void*, intptr_t argument) {
    static_cast<std::vector<intptr_t>*>(user)->push_back(argument);
  };
  auto tens = [](void* user, void*, intptr_t argument) {
    static_cast<std::vector<intptr_t>*>(user)->push_back(argument * 10);
  };
  EXPECT_TRUE(list.Add(record, &calls));
  EXPECT_FALSE(list.Add(record, &calls));
  EXPECT_TRUE(list.Add(tens, &calls));
  Network::RaiseEvent(list, nullptr, 4);
  EXPECT_EQ(calls, (std::vector<intptr_t>{4, 40}));
  EXPECT_TRUE(list.Remove(record, &calls));
  EXPECT_FALSE(list.Remove(record, &calls));
  Network::RaiseEvent(list, nullptr, 1);
  // Only the second listener is left, so argument 1 adds just 10 to the earlier 4 and 40.
  EXPECT_EQ(calls, (std::vector<intptr_t>{4, 40, 10}));
}

}  // namespace
