// The blocks the behaviour builders share: reachable and random points on the navigation mesh, moving into
// a pose, looking around for a clear direction, the line-of-fire answer and the waypoints of a brain.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/level/CPath.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tests/AiMovementBlocksScene.h"

using namespace Logic::BK;

namespace {

constexpr float kMovementBlocksTestPi = 3.14159265f;

// A floor of 200 x 100 with a tall solid wall at x 90..100 from z 0 to 60, and an island far away.
CNavBuild MovementBlocksLevel() {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
  // The wall ends at z 60, so the floor behind it can still be reached by walking round, though
  // not in a straight line.
  build.AddBox(NavTest::Box(90, -1, 0, 100, 40, 60, false));
  // There are 100 units of nothing between the floor and this island, so it has mesh but no path
  // leads there.
  build.AddBox(NavTest::Box(300, -1, 0, 340, 0, 40));
  return build;
}

// The soldier at (100, 50) is walled in 8 away on every side; gaps of 4 open the walls at +z or -z.
CNavBuild MovementBlocksBox(bool gapPlusZ, bool gapMinusZ) {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
  build.AddBox(NavTest::Box(90, -1, 40, 92, 40, 60, false));
  build.AddBox(NavTest::Box(108, -1, 40, 110, 40, 60, false));
  // The wall at z 40 to 42 is the -z side and the one at 58 to 60 the +z side; their inner faces
  // are 8 from the soldier at z 50.
  for (const auto& [z0, gap] : {std::pair{40.0f, gapMinusZ}, std::pair{58.0f, gapPlusZ}}) {
    if (gap) {
      // Two pieces in place of one leave x 98 to 102 open, centred on the soldier's x of 100.
      build.AddBox(NavTest::Box(90, -1, z0, 98, 40, z0 + 2, false));
      build.AddBox(NavTest::Box(102, -1, z0, 110, 40, z0 + 2, false));
    } else {
      build.AddBox(NavTest::Box(90, -1, z0, 110, 40, z0 + 2, false));
    }
  }
  return build;
}

CPlayerPose MovementBlocksPose(const CMatVector3& at, int32_t stance) {
  CPlayerPose pose;
  pose.InitFromValues(-1, at, stance, CMatVector3(1, 0, 0), true);
  return pose;
}

// Adds both kinds of cast, so a count does not depend on which kind a builder uses. The counters
// belong to the class and not to a scene, so compare the values before and after a call.
uint64_t MovementBlocksCasts() { return CRaycast::GetPlainCasts() + CRaycast::GetFilteredCasts(); }

}  // namespace

// From (50, 30) the target (150, 80) is reached round the end of the wall, while (320, 20) lies on
// the island and has no path.
TEST(aiMovementBlocksTest, ReachablePointNear) {
  LogicTest::CMovementBlocksScene s(MovementBlocksLevel());
  ASSERT_TRUE(s.meshLoaded);
  CBrain& brain = s.Brain(1, 2, 50, 30);
  struct Case {
    CMatVector3 target;
    int32_t mode, tries;
    bool expected;
  };
  // Without tries, or with a mode that accepts nothing, the answer is the path test and the point stays.
  for (const Case& c :
       {Case{{150, 0, 80}, 0, 0, true}, Case{{320, 0, 20}, 0, 0, false}, Case{{150, 0, 80}, 5, 4, true},
        Case{{320, 0, 20}, 5, 4, false}, Case{{320, 0, 20}, 1, 6, false}}) {
    // The call may move the point it is given, so it works on a copy and the original remains for
    // comparison.
    CMatVector3 point = c.target;
    EXPECT_EQ(FindReachablePointNear(brain, point, {c.mode, 20.0f, c.tries}), c.expected) << c.target.x;
    EXPECT_EQ(point, c.target);
  }
  // With these modes and some tries the point may be replaced, but it stays within the radius of
  // 20 around the target; the 0.01 allows for rounding.
  for (int32_t mode : {0, 1}) {
    CMatVector3 point(50, 0, 60);
    EXPECT_TRUE(FindReachablePointNear(brain, point, {mode, 20.0f, 3}));
    EXPECT_LE(CMatVector3::Distance(point, CMatVector3(50, 0, 60)), 20.01f);
  }
}

TEST(aiMovementBlocksTest, RandomPointStopsAtTheWall) {
  LogicTest::CMovementBlocksScene s(MovementBlocksLevel());
  CBrain& brain = s.Brain(1, 2, 50, 30);
  // 5 short of the wall's face at x 90. The radius of 30 would reach x 115, well behind the wall,
  // if nothing stopped the point.
  const CMatVector3 from(85, 0, 25);
  int atWall = 0;
  for (int i = 0; i < 400; ++i) {
    const CMatVector3 p = PickRandomPointAround(from, 30.0f, brain);
    EXPECT_LE(CMatVector3::Distance(from, p), 30.01f);
    // Neither inside the solid block nor behind it.
    EXPECT_LE(p.x, 90.05f) << p.x << " " << p.z;
    // Counts the points that ended within 2 of the face. Many of them show that a blocked point is
    // cut short at the wall.
    atWall += p.x > 88.0f;
  }
  EXPECT_GT(atWall, 20);
}

// Snapping brings a point 3 above the floor down to it. The point (120, 30) fails although a path
// leads round the wall, so a connected floor is not enough; (250, 30) is off the mesh.
TEST(aiMovementBlocksTest, SnapAndWallClearance) {
  LogicTest::CMovementBlocksScene s(MovementBlocksLevel());
  CBrain& brain = s.Brain(1, 2, 50, 30);
  struct Case {
    CMatVector3 point;
    bool reached;
  };
  for (const Case& c : {Case{{60, 3, 30}, true}, Case{{120, 0, 30}, false}, Case{{250, 0, 30}, false}}) {
    CMatVector3 point = c.point;
    EXPECT_EQ(SnapAndCheckReach(s.mesh, point, CMatVector3(50, 0, 30)), c.reached) << c.point.x;
    if (c.reached) EXPECT_NEAR(point.y, 0.0f, 0.6f);
  }
  // The edge of the floor counts like a wall: (86, 30) is 4 from the wall and (50, 96) is 4 from
  // the edge, and both are too close. A point off the mesh has no clearance either.
  struct Clearance {
    CMatVector3 point;
    bool clear;
  };
  for (const Clearance& c : {Clearance{{50, 0, 50}, true}, Clearance{{86, 0, 30}, false},
                             Clearance{{50, 0, 96}, false}, Clearance{{250, 0, 30}, false}})
    EXPECT_EQ(HasWallClearance(c.point, brain), c.clear) << c.point.x << " " << c.point.z;
}

TEST(aiMovementBlocksTest, MoveToPose) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, 2, 50, 50);
  struct Case {
    int32_t current, target;
    float travel;
    bool inPlace;
    std::vector<std::pair<int32_t, int32_t>> expected;  // (type, stance or move mode)
  };
  const int32_t stance = CMD_TAKE_STANCE, go = CMD_GOTO;
  // The rows pin the travel limits. From stance 0 back to 0, a travel of 3 first takes stance 4,
  // 10 takes stance 1 and 41 takes stance 2; from stance 1, a travel of 40 goes without a change
  // and 41 takes stance 2. The closing stance is left out where the soldier already arrives in it,
  // as from 2 to 2.
  const std::vector<Case> cases = {
      {1, 1, 30, true, {}},
      {2, 1, 0, true, {{go, 1}, {stance, 1}}},
      {0, 0, 3, false, {{stance, 4}, {go, 0}, {stance, 0}}},
      {0, 0, 10, false, {{stance, 1}, {go, 0}, {stance, 0}}},
      {0, 0, 41, false, {{stance, 2}, {go, 0}, {stance, 0}}},
      {1, 0, 41, false, {{stance, 2}, {go, 0}, {stance, 0}}},
      {1, 0, 40, false, {{go, 0}, {stance, 0}}},
      {0, 3, 10, false, {{stance, 2}, {go, 1}, {stance, 3}}},
      {2, 1, 19, false, {{go, 1}, {stance, 1}}},
      {2, 2, 20, false, {{go, 0}}},
      {1, 2, 5, false, {{go, 0}, {stance, 2}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // One brain serves all rows, so the stance is set anew for each; the commands are only built
    // and do not move the soldier.
    brain.GetPlayer().SetStance(c.current);
    // One unit away counts as being there: with equal stances no command follows, but a different
    // stance still gives a move and a stance.
    const CMatVector3 at =
        c.inPlace ? brain.GetPlayer().GetPosition() + CMatVector3(1.0f, 0, 0) : CMatVector3(80, 0, 50);
    // The travel is handed in and not measured from the pose: the target stays 30 away while the
    // rows try 3 to 41.
    const CCommandList commands = BuildMoveToPose(brain, MovementBlocksPose(at, c.target), c.travel);
    ASSERT_EQ(commands.size(), c.expected.size()) << i;
    for (size_t k = 0; k < commands.size(); ++k) {
      EXPECT_EQ(commands[k].type, c.expected[k].first) << i << " " << k;
      // The same field holds the stance in a stance command and the move mode in a move command.
      EXPECT_EQ(commands[k].first, c.expected[k].second) << i << " " << k;
      if (commands[k].type == CMD_GOTO) {
        EXPECT_EQ(commands[k].point0, at);
        EXPECT_FLOAT_EQ(commands[k].GetValue0(), 1.5f);
      }
    }
  }
  // This builder takes no brain, so it orders stance 2 whatever the soldier's present stance is.
  const CCommandList walk = BuildWalkTo(CMatVector3(5, 0, 6));
  ASSERT_EQ(walk.size(), 2u);
  EXPECT_EQ(walk[0].type, CMD_TAKE_STANCE);
  EXPECT_EQ(walk[0].first, 2);
  EXPECT_EQ(walk[1].type, CMD_GOTO);
  EXPECT_EQ(walk[1].first, 2);
  EXPECT_EQ(walk[1].point0, CMatVector3(5, 0, 6));
}

TEST(aiMovementBlocksTest, LookAroundTurnsBothWaysInTurn) {
  struct Case {
    bool plusZ, minusZ;
    // NaN equals nothing, itself included, so the loop asks isnan rather than comparing.
    float angleDegrees;  // of the direction chosen; NaN: none
    uint64_t rays;
  };
  // The way out is 80 degrees off the given direction (+x): +80 is the 17th test, -80 the 18th; boxed in,
  // all 36 directions are tested and nothing comes back.
  for (const Case& c : {Case{true, true, 80.0f, 17}, Case{true, false, 80.0f, 17},
                        Case{false, true, -80.0f, 18}, Case{false, false, NAN, 36}}) {
    // A new scene for each case, as the walls differ. At 80 degrees a ray is 10 * tan(10) = 1.8
    // off the middle when it leaves the wall, inside the half gap of 2; at 70 degrees it is
    // already 2.9 off at the inner face and hits.
    LogicTest::CMovementBlocksScene s(MovementBlocksBox(c.plusZ, c.minusZ));
    CBrain& brain = s.Brain(1, 2, 100, 50);
    CPlayerPose pose;
    pose.InitFromPlayer(brain.GetPlayer());
    const CMatVector3 origin = pose.GetBodyPoint(1, true);
    const uint64_t before = MovementBlocksCasts();
    const CCommandList commands = BuildLookAround(brain, pose, CMatVector3(3, 0, 0), 4.0f, 40.0f, 100.0f);
    // The numbers fit steps of 10 degrees with both signs tried at each, 0 included: 80 is step 8,
    // so its tests are 2 * 8 + 1 = 17 and 18, and the 18 steps from 0 to 170 make 36. A count that
    // differs means another order or a search that did not stop at the first clear direction.
    EXPECT_EQ(MovementBlocksCasts() - before, c.rays) << c.plusZ << c.minusZ;
    if (std::isnan(c.angleDegrees)) {
      EXPECT_TRUE(commands.empty());
      continue;
    }
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].type, CMD_ROTATE_TO);
    EXPECT_EQ(commands[0].point1, CMatVector3(0, 0, 0));
    // The point to look at lies 100 from the body point, so this scales the offset to a unit
    // direction.
    const CMatVector3 d = (commands[0].point0 - origin) * 0.01f;
    EXPECT_NEAR(d.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(d.z, d.x) * 180.0f / kMovementBlocksTestPi, c.angleDegrees, 0.01f);
    EXPECT_EQ(commands[1].type, CMD_WAIT);
    EXPECT_GE(commands[1].GetValue0(), 0.0f);
    // The wait is drawn from 0 up to, but not including, the 4 seconds handed in.
    EXPECT_LT(commands[1].GetValue0(), 4.0f);
  }
}

TEST(aiMovementBlocksTest, LookAroundWithoutDirectionPicksOne) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, 2, 100, 50);
  CPlayerPose pose;
  pose.InitFromPlayer(brain.GetPlayer());
  // A vector this short gives no usable direction, so the builder picks a level one itself. The
  // look point is again 100 away although the last two arguments differ from the test above.
  const CCommandList commands = BuildLookAround(brain, pose, CMatVector3(1e-8f, 0, 0), 2.0f, 10.0f, 20.0f);
  ASSERT_EQ(commands.size(), 2u);
  const CMatVector3 d = commands[0].point0 - pose.GetBodyPoint(1, true);
  EXPECT_NEAR(d.Length(), 100.0f, 1e-3f);
  EXPECT_NEAR(d.y, 0.0f, 1e-4f);
}

TEST(aiMovementBlocksTest, LineOfFireAndKnowledgeStrength) {
  LogicTest::CMovementBlocksScene s(MovementBlocksLevel());
  CBrain& brain = s.Brain(1, 2, 50, 30);
  s.Soldier(2, 0, 70, 30);   // in the open
  s.Soldier(3, 0, 130, 30);  // behind the wall
  CPlayerPose target;
  target.InitFromPlayer(brain.GetPlayer());
  // The answer is negative: true means no line of fire. An id that belongs to nobody in the scene
  // also gives true.
  EXPECT_TRUE(HasNoLineOfFire(brain, 99, target));
  EXPECT_FALSE(HasNoLineOfFire(brain, 2, target));
  EXPECT_TRUE(HasNoLineOfFire(brain, 3, target));

  struct Case {
    float certainty;
    int32_t strength;
  };
  for (const Case& c :
       {Case{0, 0}, Case{19.99f, 0}, Case{20, 1}, Case{39.99f, 1}, Case{40, 2}, Case{100, 2}}) {
    // Certainty falls into three steps whose lower bounds belong to the higher step: below 20
    // gives 0, from 20 gives 1 and from 40 gives 2.
    CKnowledgePlayer record;
    record.certainty = c.certainty;
    EXPECT_EQ(GetKnowledgeStrength(record), c.strength) << c.certainty;
  }
}

TEST(aiMovementBlocksTest, RouteLoopsWithinTen) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, 2, 50, 50);
  CBrainInfo& info = brain.GetInfo();
  Logic::CPath route;
  // Three points, each 9.9 from the soldier at (50, 50), so every one counts as reached without
  // him moving.
  route.m_points = {{59.9f, 0, 50}, {50, 0, 40.1f}, {40.1f, 0, 50}};
  EXPECT_EQ(info.GetLastWaypointIndex(), -1);
  EXPECT_FALSE(info.AdvanceWaypoint());
  // The info keeps a pointer, so the changes made to the route below take effect at once; the
  // route must outlive its use.
  info.target.route = &route;
  EXPECT_EQ(info.GetLastWaypointIndex(), 2);
  std::vector<int32_t> visited;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(info.AdvanceWaypoint());
    visited.push_back(info.waypointIndex);
  }
  // The index starts at 0, so the first advance gives 1, and after the last point it wraps to 0.
  EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 0, 1, 2}));
  route.m_points[2] = {40.0f, 0, 50};  // exactly 10 away: not yet reached
  EXPECT_FALSE(info.AdvanceWaypoint());
  EXPECT_EQ(info.waypointIndex, 2);
  // The point is 5 away and thus reached, but the wrap leads from 0 to 0; the result tells whether
  // the index changed.
  route.m_points = {{50, 0, 45}};  // one point: the index cannot change
  info.waypointIndex = 0;
  EXPECT_FALSE(info.AdvanceWaypoint());
}

TEST(aiMovementBlocksTest, WandererStopsAfterItsLastPoint) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, 2, 50, 50, BRAIN_WANDERER);
  CBrainInfo& info = brain.GetInfo();
  Logic::CPath route;
  route.m_points = {{0, 0, 0}};
  info.target.route = &route;  // a wanderer walks its order's points, not a route
  // A wanderer's reach is 30 instead of 10: the points are 29.9, 29.9 and 29 away. The last index
  // of 2 below comes from these three points, since the route's single one would give 0.
  info.order.points = {{79.9f, 0, 50}, {50, 0, 20.1f}, {21, 0, 50}};
  EXPECT_EQ(info.GetLastWaypointIndex(), 2);
  // There is no wrap: the index ends at 3, one past the last point, which marks the walk as
  // finished. From there no waypoint is found and no advance happens.
  for (int32_t expected : {1, 2, 3}) {
    EXPECT_TRUE(info.AdvanceWaypoint());
    EXPECT_EQ(info.waypointIndex, expected);
  }
  CMatVector3 point;
  EXPECT_FALSE(info.GetCurrentWaypoint(point));
  EXPECT_FALSE(info.AdvanceWaypoint());
  EXPECT_EQ(info.waypointIndex, 3);
  info.waypointIndex = 0;
  info.order.points[0] = {80, 0, 50};  // 30 away: not reached
  EXPECT_FALSE(info.AdvanceWaypoint());
}

TEST(aiMovementBlocksTest, CurrentWaypointOnlyInsideTheList) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, 2, 50, 50, BRAIN_WANDERER);
  CBrainInfo& info = brain.GetInfo();
  // Both points are more than 60 from the soldier, so the advance at the end cannot come from
  // reaching one.
  info.order.points = {{1, 0, 1}, {2, 0, 2}};
  struct Case {
    int32_t index;
    bool found;
  };
  // A saved index is an unsigned word; read back as a negative int it must not reach before the list.
  for (const Case& c :
       {Case{-1, false}, Case{INT32_MIN, false}, Case{0, true}, Case{1, true}, Case{2, false}}) {
    info.waypointIndex = c.index;
    CMatVector3 point(7, 7, 7);
    EXPECT_EQ(info.GetCurrentWaypoint(point), c.found) << c.index;
    if (c.found) EXPECT_EQ(point, info.order.points[static_cast<size_t>(c.index)]);
  }
  // An index before the list is brought to the first point, and that counts as an advance.
  info.waypointIndex = -5;
  EXPECT_TRUE(info.AdvanceWaypoint());
  EXPECT_EQ(info.waypointIndex, 0);
}
