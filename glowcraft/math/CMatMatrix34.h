// An affine transform of the library's mathematics: three rotation rows R (rotation and scale), then the
// translation T; a point p maps to p * R + T.
#pragma once

#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatMatrix44;

struct CMatMatrix34 {
  CMatMatrix33 r;
  CMatVector3 t;

  CMatMatrix34() = default;
  constexpr CMatMatrix34(const CMatMatrix33& rotation, const CMatVector3& translation)
      : r(rotation), t(translation) {}

  // p * R + T, each component summed x, y, z, then T.
  CMatVector3& TransformPoint(CMatVector3& out, const CMatVector3& p) const;
  // First b, then this: out.R = b.R * R, out.T = b.T * R + T. out may be this or b.
  CMatMatrix34& Multiply(CMatMatrix34& out, const CMatMatrix34& b) const;
  // The inverse of a rotation times a uniform scale, the scale taken from row 0.
  CMatMatrix34& Inverse(CMatMatrix34& out) const;
  // First b, then the inverse of this (the same uniform-scale inverse). out may be this or b.
  CMatMatrix34& Relative(CMatMatrix34& out, const CMatMatrix34& b) const;
  // Row 2 towards target, row 0 = up x row 2, row 1 = row 2 x row 0, all unit; T = position. An axis of
  // zero length stays zero.
  void LookAt(const CMatVector3& position, const CMatVector3& target, const CMatVector3& up);
  // Rows (R row i, 0) and (T, 1).
  static CMatMatrix44& ToMatrix44(CMatMatrix44& out, const CMatMatrix34& m);

  static const CMatMatrix34 Zero;
  static const CMatMatrix34 Identity;
};

inline constexpr CMatMatrix34 CMatMatrix34::Zero{CMatMatrix33::Zero, CMatVector3::Zero};
inline constexpr CMatMatrix34 CMatMatrix34::Identity{CMatMatrix33::Identity, CMatVector3::Zero};

}  // namespace glowcraft
