/*
 * Solves normal . (origin + t direction) + d = 0 for t and leaves the answer as an undivided
 * fraction.
 */
#include "glowcraft/math/CMatRay.h"

#include <cmath>

#include "glowcraft/math/CMatPlane.h"

namespace glowcraft {

CMatRayHit& IntersectRayPlane(CMatRayHit& out, const CMatRay& ray, const CMatPlane& plane) {
  constexpr float kParallel = 1.1920929e-7f;
  const float den = plane.normal.Dot(ray.direction);
  const float s = plane.normal.Dot(ray.origin) + plane.d;
  if (std::fabs(den) < kParallel) {
    out.num = 0.0f;
    out.den = 0.0f;
    out.hit = std::fabs(s) < kParallel;
    return out;
  }
  // Origin (0, 0, 5), direction (0, 0, -1) and plane z = 0 give -5 / -1: t = 5, den negative.
  out.num = -s;
  out.den = den;
  out.hit = true;
  return out;
}

}  // namespace glowcraft
