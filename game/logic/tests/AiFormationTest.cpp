// The min-max handing out of a group move's destinations, and the random point of a place without groups.
#include <gtest/gtest.h>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CSquadFormation.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tactical/CLevelSector.h"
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
      {"all beyond reach keep the identity", 3, {far, far, far, far, far, far, far, far, far}, {0, 1, 2}, false},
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
