/*
 * Builds rotation matrices from axes and angles, recovers the angles, and moves the nine floats to
 * and from streams. The builders share one sign convention for row vectors, and ToEulerAngles
 * relies on the x, y, z product order of FromEulerAngles, so these must change together.
 */
#include "code_shared/base/CMatMatrix33.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"

CMatMatrix33 CMatMatrix33::FromAxisRotation(int axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  switch (axis) {
    case 0:
      return {{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}};
    case 1:
      return {{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}};
    case 2:
      return {{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
    default:
      return {};
  }
}

CMatMatrix33 CMatMatrix33::FromAxisAngle(const CMatVector3& a, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // The axis must not be zero, as its squared length divides here. Axis (1, 0, 0) gives the same
  // rows as case 0 of FromAxisRotation.
  const float k = (1.0f - c) / a.LengthSquared();
  return {{k * a.x * a.x + c, k * a.x * a.y - a.z * s, k * a.x * a.z + a.y * s},
          {k * a.y * a.x + a.z * s, k * a.y * a.y + c, k * a.y * a.z - a.x * s},
          {k * a.z * a.x - a.y * s, k * a.z * a.y + a.x * s, k * a.z * a.z + c}};
}

CMatMatrix33 CMatMatrix33::FromEulerAngles(float x, float y, float z) {
  return FromAxisRotation(0, x) * FromAxisRotation(1, y) * FromAxisRotation(2, z);
}

CMatVector3 CMatMatrix33::ToEulerAngles() const {
  constexpr float kPole = 0.9999f * 1.5707964f;
  // Rounding can push the sine a little beyond 1 in a pure rotation; asin would then answer NaN.
  float sineY = row[0].z;
  if (sineY > 1.0f) sineY = 1.0f;
  if (sineY < -1.0f) sineY = -1.0f;
  const float y = std::asin(sineY);
  if (y > -kPole && y < kPole) return {std::atan2(-row[1].z, row[2].z), y, std::atan2(-row[0].y, row[0].x)};
  // At the pole cos y vanishes and only x + z can be recovered, or x - z at the lower one: x = 0.3
  // and z = 0.2 come back as 0.5 or 0.1, with z = 0.
  if (y >= kPole) return {std::atan2(row[1].x, row[1].y), y, 0.0f};
  return {-std::atan2(row[1].x, row[1].y), y, 0.0f};
}

bool CMatMatrix33::Read(CBaseStreamIn& in) {
  float v[9];
  for (float& f : v) {
    if (!in.Read(&f, sizeof(f))) return false;
    if (in.GetSwap()) ByteSwap(&f, sizeof(f));
  }
  for (int i = 0; i < 3; ++i) row[i] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
  return true;
}

void CMatMatrix33::Write(CBaseStreamOut& out) const {
  for (const CMatVector3& r : row) out << r.x << r.y << r.z;
}
