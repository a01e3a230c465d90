/*
 * Tests the ray and segment queries against triangles, spheres and boxes with positions simple
 * enough to work out by hand. Results come back in a CMatRayHit whose num / den is the parameter
 * along the direction, so a direction of length 4 makes t = 0.5 mean two units. What a miss leaves
 * in the record differs between the queries, and the tests pin that down too. Segment queries
 * limit t to the segment, while the single triangle and the sphere also report crossings behind
 * the origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatCollision.h"
#include "glowcraft/math/CMatOrientedBox.h"

namespace glowcraft {
namespace {

TEST(CMatCollisionTest, TrianglesCountOnlyWhenCrossed) {
  // One triangle in the plane x = 2 spanning y, z in [0, 1] (both windings), 12-byte vertices, and a
  // 16-byte copy with a padding float.
  const float v12[] = {2, 0, 0, 2, 1, 0, 2, 0, 1};
  const float v16[] = {2, 0, 0, 9, 2, 1, 0, 9, 2, 0, 1, 9};
  // wild names vertex 3 of a list holding 0 to 2, so it has to be passed over rather than read.
  const CMatIndexedTriangle ccw{{0, 1, 2}}, cw{{0, 2, 1}}, wild{{0, 1, 3}};
  struct Case {
    const char* what;
    CMatRay segment;
    CMatIndexedTriangle triangle;
    uint32_t stride;
    bool hit;
    float t;
  };
  // The plane x = 2 lies halfway along a segment from x = 0 to 4. The row that ends before stops
  // at x = 1, and the one behind starts at x = 3 and moves away.
  const Case cases[] = {
      {"through", {{0, 0.25f, 0.25f}, {4, 0, 0}}, ccw, 12, true, 0.5f},
      {"through, other winding", {{0, 0.25f, 0.25f}, {4, 0, 0}}, cw, 12, true, 0.5f},
      {"stride 0 reads as 12", {{0, 0.25f, 0.25f}, {4, 0, 0}}, ccw, 0, true, 0.5f},
      {"16-byte vertices", {{0, 0.25f, 0.25f}, {4, 0, 0}}, ccw, 16, true, 0.5f},
      // Wholly ahead of the start and passing beside it: no crossing, no hit.
      {"beside", {{0, 5, 5}, {4, 0, 0}}, ccw, 12, false, 0},
      {"ends before", {{0, 0.25f, 0.25f}, {1, 0, 0}}, ccw, 12, false, 0},
      {"behind", {{3, 0.25f, 0.25f}, {4, 0, 0}}, ccw, 12, false, 0},
      {"vertex past the list", {{0, 0.25f, 0.25f}, {4, 0, 0}}, wild, 12, false, 0},
  };
  for (const Case& c : cases) {
    CMatRayHit hit;
    // Any stride but 16 uses the packed array, the 0 that stands for 12 included.
    const float* vertices = c.stride == 16 ? v16 : v12;
    IntersectRayTriangles(hit, c.segment, vertices, 3, &c.triangle, 1, c.stride);
    EXPECT_EQ(hit.hit, c.hit) << c.what;
    if (c.hit) EXPECT_NEAR(hit.num / hit.den, c.t, 1e-6f) << c.what;
    // A miss leaves den at 0, so the quotient may be formed only after a hit.
    if (!c.hit) EXPECT_EQ(hit.den, 0.0f) << c.what;
  }
  // A triangle across the start plane, pierced: the exact parameter in both windings.
  const float across[] = {-1, -1, 0, 5, -1, 0, -1, 5, 0};
  for (const CMatIndexedTriangle& t : {ccw, cw}) {
    CMatRayHit hit;
    // z falls from 1 by 4 per unit of t and reaches the plane z = 0 at t = 0.25, at the point (2,
    // 0, 0) inside the triangle.
    IntersectRayTriangles12(hit, CMatRay({0, 0, 1}, {8, 0, -4}), across, 3, &t, 1);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.num / hit.den, 0.25f, 1e-6f);
  }
  // The nearest of several, with 16-byte vertices through the mesh form.
  const float stack[] = {0, -1, 1, 0, 3, -1, 1, 0, -1, 3, 1, 0, 0, -1, 3, 0, 3, -1, 3, 0, -1, 3, 3, 0};
  // The farther triangle, at z = 3, comes first, so returning the first hit instead of the nearest
  // would give 0.75 rather than 0.25.
  const uint16_t indices[] = {3, 4, 5, 0, 1, 2, 0, 1, 7};  // the last names a vertex past the six
  const CMatTriangleMesh mesh{indices, 9, stack, 6};
  CMatRayHit hit;
  IntersectRayMesh(hit, CMatRay({0, 0, 0}, {0, 0, 4}), mesh);
  ASSERT_TRUE(hit.hit);
  EXPECT_NEAR(hit.num / hit.den, 0.25f, 1e-6f);
  // With a count of 1 only the first triple is read, the one at z = 3: t = 3 / 4.
  IntersectRayTriangles16(hit, CMatRay({0, 0, 0}, {0, 0, 4}), stack, 6,
                          reinterpret_cast<const CMatIndexedTriangle*>(indices), 1);
  EXPECT_NEAR(hit.num / hit.den, 0.75f, 1e-6f);
}

TEST(CMatCollisionTest, Sphere) {
  const CMatSphere sphere{{0, 0, 0}, 1};
  struct Case {
    CMatRay ray;
    bool hit;
    float num, den;
  };
  // Outside the sphere, num / den is the smaller root of the quadratic, with den twice the squared
  // direction. From x = -3 along +x, b = -6 and c = 8, the root of 36 - 32 is 2, and num = 6 - 2 =
  // 4 over 2. A start inside or on the surface answers 0 / 1 instead.
  const Case cases[] = {
      {{{0, 0, 0}, {1, 0, 0}}, true, 0, 1},    // from the centre
      {{{1, 0, 0}, {1, 0, 0}}, true, 0, 1},    // on the surface
      {{{-3, 0, 0}, {1, 0, 0}}, true, 4, 2},   // t = 2
      {{{3, 0, 0}, {1, 0, 0}}, true, -8, 2},   // behind: t = -4
      {{{-3, 2, 0}, {1, 0, 0}}, false, 0, 0},  // beside
  };
  for (const Case& c : cases) {
    CMatRayHit hit;
    IntersectRaySphere(hit, c.ray, sphere);
    EXPECT_EQ(hit.hit, c.hit);
    EXPECT_NEAR(hit.num, c.num, 1e-5f);
    EXPECT_EQ(hit.den, c.den);
  }
}

TEST(CMatCollisionTest, AxisAlignedBox) {
  const CMatBox box({0, 0, 0}, {2, 2, 2});
  struct Case {
    const char* what;
    CMatRay ray;
    bool hit;
    float t;
  };
  // The min faces belong to the box and the max faces don't: a start on the corner (0, 0, 0) is a
  // hit at 0, but one on x = 2 heading inward is a miss. From y = 5 at speed 2 the face y = 2 is
  // met at t = 1.5, ahead of y = 0 at 2.5.
  const Case cases[] = {
      {"min corner", {{0, 0, 0}, {1, 1, 1}}, true, 0},
      {"inside", {{1, 1, 1}, {-1, 0, 0}}, true, 0},
      {"face x = max inward", {{2, 1, 1}, {-1, 0, 0}}, false, 0},
      {"from -x", {{-2, 1, 1}, {1, 0, 0}}, true, 2},
      {"from +y, nearer face wins", {{1, 5, 1}, {0, -2, 0}}, true, 1.5f},
      {"away", {{-2, 1, 1}, {-1, 0, 0}}, false, 0},
      {"beside", {{-2, 3, 1}, {1, 0, 0}}, false, 0},
  };
  for (const Case& c : cases) {
    CMatRayHit hit;
    IntersectRayBox(hit, c.ray, box);
    EXPECT_EQ(hit.hit, c.hit) << c.what;
    // den is 1 on a miss too, so here it says nothing about whether the box was hit; only the flag
    // does.
    EXPECT_EQ(hit.den, 1.0f) << c.what;
    if (c.hit) EXPECT_NEAR(hit.num, c.t, 1e-6f) << c.what;
  }
  struct RangeCase {
    CMatRay ray;
    bool hit;
    float nearT, exitT;
  };
  const CMatBox unit({0, 0, 0}, {1, 1, 1});
  // From x = -1 the unit box is entered at x = 0 after 1 and left at x = 1 after 2.
  const RangeCase ranges[] = {
      {{{-1, 0.5f, 0.5f}, {1, 0, 0}}, true, 1, 2},
      {{{0.5f, 0.5f, 0.5f}, {1, 0, 0}}, true, 0.5f, 0.5f},  // inside: the exit face twice
      {{{-1, 3, 0.5f}, {1, 0, 0}}, false, 0, 0},
  };
  for (const RangeCase& c : ranges) {
    CMatRayHit hit;
    float exit = 0;
    IntersectRayBoxRange(hit, c.ray, unit, exit);
    EXPECT_EQ(hit.hit, c.hit);
    // Neither parameter is checked on a miss, so callers should not rely on them there.
    if (c.hit) {
      EXPECT_NEAR(hit.num, c.nearT, 1e-6f);
      EXPECT_NEAR(exit, c.exitT, 1e-6f);
    }
  }
}

TEST(CMatCollisionTest, SingleTriangleAndOrientedBox) {
  const CMatVector3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
  struct Case {
    CMatRay ray;
    bool hit;
    float t;
  };
  // The triangle covers x + y <= 1 in the plane z = 0. The last point has x + y = 1.5 and misses,
  // yet num is still 1, the parameter at which the ray crosses the plane.
  const Case cases[] = {
      {{{0.25f, 0.25f, 1}, {0, 0, -1}}, true, 1},
      {{{0.25f, 0.25f, -2}, {0, 0, -1}}, true, -2},  // behind the origin still counts
      {{{0.5f, 0.5f, 1}, {0, 0, -1}}, true, 1},      // on the edge
      {{{0.75f, 0.75f, 1}, {0, 0, -1}}, false, 1},
  };
  for (const Case& c : cases)
    for (bool swapped : {false, true}) {
      CMatRayHit hit;
      // Exchanging p1 and p2 reverses the winding, which must change neither the flag nor the
      // parameter.
      IntersectRayTriangle(hit, c.ray, p0, swapped ? p2 : p1, swapped ? p1 : p2);
      EXPECT_EQ(hit.hit, c.hit);
      EXPECT_NEAR(hit.num, c.t, 1e-6f);
      EXPECT_EQ(hit.den, 1.0f);
    }
  const CMatOrientedBox box({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0});
  struct BoxCase {
    CMatRay segment;
    bool hit;
    float entry;
  };
  // The box spans x from 4 to 6. A segment of length 10 from x = 0 enters after 4 units, at 0.4;
  // one starting at the centre has the entry face a unit behind it, at -0.1. The third stops at x
  // = 2, short of the box.
  const BoxCase boxes[] = {
      {{{0, 0, 0}, {10, 0, 0}}, true, 0.4f},
      {{{0, 3, 0}, {10, 0, 0}}, false, 0},
      {{{0, 0, 0}, {2, 0, 0}}, false, 0},      // ends before
      {{{5, 0, 0}, {10, 0, 0}}, true, -0.1f},  // starts inside: a negative entry
  };
  for (const BoxCase& c : boxes) {
    CMatRayHit hit;
    IntersectRayOrientedBox(hit, c.segment, box);
    EXPECT_EQ(hit.hit, c.hit);
    if (c.hit) EXPECT_NEAR(hit.num / hit.den, c.entry, 1e-6f);
  }
}

}  // namespace
}  // namespace glowcraft
