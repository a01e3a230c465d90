/*
 * Checks rotation matrices built from Euler angles, single axes and an axis with an angle, and the
 * way back to Euler angles. Element [0][2] holds the sine of the Y angle, so it both yields that
 * angle and tells when the other two can no longer be separated. The builders are compared with
 * each other, so a sign changed in one of them shows up as a disagreement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/math/CMatMatrix22.h"
#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/tests/MathExpect.h"

namespace glowcraft {
namespace {

TEST(CMatMatrix33Test, FromEulerAnglesTurnsAboutXThenYThenZ) {
  CMatMatrix33 m;
  CMatMatrix33::FromEulerAngles(m, {0.3f, 0.5f, 0.7f});
  const float rows[3][3] = {
      {0.67121f, -0.56535f, 0.47943f}, {0.72381f, 0.63941f, -0.25934f}, {-0.15993f, 0.52109f, 0.83839f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], rows[i][j], 1e-5f) << i << "," << j;
  CMatVector3 angles;
  ExpectVectorNear(CMatMatrix33::ToEulerAngles(angles, m), {0.3f, 0.5f, 0.7f}, 1e-6f);
  // Row vectors on the left: (1, 0, 0) * Rz(a) = (cos a, -sin a, 0).
  CMatMatrix33 rz;
  CMatMatrix33::FromAxisRotation(rz, 2, 0.7f);
  EXPECT_NEAR(rz.Apply({1, 0, 0}).y, -std::sin(0.7f), 1e-7f);
}

// With Y at a quarter turn, X and Z turn about the same line, and only their sum or difference is
// left. All of it goes to X and Z becomes 0: 0.4 + 0.3 = 0.7 at +pi/2, and 0.4 - 0.3 = 0.1 at
// -pi/2.
TEST(CMatMatrix33Test, ToEulerAnglesAtTheGimbalLock) {
  struct Case {
    float pitch;
    CMatVector3 expected;
  };
  const Case cases[] = {{MAT_HALF_PI, {0.7f, MAT_HALF_PI, 0.0f}}, {-MAT_HALF_PI, {0.1f, -MAT_HALF_PI, 0.0f}}};
  for (const Case& c : cases) {
    CMatMatrix33 m;
    CMatVector3 angles;
    CMatMatrix33::FromEulerAngles(m, {0.4f, c.pitch, 0.3f});
    ExpectVectorNear(CMatMatrix33::ToEulerAngles(angles, m), c.expected, 1e-5f);
  }
}

TEST(CMatMatrix33Test, ToEulerAnglesOfADriftedMatrixStaysANumber) {
  CMatMatrix33 m;
  CMatMatrix33::FromEulerAngles(m, {0.4f, MAT_HALF_PI, 0.3f});
  // Rounding can push the sine just past 1, where asin returns NaN. The limits must therefore be
  // caught by comparison before asin is relied on.
  m.m[0][2] = 1.0000001f;
  CMatVector3 angles;
  CMatMatrix33::ToEulerAngles(angles, m);
  ASSERT_FALSE(std::isnan(angles.y));
  EXPECT_EQ(angles.y, MAT_HALF_PI);
  EXPECT_NEAR(angles.x, std::atan2(m.m[1][0], m.m[1][1]), 1e-7f);
  EXPECT_EQ(angles.z, 0.0f);
  m.m[0][2] = -1.0000001f;
  CMatMatrix33::ToEulerAngles(angles, m);
  EXPECT_EQ(angles.y, -MAT_HALF_PI);
  EXPECT_NEAR(angles.x, -std::atan2(m.m[1][0], m.m[1][1]), 1e-7f);
  // A matrix that holds no number at all still takes the last branch.
  m.m[0][2] = std::nanf("");
  CMatMatrix33::ToEulerAngles(angles, m);
  EXPECT_TRUE(std::isnan(angles.y));
  EXPECT_NEAR(angles.x, std::atan2(m.m[1][0], m.m[1][1]), 1e-7f);
}

TEST(CMatMatrix33Test, SingleAxisRotationsAndTheirBuilders) {
  for (int axis : {3, -1, 100}) {
    // Starting from zero proves that an axis outside 0 to 2 writes a full identity rather than
    // leaving the output alone.
    CMatMatrix33 m = CMatMatrix33::Zero;
    CMatMatrix33::FromAxisRotation(m, axis, 0.9f);
    EXPECT_EQ(std::memcmp(&m, &CMatMatrix33::Identity, sizeof(m)), 0) << axis;
  }
  const float c = std::cos(0.9f), s = std::sin(0.9f);
  CMatMatrix33 y, yNeg, x, xNeg;
  CMatMatrix33::FromAxisRotation(y, 1, 0.9f);
  // The YNeg builders reverse the sign of the angle for Y only, which swaps the signs of [0][2]
  // and [2][0]; the cosines stay the same.
  CMatMatrix33::FromAxisRotationYNeg(yNeg, 1, 0.9f);
  CMatMatrix33::FromAxisRotation(x, 0, 0.9f);
  CMatMatrix33::FromAxisRotationYNeg(xNeg, 0, 0.9f);
  EXPECT_EQ(y.m[0][2], s);
  EXPECT_EQ(y.m[2][0], -s);
  EXPECT_EQ(yNeg.m[0][2], -s);
  EXPECT_EQ(yNeg.m[2][0], s);
  EXPECT_EQ(y.m[0][0], c);
  EXPECT_EQ(std::memcmp(&x, &xNeg, sizeof(x)), 0) << "only Y flips";
  CMatMatrix33 e, eNeg;
  CMatMatrix33::FromEulerAngles(e, {0.0f, 0.9f, 0.0f});
  CMatMatrix33::FromEulerAnglesYNeg(eNeg, {0.0f, 0.9f, 0.0f});
  EXPECT_EQ(e.m[0][2], s);
  EXPECT_EQ(eNeg.m[0][2], -s);

  CMatMatrix22 r;
  CMatMatrix22::FromRotation(r, 0.9f);
  // The 2x2 rotation has the same sign layout as the X and Y part of a turn about axis 2.
  EXPECT_EQ(r.m[0][1], -s);
  EXPECT_EQ(r.m[1][0], s);
  CMatMatrix33 scale;
  CMatMatrix33::FromScale(scale, 2, 3, 4);
  EXPECT_EQ(scale.Apply({1, 1, 1}).z, 4.0f);
  EXPECT_EQ(CMatMatrix33::HalfPiDiagonal.m[1][1], MAT_HALF_PI);
  EXPECT_EQ(CMatMatrix33::HalfPiDiagonal.m[1][0], 0.0f);
}

TEST(CMatMatrix33Test, AxisAngleRotationsAgree) {
  // (1, 2, 2) has length 3, so the division gives a unit axis.
  const CMatVector3 axis = CMatVector3{1, 2, 2} / 3.0f;
  CMatMatrix33 built, turned = CMatMatrix33::Identity;
  CMatMatrix33::FromAxisAngle(built, axis, 0.8f);
  // RotateAxisAngle turns the matrix it is called on, so it has to start at identity to match
  // FromAxisAngle. For the same reason, this check does not show on which side the turn is
  // applied.
  turned.RotateAxisAngle(axis, 0.8f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(built.m[i][j], turned.m[i][j], 1e-6f);
  EXPECT_NEAR(built.Apply(axis).x, axis.x, 1e-6f) << "the axis stays";
  // About Z it is the single-axis rotation.
  CMatMatrix33 aboutZ, rz;
  CMatMatrix33::FromAxisAngle(aboutZ, {0, 0, 1}, 0.8f);
  CMatMatrix33::FromAxisRotation(rz, 2, 0.8f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(aboutZ.m[i][j], rz.m[i][j], 1e-7f);
}

}  // namespace
}  // namespace glowcraft
