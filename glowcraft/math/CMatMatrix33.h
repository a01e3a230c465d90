// A 3x3 matrix of the library's mathematics: three rows, rotation and scale. A row vector v maps to v * M.
#pragma once

#include <cstdint>

#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatMatrix33 {
  float m[3][3];

  constexpr CMatVector3 Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  // v * this.
  constexpr CMatVector3 Apply(const CMatVector3& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
  }
  // out = a * b: first a, then b. out may be a or b.
  static CMatMatrix33& Product(CMatMatrix33& out, const CMatMatrix33& a, const CMatMatrix33& b);

  // Rotation about axis 0 (X), 1 (Y) or 2 (Z); any other axis gives the identity.
  static CMatMatrix33& FromAxisRotation(CMatMatrix33& out, int32_t axis, float angle);
  // The same with the turn about Y the other way.
  static CMatMatrix33& FromAxisRotationYNeg(CMatMatrix33& out, int32_t axis, float angle);
  // Rx(angles.x) * Ry(angles.y) * Rz(angles.z): turned about X first, then Y, then Z.
  static CMatMatrix33& FromEulerAngles(CMatMatrix33& out, const CMatVector3& angles);
  static CMatMatrix33& FromEulerAnglesYNeg(CMatMatrix33& out, const CMatVector3& angles);
  // The angles FromEulerAngles turns into m; near a pitch of +-pi/2 the turn about X takes the one about Z.
  static CMatVector3& ToEulerAngles(CMatVector3& out, const CMatMatrix33& m);
  // Rotation by angle about axis; a rotation only for a unit axis.
  static CMatMatrix33& FromAxisAngle(CMatMatrix33& out, const CMatVector3& axis, float angle);
  // Turns every row about axis in place.
  void RotateAxisAngle(const CMatVector3& axis, float angle);
  static CMatMatrix33& FromScale(CMatMatrix33& out, float x, float y, float z);

  static const CMatMatrix33 Zero;
  static const CMatMatrix33 One;
  static const CMatMatrix33 Identity;
  static const CMatMatrix33 HalfPiDiagonal;
};

inline constexpr CMatMatrix33 CMatMatrix33::Zero{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
inline constexpr CMatMatrix33 CMatMatrix33::One{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
inline constexpr CMatMatrix33 CMatMatrix33::Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline constexpr CMatMatrix33 CMatMatrix33::HalfPiDiagonal{
    {{MAT_HALF_PI, 0, 0}, {0, MAT_HALF_PI, 0}, {0, 0, MAT_HALF_PI}}};

class CBaseStreamIn;
// Three rows of three floats in the stream's byte order; a matrix not wholly present is left as it was.
CBaseStreamIn& operator>>(CBaseStreamIn& in, CMatMatrix33& m);

}  // namespace glowcraft
