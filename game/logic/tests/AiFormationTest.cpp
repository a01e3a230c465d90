// The min-max handing out of a group move's destinations, and the random point of a place without groups.
#include <gtest/gtest.h>

#include <memory>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CSquadFormation.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

std::vector<CMatVector3> AiFormationDestinations(size_t n) {
  std::vector<CMatVector3> out;
  for (size_t i = 0; i < n; ++i) out.emplace_back(float(i), 0.0f, 0.0f);
  return out;
}

// The destination index each member ended with.
std::vector<int> AiFormationOrder(const std::vector<CMatVector3>& d) {
  std::vector<int> out;
  for (const CMatVector3& p : d) out.push_back(int(p.x));
  return out;
}

}  // namespace

TEST(aiFormationTest, LargestCostFirstThenTheNextLargest) {
  struct Row {
    const char* what;
    size_t members;
    std::vector<float> costs;
    std::vector<int> order;
    bool changed;
  };
  const float far = 100000.0f;
  const Row rows[] = {
      // Straight (10, 40), crossed (20, 30).
      {"crossed beats straight", 2, {10, 20, 30, 40}, {1, 0}, true},
      {"straight already best", 2, {10, 30, 40, 20}, {0, 1}, false},
      // Straight (30, 30, 30) against (20, 20, 30): the second largest decides.
      {"second largest decides", 3, {30, 20, 40, 20, 30, 40, 40, 40, 30}, {1, 0, 2}, true},
      {"equal keys keep the earlier", 2, {10, 10, 10, 10}, {0, 1}, false},
      {"all beyond reach keep the identity",
       3,
       {far, far, far, far, far, far, far, far, far},
       {0, 1, 2},
       false},
      {"more destinations than members", 2, {50, 10, 40, 10, 20, 50}, {1, 0}, true},
  };
  for (const Row& row : rows) {
    std::vector<CMatVector3> d = AiFormationDestinations(row.costs.size() / row.members);
    EXPECT_EQ(AssignSlots(row.costs, row.members, d), row.changed) << row.what;
    EXPECT_EQ(AiFormationOrder(d), row.order) << row.what;
  }
}

TEST(aiFormationTest, MoreThanSixMembersKeepTheIdentity) {
  const size_t n = 7;
  std::vector<float> costs(n * n, 1.0f);
  for (size_t i = 0; i < n; ++i) costs[i * n + i] = 90.0f;  // the identity is the worst assignment
  std::vector<CMatVector3> d = AiFormationDestinations(n);
  EXPECT_FALSE(AssignSlots(costs, n, d));
  EXPECT_EQ(AiFormationOrder(d), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // Six are still searched.
  std::vector<float> six(36, 1.0f);
  for (size_t i = 0; i < 6; ++i) six[i * 6 + i] = 90.0f;
  std::vector<CMatVector3> d6 = AiFormationDestinations(6);
  EXPECT_TRUE(AssignSlots(six, 6, d6));
}

TEST(aiFormationTest, FewerDestinationsThanMembersChangeNothing) {
  std::vector<CMatVector3> d = AiFormationDestinations(1);
  EXPECT_FALSE(AssignSlots({1, 2}, 2, d));
  EXPECT_EQ(d.size(), 1u);
}

namespace {

// Soldiers of the player's side on the test level, whose block stands at x 90..100, z 0..60.
class aiFormationSoldierTest : public ::testing::Test {
 protected:
  aiFormationSoldierTest() : scene(NavTest::TestLevel(false)) {}
  CPlayerControl* Add(float x, float z) {
    CPlayer* p = scene.t.Spawn(static_cast<int32_t>(controls.size()) + 1, 0, x, z);
    controls.push_back(std::make_unique<CPlayerControlLocal>(*scene.t.level, *p));
    return controls.back().get();
  }
  std::vector<CPlayerControl*> All() const {
    std::vector<CPlayerControl*> out;
    for (const auto& c : controls) out.push_back(c.get());
    return out;
  }
  // Where each soldier's queued Goto leads.
  std::vector<CMatVector3> GotoPoints() const {
    std::vector<CMatVector3> out;
    for (const auto& c : controls)
      for (const CPlayerCommand& q : c->GetQueue())
        if (q.type == CMD_GOTO) out.push_back(q.point0);
    return out;
  }

  LogicTest::CMovementScene scene;
  std::vector<std::unique_ptr<CPlayerControlLocal>> controls;
  CPlayerSquadManager squads;
};

}  // namespace

TEST_F(aiFormationSoldierTest, TheCrossedAssignmentWinsAndTheGotosFollowIt) {
  // Straight: 10 and 40; crossed: 20 and 30.
  Add(50, 80);
  Add(30, 80);
  const CMatVector3 d1(60, 0, 80), d2(70, 0, 80);
  squads.CreateFormation(All(), {d1, d2});
  squads.UpdateFormations();
  const std::vector<CMatVector3> gotos = GotoPoints();
  ASSERT_EQ(gotos.size(), 2u);
  EXPECT_EQ(gotos[0], d2);
  EXPECT_EQ(gotos[1], d1);
  EXPECT_EQ(controls[0]->GetQueue().front().type, CMD_WAIT);
  // Under way and nothing changed: no new commands.
  for (const auto& c : controls) c->ClearQueue();
  scene.Goto(controls[0]->GetPlayer(), d2.x, d2.z);
  squads.UpdateFormations();
  EXPECT_TRUE(GotoPoints().empty());
  ASSERT_EQ(squads.GetFormations().size(), 1u);
  EXPECT_EQ(squads.GetFormations().begin()->second->GetDestinations(), (std::vector<CMatVector3>{d2, d1}));
}

TEST_F(aiFormationSoldierTest, AMemberThatWalkedOffIsSentOnTheOtherWayWithoutAWait) {
  Add(50, 80);
  Add(30, 80);
  const CMatVector3 d1(60, 0, 80), d2(70, 0, 80);
  squads.CreateFormation(All(), {d1, d2});
  squads.UpdateFormations();  // the first to d2, the second to d1
  for (const auto& c : controls) c->ClearQueue();
  // The first walks off west; past x 19 its d2 is out of reach (51) and d1 is 41 away.
  CPlayer& first = controls[0]->GetPlayer();
  scene.Goto(first, 0, 80);
  for (int frame = 0; frame < 3000 && first.GetPosition().x > 19.0f; ++frame) scene.Frame();
  ASSERT_LE(first.GetPosition().x, 19.0f);
  ASSERT_NE(first.GetAction(), nullptr);
  squads.UpdateFormations();
  EXPECT_EQ(GotoPoints(), (std::vector<CMatVector3>{d1, d2}));
  for (const auto& c : controls) {
    ASSERT_EQ(c->GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(c->GetQueue().front().GetValue0(), 1.5f);
  }
}

TEST_F(aiFormationSoldierTest, DestinationsBeyondFiftyKeepTheOrder) {
  // Measured, the crossed order would win (largest 90 against 110); beyond reach all cost the same.
  Add(10, 80);
  Add(30, 80);
  const CMatVector3 d1(120, 0, 80), d2(90, 0, 80);
  squads.CreateFormation(All(), {d1, d2});
  squads.UpdateFormations();
  EXPECT_EQ(GotoPoints(), (std::vector<CMatVector3>{d1, d2}));
}

TEST_F(aiFormationSoldierTest, AWallBetweenSoldierAndDestinationPutsItOutOfReach) {
  // By distance alone the straight order wins (25, 25 against 45, 5); the block hides 105 from both.
  Add(60, 30);
  Add(80, 30);
  const CMatVector3 d1(85, 0, 30), d2(105, 0, 30);
  squads.CreateFormation(All(), {d1, d2});
  squads.UpdateFormations();
  EXPECT_EQ(GotoPoints(), (std::vector<CMatVector3>{d2, d1}));
}

TEST_F(aiFormationSoldierTest, RemovePlayerDropsTheDestinationOfItsCurrentCommand) {
  Add(50, 80);
  Add(30, 80);
  const CMatVector3 d1(60, 0, 80), d2(70, 0, 80);
  squads.CreateFormation(All(), {d1, d2});
  squads.UpdateFormations();  // the first goes to d2, the second to d1
  // The first walks its Goto; leaving takes d2 along, not the destination at its index after a reorder.
  CPlayerCommand go = controls[0]->GetQueue().back();
  controls[0]->ClearQueue();
  controls[0]->ExecuteCommand(go);
  ASSERT_EQ(controls[0]->GetCurrent().point0, d2);
  EXPECT_EQ(squads.RemovePlayer(controls[0].get()), 0);
  const CSquadFormation& f = *squads.GetFormations().at(0);
  EXPECT_EQ(f.GetDestinations(), (std::vector<CMatVector3>{d1}));
  ASSERT_EQ(f.GetMembers().size(), 1u);
  EXPECT_EQ(f.GetMembers()[0], controls[1].get());
  // A member whose current command leads elsewhere leaves its destination behind.
  const CMatVector3 e1(40, 0, 70), e2(45, 0, 70);
  squads.CreateFormation(All(), {e1, e2});
  EXPECT_EQ(squads.RemovePlayer(controls[1].get()), 1);
  EXPECT_EQ(squads.GetFormations().at(1)->GetDestinations().size(), 2u);
}

TEST(aiPathObjectTest, RandomPointOfAPlaceWithoutGroupsIsItsPosition) {
  LogicTest::CTacticalTestLevel t;
  CLevelSector sector("test", false);
  CWorldObject location(WOBJ_LOCATION, 4, nullptr);
  location.side = 2;
  CPathObject object(0, sector, location);
  ASSERT_TRUE(object.GetGroups().empty());
  CBaseRandom random(7);
  const CPlacement p = object.GetRandomPointNear(t.mesh, random);
  EXPECT_EQ(p.position, object.GetPosition());
  EXPECT_EQ(p.heading, 0.0f);
}
