// A 4x4 projective matrix of the library's mathematics: four rows; a row vector v maps to v * M.
#pragma once

namespace glowcraft {

struct CMatMatrix44 {
  float m[4][4];

  // Expansion along row 0 over the cofactors.
  float Determinant() const;
  // The transposed cofactors times 1 / Determinant; a singular matrix gives infinities or NaNs.
  CMatMatrix44& Inverse(CMatMatrix44& out) const;

  static const CMatMatrix44 Zero;
  static const CMatMatrix44 One;
  static const CMatMatrix44 Identity;
};

inline constexpr CMatMatrix44 CMatMatrix44::Zero{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
inline constexpr CMatMatrix44 CMatMatrix44::One{{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
inline constexpr CMatMatrix44 CMatMatrix44::Identity{
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace glowcraft
