// A culling plane with its corner selector (which box corner lies farthest along the normal), and the
// box, sphere and oriented-box tests against lists of such planes and against a view frustum's six.
// Every test answers 0 inside, 1 intersecting, 2 outside.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatPlane.h"

struct CMatMatrix43;
struct CMatOrientedBox;
struct CMatSphere;

struct CMatFrustumPlane {
  CMatPlane plane;
  // Bits: 4 takes max.x (else min.x), 2 max.y, 1 max.z for the positive vertex.
  uint32_t selector = 7;

  constexpr CMatFrustumPlane() = default;
  constexpr explicit CMatFrustumPlane(const CMatPlane& p) : plane(p), selector(SelectorOf(p.normal)) {}
  constexpr bool operator==(const CMatFrustumPlane&) const = default;

  static constexpr uint32_t SelectorOf(const CMatVector3& n) {
    return (n.x >= 0.0f ? 4u : 0u) + (n.y >= 0.0f ? 2u : 0u) + (n.z >= 0.0f ? 1u : 0u);
  }
  // The box corner the selector names, and its opposite.
  static constexpr CMatVector3 PositiveVertex(const CMatBox& b, uint32_t s) {
    return {(s & 4u) ? b.max.x : b.min.x, (s & 2u) ? b.max.y : b.min.y, (s & 1u) ? b.max.z : b.min.z};
  }
  static constexpr CMatVector3 NegativeVertex(const CMatBox& b, uint32_t s) {
    return {(s & 4u) ? b.min.x : b.max.x, (s & 2u) ? b.min.y : b.max.y, (s & 1u) ? b.min.z : b.max.z};
  }

  static CMatFrustumPlane FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);

  // 2 when the positive vertex is behind, 0 when the negative vertex is strictly in front, else 1. A
  // selector outside 0..7 answers 1.
  int ClassifyBox(const CMatBox& box, uint32_t sel) const { return ClassifyBox(plane, box, sel); }
  static int ClassifyBox(const CMatPlane& p, const CMatBox& box, uint32_t sel) {
    if (sel > 7) return kMatIntersecting;
    if (p.Distance(PositiveVertex(box, sel)) < 0.0f) return kMatOutside;
    if (p.Distance(NegativeVertex(box, sel)) > 0.0f) return kMatInside;
    return kMatIntersecting;
  }
  // Only the positive vertex: 2 behind, 1 in front, 0 on the plane. A selector outside 0..7 answers 2.
  int ClassifyBoxQuick(const CMatBox& box, uint32_t sel) const { return ClassifyBoxQuick(plane, box, sel); }
  static int ClassifyBoxQuick(const CMatPlane& p, const CMatBox& box, uint32_t sel) {
    if (sel > 7) return kMatOutside;
    return p.ClassifyPoint(PositiveVertex(box, sel));
  }
};

// Against each plane in order: the first 2 answers 2, any 1 makes it 1; an empty list answers 0.
int ClassifyBoxPlanes(const CMatBox& box, std::span<const CMatFrustumPlane> planes);
int ClassifySpherePlanes(const CMatSphere& sphere, std::span<const CMatFrustumPlane> planes);

// The same tests against the six planes (inward normals) and corner selectors of a view frustum.
int ClassifyBoxFrustum(const CMatBox& box, const CMatPlane planes[6], const uint32_t selectors[6]);
// The quick test: false as soon as the positive vertex is behind one plane.
bool BoxInFrustum(const CMatBox& box, const CMatPlane planes[6], const uint32_t selectors[6]);
int ClassifyOrientedBoxFrustum(const CMatOrientedBox& obb, const CMatPlane planes[6]);
int ClassifySphereFrustum(const CMatSphere& sphere, const CMatPlane planes[6]);

// 2 when the sphere is apart from the box on some axis, otherwise 0 (never 1).
int ClassifySphereBox(const CMatSphere& sphere, const CMatBox& box);
inline bool SphereTouchesBox(const CMatSphere& sphere, const CMatBox& box) {
  return ClassifySphereBox(sphere, box) != kMatOutside;
}

// The six inward-facing planes of the cube -1..1 placed by m, in the order y = -1, y = +1, x = -1,
// x = +1, z = -1, z = +1. Replaces the content of planes.
void BuildBoxPlanes(const CMatMatrix43& m, std::vector<CMatFrustumPlane>& planes);
