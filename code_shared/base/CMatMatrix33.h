// 3x3 float matrix: rotations and scales of row vectors (v' = v x M), so row i is the image of axis i.
// A plain record of three CMatVector3 rows; stored in streams as nine floats row by row.
#pragma once

#include "code_shared/base/CMatVector3.h"

class CBaseStreamIn;
class CBaseStreamOut;

struct CMatMatrix33 {
  CMatVector3 row[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

  // The identity.
  constexpr CMatMatrix33() = default;
  constexpr CMatMatrix33(const CMatVector3& r0, const CMatVector3& r1, const CMatVector3& r2)
      : row{r0, r1, r2} {}
  constexpr CMatMatrix33(const CMatMatrix33&) = default;
  constexpr CMatMatrix33& operator=(const CMatMatrix33&) = default;
  constexpr bool operator==(const CMatMatrix33&) const = default;

  static constexpr CMatMatrix33 Identity() { return {}; }

  constexpr float Get(int i, int j) const {
    const CMatVector3& r = row[i];
    return j == 0 ? r.x : (j == 1 ? r.y : r.z);
  }

  // v x M = v.x row0 + v.y row1 + v.z row2.
  constexpr CMatVector3 Transform(const CMatVector3& v) const {
    return {v.x * row[0].x + v.y * row[1].x + v.z * row[2].x,
            v.x * row[0].y + v.y * row[1].y + v.z * row[2].y,
            v.x * row[0].z + v.y * row[1].z + v.z * row[2].z};
  }

  // Inverse of Transform for matrices whose rows are orthogonal and of equal length (rotation with a
  // uniform scale): (v . row0, v . row1, v . row2) / |row0|^2.
  constexpr CMatVector3 InverseTransform(const CMatVector3& v) const {
    const float scale = row[0].LengthSquared();
    return {v.Dot(row[0]) / scale, v.Dot(row[1]) / scale, v.Dot(row[2]) / scale};
  }

  constexpr CMatMatrix33 Transposed() const {
    return {{row[0].x, row[1].x, row[2].x}, {row[0].y, row[1].y, row[2].y}, {row[0].z, row[1].z, row[2].z}};
  }

  // a x b: applying the result equals applying a, then b.
  constexpr CMatMatrix33 operator*(const CMatMatrix33& b) const {
    return {b.Transform(row[0]), b.Transform(row[1]), b.Transform(row[2])};
  }

  static constexpr CMatMatrix33 FromScale(float x, float y, float z) {
    return {{x, 0.0f, 0.0f}, {0.0f, y, 0.0f}, {0.0f, 0.0f, z}};
  }
  // Rotation about axis 0 (x), 1 (y) or 2 (z) by angle radians; any other axis gives the identity.
  static CMatMatrix33 FromAxisRotation(int axis, float angle);
  // Rotation about a unit axis by angle radians (only the symmetric part is divided by |axis|^2).
  static CMatMatrix33 FromAxisAngle(const CMatVector3& axis, float angle);
  // Rotates about x first, then y, then z.
  static CMatMatrix33 FromEulerAngles(float x, float y, float z);
  // The x, y, z angles of a rotation built by FromEulerAngles; near the poles x absorbs the z rotation.
  // Never NaN, also when rounding pushes the sine of y slightly beyond 1.
  CMatVector3 ToEulerAngles() const;

  // Nine floats, row by row, in the stream's byte order. Read leaves the matrix unchanged when the
  // stream runs short and answers false.
  bool Read(CBaseStreamIn& in);
  void Write(CBaseStreamOut& out) const;
};

// Row vector times matrix.
constexpr CMatVector3 operator*(const CMatVector3& v, const CMatMatrix33& m) { return m.Transform(v); }
