// Cameras: the interface every camera gives the views, and the orbit camera, a target point seen from a
// yaw, a pitch and a distance. Camera moves interpolate the orbit camera's values.
#pragma once

#include <cmath>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"

class CCamBase {
 public:
  // Camera to world; its translation is the eye.
  virtual void GetCameraTransform(CMatMatrix43& out) const = 0;
  // World to camera.
  virtual void GetViewMatrix(CMatMatrix44& out) const = 0;
  virtual ~CCamBase() = default;
};

struct CCamTarget : public CCamBase {
  static constexpr float kBaseAngle = 1.5707964f;  // pi / 2

  // The two limits are for the camera's users; the camera itself does not apply them.
  float upperPitchLimit = 1.2f * kBaseAngle;
  CMatVector3 target;
  float yaw = 0.0f;    // radians
  float pitch = 0.0f;  // radians
  float distance = 1.0f;
  float minDistance = 0.001f;
  float lowerPitchLimit = 0.95f * kBaseAngle;

  CCamTarget() = default;
  CCamTarget(const CMatVector3& eye, const CMatVector3& targetPoint) { SetEyeTarget(eye, targetPoint); }
  CCamTarget(const CCamTarget&) = default;
  CCamTarget& operator=(const CCamTarget&) = default;

  void SetEyeTarget(const CMatVector3& eye, const CMatVector3& targetPoint) {
    target = targetPoint;
    const CMatVector3 d = eye - targetPoint;
    const float length = d.Length();
    distance = length;
    if (!(length > 0.0f)) {
      // The eye on the target has no direction: looking along x from the nearest allowed distance.
      yaw = 0.0f;
      pitch = 0.0f;
    } else {
      yaw = std::atan2(d.z, d.x);
      float s = d.y / length;
      s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
      pitch = std::asin(s);
    }
    if (!(distance >= minDistance)) distance = minDistance;
  }
  CMatVector3 GetEyePosition() const { return target + CMatVector3::FromAngles(yaw, pitch) * distance; }
  void GetCameraTransform(CMatMatrix43& out) const override {
    out.SetLookAt(target, GetEyePosition(), CMatVector3(0.0f, 1.0f, 0.0f));
  }
  void GetViewMatrix(CMatMatrix44& out) const override {
    CMatMatrix43 camera;
    GetCameraTransform(camera);
    out = camera.Inverse().ToMatrix44();
  }
  void AddYaw(float delta) { yaw = std::fmod(yaw + delta, 6.2831855f); }
  void SetDistance(float d) { distance = d < minDistance ? minDistance : d; }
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
