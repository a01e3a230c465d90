/*
 * Pins the angle constants and the two helpers that keep angles in the half-open range from -pi up
 * to but not including pi. LerpAngle follows the same rule as WrapAngle for both the difference
 * and the result, so a change at the range's ends shows up in both tests.
 */
#include <gtest/gtest.h>

#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatMatrix44.h"

namespace glowcraft {
namespace {

TEST(CMatAngleTest, Constants) {
  EXPECT_EQ(MAT_PI, 3.1415927f);
  EXPECT_EQ(MAT_HALF_PI, 1.5707964f);
  EXPECT_EQ(MAT_TWO_PI, 6.2831855f);
  // Compile-time values: nothing that loads before the library can read them unset.
  static_assert(MAT_HALF_PI == 0.5f * 3.1415927f && MAT_TWO_PI == 2.0f * 3.1415927f);
  static_assert(CMatMatrix33::HalfPiDiagonal.m[2][2] == MAT_HALF_PI &&
                CMatMatrix33::HalfPiDiagonal.m[2][1] == 0);
  static_assert(CMatMatrix34::Identity.r.m[1][1] == 1 && CMatMatrix34::Identity.t.z == 0);
  static_assert(CMatMatrix44::Identity.m[3][3] == 1 && CMatMatrix44::One.m[3][0] == 1);
}

TEST(CMatAngleTest, WrapAngleIntoMinusPiToPi) {
  struct Case {
    float a, wrapped;
  };
  // Both ends map to -pi, and the small tolerance tells it apart from +pi. For 7, one turn comes
  // off: 7 - 6.2831853 = 0.7168147.
  const Case cases[] = {{MAT_PI, -MAT_PI},  {-MAT_PI, -MAT_PI}, {3 * MAT_PI, -MAT_PI}, {2 * MAT_PI, 0.0f},
                        {7.0f, 0.7168147f}, {0.5f, 0.5f},       {-7.0f, -0.7168147f}};
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.a), c.wrapped, 1e-6f) << c.a;
}

TEST(CMatAngleTest, LerpAngleAlongTheShorterArc) {
  struct Case {
    float a, b, t, result;
  };
  // From 3 to -3 the difference -6 wraps to 0.2831853; half of it added to 3 reaches pi, which
  // wraps to -pi. A difference of exactly pi wraps to -pi, so ties turn the negative way. t is not
  // clamped: 2 extrapolates from 1 past 2 to 3.
  const Case cases[] = {
      {3.0f, -3.0f, 0.5f, -MAT_PI},
      {1.0f, 2.0f, 2.0f, 3.0f},
      {10.0f, 0.0f, 0.0f, -2.5663710f},
      {0.0f, MAT_PI, 0.5f, -MAT_HALF_PI},
      {-MAT_HALF_PI, MAT_HALF_PI, 0.5f, -MAT_PI},
      {0.2f, 0.6f, 0.25f, 0.3f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(LerpAngle(c.a, c.b, c.t), c.result, 2e-6f) << c.a << " " << c.b << " " << c.t;
}

}  // namespace
}  // namespace glowcraft
