// Ray tests of the math library (a ray against a plane, a box and a triangle list, crossings kept as
// fractions so callers choose how to treat rays running parallel to a surface), the rotation of an
// orientation about an axis, and the heading and pitch of a direction.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix33.h"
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

// {hit, nearest parameter, 1}: a face counts when its parameter is above 0 and the point lies on the
// face (bounds inclusive), so a ray from inside counts only its exit face.
inline CDspRayPlaneCrossing IntersectRayBox(const CMatRay& ray, const CMatBox& box) {
  CDspRayPlaneCrossing result;
  float nearest = 3.4028235e38f, farthest = -3.4028235e38f;
  const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  const float lo[3] = {box.min.x, box.min.y, box.min.z};
  const float hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0.0f) continue;
    for (const float face : {lo[axis], hi[axis]}) {
      const float t = (face - origin[axis]) / direction[axis];
      if (!(t > 0.0f)) continue;
      bool inside = true;
      for (int other = 0; other < 3 && inside; ++other) {
        if (other == axis) continue;
        const float p = origin[other] + direction[other] * t;
        inside = p >= lo[other] && p <= hi[other];
      }
      if (!inside) continue;
      result.flag = true;
      if (t < nearest) nearest = t;
      if (t > farthest) farthest = t;
    }
  }
  if (result.flag) {
    result.numerator = nearest;
    result.denominator = 1.0f;
  }
  return result;
}

// The nearest triangle the ray crosses (parameter numerator / denominator, denominator > 0), from
// triangles of 16-bit index triples into positions of stride bytes each (the first three floats are the
// position). Triangles with an index at or beyond vertexCount are skipped, and so are those whose three
// vertices all lie behind the origin. False when none is crossed.
inline bool IntersectRayTriangles(uint32_t triangleCount, CDspRayPlaneCrossing* result, const CMatRay& ray,
                                  const void* positions, const uint16_t* indices, uint32_t vertexCount,
                                  uint32_t stride = 12) {
  if (!result || !positions || !indices || stride < 12) return false;
  const auto* bytes = static_cast<const uint8_t*>(positions);
  auto vertex = [&](uint16_t i) {
    float p[3];
    std::memcpy(p, bytes + size_t(i) * stride, sizeof(p));
    return CMatVector3(p[0], p[1], p[2]);
  };
  bool hit = false;
  float bestNumerator = 0.0f, bestDenominator = 1.0f;
  for (uint32_t t = 0; t < triangleCount; ++t) {
    const uint16_t* tri = indices + size_t(t) * 3;
    if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) continue;
    const CMatVector3 a = vertex(tri[0]), b = vertex(tri[1]), c = vertex(tri[2]);
    if ((a - ray.origin).Dot(ray.direction) < 0.0f && (b - ray.origin).Dot(ray.direction) < 0.0f &&
        (c - ray.origin).Dot(ray.direction) < 0.0f)
      continue;
    const CMatVector3 e1 = b - a, e2 = c - a;
    const CMatVector3 p = CMatVector3::Cross(ray.direction, e2);
    float det = e1.Dot(p);
    if (std::fabs(det) < 1.1920929e-7f) continue;
    const CMatVector3 s = ray.origin - a;
    const CMatVector3 q = CMatVector3::Cross(s, e1);
    float u = s.Dot(p), v = ray.direction.Dot(q), numerator = e2.Dot(q);
    if (det < 0.0f) {
      det = -det, u = -u, v = -v, numerator = -numerator;
    }
    if (u < 0.0f || v < 0.0f || u + v > det || numerator < 0.0f) continue;
    // numerator / det < best: compared as cross products, both denominators being positive.
    if (!hit || numerator * bestDenominator < bestNumerator * det) {
      hit = true;
      bestNumerator = numerator;
      bestDenominator = det;
    }
  }
  result->flag = hit;
  result->numerator = hit ? bestNumerator : 0.0f;
  result->denominator = hit ? bestDenominator : 0.0f;
  return hit;
}

// Rotates each row v of the orientation about the unit axis k: v + (p - v)(1 - cos a) + (v x k) sin a,
// with p = k (k . v) / (k . k).
inline void RotateOrientation(const CMatVector3& axis, CMatMatrix33& orientation, float angle) {
  const float kk = axis.Dot(axis);
  if (!(kk > 0.0f)) return;
  const float c = std::cos(angle), s = std::sin(angle);
  for (CMatVector3& v : orientation.row) {
    const CMatVector3 p = axis * (axis.Dot(v) / kk);
    v = v + (p - v) * (1.0f - c) + CMatVector3::Cross(v, axis) * s;
  }
}

// heading = atan2(x, z); pitch = asin(y / |direction|), 0 for a zero direction.
inline void HeadingPitch(const CMatVector3& direction, float* heading, float* pitch) {
  const float length = direction.Length();
  if (heading) *heading = std::atan2(direction.x, direction.z);
  if (pitch) {
    float s = length > 0.0f ? direction.y / length : 0.0f;
    s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    *pitch = std::asin(s);
  }
}
