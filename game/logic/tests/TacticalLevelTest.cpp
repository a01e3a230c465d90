// The tactical level object: construction, the fixed order of one step, removals, peace and combat.
#include <gtest/gtest.h>

#include "game/logic/ai/CPerceptionEventList.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;
using LogicTest::CRecordingCombatListener;
using LogicTest::CRecordingPlayerListener;
using LogicTest::CTacticalTestLevel;

namespace {

// A combat item whose update logs itself, answers as told and may raise a state event first.
class CTracedItem : public CCombatItem {
 public:
  // Keeps a reference to the trace, which therefore has to exist whenever the item is updated.
  CTracedItem(CCombat& level, std::vector<std::string>& trace, int32_t kind = ITEMKIND_CONTAINER,
              const Logic::CObject* layout = nullptr)
      : CCombatItem(level, kind, CMatVector3(10, 0, 10), layout, -1, 6, 0.1f, 0.0f), m_trace(trace) {}
  bool Update(float dt) override {
    m_trace.push_back("item" + std::to_string(GetId()) + ":Update");
    // Raised inside the level's item loop and before the base update, so whatever the level
    // removes in answer goes while that loop is still running.
    if (stateEvent) m_level.NotifyCombatItemStateEvent(this, 0, 3);
    CCombatItem::Update(dt);
    // Replaces the base class's answer: false makes the level remove the item in the same step.
    return keep;
  }
  bool keep = true;
  bool stateEvent = false;

 private:
  std::vector<std::string>& m_trace;
};

// Looks the removed soldier up through the level, as a presentation would.
class CLookupListener : public CRecordingCombatListener {
 public:
  CLookupListener(std::vector<std::string>& trace, CCombat& level)
      : CRecordingCombatListener(trace), m_level(level) {}
  void OnPlayerRemoved(int32_t id) override {
    found = m_level.GetPlayer(id) != nullptr;
    CRecordingCombatListener::OnPlayerRemoved(id);
  }
  // Starts as true, so a callback that is not made can't pass for a soldier who was already gone.
  bool found = true;

 private:
  CCombat& m_level;
};

class tacticalLevelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(t.meshLoaded); }
  void StepQuiet(int n, float dt) {
    for (int i = 0; i < n; ++i) t.level->Update(dt);
  }
  CTacticalTestLevel t;
  std::vector<std::string> trace;
};

}  // namespace

TEST_F(tacticalLevelTest, ConstructionSetsTemplatesCollisionsAndPeace) {
  // Group 5 collides with none of the groups 0 to 10; 11 is checked as the first one past that
  // range.
  for (int g = 0; g <= 10; ++g) EXPECT_FALSE(t.physics->GetGroupCollision(g, 5)) << g;
  EXPECT_TRUE(t.physics->GetGroupCollision(11, 5));
  for (int32_t kind = 0; kind < ITEMKIND_COUNT; ++kind)
    EXPECT_EQ(t.level->GetItemTemplate(kind) != nullptr, kind == 2 || kind == 6) << kind;
  // The time starts just above the three quiet seconds that end a combat, so a new level is at
  // peace at once.
  EXPECT_FLOAT_EQ(t.level->GetPeaceTime(), 3.001f);
  EXPECT_TRUE(t.level->IsPeaceful());
  EXPECT_TRUE(t.level->GetHasEnemies());
  // Items take consecutive ids.
  auto* a = new CTracedItem(*t.level, trace);
  auto* b = new CTracedItem(*t.level, trace);
  EXPECT_EQ(b->GetId(), a->GetId() + 1);
  t.level->AddCombatItem(a);
  t.level->AddCombatItem(b);
}

// Items are updated before soldiers, and a finished item is removed and reported before the next
// one has its turn. Soldiers follow in order of their ids and not of their spawning: 5 is spawned
// first but comes last.
TEST_F(tacticalLevelTest, OneStepRunsInTheFixedOrder) {
  CRecordingCombatListener levelListener(trace);
  t.level->AddListener(&levelListener);
  t.level->AddListener(&levelListener);  // once only
  std::vector<std::unique_ptr<CRecordingPlayerListener>> soldiers;
  for (int32_t id : {5, 1, 2}) {
    CPlayer* p = t.Spawn(id, id == 5 ? 2 : 0, 20.0f * id, 50);
    soldiers.push_back(std::make_unique<CRecordingPlayerListener>(trace, "p" + std::to_string(id)));
    p->AddListener(soldiers.back().get());
  }
  auto* item0 = new CTracedItem(*t.level, trace);
  auto* item1 = new CTracedItem(*t.level, trace);
  item0->keep = false;
  t.level->AddCombatItem(item0);
  t.level->AddCombatItem(item1);
  // Adding a listener makes the soldier report his present state, so those lines are dropped
  // before the step under test.
  trace.clear();
  t.level->Update(0.1f);
  const std::vector<std::string> expected = {
      "item0:Update",
      "level:OnCombatItemRemoved(0)",
      "item1:Update",
      "p1:OnIdle()",
      "p1:OnMove(20,50,v0,0,0,4)",
      "p2:OnIdle()",
      "p2:OnMove(40,50,v0,0,0,4)",
      "p5:SetIdlePose(1)",  // an unalerted soldier relaxes
      "p5:OnIdle()",
      "p5:OnMove(100,50,v0,0,0,4)",
  };
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(t.level->GetCombatItem(0), nullptr);
  EXPECT_TRUE(t.level->GetHasEnemies());  // the side-2 soldier
}

TEST_F(tacticalLevelTest, LinkedRemovalInsideTheItemLoopLeavesOnlyLiveItems) {
  CRecordingCombatListener levelListener(trace);
  t.level->AddListener(&levelListener);
  t.Spawn(1, 0, 10, 10);  // a mercenary keeps the level at peace
  Logic::CObject doorMarker, linkedMarker, otherMarker;
  // The door and the second marker share 77, the second and the third share 78. This forms a chain
  // in which the door and the third item have no number in common.
  doorMarker.m_id = 1, doorMarker.m_idLists[1] = {77};
  linkedMarker.m_id = 2, linkedMarker.m_idLists[1] = {77, 78};
  otherMarker.m_id = 3, otherMarker.m_idLists[1] = {78};
  auto* door = new CTracedItem(*t.level, trace, ITEMKIND_DOOR, &doorMarker);
  auto* linked = new CTracedItem(*t.level, trace, ITEMKIND_CONTAINER, &linkedMarker);
  auto* other = new CTracedItem(*t.level, trace, ITEMKIND_CONTAINER, &otherMarker);
  door->stateEvent = true;
  for (CCombatItem* i :
       {static_cast<CCombatItem*>(door), static_cast<CCombatItem*>(linked), static_cast<CCombatItem*>(other)})
    t.level->AddCombatItem(i);
  std::vector<int32_t> ids;
  t.level->CollectLinkedCombatItems(ids, 78, -1);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(t.level->FindCombatItemByLevelObject(3), other);
  EXPECT_EQ(t.level->FindCombatItemByLevelObject(9), nullptr);
  trace.clear();
  t.level->Update(0.1f);
  // Item 1 is removed during the update of item 0, so it gets no update of its own and the loop
  // still has to reach item 2. The removal does not travel on through 78, or item 2 would be gone
  // as well.
  const std::vector<std::string> expected = {"item0:Update", "level:OnCombatItemStateEvent(0,0,3)",
                                             "level:OnCombatItemRemoved(1)", "item2:Update"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(t.level->GetCombatItem(1), nullptr);
  EXPECT_NE(t.level->GetCombatItem(0), nullptr);
}

TEST_F(tacticalLevelTest, ARemovedSoldierIsGoneBeforeTheListenersHear) {
  CLookupListener listener(trace, *t.level);
  t.level->AddListener(&listener);
  t.Spawn(3, 0, 10, 10);
  // An unknown id is ignored without telling the listeners.
  t.level->RemovePlayer(4);
  EXPECT_TRUE(trace.empty());
  t.level->RemovePlayer(3);
  EXPECT_FALSE(listener.found);
  EXPECT_EQ(trace, std::vector<std::string>{"level:OnPlayerRemoved(3)"});
  EXPECT_EQ(t.level->GetPlayer(3), nullptr);
  EXPECT_EQ(t.level->GetPlayer(-1), nullptr);
}

TEST_F(tacticalLevelTest, CombatStartsOnceAndEndsAfterThreeQuietSeconds) {
  CRecordingCombatListener listener(trace);
  t.level->AddListener(&listener);
  t.Spawn(1, 0, 10, 10);
  CPlayer* enemy = t.Spawn(2, 2, 100, 50);
  // Level 5 is the lowest that counts as combat here; at 4 the quiet time begins to run.
  enemy->SetAlertLevel(5);
  StepQuiet(3, 0.5f);
  EXPECT_EQ(trace, std::vector<std::string>{"level:OnCombatStarted()"});
  enemy->SetAlertLevel(4);  // "HasHadEnemyContact" is not above 4
  trace.clear();
  // Six steps of 0.5 make exactly 3.0 seconds. The end is reported on the step that reaches 3, not
  // on the one after it, and the loop checks that nothing is heard earlier.
  for (int step = 1; step <= 6; ++step) {
    t.level->Update(0.5f);
    EXPECT_EQ(trace.size(), step == 6 ? 1u : 0u) << step;
  }
  EXPECT_EQ(trace, std::vector<std::string>{"level:OnCombatEnded()"});
  EXPECT_FLOAT_EQ(t.level->GetPeaceTime(), 3.0f);
}

TEST_F(tacticalLevelTest, ResetsOfThePeaceTime) {
  t.Spawn(1, 0, 10, 10);
  t.level->Update(0.5f);
  // Quiet time keeps adding up beyond the limit: 3.001 becomes 3.501 after this step.
  EXPECT_GT(t.level->GetPeaceTime(), 3.001f);
  // Hurting a mercenary resets once; the flag is cleared by that step.
  t.level->SetForceReset();
  t.level->Update(0.5f);
  EXPECT_EQ(t.level->GetPeaceTime(), 0.0f);
  t.level->Update(0.5f);
  EXPECT_EQ(t.level->GetPeaceTime(), 0.5f);
  // A grenade lying in the level keeps it in combat until it goes.
  auto* grenade = new CTracedItem(*t.level, trace, ITEMKIND_GRENADE);
  t.level->AddCombatItem(grenade);
  // Eight steps are 4 seconds, longer than the three that would bring peace, yet the grenade sets
  // the time back to 0 throughout.
  StepQuiet(8, 0.5f);
  EXPECT_EQ(t.level->GetPeaceTime(), 0.0f);
  grenade->keep = false;
  t.level->Update(0.5f);  // removed in this step's item loop, so the state update sees none
  EXPECT_EQ(t.level->GetPeaceTime(), 0.5f);
  // No living mercenary is combat.
  t.characters[0]->flags |= CHARFLAG_DEAD;
  t.level->Update(0.5f);
  EXPECT_EQ(t.level->GetPeaceTime(), 0.0f);
  // An assignment and not an added flag: it clears the dead flag, so that dying is tested alone.
  t.characters[0]->flags = CHARFLAG_DYING;
  t.level->Update(0.5f);
  EXPECT_EQ(t.level->GetPeaceTime(), 0.0f);
}

// Level 11 would start a combat elsewhere. In a tutorial the peace time stays at 0 while
// IsPeaceful still answers true, so the time alone does not tell whether a level is at peace.
TEST(tacticalTutorialTest, ATutorialLevelStaysPeaceful) {
  CTacticalTestLevel t(LogicTest::TacticalFloorNavigation(), true);
  std::vector<std::string> trace;
  CRecordingCombatListener listener(trace);
  t.level->AddListener(&listener);
  t.Spawn(2, 2, 100, 50)->SetAlertLevel(11);
  for (int i = 0; i < 10; ++i) t.level->Update(0.5f);
  EXPECT_TRUE(t.level->IsPeaceful());
  EXPECT_EQ(t.level->GetPeaceTime(), 0.0f);
  EXPECT_TRUE(trace.empty());
}

TEST(tacticalPerceptionEventsTest, TheLevelStepAgesItsPerceptionEvents) {
  LogicTest::CTacticalTestLevel t;
  SPerceptionEvent e;
  e.kind = 3;
  e.timers[0] = 0.0f;
  e.timers[1] = 1.5f;  // the third is not set yet
  t.level->GetPerceptionEvents().Add(e);
  // Four steps of 0.25 add 1.0 to each timer that is set: 0 becomes 1.0 and 1.5 becomes 2.5. The
  // unset one holds the largest float, which an addition this small cannot change.
  for (int i = 0; i < 4; ++i) t.level->Update(0.25f);
  const SPerceptionEvent& aged = t.level->GetPerceptionEvents().GetEvents().at(0);
  EXPECT_FLOAT_EQ(aged.timers[0], 1.0f);
  EXPECT_FLOAT_EQ(aged.timers[1], 2.5f);
  EXPECT_EQ(aged.timers[2], 3.4028235e38f);
}
