// Trigger areas: which areas the player's side or fresh sightings of hostiles trigger, and how a linked
// door or explosives spot switches its area.
#include <gtest/gtest.h>

#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

// A box area of 20 x 20 from its corner (x, z).
std::unique_ptr<Logic::CObject> PopulationArea(const std::string& name, float x, float z) {
  auto o = std::make_unique<Logic::CObject>();
  o->m_type = 1;
  o->m_name = name;
  o->m_position = CMatVector3(x, -1, z);
  o->m_halfExtent = CMatVector3(10, 5, 10);
  return o;
}

class populationAreas : public ::testing::Test {
 protected:
  CLevelAreas& Areas() { return t.level->GetAreas(); }
  std::vector<std::string> Triggered() {
    Areas().Update(*t.level);
    return Areas().GetTriggered();
  }
  void Seen(int32_t id, int32_t side, const CMatVector3& at, float age, int32_t kind = PERCEIVED_SEEN,
            uint32_t flags = 0) {
    CKnowledgePlayer r;
    r.observedId = id;
    r.side = side;
    r.position = at;
    r.age = age;
    r.kind = kind;
    r.flags = flags;
    t.level->GetHumanKnowledge().UpdatePlayer(r);
  }

  LogicTest::CTacticalTestLevel t;
  std::vector<std::unique_ptr<Logic::CObject>> objects;
};

}  // namespace

TEST_F(populationAreas, AClosedLinkedDoorKeepsItsAreaOff) {
  objects.push_back(PopulationArea("gate", 0, 0));
  auto* door = new CCombatItemDoor(*t.level, nullptr, 1);
  t.level->AddCombatItem(door);
  Areas().Add({objects[0].get(), door->GetId()});
  t.Spawn(1, 0, 5, 5);
  EXPECT_TRUE(Triggered().empty());
  door->SetState(1, -1);
  EXPECT_EQ(Triggered(), std::vector<std::string>{"gate"});
}

TEST_F(populationAreas, ASpotLinkedAreaCountsInSpotStatesThreeAndFiveForAlliesOnly) {
  objects.push_back(PopulationArea("breach", 0, 0));
  auto* spot = new CCombatItemExplosivesSpot(*t.level, CMatVector3(5, 0, 5), CMatMatrix33(), nullptr, 1);
  t.level->AddCombatItem(spot);
  Areas().Add({objects[0].get(), spot->GetId()});
  Seen(9, 2, CMatVector3(5, 0, 5), 1.0f);  // a hostile seen inside does not count here
  struct SCase {
    int32_t state;
    bool ally;
    bool listed;
  };
  // The spot's own rules lead from in place (0) to planted (4) to blown (5); state 3 is counted as well but
  // no spot reaches it.
  const SCase cases[] = {{0, true, false}, {4, true, false}, {5, false, false}, {5, true, true}};
  for (const SCase& c : cases) {
    spot->SetState(c.state, -1);
    ASSERT_EQ(spot->GetState(), c.state);
    CPlayer* ally = c.ally ? t.Spawn(10 + c.state, 1, 5, 5) : nullptr;
    EXPECT_EQ(!Triggered().empty(), c.listed) << c.state << c.ally;
    if (ally) t.level->RemovePlayer(ally->GetId());
  }
  // Once the blown spot is gone the area counts as unlinked: the seen hostile triggers it.
  t.level->RemoveCombatItem(spot->GetId());
  EXPECT_EQ(Triggered(), std::vector<std::string>{"breach"});
}

TEST_F(populationAreas, AnUnlinkedAreaListsHostilesSeenInsideMomentsAgo) {
  objects.push_back(PopulationArea("yard", 0, 0));
  Areas().Add({objects[0].get(), -1});
  struct SCase {
    int32_t side;
    float age;
    int32_t kind;
    uint32_t flags;
    bool listed;
  };
  const SCase cases[] = {
      {2, 2.0f, PERCEIVED_SEEN, 0, true},   {2, 3.0f, PERCEIVED_SEEN, 0, false},
      {2, 2.0f, PERCEIVED_HEARD, 0, false}, {2, 2.0f, PERCEIVED_SEEN, CHARFLAG_DEAD, false},
      {5, 2.0f, PERCEIVED_SEEN, 0, false},  {3, 0.0f, PERCEIVED_SEEN, 0, true},
  };
  int32_t id = 20;
  for (const SCase& c : cases) {
    t.level->GetHumanKnowledge().Reset();
    Seen(id++, c.side, CMatVector3(5, 0, 5), c.age, c.kind, c.flags);
    EXPECT_EQ(!Triggered().empty(), c.listed) << c.side << " " << c.age << " " << c.kind << " " << c.flags;
  }
  // A record outside the area does not count.
  t.level->GetHumanKnowledge().Reset();
  Seen(40, 2, CMatVector3(30, 0, 5), 0.0f);
  EXPECT_TRUE(Triggered().empty());
}

TEST_F(populationAreas, EachAreaIsListedOnceInEntryOrder) {
  objects.push_back(PopulationArea("second", 50, 0));
  objects.push_back(PopulationArea("first", 0, 0));
  objects.push_back(PopulationArea("empty", 100, 0));
  for (const auto& o : objects) Areas().Add({o.get(), -1});
  t.Spawn(1, 0, 5, 5);
  t.Spawn(2, 0, 6, 6);
  t.Spawn(3, 0, 55, 5);
  EXPECT_EQ(Triggered(), (std::vector<std::string>{"second", "first"}));
}
