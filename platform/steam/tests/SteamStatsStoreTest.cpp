/*
 * Checks the statistics store from its text format up to the client start. The file tests share a
 * folder per process and fill one stats file there, through clients made for that path, by hand as
 * damaged text, or from two forked processes at once; ReadStatsFile then shows what reached the
 * disk. The remaining tests need no file and cover scripted answers, callbacks, images and call
 * results. A client's callbacks arrive inside RunCallbacks, so a test has to run it before it
 * looks at what was recorded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <map>

#include "platform/steam/SteamClient.h"
#include "platform/steam/SteamStatsStore.h"
#include "platform/steam/SteamUniverse.h"

namespace {

// Five entries picked for the round trip: a negative and the largest integer, a fraction that
// binary cannot hold exactly, and an achievement stored as false, which must not turn into a
// missing one.
Steam::CStatsStore Sample() {
  Steam::CStatsStore store;
  store.ints["ENEMIESKILLED"] = -7;
  store.ints["MINEKILLS"] = 2147483647;
  store.floats["ACCURACY"] = 0.1f;
  store.achievements["ACH_MULE"] = true;
  store.achievements["ACH_GODLIKE"] = false;
  return store;
}

class StatsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = std::filesystem::temp_directory_path() / ("ef-steam-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    m_path = (m_folder / "stats.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  void WriteText(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }

  std::filesystem::path m_folder;
  std::string m_path;
};

TEST_F(StatsFileTest, ANewClientReadsBackWhatAnotherStored) {
  Steam::CUniverse universe(5);
  Steam::CClient& first = universe.AddFileClient("a", m_path);
  first.UserStats().GetStore() = Sample();
  ASSERT_TRUE(first.UserStats().StoreStats());
  Steam::CClient& second = universe.AddFileClient("a", m_path);
  second.UserStats().Load();
  EXPECT_EQ(second.UserStats().GetStore(), Sample());
  // Written whole and renamed: no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

TEST_F(StatsFileTest, DamagedLinesAreSkippedAndTheRestKept) {
  const std::string good = Sample().Write();
  const std::string longName(Steam::CStatsStore::kMaxNameBytes + 1, 'N');
  std::string tooMany = "EFSTATS 1\n";
  // The loop includes kMaxEntries, which makes one line more than allowed; the end line counts
  // them all, so that the limit alone is broken.
  for (size_t i = 0; i <= Steam::CStatsStore::kMaxEntries; ++i) tooMany += "i S" + std::to_string(i) + " 1\n";
  tooMany += "end " + std::to_string(Steam::CStatsStore::kMaxEntries + 1) + "\n";
  // Damage costs the line it is in, and kept counts what survives. The cut case ends in 2147,
  // which would read as a number, so the missing line break has to give it away; ENEMIESKILLED
  // alone is kept. 7f800000 and 7fc00000 are the bits of a float infinity and NaN, and 2147483648
  // is one above the largest int32_t.
  const struct {
    const char* what;
    std::string text;
    size_t kept;
    const char* problem;  // empty: none
  } cases[] = {
      {"whole", good, 5, ""},
      {"cut in a line", good.substr(0, good.find("2147483647") + 4), 1, "line 3 is cut short"},
      {"without the end line", good.substr(0, good.rfind("end")), 5, "end line is missing"},
      {"wrong count", "EFSTATS 1\ni A 1\nend 2\n", 1, "line 3 counts 2 entries where 1"},
      {"name too long", "EFSTATS 1\ni " + longName + " 1\ni B 2\nend 2\n", 1, "line 2 has no valid name"},
      {"too many entries", tooMany, Steam::CStatsStore::kMaxEntries, "pass the limit"},
      {"not a number", "EFSTATS 1\ni A 1x\ni B 2\nend 2\n", 1, "line 2 (i A) has a value"},
      {"integer out of range", "EFSTATS 1\ni A 2147483648\nend 1\n", 0, "line 2 (i A)"},
      {"infinite float", "EFSTATS 1\nf A 7f800000\nend 1\n", 0, "line 2 (f A)"},
      {"not-a-number float", "EFSTATS 1\nf A 7fc00000\nend 1\n", 0, "line 2 (f A)"},
      {"bad achievement flag", "EFSTATS 1\na A 2\na B 1\nend 2\n", 1, "line 2 (a A)"},
      {"text after the end", good + "i B 1\n", 5, "follows the end line"},
  };
  for (const auto& c : cases) {
    Steam::CStatsStore store;
    std::vector<std::string> problems;
    // Read succeeds on a damaged store, since the header was good; the problems are told through
    // the list instead.
    EXPECT_TRUE(store.Read(c.text, &problems)) << c.what;
    EXPECT_EQ(store.GetEntryCount(), c.kept) << c.what;
    if (*c.problem == '\0') {
      EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
      continue;
    }
    bool named = false;
    for (const std::string& p : problems) named = named || p.find(c.problem) != std::string::npos;
    EXPECT_TRUE(named) << c.what << ": " << (problems.empty() ? "no problem" : problems[0]);
  }
  // No store at all: nothing read.
  for (const std::string& text : {std::string("EFSTATS 2\nend 0\n"), std::string("\0\xff\x01", 3),
                                  std::string(), std::string((1 << 20) + 1, 'x')}) {
    // Here Read finds no store and returns false: a header of another version, bytes that are no
    // text, nothing at all, or more than a mebibyte. The store must stay empty.
    Steam::CStatsStore store;
    EXPECT_FALSE(store.Read(text)) << text.size();
    EXPECT_EQ(store.GetEntryCount(), 0u);
  }
  WriteText(good);
  EXPECT_EQ(Steam::ReadStatsFile(m_path), Sample());
}

TEST_F(StatsFileTest, StatisticsOfADamagedFileSurviveTheNextStoreAndAForeignFileIsKeptAside) {
  Steam::CUniverse universe(5);
  WriteText("EFSTATS 1\ni ENEMIESKILLED 250\ni MELEEKILLS 4x\na ACH_GODLIKE 1\na ACH_TACTICIAN 1\nend 4\n");
  std::vector<std::string> warnings;
  // The hook captures nothing, so it reaches the local list through a static pointer.
  static std::vector<std::string>* seen = nullptr;
  seen = &warnings;
  Steam::SetWarningMessageHook([](int, const char* text) { seen->push_back(text); });
  Steam::CClient& client = universe.AddFileClient("a", m_path);
  client.UserStats().Load();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(m_path + ": line 3 (i MELEEKILLS) has a value that does not read"),
            std::string::npos)
      << warnings[0];
  ASSERT_TRUE(client.UserStats().SetStat("DAMAGETAKEN", 5));
  ASSERT_TRUE(client.UserStats().StoreStats());
  const Steam::CStatsStore stored = Steam::ReadStatsFile(m_path);
  EXPECT_EQ(stored.ints, (std::map<std::string, int32_t>{{"DAMAGETAKEN", 5}, {"ENEMIESKILLED", 250}}));
  EXPECT_EQ(stored.achievements,
            (std::map<std::string, bool>{{"ACH_GODLIKE", true}, {"ACH_TACTICIAN", true}}));

  // A file of another format is never written over: it is moved aside, and the store starts anew.
  const std::string foreign = "EFSTATS 2\ni ENEMIESKILLED 900\nend 1\n";
  WriteText(foreign);
  Steam::CClient& later = universe.AddFileClient("b", m_path);
  // The format version is 2, so nothing is read; the next store must move these bytes to the .bad
  // file before it writes its own.
  later.UserStats().Load();
  ASSERT_TRUE(later.UserStats().SetStat("SHOTS", 1));
  ASSERT_TRUE(later.UserStats().StoreStats());
  std::ifstream aside(m_path + ".bad", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), foreign);
  EXPECT_EQ(Steam::ReadStatsFile(m_path).ints, (std::map<std::string, int32_t>{{"SHOTS", 1}}));
  bool kept = false;
  for (const std::string& w : warnings)
    kept = kept || w.find("kept as " + m_path + ".bad") != std::string::npos;
  EXPECT_TRUE(kept);
  // The hook points at a list that ends with this test, so it has to be taken off.
  Steam::SetWarningMessageHook(nullptr);
}

TEST_F(StatsFileTest, StatisticsOfTwoProcessesStoringAtOnceAreMergedNotLost) {
  constexpr int kStores = 40;
  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      {
        Steam::CUniverse universe(5);
        Steam::CUserStats& stats = universe.AddFileClient("p", m_path).UserStats();
        double now = 0.0;
        stats.SetClock([&now] { return now += 2.0; });  // every store writes
        stats.Load();
        const std::string me = std::to_string(process);
        for (int i = 0; i < kStores; ++i) {
          stats.SetAchievement("ACH_" + me + "_" + std::to_string(i));
          stats.SetStat("KILLS_" + me, i + 1);
          // Both processes write SHARED: process 0 ends at 39, process 1 at 1039. The check below
          // expects 1039 whichever stores last, so a merge has to keep the larger value.
          stats.SetStat("SHARED", process * 1000 + i);
          // The exit code carries a failure to the parent, which turns it into a test failure;
          // _exit also keeps the child from running on through the parent's tests.
          if (!stats.StoreStats()) ::_exit(2);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const Steam::CStatsStore stored = Steam::ReadStatsFile(m_path);
  EXPECT_EQ(stored.achievements.size(), size_t(2 * kStores));
  for (int process = 0; process < 2; ++process)
    for (int i = 0; i < kStores; ++i)
      EXPECT_EQ(stored.achievements.count("ACH_" + std::to_string(process) + "_" + std::to_string(i)), 1u);
  EXPECT_EQ(stored.ints, (std::map<std::string, int32_t>{
                             {"KILLS_0", kStores}, {"KILLS_1", kStores}, {"SHARED", 1000 + kStores - 1}}));
}

TEST_F(StatsFileTest, StoresAreWrittenAtMostOnceASecondAndTheLastAtTheEnd) {
  double now = 100.0;
  int stored = 0;
  {
    // The block ends with a store still waiting, so that its end shows whether the client writes
    // it on the way out.
    Steam::CUniverse universe(5);
    Steam::CClient& client = universe.AddFileClient("a", m_path);
    Steam::CUserStats& stats = client.UserStats();
    stats.SetClock([&now] { return now; });
    client.Callbacks().Register(Steam::kUserStatsStored, [&](const void*) { ++stored; });
    // Reads the file and not the client's store, which already holds the newer value.
    auto kills = [this] { return Steam::ReadStatsFile(m_path).ints["KILLS"]; };
    stats.SetStat("KILLS", 1);
    ASSERT_TRUE(stats.StoreStats());  // the first in a second is written at once
    EXPECT_EQ(kills(), 1);
    for (int i = 2; i <= 30; ++i) {
      now += 0.02;  // a frame
      stats.SetStat("KILLS", i);
      ASSERT_TRUE(stats.StoreStats());
      client.RunCallbacks();
    }
    EXPECT_EQ(kills(), 1);  // 0.58 s later: nothing more written yet
    EXPECT_TRUE(stats.IsStorePending());
    // Exactly one second after the write at 100.0 is enough: the 29 waiting stores go out as one
    // write with the latest value.
    now = 101.0;
    client.RunCallbacks();
    EXPECT_EQ(kills(), 30);
    // A second dispatch delivers a confirmation the write above queued. Two come in all, one per
    // write and not one per store.
    client.RunCallbacks();
    EXPECT_EQ(stored, 2);
    now += 0.1;
    stats.SetStat("KILLS", 31);
    ASSERT_TRUE(stats.StoreStats());
    EXPECT_EQ(kills(), 30);
  }
  // The client went with a store waiting: it was written.
  EXPECT_EQ(Steam::ReadStatsFile(m_path).ints["KILLS"], 31);
}

TEST(SteamUserStats, RefusesWhatTheStoreCouldNotReadBack) {
  Steam::CUniverse universe(5);
  Steam::CUserStats& stats = universe.AddClient("p").UserStats();
  EXPECT_FALSE(stats.SetStat(std::string(Steam::CStatsStore::kMaxNameBytes + 1, 'N'), 1));
  EXPECT_FALSE(stats.SetStat("HAS SPACE", 1));
  EXPECT_FALSE(stats.SetStat("F", std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(stats.SetStat("F", std::nanf("")));
  EXPECT_FALSE(stats.SetAchievement(""));
  ASSERT_TRUE(stats.SetStat("I", 3));
  // One name keeps one type.
  EXPECT_FALSE(stats.SetStat("I", 1.0f));
  float f = 0.0f;
  EXPECT_FALSE(stats.GetStat("I", f));
  EXPECT_EQ(stats.GetStore().GetEntryCount(), 1u);
}

TEST(SteamClient, DeliversAnswersAtTheNextDispatchByIdAndGameId) {
  Steam::CUniverse universe(5);
  Steam::CClient& a = universe.AddClient("alpha");
  Steam::CClient& b = universe.AddClient("beta");
  EXPECT_EQ(a.GetSteamID(), 1u);
  EXPECT_EQ(b.GetSteamID(), 2u);
  EXPECT_STREQ(b.Friends().GetPersonaName(), "beta");
  std::vector<std::pair<int, uint64_t>> seen;
  a.Callbacks().Register(Steam::kUserStatsReceived, [&](const void* r) {
    seen.push_back({Steam::kUserStatsReceived, static_cast<const Steam::UserStatsReceived*>(r)->gameId});
  });
  // The -1 would show up in seen if A's answer reached B.
  b.Callbacks().Register(Steam::kUserStatsReceived, [&](const void*) { seen.push_back({-1, 0}); });

  // Two dispatches of delay: the first two RunCallbacks deliver nothing, the third the answer with
  // the universe's game id 5.
  a.UserStats().SetRequestMode(Steam::CUserStats::ERequest::kAnswer, 2);
  ASSERT_TRUE(a.UserStats().RequestCurrentStats());
  a.RunCallbacks();
  a.RunCallbacks();
  EXPECT_TRUE(seen.empty());
  a.RunCallbacks();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<int, uint64_t>{Steam::kUserStatsReceived, 5u}));

  a.UserStats().SetInjectedGameId(99);
  a.UserStats().SetRequestMode(Steam::CUserStats::ERequest::kAnswer);
  a.UserStats().RequestCurrentStats();
  a.RunCallbacks();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].second, 99u);

  // kRefuse fails the call itself, while kNever accepts it and then stays silent; a caller has to
  // cope with both.
  a.UserStats().SetRequestMode(Steam::CUserStats::ERequest::kRefuse);
  EXPECT_FALSE(a.UserStats().RequestCurrentStats());
  a.UserStats().SetRequestMode(Steam::CUserStats::ERequest::kNever);
  EXPECT_TRUE(a.UserStats().RequestCurrentStats());
  for (int i = 0; i < 5; ++i) a.RunCallbacks();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(SteamClient, StoreQueuesOneConfirmationPerNewAchievement) {
  Steam::CUniverse universe(5);
  Steam::CClient& client = universe.AddClient("p");
  std::vector<std::string> confirmed;
  int stored = 0;
  client.Callbacks().Register(Steam::kUserAchievementStored, [&](const void* r) {
    confirmed.push_back(static_cast<const Steam::UserAchievementStored*>(r)->achievementName);
  });
  client.Callbacks().Register(Steam::kUserStatsStored, [&](const void*) { ++stored; });
  client.UserStats().SetAchievement("ACH_B");
  client.UserStats().SetAchievement("ACH_A");
  client.UserStats().SetRefuseStore(true);
  // A refused store keeps the two achievements unsent, so the next accepted one confirms them.
  EXPECT_FALSE(client.UserStats().StoreStats());
  client.RunCallbacks();
  EXPECT_TRUE(confirmed.empty());
  client.UserStats().SetRefuseStore(false);
  EXPECT_TRUE(client.UserStats().StoreStats());
  EXPECT_TRUE(client.UserStats().StoreStats());
  client.RunCallbacks();
  // B was set first, but the unsent names lie in a std::set and come out sorted. The second store
  // confirms no achievement again, yet has a stored callback of its own.
  EXPECT_EQ(confirmed, (std::vector<std::string>{"ACH_A", "ACH_B"}));
  EXPECT_EQ(stored, 2);
  bool achieved = false;
  EXPECT_TRUE(client.UserStats().GetAchievement("ACH_A", achieved));
  EXPECT_TRUE(achieved);
  client.UserStats().SetFailReads(true);
  EXPECT_FALSE(client.UserStats().GetAchievement("ACH_A", achieved));
}

TEST(SteamUtils, ImagesAnswerOnlyForTheirOwnSize) {
  Steam::CUtils utils;
  // 2 x 1 pixels at 4 bytes make 8, so a buffer of 7 is refused below rather than filled in part.
  const int image = utils.AddImage(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(utils.GetImageSize(image, w, h));
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 1u);
  uint8_t buffer[8] = {};
  EXPECT_FALSE(utils.GetImageRGBA(image, buffer, 7));
  EXPECT_FALSE(utils.GetImageRGBA(image + 1, buffer, 8));
  ASSERT_TRUE(utils.GetImageRGBA(image, buffer, 8));
  EXPECT_EQ(buffer[7], 8);
}

}  // namespace

#include "platform/steam/SteamClient.h"

namespace {

TEST_F(StatsFileTest, TheFileFaceKeepsTheStorePerAppUnderTheUsersDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may overwrite what getenv returned; old itself is kept only to tell an
  // unset variable from an empty one.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
  // The face has to be chosen before Init, which makes the client for it.
  Steam::SetFace(Steam::EFace::kFile);
  ASSERT_TRUE(Steam::Init());
  Steam::CClient& client = Steam::GetClient();
  const std::string expected =
      m_folder.string() + "/emberfall/stats-" + std::to_string(Steam::GetAppId()) + ".txt";
  EXPECT_EQ(client.GetStorePath(), expected);
  EXPECT_EQ(client.GetAppId(), Steam::GetAppId());
  EXPECT_EQ(std::string(client.Friends().GetPersonaName()), Steam::GetLoginName());
  ASSERT_TRUE(client.UserStats().SetStat("REVIVES", 4));
  ASSERT_TRUE(client.UserStats().StoreStats());
  ASSERT_TRUE(Steam::Init());  // a later start reads what the first stored
  EXPECT_EQ(Steam::GetClient().UserStats().GetStore().ints.at("REVIVES"), 4);
  Steam::Shutdown();
  // The face is global and would stay on files for the tests that follow.
  Steam::SetFace(Steam::EFace::kHeadless);
  if (old != nullptr)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace

namespace {

TEST(SteamCallbacks, CallResultsAnswerOnceAndHandleZeroNever) {
  Steam::CCallbacks callbacks;
  const Steam::CallbackHandle call = callbacks.NewCallResult();
  EXPECT_NE(call, 0u);
  int answers = 0;
  callbacks.BindCallResult(call, [&](const void*) { ++answers; });
  // Adds 100 so that a call on handle 0 would show in answers, 101 instead of 1.
  callbacks.BindCallResult(0, [&](const void*) { answers += 100; });
  EXPECT_FALSE(callbacks.DeliverCallResult(0, nullptr));
  EXPECT_TRUE(callbacks.DeliverCallResult(call, nullptr));
  EXPECT_FALSE(callbacks.DeliverCallResult(call, nullptr));
  EXPECT_EQ(answers, 1);
  // A registration removed while the callbacks run is not called afterwards.
  Steam::CallbackHandle second = 0;
  int firstCalls = 0, secondCalls = 0;
  callbacks.Register(7, [&](const void*) {
    ++firstCalls;
    callbacks.Unregister(second);
  });
  // The handle is known only now; the first handler holds second by reference and so sees it
  // during Deliver.
  second = callbacks.Register(7, [&](const void*) { ++secondCalls; });
  // Handlers run in the order they were registered, so the first removes the second during this
  // delivery, before its turn.
  callbacks.Deliver(7, nullptr);
  callbacks.Deliver(8, nullptr);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

}  // namespace
