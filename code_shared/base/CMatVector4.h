// Four-component float vector: homogeneous points (w = 1) and packed plane or colour values.
// A plain record of four floats, copied by value.
#pragma once

struct CMatVector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr CMatVector4() = default;
  constexpr CMatVector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  constexpr CMatVector4(const CMatVector4&) = default;
  constexpr CMatVector4& operator=(const CMatVector4&) = default;

  constexpr void Set(float ax, float ay, float az, float aw) {
    x = ax;
    y = ay;
    z = az;
    w = aw;
  }
  constexpr void Assign(const CMatVector4& o) { *this = o; }
  constexpr float GetW() const { return w; }

  constexpr CMatVector4 operator+(const CMatVector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr CMatVector4 operator-(const CMatVector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr CMatVector4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
  constexpr bool operator==(const CMatVector4&) const = default;
  constexpr float Dot(const CMatVector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};
