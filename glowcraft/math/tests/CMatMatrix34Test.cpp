/*
 * Checks transforms made of a 3x3 part and a translation, then the determinant and inverse of full
 * 4x4 matrices. Composed results are compared with the same steps done one at a time, which fixes
 * the order of the operands. Points are row vectors, so the rows of the 3x3 part are the images of
 * the local axes and the translation becomes row 3 of a 4x4 matrix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatMatrix44.h"
#include "glowcraft/math/tests/MathExpect.h"

namespace glowcraft {
namespace {

// Scales all three rows alike but leaves the translation unscaled. Inverse and Relative are tested
// only with such uniform scales.
CMatMatrix34 ScaledTurn(float scale, const CMatVector3& angles, const CMatVector3& translation) {
  CMatMatrix33 r;
  CMatMatrix33::FromEulerAngles(r, angles);
  for (auto& row : r.m)
    for (float& v : row) v *= scale;
  return {r, translation};
}

TEST(CMatMatrix34Test, MultiplyAppliesTheArgumentFirst) {
  CMatMatrix33 rz;
  CMatMatrix33::FromAxisRotation(rz, 2, MAT_HALF_PI);
  const CMatMatrix34 a(rz, CMatVector3::Zero);
  const CMatMatrix34 b(CMatMatrix33::Identity, {1, 0, 0});
  CMatMatrix34 ab;
  a.Multiply(ab, b);
  CMatVector3 p;
  // b moves the origin to (1, 0, 0), then a turns that to (0, -1, 0). The other order would turn
  // the origin first and end at (1, 0, 0).
  ExpectVectorNear(ab.TransformPoint(p, CMatVector3::Zero), {0, -1, 0}, 1e-7f);
  // Against two steps, for any point, also when out is one of the operands.
  const CMatMatrix34 c = ScaledTurn(1.5f, {0.2f, -0.4f, 1.1f}, {3, -2, 5});
  const CMatMatrix34 d = ScaledTurn(0.5f, {-0.7f, 0.3f, 0.1f}, {-1, 4, 2});
  CMatMatrix34 cd = c;
  // The output is also the left operand here, so writing elements before all inputs are read would
  // spoil the later ones.
  cd.Multiply(cd, d);
  const CMatVector3 q{0.3f, -1.2f, 2.5f};
  CMatVector3 viaD, twoSteps, oneStep;
  c.TransformPoint(twoSteps, d.TransformPoint(viaD, q));
  ExpectVectorNear(cd.TransformPoint(oneStep, q), twoSteps, 1e-5f);
}

TEST(CMatMatrix34Test, InverseAndRelativeUndoAUniformlyScaledTransform) {
  // With a scale of 2, the 3x3 part times its transpose is 4 times identity. The inverse must make
  // up for that factor, as a plain transpose would return points four times too large.
  const CMatMatrix34 m = ScaledTurn(2.0f, {0.3f, 0.5f, 0.7f}, {10, -20, 5});
  CMatMatrix34 inverse;
  m.Inverse(inverse);
  for (const CMatVector3& p : {CMatVector3{0, 0, 0}, CMatVector3{1, 2, 3}, CMatVector3{-4, 0.5f, 7}}) {
    CMatVector3 moved, back;
    inverse.TransformPoint(back, m.TransformPoint(moved, p));
    ExpectVectorNear(back, p, 1e-5f);
  }
  // Relative: first b, then the inverse of this.
  const CMatMatrix34 b = ScaledTurn(0.5f, {-0.2f, 0.9f, 0.4f}, {1, 2, 3});
  CMatMatrix34 relative, expected;
  m.Relative(relative, b);
  // Builds the expected value from the inverse checked just above, with b applied first.
  inverse.Multiply(expected, b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(relative.r.m[i][j], expected.r.m[i][j], 1e-6f);
  ExpectVectorNear(relative.t, expected.t, 1e-5f);
}

TEST(CMatMatrix34Test, LookAtAndToMatrix44) {
  CMatMatrix34 m;
  // Row 2 is the unit direction from eye to target, here (0, 0, 10) scaled to (0, 0, 1). Row 0 is
  // up cross row 2, row 1 is row 2 cross row 0, and the translation is the eye itself.
  m.LookAt({1, 2, 3}, {1, 2, 13}, {0, 1, 0});
  ExpectVectorNear(m.r.Row(2), {0, 0, 1}, 1e-7f);
  ExpectVectorNear(m.r.Row(0), {1, 0, 0}, 1e-7f);
  ExpectVectorNear(m.r.Row(1), {0, 1, 0}, 1e-7f);
  ExpectVectorNear(m.t, {1, 2, 3}, 0);
  // Up along the view: the side axis has no length and stays zero, and so does the one made from it.
  m.LookAt({0, 0, 0}, {0, 5, 0}, {0, 1, 0});
  ExpectVectorNear(m.r.Row(0), CMatVector3::Zero, 0);
  ExpectVectorNear(m.r.Row(1), CMatVector3::Zero, 0);
  // With the eye on the target there is no direction. m still holds (0, 1, 0) in row 2 from the
  // call before, so the zero must really be written.
  m.LookAt({0, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectVectorNear(m.r.Row(2), CMatVector3::Zero, 0);

  const CMatMatrix34 t = ScaledTurn(1.0f, {0.1f, 0.2f, 0.3f}, {4, 5, 6});
  CMatMatrix44 full;
  CMatMatrix34::ToMatrix44(full, t);
  EXPECT_EQ(full.m[0][3], 0.0f);
  EXPECT_EQ(full.m[1][2], t.r.m[1][2]);
  EXPECT_EQ(full.m[3][0], 4.0f);
  EXPECT_EQ(full.m[3][3], 1.0f);
  EXPECT_EQ(CMatMatrix34::Identity.r.m[2][2] + CMatMatrix34::Identity.t.x + CMatMatrix34::Zero.r.m[0][0],
            1.0f);
}

TEST(CMatMatrix44Test, DeterminantAndInverse) {
  const CMatMatrix44 diagonal{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}};
  EXPECT_EQ(diagonal.Determinant(), 120.0f);
  CMatMatrix44 inverse;
  CMatMatrix44::Identity.Inverse(inverse);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(inverse.m[i][j], CMatMatrix44::Identity.m[i][j]);
  // The determinant is 5, so an inverse exists. Multiplying back checks it without writing out its
  // elements, and the rows share few values, so a transposed result would fail.
  const CMatMatrix44 m{{{2, 1, 0, 0}, {0, 1, 3, 0}, {1, 0, 1, 0}, {4, 5, 6, 1}}};
  m.Inverse(inverse);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m.m[i][k] * inverse.m[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
    }
  }
  // Equal rows make the matrix singular, and the determinant comes out as exactly 0.
  EXPECT_EQ(CMatMatrix44::One.Determinant(), 0.0f);
  EXPECT_EQ(CMatMatrix44::Zero.m[3][3], 0.0f);
}

}  // namespace
}  // namespace glowcraft
