// Four-component float vector: homogeneous points (w = 1) and packed plane or colour values.
// A plain record of four floats, copied by value.
#pragma once

#include <cstdint>
#include <cstring>

#include "code_shared/base/CMatVector3.h"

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

  static constexpr CMatVector4 FromVector3(const CMatVector3& v) { return {v.x, v.y, v.z, 0.0f}; }
  // (x, y, z) and a 32-bit word stored bit for bit in the fourth place.
  static CMatVector4 FromVector3AndWord(const CMatVector3& v, uint32_t word) {
    CMatVector4 r(v.x, v.y, v.z, 0.0f);
    std::memcpy(&r.w, &word, sizeof(word));
    return r;
  }
  // Component 0..3; any other index gives w.
  constexpr float GetComponent(int index) const {
    return index == 0 ? x : index == 1 ? y : index == 2 ? z : w;
  }
};
