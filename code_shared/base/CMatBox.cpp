/*
 * Computes bounds, distances, overlap tests, projections and plane cuts for an axis-aligned box.
 * Much of it works from the eight corners in GetCorner's order, which kEdges also relies on, so
 * changing that order means changing the edge table. Transforms move the corners and wrap a new
 * axis-aligned box around them, while the overlap tests compare min and max directly.
 */
#include "code_shared/base/CMatBox.h"

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatRay.h"
#include "code_shared/base/CMatRect.h"

namespace {

// The twelve edges as corner pairs, in the order every caller sees their crossings.
constexpr int kEdges[12][2] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 5}, {2, 3},
                               {2, 6}, {3, 7}, {4, 5}, {4, 7}, {5, 6}, {6, 7}};

// Starts from the first point, because a default box would add its own corners to the bounds.
CMatBox BoundsOf(const CMatVector3 (&points)[8]) {
  CMatBox box(points[0], points[0]);
  for (int i = 1; i < 8; ++i) box.Extend(points[i]);
  return box;
}

// Signed distance by which t lies outside [-h, h]. With h = 2, t = 5 gives 3, t = -3 gives -1 and
// t = 1 gives 0.
float AxisDistance(float t, float h) {
  if (t <= -h) return t + h;
  if (t >= h) return t - h;
  return 0.0f;
}

}  // namespace

void CMatBox::GetCorners(CMatVector3 out[8]) const {
  for (int i = 0; i < 8; ++i) out[i] = GetCorner(i);
}

void CMatBox::Extend(const CMatVector3& p) {
  if (p.x < min.x) min.x = p.x;
  if (p.y < min.y) min.y = p.y;
  if (p.z < min.z) min.z = p.z;
  if (p.x > max.x) max.x = p.x;
  if (p.y > max.y) max.y = p.y;
  if (p.z > max.z) max.z = p.z;
}

CMatVector3 CMatBox::Clamp(const CMatVector3& p) const {
  auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
  return {clamp(p.x, min.x, max.x), clamp(p.y, min.y, max.y), clamp(p.z, min.z, max.z)};
}

float CMatBox::Distance(const CMatVector3& p) const {
  const CMatVector3 t = p - GetCenter();
  const CMatVector3 h = (max - min) * 0.5f;
  // The signs vanish in the length: overshoots of 3, -4 and 0 give 5.
  return CMatVector3(AxisDistance(t.x, h.x), AxisDistance(t.y, h.y), AxisDistance(t.z, h.z)).Length();
}

CMatBox CMatBox::Transformed(const CMatMatrix43& m) const {
  CMatVector3 c[8];
  // After a rotation any corner can be the extreme one, so moving only min and max would not do.
  // The result can be larger than the turned box: a unit cube turned 45 degrees about z becomes
  // about 1.41 wide in x and y.
  for (int i = 0; i < 8; ++i) c[i] = m.TransformPoint(GetCorner(i));
  return BoundsOf(c);
}

CMatBox CMatBox::TransformedFast(const CMatMatrix33& m) const {
  CMatVector3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = m.Transform(GetCorner(i));
  return BoundsOf(c);
}

bool CMatBox::Intersects(const CMatBox& o) const {
  if (min.x > o.max.x || o.min.x > max.x) return false;
  if (min.y > o.max.y || o.min.y > max.y) return false;
  if (min.z > o.max.z || o.min.z > max.z) return false;
  return true;
}

int CMatBox::Classify(const CMatBox& o) const {
  if (!Intersects(o)) return kMatOutside;
  // The test is one-sided: a box that contains o, equals it or shares a face plane with it from
  // inside answers kMatIntersecting.
  if (min.x > o.min.x && min.y > o.min.y && min.z > o.min.z && o.max.x > max.x && o.max.y > max.y &&
      o.max.z > max.z) {
    return kMatInside;
  }
  return kMatIntersecting;
}

CMatRect CMatBox::ProjectToRect(const CMatMatrix44& m) const {
  CMatRect rect;
  for (int i = 0; i < 8; ++i) {
    const CMatVector4 h = m.TransformPoint(GetCorner(i));
    const float x = h.x / h.w;
    const float y = h.y / h.w;
    // The first corner sets all four sides, so the result does not depend on what CMatRect starts
    // with.
    if (i == 0) {
      rect.left = rect.right = x;
      rect.top = rect.bottom = y;
      continue;
    }
    if (x < rect.left) rect.left = x;
    if (x > rect.right) rect.right = x;
    if (y < rect.top) rect.top = y;
    if (y > rect.bottom) rect.bottom = y;
  }
  rect.Normalize();
  return rect;
}

// Treats each edge as a ray from its first corner and keeps crossings within the edge's length.
// Points come in kEdges order, not around the outline: a cut across x yields them in a zigzag, so
// a caller drawing a polygon has to sort them.
int CMatBox::IntersectPlane(const CMatPlane& plane, CMatVector3 out[6]) const {
  int count = 0;
  for (int e = 0; e < 12 && count < 6; ++e) {
    const CMatVector3 a = GetCorner(kEdges[e][0]);
    const CMatVector3 edge = GetCorner(kEdges[e][1]) - a;
    const float length = edge.Length();
    CMatRay ray;
    ray.Set(a, edge.Normalized());
    const CDspRayPlaneCrossing crossing = IntersectRayPlane(ray, plane);
    // An edge almost parallel to the plane has no single crossing. The negated comparison also
    // rejects NaN, as does the next one.
    if (!(std::fabs(crossing.denominator) > 1e-5f)) continue;
    const float t = crossing.numerator / crossing.denominator;
    // The direction has unit length, so t is a distance along the edge; the slack keeps crossings
    // that rounding pushes just past a corner.
    if (!(t >= -1e-7f && t < length + 1e-5f)) continue;
    const CMatVector3 p = a + ray.direction * t;
    bool duplicate = false;
    // A plane through a corner meets up to three edges there. The limit is on the squared
    // distance, so points closer than about 0.0003 count as one.
    for (int i = 0; i < count && !duplicate; ++i) duplicate = (out[i] - p).LengthSquared() < 1e-7f;
    if (!duplicate) out[count++] = p;
  }
  return count;
}
