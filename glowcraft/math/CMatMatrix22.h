// A 2x2 matrix of the library's mathematics, stored row by row: a 2-D rotation.
#pragma once

namespace glowcraft {

struct CMatMatrix22 {
  float m[2][2];

  // Rows (cos a, -sin a), (sin a, cos a).
  static CMatMatrix22& FromRotation(CMatMatrix22& out, float angle);

  static const CMatMatrix22 Zero;
  static const CMatMatrix22 One;
  static const CMatMatrix22 Identity;
};

inline constexpr CMatMatrix22 CMatMatrix22::Zero{{{0.0f, 0.0f}, {0.0f, 0.0f}}};
inline constexpr CMatMatrix22 CMatMatrix22::One{{{1.0f, 1.0f}, {1.0f, 1.0f}}};
inline constexpr CMatMatrix22 CMatMatrix22::Identity{{{1.0f, 0.0f}, {0.0f, 1.0f}}};

}  // namespace glowcraft
