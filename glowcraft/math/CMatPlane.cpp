#include "glowcraft/math/CMatPlane.h"

namespace glowcraft {

namespace {

// 2^-23: a vector no longer than this keeps its length rather than be divided by almost nothing.
constexpr float kPlaneMinLength = 1.1920929e-7f;

CMatVector3 NormalizedIfLong(const CMatVector3& v) {
  const float length = v.Length();
  if (length > kPlaneMinLength) return v * (1.0f / length);
  return v;
}

}  // namespace

void CMatPlane::FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2) {
  const CMatVector3 u = NormalizedIfLong(p1 - p0);
  const CMatVector3 v = NormalizedIfLong(p2 - p0);
  normal = NormalizedIfLong(u.Cross(v));
  d = -normal.Dot(p0);
}

float CMatPlane::Distance(const CMatVector3& point) const {
  const float xy = normal.x * point.x + normal.y * point.y;
  const float xyz = xy + normal.z * point.z;
  return xyz + d;
}

int CMatPlane::ClassifyPoint(const CMatVector3& point) const {
  const float distance = Distance(point);
  if (distance < 0.0f) return 2;
  if (distance > 0.0f) return 1;
  return 0;
}

}  // namespace glowcraft
