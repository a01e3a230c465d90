/*
 * Computes the determinant and inverse of a 4x4 matrix from cofactors, each a signed 3x3
 * determinant. The determinant needs only those of row 0, while the inverse gathers all sixteen
 * and reuses row 0 of them for its divisor.
 */
#include "glowcraft/math/CMatMatrix44.h"

namespace glowcraft {

namespace {

// (-1)^(i+j) times the determinant of m without row i and column j.
float Cofactor44(const CMatMatrix44& m, int i, int j) {
  int rows[3], cols[3];
  for (int k = 0, r = 0, c = 0; k < 4; ++k) {
    // For i = 1 the kept rows are 0, 2 and 3; they stay in ascending order, which the checkerboard
    // sign at the end presumes.
    if (k != i) rows[r++] = k;
    if (k != j) cols[c++] = k;
  }
  auto at = [&](int a, int b) { return m.m[rows[a]][cols[b]]; };
  const float minor = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                      at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                      at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
  return (i + j) % 2 == 0 ? minor : -minor;
}

}  // namespace

float CMatMatrix44::Determinant() const {
  return m[0][0] * Cofactor44(*this, 0, 0) + m[0][1] * Cofactor44(*this, 0, 1) +
         m[0][2] * Cofactor44(*this, 0, 2) + m[0][3] * Cofactor44(*this, 0, 3);
}

CMatMatrix44& CMatMatrix44::Inverse(CMatMatrix44& out) const {
  // Every cofactor is taken before out is written, so out may be this matrix.
  CMatMatrix44 cofactors;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) cofactors.m[i][j] = Cofactor44(*this, i, j);
  const float det = m[0][0] * cofactors.m[0][0] + m[0][1] * cofactors.m[0][1] + m[0][2] * cofactors.m[0][2] +
                    m[0][3] * cofactors.m[0][3];
  const float reciprocal = 1.0f / det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = cofactors.m[j][i] * reciprocal;
  return out;
}

}  // namespace glowcraft
