/*
 * Culls boxes, oriented boxes and spheres by walking a set of planes whose normals point into the
 * kept volume. A plane with the whole shape behind it settles the answer as outside at once, while
 * a crossing only marks the shape as intersecting, since a later plane may still reject it. Planes
 * are judged one by one, so a shape beyond an edge where two planes meet can still answer
 * intersecting. BuildBoxPlanes makes such a set from a placed cube.
 */
#include "code_shared/base/CMatFrustumPlane.h"

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatOrientedBox.h"
#include "code_shared/base/CMatSphere.h"

namespace {

int ClassifySphereAgainst(const CMatSphere& s, const CMatPlane* planes, size_t count) {
  bool intersecting = false;
  for (size_t i = 0; i < count; ++i) {
    // Comparing this with the radius needs a unit normal. With radius 2, a distance of -3 is
    // outside, 2 still intersects because touching counts, and 2.5 is inside.
    const float e = planes[i].Distance(s.centre);
    if (e < -s.radius) return kMatOutside;
    if (s.radius >= e) intersecting = true;
  }
  return intersecting ? kMatIntersecting : kMatInside;
}

}  // namespace

CMatFrustumPlane CMatFrustumPlane::FromPoints(const CMatVector3& p0, const CMatVector3& p1,
                                              const CMatVector3& p2) {
  return CMatFrustumPlane(CMatPlane::FromPoints(p0, p1, p2));
}

int ClassifyBoxPlanes(const CMatBox& box, std::span<const CMatFrustumPlane> planes) {
  int answer = kMatInside;
  for (const CMatFrustumPlane& p : planes) {
    const int r = p.ClassifyBox(box, p.selector);
    if (r == kMatOutside) return kMatOutside;
    if (r == kMatIntersecting) answer = kMatIntersecting;
  }
  return answer;
}

int ClassifySpherePlanes(const CMatSphere& sphere, std::span<const CMatFrustumPlane> planes) {
  bool intersecting = false;
  for (const CMatFrustumPlane& p : planes) {
    const float e = p.plane.Distance(sphere.centre);
    if (e < -sphere.radius) return kMatOutside;
    if (sphere.radius >= e) intersecting = true;
  }
  return intersecting ? kMatIntersecting : kMatInside;
}

int ClassifyBoxFrustum(const CMatBox& box, const CMatPlane planes[6], const uint32_t selectors[6]) {
  int answer = kMatInside;
  for (int i = 0; i < 6; ++i) {
    const int r = CMatFrustumPlane::ClassifyBox(planes[i], box, selectors[i]);
    if (r == kMatOutside) return kMatOutside;
    if (r == kMatIntersecting) answer = kMatIntersecting;
  }
  return answer;
}

bool BoxInFrustum(const CMatBox& box, const CMatPlane planes[6], const uint32_t selectors[6]) {
  for (int i = 0; i < 6; ++i) {
    if (CMatFrustumPlane::ClassifyBoxQuick(planes[i], box, selectors[i]) == kMatOutside) return false;
  }
  return true;
}

int ClassifyOrientedBoxFrustum(const CMatOrientedBox& obb, const CMatPlane planes[6]) {
  bool intersecting = false;
  for (int i = 0; i < 6; ++i) {
    const CMatVector3& n = planes[i].normal;
    CMatVector3 reach;
    // Turning each half axis towards the normal makes c the sum of |n . axis|. Contributions of 2,
    // -1 and 0.5 give 3.5; with the centre at distance -3 the ends lie at 0.5 and -6.5, so the box
    // intersects.
    for (const CMatVector3& axis : obb.axis) reach += n.Dot(axis) > 0.0f ? axis : -axis;
    const float c = n.Dot(reach);
    const float u = n.Dot(obb.centre);
    if (u + c + planes[i].d < 0.0f) return kMatOutside;
    if (u - c + planes[i].d < 0.0f) intersecting = true;
  }
  return intersecting ? kMatIntersecting : kMatInside;
}

int ClassifySphereFrustum(const CMatSphere& sphere, const CMatPlane planes[6]) {
  return ClassifySphereAgainst(sphere, planes, 6);
}

int ClassifySphereBox(const CMatSphere& s, const CMatBox& box) {
  const float c[3] = {s.centre.x, s.centre.y, s.centre.z};
  const float lo[3] = {box.min.x, box.min.y, box.min.z};
  const float hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int i = 0; i < 3; ++i) {
    // Each axis is judged alone, as if the box were grown by the radius: 0..1 with radius 0.5
    // keeps centres from -0.5 to 1.5, ends included.
    if (c[i] < lo[i] && lo[i] - c[i] > s.radius) return kMatOutside;
    if (c[i] > hi[i] && c[i] - hi[i] > s.radius) return kMatOutside;
  }
  return kMatInside;
}

void BuildBoxPlanes(const CMatMatrix43& m, std::vector<CMatFrustumPlane>& planes) {
  // The eight placed corners once, corner i at (x, y, z) = (bit 0, bit 1, bit 2 of i) ? 1 : -1.
  CMatVector3 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = m.TransformPoint({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
  planes.clear();
  // The corner order sets the side the normal faces: here (2, 0, 2) x (2, 0, 0) = (0, 4, 0), into
  // the cube. A mirroring m would turn the normals outward.
  planes.push_back(CMatFrustumPlane::FromPoints(c[0], c[5], c[1]));
  planes.push_back(CMatFrustumPlane::FromPoints(c[2], c[7], c[6]));
  planes.push_back(CMatFrustumPlane::FromPoints(c[0], c[6], c[4]));
  planes.push_back(CMatFrustumPlane::FromPoints(c[1], c[7], c[3]));
  planes.push_back(CMatFrustumPlane::FromPoints(c[0], c[3], c[2]));
  planes.push_back(CMatFrustumPlane::FromPoints(c[4], c[7], c[5]));
}
