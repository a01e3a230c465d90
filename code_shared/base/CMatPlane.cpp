/*
 * Builds a plane from three points and classifies a box by testing its corners until both sides of
 * the plane have been seen.
 */
#include "code_shared/base/CMatPlane.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

CMatVector3 NormalizedIfLong(const CMatVector3& v) {
  const float len = v.Length();
  return len > kEpsilon ? CMatVector3(v.x / len, v.y / len, v.z / len) : v;
}

}  // namespace

CMatPlane CMatPlane::FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2) {
  const CMatVector3 u = NormalizedIfLong(p1 - p0);
  const CMatVector3 v = NormalizedIfLong(p2 - p0);
  // Normalising the edges first keeps small triangles usable: perpendicular edges of 0.0001 would
  // give a cross product of 1e-8, below kEpsilon.
  const CMatVector3 n = NormalizedIfLong(CMatVector3::Cross(u, v));
  return {n, -n.Dot(p0)};
}

int CMatPlane::ClassifyBox(const CMatBox& box) const {
  bool behind = false;
  bool notBehind = false;
  for (int i = 0; i < 8; ++i) {
    if (Distance(box.GetCorner(i)) < 0.0f) {
      behind = true;
    } else {
      notBehind = true;
    }
    if (behind && notBehind) return kMatIntersecting;
  }
  return behind ? kMatOutside : kMatInside;
}
