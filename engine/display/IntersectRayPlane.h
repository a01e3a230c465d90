// A ray (origin and direction) and its crossing with a plane, kept as a fraction so callers choose how
// to treat rays running parallel to the plane.
#pragma once

#include <cmath>

#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatVector3.h"

struct CMatRay {
  CMatVector3 origin;
  CMatVector3 direction;

  constexpr void Set(const CMatVector3& o, const CMatVector3& d) {
    origin = o;
    direction = d;
  }
};

// The crossing parameter is numerator / denominator. For a ray parallel to the plane both are 0 and flag
// says whether the ray lies in the plane; otherwise flag says the plane lies behind the origin.
struct CDspRayPlaneCrossing {
  bool flag = false;
  float numerator = 0.0f;
  float denominator = 0.0f;
};

inline CDspRayPlaneCrossing IntersectRayPlane(const CMatRay& ray, const CMatPlane& plane) {
  constexpr float kEpsilon = 1.1920929e-7f;
  CDspRayPlaneCrossing result;
  const float distance = plane.normal.Dot(ray.origin) + plane.d;
  const float denominator = plane.normal.Dot(ray.direction);
  if (std::fabs(denominator) < kEpsilon) {
    result.flag = std::fabs(distance) < kEpsilon;
    return result;
  }
  result.numerator = -distance;
  result.denominator = denominator;
  result.flag = (result.numerator >= 0.0f) != (denominator >= 0.0f);
  return result;
}
