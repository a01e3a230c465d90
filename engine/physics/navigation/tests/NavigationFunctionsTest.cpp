/*
 * Checks the free functions that measure, round, smooth and convert navigation paths, and the path
 * queries made through a crowd entity. Most tests build a short path by hand with Path and compare
 * results through ExpectNear, so they need no mesh. The last test loads the small level from
 * NavTestLevel.h, because smoothing and reachability depend on real walls and islands.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntitiesOstra.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"

using namespace Navigation;

namespace {

// Gives every point the same flags; a test that needs one special point changes it afterwards, as
// the ladder case does.
std::vector<CNavPathPoint> Path(std::initializer_list<CMatVector3> points, uint32_t flags = 0) {
  std::vector<CNavPathPoint> path;
  for (const CMatVector3& p : points) path.emplace_back(p, flags);
  return path;
}

void ExpectNear(const CMatVector3& a, const CMatVector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(NavFunctions, LengthAndPointsAlongAPath) {
  // The legs are 5 and 6 long, so the total is 11. Distance 8 lies 3 past the corner at z 4, which
  // gives z 7. Distance 20 is beyond the end: the last point is still written, but the result is
  // false.
  const auto path = Path({{0, 0, 0}, {3, 0, 4}, {3, 0, 10}});
  EXPECT_FLOAT_EQ(GetPathLength(path), 11.0f);
  EXPECT_FLOAT_EQ(GetPathLength(Path({{1, 2, 3}})), 0.0f);
  const struct {
    float d;
    CMatVector3 point;
    bool within;
  } cases[] = {{5, {3, 0, 4}, true}, {20, {3, 0, 10}, false}, {8, {3, 0, 7}, true}, {0, {0, 0, 0}, true}};
  for (const auto& c : cases) {
    CMatVector3 out;
    EXPECT_EQ(GetPathPointAtDistance(path, c.d, out), c.within) << c.d;
    ExpectNear(out, c.point);
  }
  CMatVector3 out;
  // An empty path has no point to fall back on, so even a short distance fails.
  EXPECT_FALSE(GetPathPointAtDistance({}, 1, out));
}

TEST(NavFunctions, PosesRoundCornersAndClimbLadders) {
  CNavPathPose pose;
  // Collinear: the straight position and the outgoing direction near the middle point.
  ASSERT_TRUE(GetPathPoseAtDistance(Path({{0, 0, 0}, {20, 0, 0}, {40, 0, 0}}), 17, pose));
  ExpectNear(pose.position, {17, 0, 0});
  ExpectNear(pose.direction, {1, 0, 0});

  // A right angle at (20, 0, 0): 3 before it the pose lies on the quarter circle of radius 7.5
  // tangent to both legs 7.5 from the corner, centred at (12.5, 0, 7.5).
  ASSERT_TRUE(GetPathPoseAtDistance(Path({{0, 0, 0}, {20, 0, 0}, {20, 0, 20}}), 17, pose));
  const CMatVector3 centre(12.5f, 0, 7.5f);
  EXPECT_NEAR(CMatVector3::Distance(pose.position, centre), 7.5f, 1e-4f);
  EXPECT_GT(pose.position.x, 12.5f);
  EXPECT_LT(pose.position.z, 7.5f);
  EXPECT_NEAR(pose.direction.Dot(pose.position - centre), 0.0f, 1e-4f);  // along the arc

  // A ladder: straight up from its foot.
  auto ladder = Path({{0, 0, 0}, {1, 30, 0}, {5, 30, 0}});
  // The off-mesh flag on the first point makes its leg a ladder. The leg leans from x 0 to x 1,
  // yet at distance 10 the pose is expected at x 0: the height is climbed before any sideways
  // movement.
  ladder[0].flags = kNavStraightPathOffMesh;
  ASSERT_TRUE(GetPathPoseAtDistance(ladder, 10, pose));
  ExpectNear(pose.position, {0, 10, 0});
  EXPECT_EQ(pose.flags, kNavStraightPathOffMesh);

  // Past the end: the last point, looking along the last leg.
  ASSERT_TRUE(GetPathPoseAtDistance(Path({{0, 0, 0}, {0, 5, 10}}), 100, pose));
  ExpectNear(pose.position, {0, 5, 10});
  // The last leg also rises by 5, but the expected direction is level, with its vertical part
  // dropped.
  ExpectNear(pose.direction, {0, 0, 1});
}

TEST(NavFunctions, SignedAngles) {
  const float pi = 3.1415927f;
  const struct {
    CMatVector2 a, b;
    float angle;
  } cases[] = {
      {{1, 0}, {0, 1}, pi / 2}, {{1, 0}, {0, -1}, -pi / 2}, {{2, 0}, {5, 0}, 0}, {{1, 0}, {-1, 0}, pi}};
  for (const auto& c : cases) EXPECT_NEAR(SignedAngle2D(c.a, c.b), c.angle, 1e-5f);
}

TEST(NavFunctions, UnitsAndFilters) {
  CMatVector3 v(10, 20, 30);
  ToNavUnits(v);
  // One navigation unit is ten world units, and the two conversions undo each other.
  ExpectNear(v, {1, 2, 3});
  FromNavUnits(v);
  ExpectNear(v, {10, 20, 30});
  CNavQueryFilterSettings s;
  EXPECT_EQ(GetQueryFilterSettings(s, 3).exclude, 10);
  EXPECT_EQ(GetQueryFilterSettings(s, 5).include, 32);
  EXPECT_FLOAT_EQ(GetQueryFilterSettings(s, 6).costs[1], 2.5f);
  std::vector<CMatVector2> route;
  AppendPathToRoute(Path({{1, 2, 3}, {4, 5, 6}}), [&](const CMatVector2& p) { route.push_back(p); });
  ASSERT_EQ(route.size(), 2u);
  // A route point takes x and z of the path point, so (4, 5, 6) becomes (4, 6).
  EXPECT_EQ(route[1].x, 4);
  EXPECT_EQ(route[1].y, 6);
}

TEST(NavFunctions, SmoothingAndAgentPaths) {
  auto mesh = NavTest::LoadLevel(NavTest::TestLevel());
  ASSERT_TRUE(mesh);
  // Nothing stands between (20, 20) and (50, 50), so the corner can go. In the second path the
  // direct line at z 30 would cross the wall, which reaches to z 60, so all three points must
  // stay.
  auto open = Path({{20, 0, 20}, {20, 0, 50}, {50, 0, 50}});
  SmoothPath(open, *mesh);
  EXPECT_EQ(open.size(), 2u);
  auto aroundWall = Path({{80, 0, 30}, {95, 0, 70}, {110, 0, 30}});
  SmoothPath(aroundWall, *mesh);
  EXPECT_EQ(aroundWall.size(), 3u);

  std::unique_ptr<CNavMoveEntities> crowd(mesh->CreateMoveEntities());
  CNavMoveEntity* e = crowd->AddEntity(0, CMatVector3(20, 0, 20));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(CNavMoveEntity::GetPathLengthTo(*e, CMatVector3(420, 0, 20)), FLT_MAX);  // island C
  EXPECT_FALSE(CNavMoveEntity::HasPathTo(*e, CMatVector3(420, 0, 20)));
  EXPECT_TRUE(CNavMoveEntity::HasPathTo(*e, CMatVector3(150, 0, 20)));
  // The straight distance is 130, and the wall at x 90..100 blocks that line, so a real path has
  // to be longer.
  EXPECT_GT(CNavMoveEntity::GetPathLengthTo(*e, CMatVector3(150, 0, 20)), 130.0f);  // around the wall
  // A target 20 units away counts as near and one 40 units away does not.
  EXPECT_TRUE(CNavMoveEntity::IsNearTarget(*e, CMatVector3(40, 0, 20)));
  EXPECT_FALSE(CNavMoveEntity::IsNearTarget(*e, CMatVector3(60, 0, 20)));
  // The entity is released while its crowd still exists; the crowd, declared after the mesh, is
  // then destroyed before it.
  e->Release();
}
