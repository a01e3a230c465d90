// Launch velocities, flight times and fitting a target into reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/logic/tactical/Trajectory.h"

namespace {

bool Finite(const CMatVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The arc of the velocity passes through the target at the flight time.
TEST(shootingTrajectoryTest, VelocityCarriesTheArcThroughTheTarget) {
  struct Case {
    CMatVector3 to;
    float elevation;
  };
  const CMatVector3 from(10, 5, -3);
  for (const Case& c : {Case{{110, 5, -3}, 0.7853982f}, Case{{40, -20, 37}, 0.3490659f},
                        Case{{-60, 30, 0}, 1.0f}, Case{{10, -40, 60}, 0.0f}}) {
    CMatVector3 v;
    ASSERT_TRUE(Logic::BK::TryComputeBallisticVelocity(from, c.to, c.elevation, v));
    const float t = Logic::BK::GetFlightTime(from, v, c.to);
    const CMatVector3 at = from + CMatVector3(v.x * t, v.y * t - 46.0f * t * t, v.z * t);
    EXPECT_NEAR(at.x, c.to.x, 1e-2f);
    EXPECT_NEAR(at.y, c.to.y, 1e-2f);
    EXPECT_NEAR(at.z, c.to.z, 1e-2f);
    EXPECT_NEAR(std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)), c.elevation, 1e-5f);
  }
}

// A target on or above the launch line has no real speed: no solution, never NaN.
TEST(shootingTrajectoryTest, UnreachableTargetHasNoSolution) {
  const CMatVector3 from(0, 0, 0);
  struct Case {
    CMatVector3 to;
    float elevation;
  };
  for (const Case& c : {Case{{10, 50, 0}, 0.3490659f}, Case{{10, 10, 0}, 0.7853982f}, Case{{0, 10, 0}, 0.5f},
                        Case{{10, 0, 0}, 0.0f}, Case{{10, 0, 0}, 1.5707964f}, Case{{10, 0, 0}, -0.3f}}) {
    CMatVector3 v(1, 1, 1);
    EXPECT_FALSE(Logic::BK::TryComputeBallisticVelocity(from, c.to, c.elevation, v));
    EXPECT_EQ(v, CMatVector3());
    EXPECT_TRUE(Finite(Logic::BK::ComputeBallisticVelocity(from, c.to, c.elevation)));
  }
  EXPECT_EQ(Logic::BK::GetFlightTime(from, CMatVector3(0, 30, 0), CMatVector3(10, 0, 0)), 0.0f);
  EXPECT_EQ(Logic::BK::GetFlightTime(from, CMatVector3(), CMatVector3(10, 0, 0)), 0.0f);
}

TEST(shootingTrajectoryTest, FitTrajectoryByReach) {
  const CMatVector3 from(0, 0, 0);
  const float e20 = 0.3490659f, e45 = 0.7853982f;
  // within reach at the first elevation
  CMatVector3 target(100, 0, 0);
  float elevation = e20;
  EXPECT_TRUE(Logic::BK::FitTrajectory(from, target, elevation, e45, 1000.0f));
  EXPECT_EQ(elevation, e20);
  // only the second elevation reaches: false, elevation switched, target kept
  const float need20 = Logic::BK::ComputeBallisticVelocity(from, target, e20).Length();
  const float need45 = Logic::BK::ComputeBallisticVelocity(from, target, e45).Length();
  ASSERT_LT(need45, need20);
  EXPECT_FALSE(Logic::BK::FitTrajectory(from, target, elevation, e45, (need20 + need45) * 0.5f));
  EXPECT_EQ(elevation, e45);
  EXPECT_EQ(target, CMatVector3(100, 0, 0));
  // beyond reach: pulled in along the arc of the maximum speed
  elevation = e20;
  EXPECT_FALSE(Logic::BK::FitTrajectory(from, target, elevation, e45, need45 * 0.5f));
  EXPECT_LT(target.x, 100.0f);
  EXPECT_TRUE(Finite(target));
  // unreachable at the second elevation: target and elevation stay
  target = CMatVector3(10, 50, 0);
  elevation = e20;
  EXPECT_FALSE(Logic::BK::FitTrajectory(from, target, elevation, e45, 1000.0f));
  EXPECT_EQ(target, CMatVector3(10, 50, 0));
  EXPECT_EQ(elevation, e20);
}

}  // namespace

TEST(shootingTrajectoryTest, AnArcEndsWhereItCoversTheHorizontalDistance) {
  // Sampled for the horizontal distance over the horizontal speed, an arc to a lower or higher target
  // runs neither past it nor under it.
  const CMatVector3 from(0, 0, 0);
  for (const float height : {0.0f, -30.0f, 30.0f}) {
    const CMatVector3 to(50, height, 0);
    std::vector<CMatVector3> points;
    Logic::BK::BuildTrajectory(points, from, to, 0.7f);
    ASSERT_GE(points.size(), 3u) << height;
    EXPECT_EQ(points.back(), to);
    for (const CMatVector3& p : points) {
      EXPECT_LE(p.x, to.x + 1e-3f) << height;
      EXPECT_GE(p.y, std::min(from.y, to.y) - 1e-3f) << height;
    }
  }
}
