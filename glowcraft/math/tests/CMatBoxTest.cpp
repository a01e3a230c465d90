/*
 * Checks axis-aligned boxes: their corners, distances, bounds after a transform, projection to a
 * rectangle, and the points where a plane cuts their edges. Transforming and projecting both come
 * down to the bounds of the mapped corners, with points as row vectors on the left of the matrix.
 * A last test covers the rectangle type, whose edges may be out of order until Normalize is
 * called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatMatrix44.h"
#include "glowcraft/math/CMatPlane.h"
#include "glowcraft/math/CMatRect.h"
#include "glowcraft/math/tests/MathExpect.h"

namespace glowcraft {
namespace {

const CMatBox kUnitBox({0, 0, 0}, {1, 1, 1});

TEST(CMatBoxTest, CornersCentreExtendAndClamp) {
  const CMatBox box({0, 0, 0}, {1, 2, 3});
  CMatVector3 corners[8];
  box.GetCorners(corners);
  // The corners go round the min z face first, then round the max z face in the same order, so
  // corner i + 4 lies above corner i.
  const CMatVector3 expected[8] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0},
                                   {0, 0, 3}, {0, 2, 3}, {1, 2, 3}, {1, 0, 3}};
  for (int i = 0; i < 8; ++i) ExpectVectorNear(corners[i], expected[i], 0);
  CMatVector3 centre;
  ExpectVectorNear(box.GetCenter(centre), {0.5f, 1, 1.5f}, 0);
  CMatBox grown = box;
  grown.Extend({-1, 5, 1});
  ExpectVectorNear(grown.min, {-1, 0, 0}, 0);
  ExpectVectorNear(grown.max, {1, 5, 3}, 0);
  CMatVector3 clamped;
  ExpectVectorNear(box.Clamp(clamped, {-2, 1, 9}), {0, 1, 3}, 0);
}

TEST(CMatBoxTest, NearestCornerAndDistanceToPoint) {
  CMatVector3 corner;
  // Each axis picks its nearer end on its own; the tie at z = 0.5 goes to max.
  ExpectVectorNear(kUnitBox.NearestCorner(corner, {0.2f, 0.9f, 0.5f}), {0, 1, 1}, 0);
  struct Case {
    CMatBox box;
    CMatVector3 p;
    float distance;
  };
  const CMatBox flat({0, 0, 0}, {1, 1, 0});
  const Case cases[] = {{kUnitBox, {0.5f, 0.5f, 0.5f}, 0.0f},
                        {kUnitBox, {2, 0.5f, 0.5f}, 1.0f},
                        {kUnitBox, {2, 2, 0.5f}, std::sqrt(2.0f)},
                        {kUnitBox, {-1, 0.5f, 0.5f}, 1.0f},
                        {flat, {0.5f, 0.5f, 2}, 2.0f},
                        {flat, {0.5f, 0.5f, -2}, 2.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(c.box.DistanceToPoint(c.p), c.distance, 1e-6f) << c.p.x << "," << c.p.y;
}

TEST(CMatBoxTest, TransformedRotatedAndProjected) {
  const CMatBox box({0, 0, 0}, {1, 2, 3});
  // As a row vector, (x, y, z) turns into (y, -x, z). The box therefore spans x 0 to 2 and y -1 to
  // 0 before the translation, and the ends have to be sorted again because y changed sign.
  const CMatMatrix33 turn{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  CMatBox moved;
  box.Transformed(moved, CMatMatrix34(turn, {10, 20, 30}));
  ExpectVectorNear(moved.min, {10, 19, 30}, 0);
  ExpectVectorNear(moved.max, {12, 20, 33}, 0);
  CMatBox rotated;
  box.Rotated(rotated, turn);
  ExpectVectorNear(rotated.min, {0, -1, 0}, 0);
  ExpectVectorNear(rotated.max, {2, 0, 3}, 0);

  CMatRect rect;
  box.ProjectToRect(rect, CMatMatrix44::Identity);
  EXPECT_EQ(rect.left, 0.0f);
  EXPECT_EQ(rect.top, 0.0f);
  EXPECT_EQ(rect.right, 1.0f);
  EXPECT_EQ(rect.bottom, 2.0f);
  // w = 1 + z / 2 pulls the far corners in; y is flipped.
  const CMatMatrix44 perspective{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0.5f}, {0, 0, 0, 1}}};
  // At z = 3, w is 2.5, so the far corners reach only x = 0.4 and y = -0.8. The near ones, with w
  // = 1, set the bounds, and top is the smaller y.
  box.ProjectToRect(rect, perspective);
  EXPECT_EQ(rect.left, 0.0f);
  EXPECT_EQ(rect.right, 1.0f);
  EXPECT_EQ(rect.top, -2.0f);
  EXPECT_EQ(rect.bottom, 0.0f);
}

TEST(CMatBoxTest, IntersectPlaneGivesTheDistinctEdgePointsInEdgeOrder) {
  const float third = 1.0f / std::sqrt(3.0f);
  struct Case {
    const char* what;
    CMatPlane plane;
    std::vector<CMatVector3> points;
  };
  // A plane through corner 0 touches three edges at one point, which must be reported once. Edge
  // order is not a walk round the outline: in the six-point case, (0, 1, 0.5) is followed by (1,
  // 0.5, 0), which shares no face with it, so drawing the polygon needs a sort first.
  const Case cases[] = {
      {"z = 0.5", {{0, 0, 1}, -0.5f}, {{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}, {1, 0, 0.5f}}},
      {"x + y + z = 1.5",
       {{third, third, third}, -1.5f * third},
       {{0.5f, 1, 0}, {0, 1, 0.5f}, {1, 0.5f, 0}, {1, 0, 0.5f}, {0, 0.5f, 1}, {0.5f, 0, 1}}},
      {"through corner 0", {{third, third, third}, 0.0f}, {{0, 0, 0}}},
      {"beside the box", {{0, 0, 1}, -4.0f}, {}},
      {"along a face", {{0, 0, 1}, 0.0f}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    CMatVector3 points[6];
    const unsigned n = kUnitBox.IntersectPlane(c.plane, points);
    // This has to be an ASSERT, because the loop below indexes the expected points by n.
    ASSERT_EQ(n, c.points.size()) << c.what;
    for (unsigned i = 0; i < n; ++i) ExpectVectorNear(points[i], c.points[i], 1e-5f);
  }
  // A box with no extent has only zero-length edges: no point.
  CMatVector3 points[6];
  EXPECT_EQ(CMatBox({1, 1, 1}, {1, 1, 1}).IntersectPlane({{0, 0, 1}, -1.0f}, points), 0u);
}

TEST(CMatRectTest, FromCornerAndSizeThenNormalised) {
  // The arguments are x, y, width and height. A width of -3 puts the right edge at 1 - 3 = -2,
  // left of the left edge, and Normalize swaps the two.
  CMatRect rect(1, 2, -3, 4);
  rect.Normalize();
  EXPECT_EQ(rect.left, -2.0f);
  EXPECT_EQ(rect.top, 2.0f);
  EXPECT_EQ(rect.right, 1.0f);
  EXPECT_EQ(rect.bottom, 6.0f);
  CMatRect flipped(0, 0, 5, -5);
  CMatRect copy(flipped);
  copy.Normalize();
  EXPECT_EQ(copy.top, -5.0f);
  EXPECT_EQ(copy.bottom, 0.0f);
  EXPECT_EQ(copy.right, 5.0f);
}

}  // namespace
}  // namespace glowcraft
