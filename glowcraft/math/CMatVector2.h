// A 2-D vector of the library's mathematics.
#pragma once

namespace glowcraft {

struct CMatVector2 {
  float x, y;

  // Leaves the fields unset.
  CMatVector2() = default;
  constexpr CMatVector2(float ax, float ay) : x(ax), y(ay) {}
  constexpr CMatVector2& operator=(const CMatVector2& v) = default;
  constexpr CMatVector2(const CMatVector2& v) = default;

  static const CMatVector2 Zero;
  static const CMatVector2 UnitX;
  static const CMatVector2 UnitY;
};

inline constexpr CMatVector2 CMatVector2::Zero{0.0f, 0.0f};
inline constexpr CMatVector2 CMatVector2::UnitX{1.0f, 0.0f};
inline constexpr CMatVector2 CMatVector2::UnitY{0.0f, 1.0f};

}  // namespace glowcraft
