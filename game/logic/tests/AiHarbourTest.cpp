// The sample harbour with the sample characters and perception settings: three mercenaries and three
// garrison soldiers see and hear each other; the human side's knowledge and the sightings' events follow.
#include <gtest/gtest.h>

#include <set>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

TEST(aiHarbourTest, SoldiersSeeEachOtherAndTheHumanSideKnowsTheEnemy) {
  CNavBuild build;
  CNavBuildSettings settings;
  ASSERT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  LogicTest::CTacticalTestLevel t(build, false, settings);
  ASSERT_TRUE(t.meshLoaded);
  t.world.random.Seed(11);
  t.world.perception = CPerceptionConfig();
  t.world.perception.Parse(LogicTest::ReadSampleText("configs/perception.txt"));
  ASSERT_GT(t.world.perception.values[PERC_MAX_VIEW_DISTANCE], 0.0f);
  t.world.database.LoadCharacters(LogicTest::ReadSampleText("configs/main_characters.txt"));
  const struct {
    const char* name;
    float x, z;
  } cast[] = {{"Ansel Brook", 30, 40},       {"Corra Fenn", 45, 40},        {"Dorran Pike", 60, 40},
              {"Garrison Soldier", 180, 60}, {"Garrison Soldier", 195, 60}, {"Garrison Soldier", 210, 60}};
  std::vector<CPlayer*> soldiers;
  int32_t id = 0;
  for (const auto& c : cast) {
    const CCharacterDefinition* def = t.world.database.FindCharacterDefinition(c.name);
    ASSERT_NE(def, nullptr) << c.name;
    CPlayer* p = t.SpawnFrom(*def, ++id, c.x, c.z);
    p->SetHeading(id <= 3 ? 0.0f : 3.14159265f);  // facing each other
    soldiers.push_back(p);
  }
  std::set<int32_t> garrisonEvents;
  const float dt = 1.0f / 60.0f;
  for (int step = 0; step < 300; ++step) {
    t.crowd->Update(dt);
    t.level->Update(dt);
    for (int i = 3; i < 6; ++i)
      for (const CCharacterEvent& e : soldiers[i]->GetCharacter().events.GetEvents())
        garrisonEvents.insert(e.type);
  }
  CKnowledgeHuman& human = t.level->GetHumanKnowledge();
  for (int i = 0; i < 3; ++i) {
    const CKnowledgePlayer* own = human.FindPlayer(soldiers[i]->GetId());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, PERCEIVED_SEEN);
    EXPECT_TRUE(soldiers[i]->GetPerception()->GetKnowledge().GetPlayers().empty());  // merged and reset
  }
  for (int i = 3; i < 6; ++i) {
    const CKnowledgePlayer* enemy = human.FindPlayer(soldiers[i]->GetId());
    ASSERT_NE(enemy, nullptr) << i;
    EXPECT_NE(enemy->kind, PERCEIVED_NONE);
    EXPECT_GE(enemy->observer, 1);
    EXPECT_LE(enemy->observer, 3);
    EXPECT_LT(enemy->age, 1.0f);
    EXPECT_EQ(human.GetVisibility(soldiers[i]->GetId(), true), enemy->kind);
    // The garrison's own perception, merged by no AI control here, keeps what it noticed of the mercenaries.
    EXPECT_FALSE(soldiers[i]->GetPerception()->GetKnowledge().GetPlayers().empty()) << i;
  }
  EXPECT_TRUE(garrisonEvents.count(15) || garrisonEvents.count(14));  // noticed by the human side
}
