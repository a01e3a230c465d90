/*
 * Pins down the arithmetic and the sign and axis conventions of the vector types, with short
 * checks of the quaternion default and the sphere radius. Results that floats hold exactly are
 * compared with ==, while those that go through trigonometry get a tolerance. Each test builds its
 * own values, so no state or order links them.
 */
#include <gtest/gtest.h>

#include "code_shared/base/CMatMatrix22.h"
#include "code_shared/base/CMatQuaternion.h"
#include "code_shared/base/CMatSphere.h"
#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "code_shared/base/tests/CMatTestUtil.h"

namespace {

TEST(CMatVectorTest, Vector3Arithmetic) {
  const CMatVector3 a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a + b, CMatVector3(5, -3, 9));
  EXPECT_EQ(a - b, CMatVector3(-3, 7, -3));
  EXPECT_EQ(a * 2.0f, CMatVector3(2, 4, 6));
  EXPECT_EQ(2.0f * a, CMatVector3(2, 4, 6));
  EXPECT_EQ(CMatVector3::Scaled(a, -1.0f), -a);
  EXPECT_EQ(a.Dot(b), 12.0f);
  // By components: 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6, 1*(-5) - 2*4 = -13.
  EXPECT_EQ(CMatVector3::Cross(a, b), CMatVector3(27, 6, -13));
  EXPECT_EQ(CMatVector3::Cross({1, 0, 0}, {0, 1, 0}), CMatVector3(0, 0, 1));
  EXPECT_FLOAT_EQ(CMatVector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
  EXPECT_EQ(CMatVector3::Lerp(a, b, 0.5f), CMatVector3(2.5f, -1.5f, 4.5f));
  CMatVector3 n = a;
  n.Negate();
  EXPECT_EQ(n, CMatVector3(-1, -2, -3));
  n.Clear();
  EXPECT_EQ(n, CMatVector3());
}

TEST(CMatVectorTest, NormalizedKeepsZero) {
  // A zero vector has no direction; it must come back as zero, not as NaN from dividing by its
  // length.
  EXPECT_EQ(CMatVector3().Normalized(), CMatVector3());
  EXPECT_TRUE(Near(CMatVector3(3, 0, 4).Normalized(), {0.6f, 0, 0.8f}));
}

TEST(CMatVectorTest, Perpendicular) {
  // The smallest component becomes 0 and the other two swap, one negated: (1, 2, 3) gives (0, 3,
  // -2), whose dot product is 2*3 - 3*2 = 0. Ties are fixed too: (0, 0, 1) drops y, (1, 1, 1)
  // drops z.
  struct Case {
    CMatVector3 v, expected;
  } cases[] = {{{1, 2, 3}, {0, 3, -2}}, {{3, 2, 1}, {2, -3, 0}}, {{2, 1, 3}, {-3, 0, 2}},
               {{0, 0, 1}, {-1, 0, 0}}, {{1, 1, 1}, {1, -1, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    const CMatVector3 p = CMatVector3::Perpendicular(c.v);
    EXPECT_EQ(p, c.expected) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_EQ(p.Dot(c.v), 0.0f);
  }
}

TEST(CMatVectorTest, FromAnglesUsesYawInTheHorizontalPlane) {
  const float half = 1.5707964f;
  // The first angle turns from +x towards +z, the second lifts towards +y.
  EXPECT_TRUE(Near(CMatVector3::FromAngles(0, 0), {1, 0, 0}));
  EXPECT_TRUE(Near(CMatVector3::FromAngles(half, 0), {0, 0, 1}));
  EXPECT_TRUE(Near(CMatVector3::FromAngles(0, half), {0, 1, 0}));
  EXPECT_NEAR(CMatVector3::FromAngles(0.7f, -0.4f).Length(), 1.0f, 1e-6f);
}

TEST(CMatVectorTest, TwoAndFourComponents) {
  CMatVector2 v(3, 4);
  EXPECT_EQ(v.Length(), 5.0f);
  NormalizeVector2(v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_EQ(MultiplyVector2({2, 3}, {4, 5}), CMatVector2(8, 15));
  CMatVector2 w(1, 1);
  w += {1, 2};
  w -= {0.5f, 0.5f};
  w *= 2.0f;
  EXPECT_EQ(w, CMatVector2(3, 5));

  // A quarter turn of the row vector (1, 0) gives (0, -1) with rows (cos, -sin), (sin, cos).
  const CMatVector2 r = TransformVector2(CMatMatrix22::FromRotation(1.5707964f), {1, 0});
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, -1.0f, 1e-6f);
  // Row vector times rows (1, 2) and (3, 4): (1+3, 2+4). A column product would give (3, 7).
  EXPECT_EQ(TransformVector2({1, 2, 3, 4}, {1, 1}), CMatVector2(4, 6));

  CMatVector4 q;
  q.Set(1, 2, 3, 4);
  CMatVector4 c;
  c.Assign(q);
  EXPECT_EQ(c.GetW(), 4.0f);
  EXPECT_EQ(CMatQuaternion(), CMatQuaternion(0, 0, 0, 1));
  EXPECT_EQ(CMatSphere(2.0f, {1, 2, 3}).GetRadius(), 2.0f);
}

}  // namespace
