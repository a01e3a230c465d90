/*
 * Checks GetSideRelation for each ordered pair of the sides 0 to 5 against a written-out table,
 * then side 6 against 0 to 6 in both argument orders, and last that 6 and 7 are hostile.
 */
#include "game/logic/strategic/SideRelation.h"

#include <gtest/gtest.h>

using namespace Logic::BK;

TEST(SideRelationTest, EveryPairOfTheTable) {
  const int32_t table[6][6] = {
      {0, 0, 2, 2, 2, 1}, {0, 0, 2, 2, 1, 1}, {2, 2, 0, 1, 1, 1},
      {2, 2, 1, 0, 1, 1}, {2, 1, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 0},
  };
  for (int32_t a = 0; a < 6; ++a) {
    for (int32_t b = 0; b < 6; ++b) EXPECT_EQ(GetSideRelation(a, b), table[a][b]) << a << "," << b;
  }
}

TEST(SideRelationTest, SidesAboveFive) {
  const int32_t againstSix[] = {2, 2, 2, 2, 1, 1, 0};
  for (int32_t b = 0; b <= 6; ++b) {
    EXPECT_EQ(GetSideRelation(6, b), againstSix[b]) << b;
    EXPECT_EQ(GetSideRelation(b, 6), againstSix[b]) << b;
  }
  EXPECT_EQ(GetSideRelation(6, 7), RELATION_HOSTILE);
}
