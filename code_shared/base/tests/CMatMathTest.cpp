/*
 * Checks the small float helpers: rounding to integers, minimum, maximum, clamping, interpolation
 * and degree conversion. Exact comparison is used where the result is exact in binary, and a
 * tolerant one for the degree conversion.
 */
#include "code_shared/base/CMatMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Halves round upwards, not away from zero: 2.5 gives 3, but -2.5 gives -2 and -0.5 gives 0.
TEST(CMatMathTest, RoundingTable) {
  struct Case {
    float x;
    int floor, round, ceil;
  } cases[] = {
      {2.0f, 2, 2, 2},
      {-0.5f, -1, 0, 0},
      {1.9999f, 1, 2, 2},
      {2.5f, 2, 3, 3},
      {-2.5f, -3, -2, -2},
      {-2.7f, -3, -2, -2},
      {-1.0f, -1, -1, -1},
      {0.49f, 0, 0, 1},
      {0.0f, 0, 0, 0},
      {-0.1f, -1, 0, 0},
      {3.5f, 3, 4, 4},
      {1000000.5f, 1000000, 1000001, 1000001},
      // Within 1.2e-7 below an integer the floor already gives that integer.
      {0.99999994f, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
    EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
    EXPECT_EQ(CeilToInt(c.x), c.ceil) << c.x;
  }
}

TEST(CMatMathTest, MinMaxClampAndLerp) {
  // Ties answer the second argument, visible with signed zeros.
  EXPECT_TRUE(std::signbit(MinFloat(0.0f, -0.0f)));
  EXPECT_FALSE(std::signbit(MinFloat(-0.0f, 0.0f)));
  EXPECT_TRUE(std::signbit(MaxFloat(0.0f, -0.0f)));
  EXPECT_EQ(MinFloat(1.0f, 2.0f), 1.0f);
  EXPECT_EQ(MaxFloat(1.0f, 2.0f), 2.0f);
  EXPECT_EQ(AbsFloatValue(-3.0f), 3.0f);

  // The last two cases have low above high. The lower limit is tested first: 0.5 is below 2 and
  // gives 2, while 3 passes that test and is cut to the upper limit 1.
  struct Case {
    float x, low, high, result;
  } cases[] = {{-1, 0, 1, 0}, {2, 0, 1, 1}, {0.5f, 0, 1, 0.5f}, {0.5f, 2, 1, 2}, {3, 2, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(Clamp(c.x, c.low, c.high), c.result) << c.x;

  EXPECT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(DegToRad(180.0f), 3.1415926f);
  const float f = 1.25f;
  EXPECT_EQ(GetFloatValue(&f), 1.25f);
}

}  // namespace
