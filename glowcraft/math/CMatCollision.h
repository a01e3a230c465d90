// Ray and segment queries against spheres, axis-aligned and oriented boxes and triangles. A hit lies at
// origin + (num / den) direction; segment queries take the parameter in [0, 1].
#pragma once

#include <cstdint>

#include "glowcraft/math/CMatIndexedTriangle.h"
#include "glowcraft/math/CMatRay.h"
#include "glowcraft/math/CMatSphere.h"
#include "glowcraft/math/CMatTriangleMesh.h"

namespace glowcraft {

struct CMatBox;
struct CMatOrientedBox;

// The segment against the box: hit, the entry as num and the box's denominator.
CMatRayHit& IntersectRayOrientedBox(CMatRayHit& out, const CMatRay& segment, const CMatOrientedBox& box);
// First contact of the ray's line with the sphere (behind the origin when the sphere is). From inside or
// on it: hit with num 0, den 1.
CMatRayHit& IntersectRaySphere(CMatRayHit& out, const CMatRay& ray, const CMatSphere& sphere);
// Nearest entry face ahead of the origin; an origin inside (or on an edge through the min corner) hits at
// 0. den 1.
CMatRayHit& IntersectRayBox(CMatRayHit& out, const CMatRay& ray, const CMatBox& box);
// Nearest and farthest face crossings ahead of the origin (num and exit); den 1.
CMatRayHit& IntersectRayBoxRange(CMatRayHit& out, const CMatRay& ray, const CMatBox& box, float& exit);
// Nearest crossing of the segment with a triangle list, either winding. vertices: vertexCount vertices of
// stride bytes (0 means 12), the position first; a triangle naming a vertex at or beyond vertexCount is
// no candidate.
CMatRayHit& IntersectRayTriangles(CMatRayHit& out, const CMatRay& segment, const void* vertices,
                                  uint32_t vertexCount, const CMatIndexedTriangle* triangles, uint32_t count,
                                  uint32_t stride);
CMatRayHit& IntersectRayTriangles12(CMatRayHit& out, const CMatRay& segment, const void* vertices,
                                    uint32_t vertexCount, const CMatIndexedTriangle* triangles,
                                    uint32_t count);
CMatRayHit& IntersectRayTriangles16(CMatRayHit& out, const CMatRay& segment, const void* vertices,
                                    uint32_t vertexCount, const CMatIndexedTriangle* triangles,
                                    uint32_t count);
// The mesh's index list (indexCount / 3 triangles) over its 16-byte vertices.
CMatRayHit& IntersectRayMesh(CMatRayHit& out, const CMatRay& segment, const CMatTriangleMesh& mesh);
// The ray's line against one triangle, edges included, in front of or behind the origin; num = t, den 1.
CMatRayHit& IntersectRayTriangle(CMatRayHit& out, const CMatRay& ray, const CMatVector3& p0,
                                 const CMatVector3& p1, const CMatVector3& p2);

}  // namespace glowcraft
