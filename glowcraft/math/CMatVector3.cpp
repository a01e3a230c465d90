/*
 * Converts between directions and yaw and pitch, builds perpendiculars and wraps triples of
 * angles.
 */
#include "glowcraft/math/CMatVector3.h"

#include "glowcraft/math/CMatAngle.h"

namespace glowcraft {

CMatVector3& CMatVector3::FromAngles(CMatVector3& out, float yaw, float pitch) {
  const float cosPitch = std::cos(pitch);
  out = {cosPitch * std::cos(yaw), std::sin(pitch), cosPitch * std::sin(yaw)};
  return out;
}

// The yaw is not the one FromAngles takes: FromAngles(0, 0) gives (1, 0, 0), whose yaw here is pi
// / 2.
void CMatVector3::ToAngles(float& yaw, float& pitch) const {
  yaw = std::atan2(x, z);
  pitch = std::asin(y / Length());
}

CMatVector3& CMatVector3::Perpendicular(CMatVector3& out, const CMatVector3& v) {
  const float xx = v.x * v.x;
  const float yy = v.y * v.y;
  const float zz = v.z * v.z;
  // The component left out is chosen by comparing squares; out may be v itself.
  const int chosen = yy > xx ? (xx < zz ? 0 : 2) : (yy < zz ? 1 : 2);
  const CMatVector3 source = v;
  // The smallest square marks the component dropped, so the two larger ones survive: (1, 2, 3)
  // gives (0, 3, -2).
  if (chosen == 0) {
    out = {0.0f, source.z, -source.y};
  } else if (chosen == 1) {
    out = {-source.z, 0.0f, source.x};
  } else {
    out = {source.y, -source.x, 0.0f};
  }
  return out;
}

void CMatVector3::WrapAngles() {
  x = WrapAngle(x);
  y = WrapAngle(y);
  z = WrapAngle(z);
}

}  // namespace glowcraft
