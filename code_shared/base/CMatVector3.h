// Three-component float vector: positions, directions and normals in world space (+y up).
// A plain record of three floats, copied by value; row vector, multiplied on the left of a matrix.
#pragma once

#include <cmath>

struct CMatVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr CMatVector3() = default;
  constexpr CMatVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  constexpr CMatVector3(const CMatVector3&) = default;
  constexpr CMatVector3& operator=(const CMatVector3&) = default;

  constexpr void Set(float ax, float ay, float az) {
    x = ax;
    y = ay;
    z = az;
  }
  constexpr void Clear() { x = y = z = 0.0f; }

  constexpr CMatVector3 operator+(const CMatVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr CMatVector3 operator-(const CMatVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr CMatVector3 operator-() const { return {-x, -y, -z}; }
  constexpr CMatVector3 operator*(float f) const { return {x * f, y * f, z * f}; }
  constexpr CMatVector3& operator+=(const CMatVector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr CMatVector3& operator-=(const CMatVector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr CMatVector3& operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  constexpr bool operator==(const CMatVector3&) const = default;

  // Flips the sign of each component in place.
  constexpr void Negate() {
    x = -x;
    y = -y;
    z = -z;
  }

  constexpr float Dot(const CMatVector3& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }

  // v / |v|; the zero vector stays zero.
  CMatVector3 Normalized() const {
    const float len = Length();
    if (len == 0.0f) return {};
    return {x / len, y / len, z / len};
  }

  static constexpr CMatVector3 Scaled(const CMatVector3& v, float f) { return v * f; }
  static constexpr CMatVector3 Cross(const CMatVector3& a, const CMatVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const CMatVector3& a, const CMatVector3& b) { return (a - b).Length(); }
  static constexpr CMatVector3 Lerp(const CMatVector3& a, const CMatVector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Unit direction of a yaw in the x-z plane and a pitch towards +y (radians).
  // x rows[0] + y rows[1] + z rows[2], for three rotation rows.
  static constexpr CMatVector3 TransformByRotation(const CMatVector3& v, const CMatVector3 rows[3]) {
    return rows[0] * v.x + rows[1] * v.y + rows[2] * v.z;
  }
  static CMatVector3 FromAngles(float yaw, float pitch) {
    const float cp = std::cos(pitch);
    return {std::cos(yaw) * cp, std::sin(pitch), std::sin(yaw) * cp};
  }
  // A vector at right angles to v, built from its two largest components (not normalised).
  static constexpr CMatVector3 Perpendicular(const CMatVector3& v) {
    const float xx = v.x * v.x;
    const float yy = v.y * v.y;
    const float zz = v.z * v.z;
    const float smaller = xx < yy ? xx : yy;
    if (!(zz > smaller)) return {v.y, -v.x, 0.0f};
    if (yy > xx) return {0.0f, v.z, -v.y};
    return {-v.z, 0.0f, v.x};
  }
};

constexpr CMatVector3 operator*(float f, const CMatVector3& v) { return v * f; }
constexpr float Dot(const CMatVector3& a, const CMatVector3& b) { return a.Dot(b); }
constexpr CMatVector3 Cross(const CMatVector3& a, const CMatVector3& b) { return CMatVector3::Cross(a, b); }
