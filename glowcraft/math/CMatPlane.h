// A plane of the library's mathematics: the points p with normal . p + d = 0.
#pragma once

#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatPlane {
  CMatVector3 normal;
  float d;

  // The zero plane: it classifies every point as 0.
  constexpr CMatPlane() : normal(0.0f, 0.0f, 0.0f), d(0.0f) {}
  constexpr CMatPlane(const CMatPlane& plane) = default;
  constexpr CMatPlane& operator=(const CMatPlane& plane) = default;
  constexpr CMatPlane(const CMatVector3& planeNormal, float offset) : normal(planeNormal), d(offset) {}
  // The plane with this normal through point.
  constexpr CMatPlane(const CMatVector3& planeNormal, const CMatVector3& point)
      : normal(planeNormal), d(-planeNormal.Dot(point)) {}

  // The plane through three points, its normal towards the side from which they run counter-clockwise.
  // Coincident or collinear points give the zero plane.
  void FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);
  // normal . point + d (x and y summed first, then z, then d).
  float Distance(const CMatVector3& point) const;
  // 2 below the plane, 1 above it, 0 exactly on it; no tolerance.
  int ClassifyPoint(const CMatVector3& point) const;
};

}  // namespace glowcraft
