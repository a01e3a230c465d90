// The sample harbour with the sample characters: six soldiers on the real crowd for ten seconds of
// steps with queued waits, run twice with one seed.
#include <gtest/gtest.h>

#include "game/logic/ai/CArmy.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;

namespace {

// Runs six sample soldiers through the harbour twice and compares everything the listeners wrote
// down. RunHarbour builds the level, seeds its random source, gives each soldier three waits and
// then steps army, crowd and level in that order. The soldiers' listeners and the level's share
// one trace, so it also fixes the order of events between them. Two runs with the same seed must
// give the same trace, line by line.
struct SHarbourRun {
  std::vector<std::string> trace;
  int32_t idles = 0;
  bool allDone = true;
};

SHarbourRun RunHarbour(uint32_t seed) {
  SHarbourRun run;
  CNavBuild build;
  CNavBuildSettings settings;
  EXPECT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  LogicTest::CTacticalTestLevel t(build, false, settings);
  EXPECT_TRUE(t.meshLoaded);
  // Seeding comes before the characters are loaded and spawned, so that draws made from this
  // source from here on repeat in the second run.
  t.world.random.Seed(seed);
  t.world.database.LoadCharacters(LogicTest::ReadSampleText("configs/main_characters.txt"));
  LogicTest::CRecordingCombatListener levelListener(run.trace);
  t.level->AddListener(&levelListener);
  const struct {
    const char* name;
    float x, z;
  } cast[] = {{"Ansel Brook", 30, 40},       {"Corra Fenn", 45, 40},        {"Dorran Pike", 60, 40},
              {"Garrison Soldier", 180, 60}, {"Garrison Soldier", 195, 60}, {"Garrison Soldier", 210, 60}};
  CArmy army(t.world.random, "");
  std::vector<std::unique_ptr<LogicTest::CRecordingPlayerListener>> listeners;
  int32_t id = 0;
  for (const auto& c : cast) {
    const CCharacterDefinition* def = t.world.database.FindCharacterDefinition(c.name);
    EXPECT_NE(def, nullptr) << c.name;
    if (!def) return run;
    ++id;
    CPlayer* p = t.SpawnFrom(*def, id, c.x, c.z);
    EXPECT_NE(p->GetAgent(), nullptr) << c.name;
    // Held by pointer, so the address given to the soldier stays valid when the vector grows.
    listeners.push_back(
        std::make_unique<LogicTest::CRecordingPlayerListener>(run.trace, "p" + std::to_string(id)));
    p->AddListener(listeners.back().get());
    CPlayerControlLocal* control = army.AddLocalControl(*p, *t.level, id <= 3 ? 0 : -1);
    control->SetPlanning(true);
    // Staggers the waits from soldier to soldier: id 1 gets 0.75, 1.0 and 1.25 seconds, id 4 gets
    // 0.5, 0.75 and 1.0. The longest sum is 3 seconds, well within the 600 steps of a sixtieth.
    for (int w = 0; w < 3; ++w) control->QueueWait(0.5f + 0.25f * float((id + w) % 4));
  }
  const float dt = 1.0f / 60.0f;
  for (int step = 0; step < 600; ++step) {
    army.Update(false, dt, t.level.get());
    t.crowd->Update(dt);
    t.level->Update(dt);
  }
  for (const std::string& line : run.trace)
    if (line.find(":OnIdle()") != std::string::npos) ++run.idles;
  for (CPlayerControlLocal* c : army.GetLocalControls())
    run.allDone = run.allDone && c->GetQueue().empty() && !c->GetPlayer().GetAction();
  return run;
}

}  // namespace

TEST(tacticalHarbourTest, SixSampleSoldiersWaitOutTheirOrdersAlikeInTwoRuns) {
  const SHarbourRun first = RunHarbour(20261217);
  const SHarbourRun second = RunHarbour(20261217);
  EXPECT_TRUE(first.allDone);
  EXPECT_GE(first.idles, 6 * 3);  // every wait told its listener
  ASSERT_GT(first.trace.size(), 600u * 6u);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(std::count(first.trace.begin(), first.trace.end(), "level:OnCombatStarted()"), 0);
}
