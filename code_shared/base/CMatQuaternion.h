// Rotation quaternion (x, y, z, w), the identity by default; a plain record for stored orientations.
#pragma once

struct CMatQuaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr CMatQuaternion() = default;
  constexpr CMatQuaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  constexpr bool operator==(const CMatQuaternion&) const = default;
};
