// A 3-D vector of the library's mathematics: a point, a direction or a triple of angles (radians). Row
// vectors stand on the left of a matrix.
#pragma once

#include <cmath>

namespace glowcraft {

struct CMatVector3 {
  float x, y, z;

  // Leaves the fields unset.
  CMatVector3() = default;
  constexpr CMatVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr CMatVector3 operator+(const CMatVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr CMatVector3 operator-(const CMatVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr CMatVector3 operator*(float f) const { return {x * f, y * f, z * f}; }
  constexpr CMatVector3 operator/(float f) const { return {x / f, y / f, z / f}; }
  constexpr float Dot(const CMatVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  constexpr CMatVector3 Cross(const CMatVector3& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  constexpr float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSquared()); }

  // (cos pitch cos yaw, sin pitch, cos pitch sin yaw): yaw turns from +X towards +Z.
  static CMatVector3& FromAngles(CMatVector3& out, float yaw, float pitch);
  // yaw = atan2(x, z), turning from +Z towards +X; pitch = asin(y / |this|).
  void ToAngles(float& yaw, float& pitch) const;
  // A vector at right angles to v, not normalised; ties go to z before y and to y before x.
  static CMatVector3& Perpendicular(CMatVector3& out, const CMatVector3& v);
  // WrapAngle on each component.
  void WrapAngles();

  static const CMatVector3 Zero;
};

inline constexpr CMatVector3 CMatVector3::Zero{0.0f, 0.0f, 0.0f};

}  // namespace glowcraft
