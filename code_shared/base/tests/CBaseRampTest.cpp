/*
 * Steps a ramp towards a target angle in radians and checks the comparison of wrapped angles that
 * gives the direction. The ramp takes the shorter way round, leaves intermediate values unwrapped
 * and ends on the target's exact value.
 */
#include "code_shared/base/CBaseRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(BaseRampTest, StepsTowardsTheTargetAndSnapsWhenItWouldPassIt) {
  CBaseRamp ramp(0.0f);
  ramp.target = 1.5707964f;
  ramp.Step(1.0f);
  EXPECT_EQ(ramp.current, 1.0f);
  // Only about 0.57 is left, less than the step of 1, so the ramp lands on the target and not on
  // 2.
  ramp.Step(1.0f);
  EXPECT_EQ(ramp.current, 1.5707964f);
  ramp.Step(1.0f);
  EXPECT_EQ(ramp.current, 1.5707964f);

  // Delta 0 neither moves nor snaps.
  CBaseRamp still(0.25f);
  still.target = 1.0f;
  still.Step(0.0f);
  EXPECT_EQ(still.current, 0.25f);
}

TEST(BaseRampTest, TurnsTheShortWayAcrossTheSeamWithoutWrapping) {
  CBaseRamp ramp(3.0f);
  // The plain difference is -6, but across the seam it is only 2 pi - 6, about 0.283, so the value
  // rises.
  ramp.target = -3.0f;
  ramp.Step(0.1f);
  EXPECT_FLOAT_EQ(ramp.current, 3.1f);
  ramp.Step(0.1f);
  EXPECT_FLOAT_EQ(ramp.current, 3.2f);  // past pi, kept as it is
  ramp.Step(0.1f);
  EXPECT_EQ(ramp.current, -3.0f);  // the target's own value, exactly
}

TEST(BaseRampTest, ComparesAnglesModuloAFullTurn) {
  const float pi = 3.14159265f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float a, b;
    // 0 means a must increase to reach b, 1 decrease, 2 equal; 3.3 against -3.0 differs by -6.3,
    // which wraps to about -0.017 and gives 1.
    int32_t expected;
  } cases[] = {
      {0.0f, pi, 0},  // half a turn either way wraps to -pi: increase
      {pi, 0.0f, 0},    {1.0f, 1.0f, 2}, {0.5f, 0.5f + 6.2831855f, 2},
      {1.0f, 0.5f, 1},  {0.5f, 1.0f, 0}, {3.0f, -3.0f, 0},
      {3.3f, -3.0f, 1}, {nan, 0.0f, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareWrappedAngles(c.a, c.b), c.expected) << c.a << " against " << c.b;
}
