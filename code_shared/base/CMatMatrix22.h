// 2x2 float matrix: rotations of 2D row vectors (v' = v x M), for interface and map drawing.
#pragma once

#include <cmath>

#include "code_shared/base/CMatVector2.h"

struct CMatMatrix22 {
  float m00 = 1.0f;
  float m01 = 0.0f;
  float m10 = 0.0f;
  float m11 = 1.0f;

  // The identity.
  constexpr CMatMatrix22() = default;
  constexpr CMatMatrix22(float a00, float a01, float a10, float a11)
      : m00(a00), m01(a01), m10(a10), m11(a11) {}
  constexpr bool operator==(const CMatMatrix22&) const = default;

  // Rows (cos, -sin), (sin, cos).
  static CMatMatrix22 FromRotation(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {c, -s, s, c};
  }
};

// v x m.
constexpr CMatVector2 TransformVector2(const CMatMatrix22& m, const CMatVector2& v) {
  return {v.x * m.m00 + v.y * m.m10, v.x * m.m01 + v.y * m.m11};
}
