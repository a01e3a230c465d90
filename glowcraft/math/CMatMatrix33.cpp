/*
 * Builds rotation and scale matrices for row vectors, multiplies them, recovers Euler angles and
 * reads a matrix from a stream. The single-axis rotations share one helper that takes a sign for
 * the Y turn, and the Euler builders chain three of its results through the product. Angles are in
 * radians.
 */
#include "glowcraft/math/CMatMatrix33.h"

#include <cmath>

#include "glowcraft/base/CBaseStream.h"

namespace glowcraft {

namespace {

CMatMatrix33& AxisRotation(CMatMatrix33& out, int32_t axis, float angle, float ySign) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  switch (axis) {
    case 0:
      out = {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
      break;
    case 1:
      // With ySign 1 the Y turn has the same handedness as the X and Z turns; -1 flips both sines,
      // which is the rotation by -angle.
      out = {{{c, 0, ySign * s}, {0, 1, 0}, {-ySign * s, 0, c}}};
      break;
    case 2:
      out = {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
      break;
    default:
      out = CMatMatrix33::Identity;
      break;
  }
  return out;
}

CMatMatrix33& EulerProduct(CMatMatrix33& out, const CMatVector3& angles, float ySign) {
  CMatMatrix33 rx, ry, rz;
  AxisRotation(rx, 0, angles.x, ySign);
  AxisRotation(ry, 1, angles.y, ySign);
  AxisRotation(rz, 2, angles.z, ySign);
  CMatMatrix33::Product(out, rx, ry);
  return CMatMatrix33::Product(out, out, rz);
}

}  // namespace

CMatMatrix33& CMatMatrix33::Product(CMatMatrix33& out, const CMatMatrix33& a, const CMatMatrix33& b) {
  // Filled apart from out, since EulerProduct passes out as the left factor too and later sums
  // still need its old elements.
  CMatMatrix33 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  out = r;
  return out;
}

CMatMatrix33& CMatMatrix33::FromAxisRotation(CMatMatrix33& out, int32_t axis, float angle) {
  return AxisRotation(out, axis, angle, 1.0f);
}

CMatMatrix33& CMatMatrix33::FromAxisRotationYNeg(CMatMatrix33& out, int32_t axis, float angle) {
  return AxisRotation(out, axis, angle, -1.0f);
}

CMatMatrix33& CMatMatrix33::FromEulerAngles(CMatMatrix33& out, const CMatVector3& angles) {
  return EulerProduct(out, angles, 1.0f);
}

CMatMatrix33& CMatMatrix33::FromEulerAnglesYNeg(CMatMatrix33& out, const CMatVector3& angles) {
  return EulerProduct(out, angles, -1.0f);
}

CMatVector3& CMatMatrix33::ToEulerAngles(CMatVector3& out, const CMatMatrix33& m) {
  // Float error can carry m[0][2] of a rotation just past 1; asin would then give no pitch at all.
  // A NaN stays NaN and takes the last branch.
  float sinPitch = m.m[0][2];
  if (sinPitch > 1.0f) {
    sinPitch = 1.0f;
  } else if (sinPitch < -1.0f) {
    sinPitch = -1.0f;
  }
  const float y = std::asin(sinPitch);
  const float limit = MAT_HALF_PI * 0.9999f;
  out = CMatVector3::Zero;
  out.y = y;
  if (-limit < y && y < limit) {
    // For a product Rx * Ry * Rz these elements are sin x and cos x times cos y. Inside the limit
    // cos y is positive, so atan2 cancels it and keeps the quadrant.
    out.x = std::atan2(-m.m[1][2], m.m[2][2]);
    out.z = std::atan2(-m.m[0][1], m.m[0][0]);
  } else if (y <= -limit) {
    out.x = -std::atan2(m.m[1][0], m.m[1][1]);
  } else {
    // At a pitch of pi/2 these two elements are the sine and cosine of x + z, so the separate
    // turns cannot be told apart: x = 0.3 and z = 0.2 come back as x = 0.5 and z = 0. At -pi/2 the
    // branch above yields x - z in the same way.
    out.x = std::atan2(m.m[1][0], m.m[1][1]);
  }
  return out;
}

CMatMatrix33& CMatMatrix33::FromAxisAngle(CMatMatrix33& out, const CMatVector3& u, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Only the cosine part is divided by the squared length; the sine terms still grow with the
  // axis, hence the need for a unit one. A zero axis produces NaNs.
  const float t = (1.0f - c) / u.Dot(u);
  out = {{{c + t * u.x * u.x, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y},
          {t * u.x * u.y + s * u.z, c + t * u.y * u.y, t * u.y * u.z - s * u.x},
          {t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, c + t * u.z * u.z}}};
  return out;
}

void CMatMatrix33::RotateAxisAngle(const CMatVector3& u, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float uu = u.Dot(u);
  for (auto& row : m) {
    const CMatVector3 v{row[0], row[1], row[2]};
    // Using v x u, not u x v, gives the same sense of turn as FromAxisAngle, so the result equals
    // this matrix times that rotation.
    const CMatVector3 turned = v * c + u * ((1.0f - c) * (v.Dot(u) / uu)) + v.Cross(u) * s;
    row[0] = turned.x;
    row[1] = turned.y;
    row[2] = turned.z;
  }
}

CMatMatrix33& CMatMatrix33::FromScale(CMatMatrix33& out, float x, float y, float z) {
  out = {{{x, 0, 0}, {0, y, 0}, {0, 0, z}}};
  return out;
}

CBaseStreamIn& operator>>(CBaseStreamIn& in, CMatMatrix33& m) {
  // All 36 bytes are required up front, so a short stream is not read from and no half-filled
  // matrix results.
  if (in.Remaining() < static_cast<int64_t>(sizeof(m.m))) return in;
  for (auto& row : m.m)
    for (float& value : row) in >> value;
  return in;
}

}  // namespace glowcraft
