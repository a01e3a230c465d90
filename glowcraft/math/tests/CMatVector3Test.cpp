/*
 * Checks the vector types against hand-worked results: the perpendicular, the yaw and pitch
 * conversions, angle wrapping, indexing and the constants. Exact comparison serves where whole
 * numbers carry through, a tolerance where trigonometry rounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/math/CMatVector2.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"

namespace glowcraft {
namespace {

TEST(CMatVector3Test, PerpendicularFollowsItsTieRules) {
  struct Case {
    CMatVector3 v, perpendicular;
  };
  // The smallest component becomes 0 and the other two swap places with one negated. On {1, 2, 2}
  // x is smallest, giving {0, 2, -2}; with all three equal, z is the one dropped.
  const Case cases[] = {{{1, 2, 3}, {0, 3, -2}},
                        {{2, 1, 2}, {-2, 0, 2}},
                        {{1, 1, 1}, {1, -1, 0}},
                        {{1, 2, 2}, {0, 2, -2}},
                        {{0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    CMatVector3 out;
    CMatVector3::Perpendicular(out, c.v);
    EXPECT_EQ(out.x, c.perpendicular.x);
    EXPECT_EQ(out.y, c.perpendicular.y);
    EXPECT_EQ(out.z, c.perpendicular.z);
    EXPECT_EQ(out.Dot(c.v), 0.0f);
  }
  CMatVector3 self{1, 2, 3};
  CMatVector3::Perpendicular(self, self);  // in place
  EXPECT_EQ(self.y, 3.0f);
  EXPECT_EQ(self.z, -2.0f);
}

TEST(CMatVector3Test, AnglesMeasureYawFromDifferentAxes) {
  CMatVector3 v;
  CMatVector3::FromAngles(v, 0.4f, 0.3f);
  EXPECT_NEAR(v.x, std::cos(0.3f) * std::cos(0.4f), 1e-6f);
  EXPECT_NEAR(v.y, std::sin(0.3f), 1e-6f);
  EXPECT_NEAR(v.z, std::cos(0.3f) * std::sin(0.4f), 1e-6f);
  float yaw = 0, pitch = 0;
  (v * 3.0f).ToAngles(yaw, pitch);
  EXPECT_NEAR(pitch, 0.3f, 1e-6f);
  // FromAngles measures yaw from +X towards +Z, so a round trip returns the complement, about
  // 1.1708 for 0.4.
  EXPECT_NEAR(yaw, MAT_HALF_PI - 0.4f, 1e-6f) << "from +Z towards +X";
  // The wrapped range includes -pi but not +pi, and 7 becomes 7 - 2 pi.
  CMatVector3 angles{MAT_PI, 7.0f, -MAT_PI * 2};
  angles.WrapAngles();
  EXPECT_NEAR(angles.x, -MAT_PI, 1e-6f);
  EXPECT_NEAR(angles.y, 0.7168147f, 1e-6f);
  EXPECT_NEAR(angles.z, 0.0f, 1e-6f);
}

TEST(CMatVector3Test, SmallVectorsAndConstants) {
  const CMatVector4 v{1, 2, 3, 4};
  // Each index lands in its own decimal digit, so swapped components would show.
  EXPECT_EQ(v[0] + v[1] * 10 + v[2] * 100 + v[3] * 1000, 4321.0f);
  EXPECT_EQ(v[7], 4.0f) << "an index out of range reads w, never memory beside it";
  CMatVector4 copy = CMatVector4::Zero;
  copy = v;
  EXPECT_EQ(copy.w, 4.0f);
  EXPECT_EQ(CMatVector2::UnitX.x + CMatVector2::UnitY.y + CMatVector2::Zero.x, 2.0f);
  EXPECT_EQ(CMatVector3::Zero.LengthSquared(), 0.0f);
}

}  // namespace
}  // namespace glowcraft
