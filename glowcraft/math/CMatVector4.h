// A 4-vector of the library's mathematics: a row of a 4x4 matrix or a shader constant.
#pragma once

namespace glowcraft {

struct CMatVector4 {
  float x, y, z, w;

  // Leaves the fields unset.
  CMatVector4() = default;
  constexpr CMatVector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  constexpr CMatVector4(const CMatVector4& v) = default;
  constexpr CMatVector4& operator=(const CMatVector4& v) = default;

  // Component 0 to 3; any other index reads w rather than memory beside the vector.
  constexpr float operator[](int index) const {
    return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
  }

  static const CMatVector4 Zero;
};

inline constexpr CMatVector4 CMatVector4::Zero{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace glowcraft
