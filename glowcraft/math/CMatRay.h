// A ray or segment of the library's mathematics: the points origin + t direction (a segment takes t in
// [0, 1]), and the hit record of the ray queries.
#pragma once

#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatPlane;

struct CMatRay {
  CMatVector3 origin;
  CMatVector3 direction;

  constexpr CMatRay() : origin(0.0f, 0.0f, 0.0f), direction(1.0f, 0.0f, 0.0f) {}
  constexpr CMatRay(const CMatVector3& rayOrigin, const CMatVector3& rayDirection)
      : origin(rayOrigin), direction(rayDirection) {}
};

// The hit parameter as the fraction t = num / den, so hits compare without a division: a is nearer than b
// when a.num * b.den < b.num * a.den for positive denominators. Starts zeroed.
struct CMatRayHit {
  bool hit = false;
  float num = 0.0f;
  float den = 0.0f;
};

// The crossing of the ray's line with the plane at num / den. Parallel (|den| < 2^-23): num = den = 0 and
// hit tells whether the ray lies in the plane; otherwise hit is true.
CMatRayHit& IntersectRayPlane(CMatRayHit& out, const CMatRay& ray, const CMatPlane& plane);

}  // namespace glowcraft
