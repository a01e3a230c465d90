// 4x4 float matrix: view and projection transforms of homogeneous row vectors, v' = (x, y, z, w) x M.
// A plain record of four rows of four floats.
#pragma once

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"

struct CMatMatrix44 {
  float m[4][4] = {
      {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

  // The identity.
  constexpr CMatMatrix44() = default;
  constexpr CMatMatrix44(const CMatMatrix44&) = default;
  constexpr CMatMatrix44& operator=(const CMatMatrix44&) = default;
  constexpr bool operator==(const CMatMatrix44&) const = default;

  static constexpr CMatMatrix44 Identity() { return {}; }

  constexpr CMatVector4 Transform(const CMatVector4& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
            v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
  }
  // (p, 1) x M.
  constexpr CMatVector4 TransformPoint(const CMatVector3& p) const {
    return Transform({p.x, p.y, p.z, 1.0f});
  }

  // a x b: applying the result equals applying a, then b.
  constexpr CMatMatrix44 operator*(const CMatMatrix44& b) const {
    CMatMatrix44 r;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
      }
    }
    return r;
  }

  constexpr CMatMatrix44 Transposed() const {
    CMatMatrix44 r;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    }
    return r;
  }

  constexpr void Transpose(CMatMatrix44& out) const { out = Transposed(); }

  // The general inverse by cofactors over the determinant. A singular matrix is not detected: the
  // result then holds infinities or NaN.
  CMatMatrix44 Inverse() const;
};

constexpr CMatVector4 operator*(const CMatVector4& v, const CMatMatrix44& m) { return m.Transform(v); }
