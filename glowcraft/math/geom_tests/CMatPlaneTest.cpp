/*
 * Checks how planes are built and classified, and how frustum corner selectors, oriented boxes and
 * ray hits come out, against small cases worked by hand. Throughout, a plane holds the points
 * where normal dot p + d is zero, so d is minus the plane's offset along a unit normal.
 * BuildBoxPlanes brings the parts together: the normals, offsets and selectors it fills in follow
 * the rules that the earlier tests check singly. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatFrustumPlane.h"
#include "glowcraft/math/CMatOrientedBox.h"
#include "glowcraft/math/CMatPlane.h"
#include "glowcraft/math/CMatRay.h"
#include "glowcraft/math/tests/MathExpect.h"

namespace glowcraft {
namespace {

// The normal is the unit cross product of p1 - p0 and p2 - p0, so swapping two points flips it. In
// the third case the edges (3, 0, 0) and (0, 7, 0) give (0, 0, 21), which normalises to (0, 0, 1),
// and d = -5 puts z = 5 on the plane. Points that span no area give a zero cross product, which
// must stay zero instead of becoming NaN.
TEST(CMatPlaneTest, FromPointsFollowsTheWinding) {
  struct Case {
    CMatVector3 p0, p1, p2, normal;
    float d;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.0f},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0.0f},
      {{0, 0, 5}, {3, 0, 5}, {0, 7, 5}, {0, 0, 1}, -5.0f},
      {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {0, 0, 0}, 0.0f},  // coincident: the zero plane
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 0.0f},  // collinear
  };
  for (const Case& c : cases) {
    CMatPlane plane;
    plane.FromPoints(c.p0, c.p1, c.p2);
    ExpectVectorNear(plane.normal, c.normal, 1e-6f);
    EXPECT_NEAR(plane.d, c.d, 1e-6f);
  }
}

// Side 0 is on the plane, 1 in front and 2 behind. Only an exact zero counts as on, so even 1e-30
// picks a side.
TEST(CMatPlaneTest, ClassifyHasNoTolerance) {
  CMatPlane degenerate;
  degenerate.FromPoints({1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  const CMatPlane zPlane({0, 0, 1}, 0.0f);
  struct Case {
    const CMatPlane* plane;
    CMatVector3 point;
    int side;
  };
  const Case cases[] = {
      {&zPlane, {3, 4, 0}, 0},  {&zPlane, {0, 0, -1e-30f}, 2}, {&zPlane, {0, 0, 1e-30f}, 1},
      {&zPlane, {0, 0, -2}, 2}, {&degenerate, {5, -3, 9}, 0},  {&degenerate, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.plane->ClassifyPoint(c.point), c.side) << c.point.z;
  // Given a point, the constructor takes d as -(normal dot point). Distance does not normalise:
  // (1, 2, 3) at (1, 1, 1) gives 1 + 2 + 3 + 4 = 10, which is no length, since the normal is not a
  // unit vector.
  EXPECT_EQ(CMatPlane({0, 1, 0}, CMatVector3{0, 2, 0}).d, -2.0f);
  EXPECT_EQ(CMatPlane({1, 2, 3}, 4.0f).Distance({1, 1, 1}), 10.0f);
}

TEST(CMatPlaneTest, CornerSelectorCountsMinusZeroAsNonNegative) {
  struct Case {
    CMatVector3 normal;
    uint32_t selector;
  };
  // A non-negative component sets its bit: 4 for x, 2 for y, 1 for z, so (0, -1, 0) gives 4 + 1 =
  // 5. Testing the sign bit instead of comparing with zero would turn the row of minus zeros from
  // 7 into 0.
  const Case cases[] = {{{0, 0, 0}, 7},  {{-0.0f, -0.0f, -0.0f}, 7}, {{-1, 0, 0}, 3}, {{0, -1, 0}, 5},
                        {{0, 0, -1}, 6}, {{-1, -1, -1}, 0}};
  for (const Case& c : cases) {
    CMatFrustumPlane plane;
    plane.plane.normal = c.normal;
    EXPECT_EQ(plane.ComputeCornerSelector(), c.selector);
    EXPECT_EQ(plane.cornerSelector, c.selector);
  }
  CMatFrustumPlane reset;
  reset.plane = CMatPlane({-1, -1, -1}, 4.0f);
  reset.cornerSelector = 0;
  // SetCornerSelector does not derive the selector from the normal, which would leave 0 here. It
  // clears the plane and stores 7, the value that matches a zero normal.
  reset.SetCornerSelector();
  EXPECT_EQ(reset.cornerSelector, 7u);
  EXPECT_EQ(reset.plane.d, 0.0f);
  EXPECT_EQ(reset.plane.normal.LengthSquared(), 0.0f);
}

TEST(CMatPlaneTest, IntersectPlanesMeetsAtTheCommonPoint) {
  struct Case {
    CMatPlane a, b, c;
    CMatVector3 point;
  };
  const float r = 1.0f / std::sqrt(2.0f);
  // The second case holds the planes x + y = 2, z = 4 and x = y, which meet only at (1, 1, 4).
  const Case cases[] = {
      {{{1, 0, 0}, -1.0f}, {{0, 1, 0}, -2.0f}, {{0, 0, 1}, -3.0f}, {1, 2, 3}},
      {{{r, r, 0}, CMatVector3{1, 1, 0}}, {{0, 0, 1}, -4.0f}, {{r, -r, 0}, CMatVector3{1, 1, 0}}, {1, 1, 4}},
  };
  for (const Case& c : cases) {
    CMatVector3 point;
    ExpectVectorNear(IntersectPlanes(point, c.a, c.b, c.c), c.point, 1e-5f);
  }
}

TEST(CMatOrientedBoxTest, FromBoxAndTransform) {
  const CMatOrientedBox box(CMatBox({0, 0, 0}, {2, 4, 6}), CMatMatrix34::Identity);
  ExpectVectorNear(box.axis0, {1, 0, 0}, 0.0f);
  ExpectVectorNear(box.axis1, {0, 2, 0}, 0.0f);
  ExpectVectorNear(box.axis2, {0, 0, 3}, 0.0f);
  ExpectVectorNear(box.centre, {1, 2, 3}, 0.0f);
  // Rows are the box's local directions; the translation moves the centre.
  CMatMatrix34 m = CMatMatrix34::Zero;
  m.r.m[0][1] = 1;   // local x along world y
  m.r.m[1][0] = -1;  // local y along world -x
  m.r.m[2][2] = 1;
  m.t = {10, 20, 30};
  // The box centre (1, 2, 3) becomes 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) = (-2, 1, 3),
  // and the translation takes it to (8, 21, 33). The axes hold half extents and ignore the
  // translation.
  const CMatOrientedBox turned(CMatBox({0, 0, 0}, {2, 4, 6}), m);
  ExpectVectorNear(turned.axis0, {0, 1, 0}, 0.0f);
  ExpectVectorNear(turned.axis1, {-2, 0, 0}, 0.0f);
  ExpectVectorNear(turned.centre, {8, 21, 33}, 0.0f);
}

TEST(CMatOrientedBoxTest, BuildBoxPlanesOfTheIdentity) {
  struct Face {
    CMatVector3 normal;
    uint32_t selector;
  };
  const Face faces[6] = {{{0, 1, 0}, 7},  {{0, -1, 0}, 5}, {{1, 0, 0}, 7},
                         {{-1, 0, 0}, 3}, {{0, 0, 1}, 7},  {{0, 0, -1}, 6}};
  // Sizes below and above six, filled with stale planes, show that the vector ends at six entries
  // and that old contents do not survive.
  for (size_t start : {size_t{0}, size_t{2}, size_t{10}}) {
    std::vector<CMatFrustumPlane> planes(start);
    for (CMatFrustumPlane& p : planes) {
      p.plane = CMatPlane({9, 9, 9}, 9.0f);
      p.cornerSelector = 0;
    }
    BuildBoxPlanes(CMatMatrix34::Identity, planes);
    ASSERT_EQ(planes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      ExpectVectorNear(planes[i].plane.normal, faces[i].normal, 1e-6f);
      EXPECT_NEAR(planes[i].plane.d, 1.0f, 1e-6f) << i;
      EXPECT_EQ(planes[i].cornerSelector, faces[i].selector) << i;
      EXPECT_GT(planes[i].plane.Distance({0.5f, -0.25f, 0.75f}), 0.0f) << i;
    }
  }
  // Grown entries start as zero planes with selector 7.
  std::vector<CMatFrustumPlane> two(2);
  two.resize(6);
  for (const CMatFrustumPlane& p : two) {
    EXPECT_EQ(p.cornerSelector, 7u);
    EXPECT_EQ(p.plane.d, 0.0f);
    EXPECT_EQ(p.plane.normal.LengthSquared(), 0.0f);
  }
}

TEST(CMatOrientedBoxTest, BuildBoxPlanesOfAMovedScaledBoxPointInwards) {
  // The local range -1 to 1 becomes x 2 to 8, y -2.5 to -1.5 and z 0 to 2, so (6, -2.25, 1.5) lies
  // inside all six faces.
  CMatMatrix34 m = CMatMatrix34::Identity;
  m.r.m[0][0] = 3;
  m.r.m[1][1] = 0.5f;
  m.t = {5, -2, 1};
  std::vector<CMatFrustumPlane> planes;
  BuildBoxPlanes(m, planes);
  for (const CMatFrustumPlane& p : planes) {
    EXPECT_GT(p.plane.Distance({6, -2.25f, 1.5f}), 0.0f);
    EXPECT_LT(p.plane.Distance({5, -2, 1}) - 0.5f, 3.0f);
  }
  EXPECT_NEAR(planes[3].plane.Distance({8, -2, 1}), 0.0f, 1e-5f);  // x = +1 maps to x = 8
  EXPECT_LT(planes[3].plane.Distance({8.5f, -2, 1}), 0.0f);
}

TEST(CMatRayTest, IntersectRayPlane) {
  const CMatPlane z1({0, 0, 1}, -1.0f);
  struct Case {
    CMatRay ray;
    bool hit;
    float num, den;
  };
  // The hit parameter is num / den, with num = -Distance(origin) and den = normal dot direction. A
  // negative result still counts as a hit, and a ray within the plane is a hit with 0 / 0, so den
  // needs a check before dividing.
  const Case cases[] = {
      {{{0, 0, 0}, {1, 0, 0}}, false, 0, 0},  // parallel, outside
      {{{0, 0, 1}, {1, 0, 0}}, true, 0, 0},   // in the plane
      {{{0, 0, 0}, {0, 0, 2}}, true, 1, 2},   // t = 0.5
      {{{0, 0, 3}, {0, 0, 1}}, true, -2, 1},  // behind the origin
  };
  for (const Case& c : cases) {
    CMatRayHit hit;
    IntersectRayPlane(hit, c.ray, z1);
    EXPECT_EQ(hit.hit, c.hit);
    EXPECT_EQ(hit.num, c.num);
    EXPECT_EQ(hit.den, c.den);
  }
  const CMatRay unit;
  ExpectVectorNear(unit.direction, {1, 0, 0}, 0.0f);
}

}  // namespace
}  // namespace glowcraft
