// Orbit camera record: a target point seen from a yaw, a pitch and a distance. Holds the values that
// camera moves interpolate; the camera derives its eye point and view from them.
#pragma once

#include <cmath>

#include "code_shared/base/CMatVector3.h"

struct CCamTarget {
  static constexpr float kBaseAngle = 1.5707964f;  // pi / 2

  float upperPitchLimit = 1.2f * kBaseAngle;
  CMatVector3 target;
  float yaw = 0.0f;    // radians
  float pitch = 0.0f;  // radians
  float distance = 1.0f;
  float minDistance = 0.001f;
  float lowerPitchLimit = 0.95f * kBaseAngle;
};

// Moves a towards b by t: the target point and the other floats linearly, the yaw along the shorter way
// round, wrapped into [-pi, pi).
inline void Lerp(CCamTarget& a, const CCamTarget& b, float t) {
  auto wrap = [](float x) {
    constexpr float kTwoPi = 6.2831855f;
    return x - kTwoPi * std::floor(x / kTwoPi + 0.5f);
  };
  auto lerp = [t](float x, float y) { return x + (y - x) * t; };
  a.target = CMatVector3::Lerp(a.target, b.target, t);
  a.yaw = wrap(a.yaw + t * wrap(b.yaw - a.yaw));
  a.pitch = lerp(a.pitch, b.pitch);
  a.distance = lerp(a.distance, b.distance);
  a.minDistance = lerp(a.minDistance, b.minDistance);
  a.upperPitchLimit = lerp(a.upperPitchLimit, b.upperPitchLimit);
  a.lowerPitchLimit = lerp(a.lowerPitchLimit, b.lowerPitchLimit);
}
