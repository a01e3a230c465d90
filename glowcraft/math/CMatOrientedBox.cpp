/*
 * Describes a transformed box by its centre and half-extent axes, tests a segment against it, and
 * derives face planes from a transformed cube. The segment test works from the segment's midpoint
 * and half direction, and reports a hit only when none of seven candidate axes separates the two.
 */
#include "glowcraft/math/CMatOrientedBox.h"

#include <cmath>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatRay.h"

namespace glowcraft {

CMatOrientedBox::CMatOrientedBox(const CMatBox& box, const CMatMatrix34& m) {
  axis0 = m.r.Row(0) * (box.max.x - box.min.x) * 0.5f;
  axis1 = m.r.Row(1) * (box.max.y - box.min.y) * 0.5f;
  axis2 = m.r.Row(2) * (box.max.z - box.min.z) * 0.5f;
  m.TransformPoint(centre, (box.min + box.max) * 0.5f);
}

CMatOrientedBoxHit& CMatOrientedBox::IntersectSegment(CMatOrientedBoxHit& out, const CMatRay& segment) const {
  out.hit = false;
  const CMatVector3 h = segment.direction * 0.5f;
  const CMatVector3 mid = segment.origin + h;
  const CMatVector3 v = centre - mid;
  const float d = h.Dot(v);
  const float e = h.Dot(h);
  const float f = std::fabs(h.Dot(axis0)) + std::fabs(h.Dot(axis1)) + std::fabs(h.Dot(axis2));
  // Both sides carry the same factor, the length of h, so the projections compare correctly
  // without a square root.
  if (std::fabs(d) > e + f) return out;
  // A segment from (0, 0, 0) along (4, 0, 0) and a unit half-extent box centred at (3, 0, 0) give
  // d = 2, e = 4, f = 2: entry 2 / 4 is x = 2 and exit 4 / 4 is x = 4.
  out.entry = (d + e - f) * 0.5f;
  out.exit = (d + e + f) * 0.5f;
  out.den = e;
  for (int i = 0; i < 3; ++i) {
    const CMatVector3& a = Axis(i);
    // The box's reach along a is taken as a.a alone, which holds because perpendicular axes add
    // nothing to it.
    if (std::fabs(a.Dot(v)) > std::fabs(a.Dot(a)) + std::fabs(a.Dot(h))) return out;
  }
  for (int i = 0; i < 3; ++i) {
    const CMatVector3 l = h.Cross(Axis(i));
    const CMatVector3& aj = Axis((i + 1) % 3);
    const CMatVector3& ak = Axis((i + 2) % 3);
    // l is perpendicular to both h and axis i, so only the other two axes contribute. If h is
    // parallel to axis i, l is zero and cannot separate.
    if (std::fabs(l.Dot(v)) > std::fabs(l.Dot(aj)) + std::fabs(l.Dot(ak))) return out;
  }
  out.hit = true;
  return out;
}

void BuildBoxPlanes(const CMatMatrix34& m, std::vector<CMatFrustumPlane>& planes) {
  // Corner k has x = +1 when bit 2 is set, y = +1 for bit 1, z = +1 for bit 0.
  CMatVector3 corners[8];
  for (int k = 0; k < 8; ++k) {
    const CMatVector3 cube((k & 4) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 1) ? 1.0f : -1.0f);
    m.TransformPoint(corners[k], cube);
  }
  static constexpr int kFaces[6][3] = {
      {0b000, 0b101, 0b100},  // y = -1
      {0b010, 0b111, 0b011},  // y = +1
      {0b000, 0b011, 0b001},  // x = -1
      {0b100, 0b111, 0b110},  // x = +1
      {0b000, 0b110, 0b010},  // z = -1
      {0b001, 0b111, 0b101},  // z = +1
  };
  planes.resize(6);
  for (int i = 0; i < 6; ++i) {
    // The order of the three corners fixes which way the normal points, so swapping two would turn
    // the face round.
    planes[i].plane.FromPoints(corners[kFaces[i][0]], corners[kFaces[i][1]], corners[kFaces[i][2]]);
    planes[i].ComputeCornerSelector();
  }
}

}  // namespace glowcraft
