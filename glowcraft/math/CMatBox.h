// An axis-aligned box of the library's mathematics (callers keep min <= max per axis). Corners are numbered
// 0 (min, min, min), 1 (min, max, min), 2 (max, max, min), 3 (max, min, min), then 4 to 7 the same at
// z = max.
#pragma once

#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatMatrix33;
struct CMatMatrix34;
struct CMatMatrix44;
struct CMatPlane;
struct CMatRect;

struct CMatBox {
  CMatVector3 min, max;

  CMatBox() = default;
  constexpr CMatBox(const CMatVector3& boxMin, const CMatVector3& boxMax) : min(boxMin), max(boxMax) {}

  void GetCorners(CMatVector3 (&out)[8]) const;
  CMatVector3& GetCenter(CMatVector3& out) const;
  // Grows the box to take p in.
  void Extend(const CMatVector3& p);
  // p held inside the box.
  CMatVector3& Clamp(CMatVector3& out, const CMatVector3& p) const;
  // Per axis min when the centre lies beyond the clamped p, else max.
  CMatVector3& NearestCorner(CMatVector3& out, const CMatVector3& p) const;
  // 0 inside; along an axis on which the box is flat the whole offset counts.
  float DistanceToPoint(const CMatVector3& p) const;
  // The box around the eight corners mapped by m (Rotated: times m, no translation).
  CMatBox& Transformed(CMatBox& out, const CMatMatrix34& m) const;
  CMatBox& Rotated(CMatBox& out, const CMatMatrix33& m) const;
  // The rectangle around the corners projected by m ((x, y, z, 1) * m, divided by w, which is not tested).
  CMatRect& ProjectToRect(CMatRect& out, const CMatMatrix44& m) const;
  // The distinct points (at most 6) where the twelve edges cross the plane, in edge order: (0, 1), (0, 3),
  // (0, 4), (1, 2), (1, 5), (2, 3), (2, 6), (3, 7), (4, 5), (4, 7), (5, 6), (6, 7).
  unsigned IntersectPlane(const CMatPlane& plane, CMatVector3 (&out)[6]) const;
};

}  // namespace glowcraft
