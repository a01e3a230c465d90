/*
 * Intersects rays and segments with spheres, boxes, triangle lists and single triangles. Each
 * function fills hit, num and den, where num / den is the position along direction in units of its
 * length, so hits can be ordered by cross-multiplying. The list search is the shared core of the
 * mesh and fixed-stride forms, and it accepts only hits between the segment's ends. The other
 * shapes have their own tests. On a miss the fraction differs between functions, so hit must be
 * read first.
 */
#include "glowcraft/math/CMatCollision.h"

#include <cmath>
#include <cstring>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatOrientedBox.h"
#include "glowcraft/math/CMatPlane.h"

namespace glowcraft {

namespace {

constexpr float kLargestFloat = 3.4028235e38f;

// Copying the bytes avoids any alignment demand on the vertex data. Only the first 12 bytes of a
// vertex are read whatever the stride, and the index is widened before the multiplication.
CMatVector3 VertexAt(const unsigned char* base, uint32_t index, uint32_t stride) {
  float p[3];
  std::memcpy(p, base + static_cast<size_t>(index) * stride, sizeof(p));
  return {p[0], p[1], p[2]};
}

float SignTimes(float value, float sign) { return sign < 0.0f ? -value : value; }

}  // namespace

CMatRayHit& IntersectRayOrientedBox(CMatRayHit& out, const CMatRay& segment, const CMatOrientedBox& box) {
  CMatOrientedBoxHit boxHit;
  box.IntersectSegment(boxHit, segment);
  out.hit = boxHit.hit;
  out.num = boxHit.entry;
  out.den = boxHit.den;
  return out;
}

CMatRayHit& IntersectRaySphere(CMatRayHit& out, const CMatRay& ray, const CMatSphere& sphere) {
  const CMatVector3 a = ray.origin - sphere.centre;
  const float c = a.Dot(a);
  const float rr = sphere.radius * sphere.radius;
  if (rr >= c) {
    // A hit at the origin, with a denominator that keeps num / den ordered.
    out.hit = true;
    out.num = 0.0f;
    out.den = 1.0f;
    return out;
  }
  const float e = ray.direction.Dot(ray.direction);
  // Solves e t² + b t + (c - rr) = 0 and keeps the smaller root undivided. From (-3, 0, 0) along
  // (1, 0, 0) towards a unit sphere at the origin, b is -6 and disc is 4, giving 4 / 2 = 2. The
  // direction need not have unit length, as e carries its square.
  const float b = 2.0f * a.Dot(ray.direction);
  const float disc = b * b - 4.0f * e * (c - rr);
  if (disc < 0.0f) {
    out.hit = false;
    out.num = 0.0f;
    out.den = 0.0f;
    return out;
  }
  out.hit = true;
  out.num = -b - std::sqrt(disc);
  out.den = 2.0f * e;
  return out;
}

CMatRayHit& IntersectRayBox(CMatRayHit& out, const CMatRay& ray, const CMatBox& box) {
  const CMatVector3& o = ray.origin;
  const CMatVector3& d = ray.direction;
  out.den = 1.0f;
  if (o.x >= box.min.x && o.y >= box.min.y && o.z >= box.min.z) {
    const bool inside = o.x < box.max.x && o.y < box.max.y && o.z < box.max.z;
    // For a box with extent on every axis this adds nothing to inside. It matters for a flat box,
    // where the strict comparison with max cannot hold on the flat axis.
    const bool onMinEdge = (o.x == box.min.x && o.y == box.min.y && o.z < box.max.z) ||
                           (o.x == box.min.x && o.z == box.min.z && o.y < box.max.y) ||
                           (o.y == box.min.y && o.z == box.min.z && o.x < box.max.x);
    if (inside || onMinEdge) {
      out.hit = true;
      out.num = 0.0f;
      return out;
    }
  }
  bool found = false;
  float best = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const float face = side == 0 ? box.min[axis] : box.max[axis];
      // Only a face the ray starts outside of and moves towards can be the entry. This also rules
      // out a zero d[axis], so the division below is well defined.
      const bool counts = side == 0 ? (o[axis] < face && d[axis] > 0.0f) : (o[axis] > face && d[axis] < 0.0f);
      if (!counts) continue;
      const float t = (face - o[axis]) / d[axis];
      if (!(t > 0.0f)) continue;
      const CMatVector3 p = o + d * t;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      // The other two axes include min and exclude max, so a ray through the max edge of a face
      // misses it.
      if (p[u] >= box.min[u] && p[u] < box.max[u] && p[v] >= box.min[v] && p[v] < box.max[v] &&
          (!found || t < best)) {
        found = true;
        best = t;
      }
    }
  }
  out.hit = found;
  out.num = best;
  return out;
}

CMatRayHit& IntersectRayBoxRange(CMatRayHit& out, const CMatRay& ray, const CMatBox& box, float& exit) {
  const CMatVector3& o = ray.origin;
  const CMatVector3& d = ray.direction;
  float nearT = kLargestFloat;
  exit = -kLargestFloat;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const float face = side == 0 ? box.min[axis] : box.max[axis];
      // A zero d[axis] gives an infinite or NaN t. NaN and negative infinity are skipped next, and
      // positive infinity makes p infinite or NaN, which fails the bounds.
      const float t = (face - o[axis]) / d[axis];
      if (!(t > 0.0f)) continue;
      const CMatVector3 p = o + d * t;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      if (p[u] >= box.min[u] && p[u] <= box.max[u] && p[v] >= box.min[v] && p[v] <= box.max[v]) {
        // Both ends are gathered from positive crossings only, so a start inside the box gives the
        // same value for near and exit. Unlike IntersectRayBox, max edges count. With no crossing,
        // num stays at the largest float and exit at its negative.
        if (t < nearT) nearT = t;
        if (t > exit) exit = t;
      }
    }
  }
  out.hit = nearT < kLargestFloat;
  out.num = nearT;
  out.den = 1.0f;
  return out;
}

CMatRayHit& IntersectRayTriangles(CMatRayHit& out, const CMatRay& segment, const void* vertices,
                                  uint32_t vertexCount, const CMatIndexedTriangle* triangles, uint32_t count,
                                  uint32_t stride) {
  if (stride == 0) stride = 12;
  const unsigned char* base = static_cast<const unsigned char*>(vertices);
  const CMatVector3& s0 = segment.origin;
  const CMatVector3& dir = segment.direction;
  float bestNum = 1.0f, bestDen = 0.0f;
  for (uint32_t i = 0; base != nullptr && triangles != nullptr && i < count; ++i) {
    const CMatIndexedTriangle& tri = triangles[i];
    // A triangle naming a vertex outside the array is passed over and the search goes on.
    if (tri.index[0] >= vertexCount || tri.index[1] >= vertexCount || tri.index[2] >= vertexCount) continue;
    const CMatVector3 v0 = VertexAt(base, tri.index[0], stride);
    const CMatVector3 v1 = VertexAt(base, tri.index[1], stride);
    const CMatVector3 v2 = VertexAt(base, tri.index[2], stride);
    const float d0 = (v0 - s0).Dot(dir), d1 = (v1 - s0).Dot(dir), d2 = (v2 - s0).Dot(dir);
    // With all three corners behind the plane through the start, the triangle cannot be reached.
    if (d0 < 0.0f && d1 < 0.0f && d2 < 0.0f) continue;
    // Every other triangle, also one wholly ahead of the start, must be crossed to count.
    const CMatVector3 e1 = v1 - v0;
    const CMatVector3 g = v0 - v2;
    // Möller-Trumbore without the division: u, v and num all stay scaled by det and are compared
    // with its magnitude. SignTimes removes the sign of det, so both faces of a triangle count.
    // For corners (0, 0, 0), (1, 0, 0), (0, 1, 0), a start at (0.25, 0.25, 1) and direction (0, 0,
    // -2), det is 2, u and v are 0.5 and num is 1, a hit halfway along.
    const CMatVector3 p = g.Cross(dir);
    const float det = e1.Dot(p);
    const CMatVector3 s = s0 - v0;
    const CMatVector3 q = s.Cross(e1);
    const float u = SignTimes(s.Dot(p), det);
    const float v = SignTimes(dir.Dot(q), det);
    if (u < 0.0f || v < 0.0f || u + v > std::fabs(det)) continue;
    const float den = det;
    const float num = SignTimes(-g.Dot(q), den);
    if (num < 0.0f || num > std::fabs(den)) continue;
    // The strict comparison keeps the first of equal hits and can never accept a zero den, so a
    // degenerate triangle is not recorded.
    if (std::fabs(den) * bestNum > num * bestDen) {
      bestNum = num;
      bestDen = std::fabs(den);
    }
  }
  out.hit = bestDen > 0.0f;
  out.num = bestNum;
  out.den = bestDen;
  return out;
}

CMatRayHit& IntersectRayTriangles12(CMatRayHit& out, const CMatRay& segment, const void* vertices,
                                    uint32_t vertexCount, const CMatIndexedTriangle* triangles,
                                    uint32_t count) {
  return IntersectRayTriangles(out, segment, vertices, vertexCount, triangles, count, 12);
}

CMatRayHit& IntersectRayTriangles16(CMatRayHit& out, const CMatRay& segment, const void* vertices,
                                    uint32_t vertexCount, const CMatIndexedTriangle* triangles,
                                    uint32_t count) {
  return IntersectRayTriangles(out, segment, vertices, vertexCount, triangles, count, 16);
}

CMatRayHit& IntersectRayMesh(CMatRayHit& out, const CMatRay& segment, const CMatTriangleMesh& mesh) {
  // Three uint16 indices per triangle: the same layout as the triangle entries.
  return IntersectRayTriangles(out, segment, mesh.vertices, mesh.vertexCount,
                               reinterpret_cast<const CMatIndexedTriangle*>(mesh.indices),
                               mesh.indexCount / 3, 16);
}

CMatRayHit& IntersectRayTriangle(CMatRayHit& out, const CMatRay& ray, const CMatVector3& p0,
                                 const CMatVector3& p1, const CMatVector3& p2) {
  CMatPlane plane;
  plane.FromPoints(p0, p1, p2);
  CMatRayHit crossing;
  IntersectRayPlane(crossing, ray, plane);
  const float t = crossing.num / crossing.den;
  const CMatVector3 x3 = ray.origin + ray.direction * t;
  out.num = t;
  out.den = 1.0f;
  const CMatVector3& n = plane.normal;
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  int k1 = 0, k2 = 1;  // the kept axes
  // Drops the axis where the normal is largest and tests in the other two, so the triangle does
  // not collapse to a line when seen edge-on.
  if (ax > ay && ax > az) {
    k1 = 1;
    k2 = 2;
  } else if (ay > az) {
    k1 = 0;
    k2 = 2;
  }
  const float u1 = p1[k1] - p0[k1], u2 = p1[k2] - p0[k2];
  const float w1 = p2[k1] - p0[k1], w2 = p2[k2] - p0[k2];
  const float x1 = x3[k1] - p0[k1], x2 = x3[k2] - p0[k2];
  // a and b are the shares of p1 and p2 in the crossing point. With p0 (0, 0), p1 (4, 0), p2 (0,
  // 4) and the point (1, 2), a is 0.25 and b is 0.5; their sum 0.75 is a hit. A triangle without
  // area divides by zero, and the resulting infinity or NaN fails the test.
  const float a = (x2 * w1 - x1 * w2) / (u2 * w1 - u1 * w2);
  const float b = (x2 * u1 - x1 * u2) / (u1 * w2 - u2 * w1);
  out.hit = a >= 0.0f && b >= 0.0f && a + b <= 1.0f;
  return out;
}

}  // namespace glowcraft
