#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/tests/CMatTestUtil.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

TEST(CMatMatrixTest, ProductAndTransformOfRowVectors) {
  const CMatMatrix33 a({1, 2, 0}, {0, 1, 0}, {3, 0, 1});
  const CMatMatrix33 b({0, 1, 0}, {-1, 0, 0}, {0, 0, 2});
  // Rows of a times b, worked by hand.
  EXPECT_EQ(a * b, CMatMatrix33({-2, 1, 0}, {-1, 0, 0}, {0, 3, 2}));
  const CMatVector3 v(1, 2, 3);
  EXPECT_EQ(v * a, CMatVector3(10, 4, 3));
  // Applying a * b equals applying a, then b.
  EXPECT_EQ(v * (a * b), (v * a) * b);
  EXPECT_EQ(a.Transposed(), CMatMatrix33({1, 0, 3}, {2, 1, 0}, {0, 0, 1}));
  EXPECT_EQ(CMatMatrix33::FromScale(2, 3, 4).Transform(v), CMatVector3(2, 6, 12));
}

TEST(CMatMatrixTest, AxisRotations) {
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  EXPECT_EQ(CMatMatrix33::FromAxisRotation(0, 0.3f), CMatMatrix33({1, 0, 0}, {0, c, -s}, {0, s, c}));
  EXPECT_EQ(CMatMatrix33::FromAxisRotation(1, 0.3f), CMatMatrix33({c, 0, s}, {0, 1, 0}, {-s, 0, c}));
  EXPECT_EQ(CMatMatrix33::FromAxisRotation(2, 0.3f), CMatMatrix33({c, -s, 0}, {s, c, 0}, {0, 0, 1}));
  EXPECT_EQ(CMatMatrix33::FromAxisRotation(3, 0.3f), CMatMatrix33());
  EXPECT_EQ(CMatMatrix33::FromAxisRotation(-1, 0.3f), CMatMatrix33());

  // The axis-angle form agrees with the single-axis rotations for unit axes.
  const CMatVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(
        Near(CMatMatrix33::FromAxisAngle(axes[i], 0.3f), CMatMatrix33::FromAxisRotation(i, 0.3f), 1e-6f))
        << i;
  }
  // Only the symmetric part is divided by |axis|^2: a long axis does not give a rotation.
  const CMatMatrix33 longAxis = CMatMatrix33::FromAxisAngle({0, 0, 2}, kHalfPi);
  EXPECT_NEAR(longAxis.row[0].y, -2.0f, 1e-6f);
  // A general axis keeps itself fixed.
  const CMatVector3 axis = CMatVector3(1, 2, 2).Normalized();
  EXPECT_TRUE(Near(CMatMatrix33::FromAxisAngle(axis, 1.1f).Transform(axis), axis));
}

TEST(CMatMatrixTest, EulerAnglesRoundTrip) {
  const CMatVector3 e = CMatMatrix33::FromEulerAngles(0.3f, 0.5f, -0.7f).ToEulerAngles();
  EXPECT_TRUE(Near(e, {0.3f, 0.5f, -0.7f}));
  // Rotation about x first, then y, then z.
  EXPECT_TRUE(Near(CMatMatrix33::FromEulerAngles(0.3f, 0.5f, -0.7f),
                   CMatMatrix33::FromAxisRotation(0, 0.3f) * CMatMatrix33::FromAxisRotation(1, 0.5f) *
                       CMatMatrix33::FromAxisRotation(2, -0.7f)));

  // Over a grid, including the poles: the angles found rebuild the same rotation, and away from the poles
  // they are the angles put in.
  for (int i = -6; i <= 6; ++i) {
    for (int j = -4; j <= 4; ++j) {
      for (int k = -6; k <= 6; ++k) {
        const float x = i * (kPi / 6.5f), y = j * (kHalfPi / 4.0f), z = k * (kPi / 6.5f);
        const CMatMatrix33 m = CMatMatrix33::FromEulerAngles(x, y, z);
        const CMatVector3 found = m.ToEulerAngles();
        ASSERT_FALSE(std::isnan(found.x) || std::isnan(found.y) || std::isnan(found.z));
        ASSERT_TRUE(Near(CMatMatrix33::FromEulerAngles(found.x, found.y, found.z), m, 2e-3f))
            << x << " " << y << " " << z;
        if (std::abs(j) < 4) {
          ASSERT_TRUE(Near(found, {x, y, z}, 1e-4f)) << x << " " << y << " " << z;
        }
      }
    }
  }
}

TEST(CMatMatrixTest, EulerAnglesNeverNaN) {
  // Rounding can leave the sine of y just beyond 1.
  for (float sine : {1.0000001f, -1.0000001f, 1.01f}) {
    const CMatMatrix33 m({0, 0, sine}, {0, 1, 0}, {-sine, 0, 0});
    const CMatVector3 e = m.ToEulerAngles();
    EXPECT_FALSE(std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.z)) << sine;
    EXPECT_NEAR(std::fabs(e.y), kHalfPi, 1e-6f) << sine;
  }
}

TEST(CMatMatrixTest, InverseTransformUndoesUniformScaleRotation) {
  CMatMatrix33 m = CMatMatrix33::FromEulerAngles(0.4f, -1.0f, 2.0f);
  for (CMatVector3& r : m.row) r *= 3.0f;
  const CMatVector3 v(1, -2, 0.5f);
  EXPECT_TRUE(Near(m.InverseTransform(m.Transform(v)), v));
}

TEST(CMatMatrixTest, TransformProductAppliesTheArgumentFirst) {
  const CMatMatrix43 ta(CMatMatrix33(), {1, 2, 3});
  const CMatMatrix43 tb(CMatMatrix33(), {10, 20, 30});
  EXPECT_EQ((ta * tb).translation, CMatVector3(11, 22, 33));

  // a turns a quarter about y and moves by (5, 0, 0); b moves by (1, 0, 0).
  const CMatMatrix43 a(CMatMatrix33({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), {5, 0, 0});
  const CMatMatrix43 b(CMatMatrix33(), {1, 0, 0});
  const CMatVector3 p(0, 0, 0);
  // b first: (1, 0, 0), then a: (0, 0, -1) + (5, 0, 0).
  EXPECT_EQ((a * b).TransformPoint(p), CMatVector3(5, 0, -1));
  EXPECT_EQ((b * a).TransformPoint(p), CMatVector3(6, 0, 0));
  const CMatVector3 q(1, 2, 3);
  EXPECT_EQ(q * (a * b), a.TransformPoint(b.TransformPoint(q)));
}

TEST(CMatMatrixTest, RelativeInverseAndInversePoint) {
  CMatMatrix43 a(CMatMatrix33::FromEulerAngles(0.2f, 0.9f, -0.4f), {3, -1, 7});
  for (CMatVector3& r : a.rotation.row) r *= 2.0f;
  const CMatMatrix43 b(CMatMatrix33::FromEulerAngles(-1.0f, 0.1f, 0.6f), {-2, 4, 1});
  const CMatMatrix43 self = a.Relative(a);
  EXPECT_TRUE(Near(self.rotation, CMatMatrix33()));
  EXPECT_TRUE(Near(self.translation, {}));

  const CMatVector3 p(0.5f, -1.5f, 2.0f);
  // Relative: apply b, then the inverse of a.
  EXPECT_TRUE(Near(a.Relative(b).TransformPoint(p), a.InverseTransformPoint(b.TransformPoint(p)), 1e-4f));
  EXPECT_TRUE(Near(a.Inverse().TransformPoint(a.TransformPoint(p)), p, 1e-4f));
  EXPECT_TRUE(Near(a.InverseTransformPoint(a.TransformPoint(p)), p, 1e-4f));
  EXPECT_TRUE(Near((a * a.Inverse()).TransformPoint(p), p, 1e-4f));
}

TEST(CMatMatrixTest, LookAt) {
  CMatMatrix43 m(CMatMatrix33::FromScale(5, 5, 5), {9, 9, 9});
  m.SetLookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  EXPECT_EQ(m, CMatMatrix43());
  m.LookAt({10, 0, 0}, {0, 2, 0}, {0, 1, 0});
  const CMatVector3 z = CMatVector3(10, -2, 0).Normalized();
  EXPECT_TRUE(Near(m.rotation.row[2], z));
  EXPECT_TRUE(Near(m.rotation.row[0], CMatVector3::Cross({0, 1, 0}, z).Normalized()));
  EXPECT_TRUE(Near(m.rotation.row[1], CMatVector3::Cross(z, m.rotation.row[0])));
  EXPECT_EQ(m.translation, CMatVector3(0, 2, 0));
}

TEST(CMatMatrixTest, Matrix44ProductAndInverse) {
  const CMatMatrix43 t(CMatMatrix33::FromEulerAngles(0.5f, 0.2f, -0.3f), {4, 5, 6});
  const CMatMatrix44 m = t.ToMatrix44();
  EXPECT_EQ(m.m[3][0], 4.0f);
  EXPECT_EQ(m.m[0][3], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  const CMatVector3 p(1, 2, 3);
  const CMatVector4 h = m.TransformPoint(p);
  EXPECT_TRUE(Near({h.x, h.y, h.z}, t.TransformPoint(p)));
  EXPECT_EQ(h.w, 1.0f);

  // A projective matrix, and its product with its inverse.
  CMatMatrix44 proj;
  const float rows[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1.5f, 1}, {1, 2, -0.75f, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) proj.m[i][j] = rows[i][j];
  EXPECT_TRUE(Near(proj * proj.Inverse(), CMatMatrix44()));
  EXPECT_TRUE(Near(proj.Inverse() * proj, CMatMatrix44()));
  EXPECT_TRUE(Near((m * proj).Inverse(), proj.Inverse() * m.Inverse(), 1e-4f));

  // Rows of a times b, worked by hand on a small case.
  CMatMatrix44 a, b;
  a.m[0][1] = 2;
  b.m[1][3] = 5;
  const CMatMatrix44 ab = a * b;
  EXPECT_EQ(ab.m[0][3], 10.0f);
  EXPECT_EQ(ab.m[0][1], 2.0f);
  EXPECT_EQ(ab.Transposed().m[3][0], 10.0f);
}

TEST(CMatMatrixTest, StreamNineFloatsRowByRow) {
  const CMatMatrix33 m({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  for (bool swap : {false, true}) {
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    m.Write(out);
    ASSERT_EQ(out.GetPosition(), 36u);
    float second;
    std::memcpy(&second, out.GetBuffer() + 4, 4);
    if (!swap) {
      EXPECT_EQ(second, 2.0f);
    }

    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), true, swap);
    CMatMatrix33 back = CMatMatrix33::FromScale(0, 0, 0);
    EXPECT_TRUE(back.Read(in));
    EXPECT_EQ(back, m);

    // Short by one byte: false, and the matrix is left as it was.
    CBaseMemoryStreamIn shortIn(out.GetBuffer(), 35, true, swap);
    CMatMatrix33 untouched;
    EXPECT_FALSE(untouched.Read(shortIn));
    EXPECT_EQ(untouched, CMatMatrix33());
  }
}

}  // namespace
