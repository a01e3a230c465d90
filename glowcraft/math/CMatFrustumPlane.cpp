/*
 * Packs the signs of a plane's normal into a three-bit corner number, and solves for the point
 * shared by three planes.
 */
#include "glowcraft/math/CMatFrustumPlane.h"

namespace glowcraft {

uint32_t CMatFrustumPlane::ComputeCornerSelector() {
  const CMatVector3& n = plane.normal;
  // A normal of (1, -2, 0) gives 4 + 0 + 1 = 5. The stored value goes stale when the plane
  // changes, until this runs again.
  cornerSelector = (n.x >= 0.0f ? 4u : 0u) + (n.y >= 0.0f ? 2u : 0u) + (n.z >= 0.0f ? 1u : 0u);
  return cornerSelector;
}

void CMatFrustumPlane::SetCornerSelector() {
  plane = CMatPlane();
  ComputeCornerSelector();
}

CMatVector3& IntersectPlanes(CMatVector3& out, const CMatPlane& plane1, const CMatPlane& plane2,
                             const CMatPlane& plane3) {
  const CMatVector3& a = plane1.normal;
  const CMatVector3& b = plane2.normal;
  const CMatVector3& c = plane3.normal;
  const CMatVector3 bc = b.Cross(c);
  const float r = 1.0f / a.Dot(bc);
  CMatVector3 sum = bc * -plane1.d;
  sum = sum - c.Cross(a) * plane2.d;
  sum = sum - a.Cross(b) * plane3.d;
  out = sum * r;
  return out;
}

}  // namespace glowcraft
