// Ballistic arcs under the game's gravity of 92: launch velocities, flight times and fitting a target into
// a launcher's or a thrower's reach.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Logic::BK {

constexpr float kBallisticGravity = 92.0f;

// The launch velocity from from to to at the elevation (radians). False, with out zero, when the elevation
// cannot reach the target (it lies on or above the launch line, or the angle is vertical).
bool TryComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation,
                                 CMatVector3& out);
// The same; the zero vector when there is no solution.
CMatVector3 ComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation);
// Horizontal distance over horizontal speed; 0 without horizontal speed.
float GetFlightTime(const CMatVector3& from, const CMatVector3& velocity, const CMatVector3& to);
// True when the target is reached at the elevation within maxSpeed. Otherwise the second elevation is
// tried (elevation becomes it; false even when it fits), and beyond reach the target is pulled in to where
// maxSpeed carries. An unreachable target leaves target and elevation as they were.
bool FitTrajectory(const CMatVector3& from, CMatVector3& target, float& elevation, float secondElevation,
                   float maxSpeed);

class CPlayerPose;

// The arc sampled every 0.1 s from from, ending in to itself. A target the elevation cannot reach gives no
// points at all.
void BuildTrajectory(std::vector<CMatVector3>& points, const CMatVector3& from, const CMatVector3& to,
                     float elevation);
// False with fewer than 3 points, or when a segment hits something more than 1 away from the arc's end.
bool IsTrajectoryFree(const std::vector<CMatVector3>& points);
// The first elevation of 45, 41, ..., 1, then 49, ..., 77 degrees whose arcs from the pose's throw point, and
// half a unit above and below, are free; 45 degrees when none is.
float FindThrowAngle(const CPlayerPose& pose, const CMatVector3& target);
// The ground under the point (from 5 above to 20 below), else the point's own height.
float GetGroundHeight(const CMatVector3& point);

// The route preview: the path's start on the ground and a sample every 7 units along it.
class CPathPreview {
 public:
  static constexpr float kSampleSpacing = 7.0f;
  static constexpr size_t kMaxSamples = 1000;

  struct CSample {
    CMatVector3 position;
    float yaw = 0.0f;
    int32_t index = 0;
    CMatVector3 direction;
    uint32_t flags = 0;
  };

  void Build(const std::vector<Navigation::CNavPathPoint>& path, Navigation::CNavMesh* mesh);

  const CMatVector3& GetStart() const { return m_start; }
  int32_t GetSegmentCount() const { return m_segmentCount; }
  const std::vector<CSample>& GetSamples() const { return m_samples; }

 private:
  CMatVector3 m_start;
  int32_t m_segmentCount = 0;
  std::vector<CSample> m_samples;
};

}  // namespace Logic::BK
