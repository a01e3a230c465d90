// Plane (normal and d, signed distance normal . p + d, positive in front) and its point and box tests.
// Classifications answer 0 inside (on or in front), 1 intersecting, 2 outside (behind).
#pragma once

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatVector3.h"

struct CMatPlane {
  CMatVector3 normal;
  float d = 0.0f;

  constexpr CMatPlane() = default;
  constexpr CMatPlane(const CMatPlane&) = default;
  constexpr CMatPlane& operator=(const CMatPlane&) = default;
  constexpr CMatPlane(const CMatVector3& n, float ad) : normal(n), d(ad) {}
  // The plane through point with the given normal.
  constexpr CMatPlane(const CMatVector3& n, const CMatVector3& point) : normal(n), d(-n.Dot(point)) {}
  constexpr bool operator==(const CMatPlane&) const = default;

  // The plane through three points, normal along (p1 - p0) x (p2 - p0); vectors too short to normalise
  // are used as they are.
  static CMatPlane FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);

  constexpr float Distance(const CMatVector3& p) const { return normal.Dot(p) + d; }
  // 2 behind, 1 in front, 0 exactly on the plane.
  constexpr int ClassifyPoint(const CMatVector3& p) const {
    const float e = Distance(p);
    return e < 0.0f ? 2 : (e > 0.0f ? 1 : 0);
  }
  // 1 when some corner is behind and another on or in front, 2 all behind, otherwise 0.
  int ClassifyBox(const CMatBox& box) const;
};
