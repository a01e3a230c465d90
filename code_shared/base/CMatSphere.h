// Bounding sphere (centre and radius) of scene objects and effect volumes.
#pragma once

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatVector3.h"

struct CMatSphere {
  CMatVector3 centre;
  float radius = 0.0f;

  constexpr CMatSphere() = default;
  constexpr CMatSphere(float r, const CMatVector3& c) : centre(c), radius(r) {}
  constexpr bool operator==(const CMatSphere&) const = default;

  constexpr float GetRadius() const { return radius; }

  // Centre of the box, radius to the farther of its two extreme corners (half the diagonal).
  static void FromBox(const CMatBox& box, CMatSphere& out) {
    const CMatVector3 c = box.GetCenter();
    const float a = CMatVector3::Distance(c, box.min);
    const float b = CMatVector3::Distance(c, box.max);
    out = CMatSphere(a > b ? a : b, c);
  }

  // Grows a to enclose b around the midpoint of the two centres; cheap, not the smallest enclosing sphere.
  static void Merge(CMatSphere& a, const CMatSphere& b) {
    const CMatVector3 mid = (a.centre + b.centre) * 0.5f;
    float r = a.radius > b.radius ? a.radius : b.radius;
    const float da = CMatVector3::Distance(mid, a.centre);
    const float db = CMatVector3::Distance(mid, b.centre);
    if (a.radius > r - da) r = da + a.radius;
    if (b.radius > r - db) r = db + b.radius;
    a = CMatSphere(r, mid);
  }
};
