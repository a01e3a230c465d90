// Ballistic arcs under the game's gravity of 92: launch velocities, flight times and fitting a target into
// a launcher's or a thrower's reach.
#pragma once

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

constexpr float kBallisticGravity = 92.0f;

// The launch velocity from from to to at the elevation (radians). False, with out zero, when the elevation
// cannot reach the target (it lies on or above the launch line, or the angle is vertical).
bool TryComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation, CMatVector3& out);
// The same; the zero vector when there is no solution.
CMatVector3 ComputeBallisticVelocity(const CMatVector3& from, const CMatVector3& to, float elevation);
// Horizontal distance over horizontal speed; 0 without horizontal speed.
float GetFlightTime(const CMatVector3& from, const CMatVector3& velocity, const CMatVector3& to);
// True when the target is reached at the elevation within maxSpeed. Otherwise the second elevation is
// tried (elevation becomes it; false even when it fits), and beyond reach the target is pulled in to where
// maxSpeed carries. An unreachable target leaves target and elevation as they were.
bool FitTrajectory(const CMatVector3& from, CMatVector3& target, float& elevation, float secondElevation,
                   float maxSpeed);

}  // namespace Logic::BK
