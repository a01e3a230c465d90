#include "game/logic/tactical/Trajectory.h"

#include <cmath>

namespace Logic::BK {

bool TryComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation, CMatVector3& out) {
  out = CMatVector3();
  const CMatVector3 d = to - from;
  const float m = std::sqrt(d.x * d.x + d.z * d.z);
  const float c = std::cos(elevation);
  const float denominator = 2.0f * c * c * (m * std::tan(elevation) - d.y);
  // The arc of that angle never comes down through the target: no real speed.
  if (!(denominator > 0.0f)) return false;
  const float speed = m * std::sqrt(kBallisticGravity / denominator);
  if (!std::isfinite(speed)) return false;
  const CMatVector3 horizontal = m > 0.0f ? CMatVector3(d.x / m, 0, d.z / m) : CMatVector3(1, 0, 0);
  out = (horizontal * c + CMatVector3(0, std::sin(elevation), 0)) * speed;
  return true;
}

CMatVector3 ComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation) {
  CMatVector3 v;
  TryComputeBallisticVelocity(from, to, elevation, v);
  return v;
}

float GetFlightTime(const CMatVector3& from, const CMatVector3& velocity, const CMatVector3& to) {
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  if (!(speed > 0.0f)) return 0.0f;
  const float dx = to.x - from.x, dz = to.z - from.z;
  return std::sqrt(dx * dx + dz * dz) / speed;
}

bool FitTrajectory(const CMatVector3& from, CMatVector3& target, float& elevation, float secondElevation,
                   float maxSpeed) {
  CMatVector3 v;
  if (TryComputeBallisticVelocity(from, target, elevation, v) && v.Length() <= maxSpeed) return true;
  if (!TryComputeBallisticVelocity(from, target, secondElevation, v)) return false;
  elevation = secondElevation;
  if (v.Length() <= maxSpeed) return false;
  const float t = GetFlightTime(from, v, target);
  const CMatVector3 w = v.Normalized() * maxSpeed;
  target = from + CMatVector3(w.x * t, w.y * t - 0.5f * kBallisticGravity * t * t, w.z * t);
  return false;
}

}  // namespace Logic::BK
