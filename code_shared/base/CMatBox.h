// Axis-aligned box (min and max corners): bounds of meshes, levels and scene nodes, and its tests.
// Every classification answers 0 inside, 1 intersecting, 2 outside.
#pragma once

#include "code_shared/base/CMatVector3.h"

struct CMatMatrix33;
struct CMatMatrix43;
struct CMatMatrix44;
struct CMatPlane;
struct CMatRect;

// The answers of every classification test.
enum : int { kMatInside = 0, kMatIntersecting = 1, kMatOutside = 2 };

struct CMatBox {
  CMatVector3 min;
  CMatVector3 max;

  constexpr CMatBox() = default;
  constexpr CMatBox(const CMatVector3& amin, const CMatVector3& amax) : min(amin), max(amax) {}
  constexpr CMatBox(const CMatBox&) = default;
  constexpr CMatBox& operator=(const CMatBox&) = default;
  constexpr bool operator==(const CMatBox&) const = default;

  constexpr CMatVector3 GetCenter() const { return (min + max) * 0.5f; }
  constexpr CMatVector3 GetExtent() const { return max - min; }
  constexpr void GetSize(CMatVector3& out) const { out = max - min; }

  // Corner i (0..7): 0 (min.x, min.y, min.z), 1 (min, max, min), 2 (max, max, min), 3 (max, min, min),
  // then 4..7 the same four with max.z.
  constexpr CMatVector3 GetCorner(int i) const {
    const bool hx = (i & 3) == 2 || (i & 3) == 3;
    const bool hy = (i & 3) == 1 || (i & 3) == 2;
    const bool hz = (i & 4) != 0;
    return {hx ? max.x : min.x, hy ? max.y : min.y, hz ? max.z : min.z};
  }
  void GetCorners(CMatVector3 out[8]) const;

  // Grows min and max to contain p.
  void Extend(const CMatVector3& p);
  // Both corners moved away from the centre by the factor (2.5 for the shadow casters' frustum test).
  constexpr void ScaleAboutCenter(float factor = 2.5f) {
    const CMatVector3 c = GetCenter();
    min = c + (min - c) * factor;
    max = c + (max - c) * factor;
  }
  // p with each component clamped to [min, max].
  CMatVector3 Clamp(const CMatVector3& p) const;
  // Distance from p to the box; 0 inside.
  float Distance(const CMatVector3& p) const;

  // The box around the eight corners after m.TransformPoint.
  CMatBox Transformed(const CMatMatrix43& m) const;
  // The box around the eight corners times m (no translation).
  CMatBox TransformedFast(const CMatMatrix33& m) const;

  // False when the boxes are apart on some axis; touching boxes intersect.
  bool Intersects(const CMatBox& other) const;
  // 2 apart, 0 this strictly inside other on all axes, otherwise 1.
  int Classify(const CMatBox& other) const;

  // Screen rectangle of the eight corners projected by m (divided by w), normalised. Corners behind the
  // projection are not treated specially.
  CMatRect ProjectToRect(const CMatMatrix44& m) const;
  // Crossings of the twelve edges with the plane, without near-duplicates; writes up to 6 points and
  // answers their count.
  int IntersectPlane(const CMatPlane& plane, CMatVector3 out[6]) const;
};
