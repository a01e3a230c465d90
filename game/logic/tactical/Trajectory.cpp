/*
 * Computes thrown arcs and the sample points of a path preview. TryComputeBallisticVelocity is the
 * base of the arc code: FitTrajectory limits its speed, BuildTrajectory turns it into points, and
 * FindThrowAngle builds and ray-tests such arcs until one is free. CPathPreview is independent of
 * the arcs and shares only the ray casting, through GetGroundHeight.
 */
#include "game/logic/tactical/Trajectory.h"

#include <cmath>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

// Solves the parabola through both points for the launch speed at a given angle. At 45 degrees
// with a level target 100 away the denominator is 100, so the speed is 10 times the root of
// gravity. A target straight below gives speed 0 and still answers true.
bool TryComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation,
                                 CMatVector3& out) {
  out = CMatVector3();
  const CMatVector3 d = to - from;
  const float m = std::sqrt(d.x * d.x + d.z * d.z);
  const float c = std::cos(elevation);
  const float denominator = 2.0f * c * c * (m * std::tan(elevation) - d.y);
  // The arc of that angle never comes down through the target: no real speed.
  if (!(denominator > 0.0f)) return false;
  const float speed = m * std::sqrt(kBallisticGravity / denominator);
  if (!std::isfinite(speed)) return false;
  // With no horizontal distance any direction will do, as the speed is then 0; the fixed one
  // avoids dividing by 0.
  const CMatVector3 horizontal = m > 0.0f ? CMatVector3(d.x / m, 0, d.z / m) : CMatVector3(1, 0, 0);
  out = (horizontal * c + CMatVector3(0, std::sin(elevation), 0)) * speed;
  return true;
}

// A zero vector stands for an unreachable target here; call the Try form where that must be told
// apart.
CMatVector3 ComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation) {
  CMatVector3 v;
  TryComputeBallisticVelocity(from, to, elevation, v);
  return v;
}

// Gravity leaves the horizontal speed unchanged, so distance over that speed is the time. A purely
// vertical velocity answers 0.
float GetFlightTime(const CMatVector3& from, const CMatVector3& velocity, const CMatVector3& to) {
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  if (!(speed > 0.0f)) return 0.0f;
  const float dx = to.x - from.x, dz = to.z - from.z;
  return std::sqrt(dx * dx + dz * dz) / speed;
}

// True means the first elevation works and nothing was changed. False covers the rest: neither
// angle has an arc and the arguments stay, the second angle fits and only the elevation changes,
// or it is too fast and the target moves as well.
bool FitTrajectory(const CMatVector3& from, CMatVector3& target, float& elevation, float secondElevation,
                   float maxSpeed) {
  CMatVector3 v;
  if (TryComputeBallisticVelocity(from, target, elevation, v) && v.Length() <= maxSpeed) return true;
  if (!TryComputeBallisticVelocity(from, target, secondElevation, v)) return false;
  elevation = secondElevation;
  if (v.Length() <= maxSpeed) return false;
  const float t = GetFlightTime(from, v, target);
  const CMatVector3 w = v.Normalized() * maxSpeed;
  // The capped throw is followed for the flight time of the uncapped one. If 40 is needed and 20
  // allowed, it covers half the horizontal distance, and the target is put where it is at that
  // moment.
  target = from + CMatVector3(w.x * t, w.y * t - 0.5f * kBallisticGravity * t * t, w.z * t);
  return false;
}

// A flight of 0.25 gives points at 0, 0.1 and 0.2 and then the exact target. The list is left
// empty when there is no arc or no horizontal motion.
void BuildTrajectory(std::vector<CMatVector3>& points, const CMatVector3& from, const CMatVector3& to,
                     float elevation) {
  points.clear();
  CMatVector3 v;
  if (!TryComputeBallisticVelocity(from, to, elevation, v)) return;
  if (!(std::sqrt(v.x * v.x + v.z * v.z) > 0.0f)) return;
  // The arc reaches the target when it has covered the horizontal distance, whatever the drop.
  const float duration = GetFlightTime(from, v, to);
  const float half = 0.5f * kBallisticGravity;
  for (int step = 0;; ++step) {
    const float t = static_cast<float>(step) * 0.1f;
    if (!(t < duration)) break;
    points.push_back(from + CMatVector3(v.x * t, v.y * t - half * t * t, v.z * t));
  }
  points.push_back(to);
}

// Fewer than 3 points count as blocked, which covers the empty list of a failed arc. A hit within
// 1 of the end is accepted, since the arc is meant to land there.
bool IsTrajectoryFree(const std::vector<CMatVector3>& points) {
  if (points.size() < 3) return false;
  const CMatVector3& last = points.back();
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const CMatVector3 d = points[i + 1] - points[i];
    const float length = d.Length();
    if (!(length > 0.0f)) continue;
    const CPskRaycastHit hit = CRaycast::TypedRaycast(CRaycast::RAY_SAMPLE_LINE, -1, CRaycast::kSenderNone,
                                                      points[i], d * (1.0f / length), length);
    if (hit.m_hit && (hit.m_position - last).Length() > 1.0f) return false;
  }
  return true;
}

// Tries 45 degrees, then flatter angles down to 1, and only then steeper ones from 49 to 77. An
// angle passes if the arc and its copies 0.5 higher and lower are all free, which leaves room
// around the thrown object. If none passes the answer is still 45 degrees, so the result does not
// prove a free arc.
float FindThrowAngle(const CPlayerPose& pose, const CMatVector3& target) {
  constexpr float kDegree = 0.017453292f;
  const CMatVector3 start = pose.GetBodyPoint(CPlayerPose::kPointThrow, true);
  std::vector<CMatVector3> arc;
  auto free = [&](int degrees) {
    for (float offset : {0.0f, 0.5f, -0.5f}) {
      const CMatVector3 lift(0.0f, offset, 0.0f);
      BuildTrajectory(arc, start + lift, target + lift, static_cast<float>(degrees) * kDegree);
      if (!IsTrajectoryFree(arc)) return false;
    }
    return true;
  };
  for (int degrees = 45; degrees >= 1; degrees -= 4)
    if (free(degrees)) return static_cast<float>(degrees) * kDegree;
  for (int degrees = 49; degrees <= 77; degrees += 4)
    if (free(degrees)) return static_cast<float>(degrees) * kDegree;
  return 0.7853982f;
}

// Starting 5 above finds the ground even for a point slightly beneath it. With no hit down to 20
// below, the point's own height is returned.
float GetGroundHeight(const CMatVector3& point) {
  CMatVector3 hit;
  if (CRaycast::RaycastSegmentPoint(point + CMatVector3(0, 5, 0), point - CMatVector3(0, 20, 0),
                                    CRaycast::RAY_SAMPLE_LINE, hit, -1, CRaycast::kSenderNone))
    return hit.y;
  return point.y;
}

void CPathPreview::Build(const std::vector<Navigation::CNavPathPoint>& path, Navigation::CNavMesh* mesh) {
  m_start = path.empty() ? CMatVector3() : path.front().position;
  m_start.y = GetGroundHeight(m_start);
  const float length = Navigation::GetPathLength(path);
  m_segmentCount = static_cast<int32_t>(std::ceil(length / kSampleSpacing));
  m_samples.clear();
  // The start and segment count are already set, so a short path still has those, but no samples.
  if (!(length > kSampleSpacing)) return;
  int32_t index = 2;
  // Samples lie strictly inside the path: a length of 3.5 spacings gives 4 segments and samples at
  // 1, 2 and 3, numbered from 2. The cap limits the samples, not the segment count.
  for (float c = kSampleSpacing; c < length && m_samples.size() < kMaxSamples; c += kSampleSpacing) {
    Navigation::CNavPathPose pose;
    Navigation::GetPathPoseAtDistance(path, c, pose);
    CSample sample;
    sample.position = pose.position;
    sample.direction = pose.direction;
    sample.flags = pose.flags;
    sample.yaw = std::atan2(pose.direction.z, pose.direction.x);
    sample.index = index++;
    // Points with this flag keep the height that the path gave them.
    if (!(pose.flags & 4u)) {
      uint32_t polygon = 0;
      if (mesh) Navigation::FindNearestPoint(3, *mesh, sample.position, polygon, 1);
      sample.position.y = GetGroundHeight(sample.position);
    }
    m_samples.push_back(sample);
  }
}

}  // namespace Logic::BK
