/*
 * Derives corners, distances, enclosing boxes, screen rectangles and plane cuts from a box's two
 * extreme corners. Mapping, projection and plane cutting all start from GetCorners, whose
 * numbering the edge table shares. Transformed and Rotated differ only in the function applied to
 * each corner before the results are enclosed again.
 */
#include "glowcraft/math/CMatBox.h"

#include <cmath>

#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatMatrix44.h"
#include "glowcraft/math/CMatPlane.h"
#include "glowcraft/math/CMatRect.h"

namespace glowcraft {

namespace {

// Per axis: lo takes c when lo > c, hi takes c when c > hi.
void WidenBoxBounds(CMatVector3& lo, CMatVector3& hi, const CMatVector3& c) {
  // The two bounds are tested independently, so one point can move both. A NaN coordinate fails
  // both comparisons and leaves that axis as it was.
  if (lo.x > c.x) lo.x = c.x;
  if (c.x > hi.x) hi.x = c.x;
  if (lo.y > c.y) lo.y = c.y;
  if (c.y > hi.y) hi.y = c.y;
  if (lo.z > c.z) lo.z = c.z;
  if (c.z > hi.z) hi.z = c.z;
}

// All eight corners are needed because a rotation can make any of them the new extreme. They are
// copied first and out is written last, so out may be the source box itself.
template <typename Map>
CMatBox& BoxAroundMappedCorners(const CMatBox& box, CMatBox& out, Map map) {
  CMatVector3 corners[8];
  box.GetCorners(corners);
  CMatVector3 lo = map(corners[0]);
  CMatVector3 hi = lo;
  for (int i = 1; i < 8; ++i) WidenBoxBounds(lo, hi, map(corners[i]));
  out = CMatBox(lo, hi);
  return out;
}

constexpr int kBoxEdges[12][2] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 5}, {2, 3},
                                  {2, 6}, {3, 7}, {4, 5}, {4, 7}, {5, 6}, {6, 7}};

float ClampToRange(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// kBoxEdges refers to corners by these numbers, so a change of order here must be made there too.
void CMatBox::GetCorners(CMatVector3 (&out)[8]) const {
  out[0] = {min.x, min.y, min.z};
  out[1] = {min.x, max.y, min.z};
  out[2] = {max.x, max.y, min.z};
  out[3] = {max.x, min.y, min.z};
  out[4] = {min.x, min.y, max.z};
  out[5] = {min.x, max.y, max.z};
  out[6] = {max.x, max.y, max.z};
  out[7] = {max.x, min.y, max.z};
}

CMatVector3& CMatBox::GetCenter(CMatVector3& out) const {
  out = (max + min) * 0.5f;
  return out;
}

void CMatBox::Extend(const CMatVector3& p) { WidenBoxBounds(min, max, p); }

CMatVector3& CMatBox::Clamp(CMatVector3& out, const CMatVector3& p) const {
  out = {ClampToRange(p.x, min.x, max.x), ClampToRange(p.y, min.y, max.y), ClampToRange(p.z, min.z, max.z)};
  return out;
}

CMatVector3& CMatBox::NearestCorner(CMatVector3& out, const CMatVector3& p) const {
  CMatVector3 centre, clamped;
  GetCenter(centre);
  Clamp(clamped, p);
  // For a box spanning 0 to 4 on x, a point at 1 picks 0, while one at 2 ties with the centre and
  // picks 4.
  out = {centre.x > clamped.x ? min.x : max.x, centre.y > clamped.y ? min.y : max.y,
         centre.z > clamped.z ? min.z : max.z};
  return out;
}

float CMatBox::DistanceToPoint(const CMatVector3& p) const {
  CMatVector3 centre;
  GetCenter(centre);
  const CMatVector3 d = p - centre;
  // r starts as the offset from the centre and loses, axis by axis, the part the box covers. With
  // half extent 2, an offset of 5 leaves 3, -5 leaves -3 and 1 leaves 0. On a flat axis e stays
  // zero, so nothing is taken away.
  CMatVector3 r = d;
  for (int axis = 0; axis < 3; ++axis) {
    const float half = (max[axis] - min[axis]) * 0.5f;
    CMatVector3 e{axis == 0 ? half : 0.0f, axis == 1 ? half : 0.0f, axis == 2 ? half : 0.0f};
    const float h = e.Length();
    if (h > 1.1920929e-7f) e = e / h;
    const float g = e.Dot(d);
    if (g <= -h) {
      r = r + e * h;
    } else if (g < h) {
      r = r - e * g;
    } else {
      r = r - e * h;
    }
  }
  return r.Length();
}

CMatBox& CMatBox::Transformed(CMatBox& out, const CMatMatrix34& m) const {
  return BoxAroundMappedCorners(*this, out, [&m](const CMatVector3& c) {
    CMatVector3 mapped;
    return m.TransformPoint(mapped, c);
  });
}

CMatBox& CMatBox::Rotated(CMatBox& out, const CMatMatrix33& m) const {
  return BoxAroundMappedCorners(*this, out, [&m](const CMatVector3& c) { return m.Apply(c); });
}

CMatRect& CMatBox::ProjectToRect(CMatRect& out, const CMatMatrix44& m) const {
  CMatVector3 corners[8];
  GetCorners(corners);
  float loX = 0, loY = 0, hiX = 0, hiY = 0;
  for (int i = 0; i < 8; ++i) {
    const CMatVector3& c = corners[i];
    const float x = c.x * m.m[0][0] + c.y * m.m[1][0] + c.z * m.m[2][0] + m.m[3][0];
    const float y = c.x * m.m[0][1] + c.y * m.m[1][1] + c.z * m.m[2][1] + m.m[3][1];
    const float w = c.x * m.m[0][3] + c.y * m.m[1][3] + c.z * m.m[2][3] + m.m[3][3];
    const float px = x / w;
    const float py = y / w;
    // The first corner seeds the bounds; starting from the zeros would wrongly pull the origin
    // into the rectangle.
    if (i == 0) {
      loX = hiX = px;
      loY = hiY = py;
      continue;
    }
    if (loX > px) loX = px;
    if (px > hiX) hiX = px;
    if (loY > py) loY = py;
    if (py > hiY) hiY = py;
  }
  out = CMatRect(loX, loY, hiX - loX, hiY - loY);
  out.Normalize();
  return out;
}

unsigned CMatBox::IntersectPlane(const CMatPlane& plane, CMatVector3 (&out)[6]) const {
  CMatVector3 corners[8];
  GetCorners(corners);
  unsigned n = 0;
  for (const auto& edge : kBoxEdges) {
    if (n >= 6) break;
    const CMatVector3& a = corners[edge[0]];
    const CMatVector3 toB = corners[edge[1]] - a;
    // dir has unit length, so t is a distance along the edge and is compared with length, not with
    // 1. For an edge rising from z = 0 to 4 and the plane z = 1, num and den are both 1 and t is
    // 1.
    const float length = toB.Length();
    const CMatVector3 dir = toB / length;
    const float den = plane.normal.Dot(dir);
    const float num = -(plane.normal.Dot(a) + plane.d);
    const float t = num / den;
    // A zero-length edge gives a NaN direction, which fails every test here.
    if (!(t >= -1e-7f && t < length + 1e-5f && std::fabs(den) > 1e-5f)) continue;
    const CMatVector3 point = a + dir * t;
    bool seen = false;
    // A plane through a corner meets several edges at the same point; points closer than about
    // 0.0003 to one already kept are dropped.
    for (unsigned k = 0; k < n && !seen; ++k) seen = (out[k] - point).LengthSquared() < 1e-7f;
    if (!seen) out[n++] = point;
  }
  return n;
}

}  // namespace glowcraft
