// What a mesh file keeps of its shadow mesh for stencil shadows: the silhouette edges (from version 5)
// and the per-triangle normals and centres in groups of four (from version 6), in 16-byte-aligned arrays
// the vector code reads.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CMatVector4.h"

struct CDspShadowEdge {
  uint16_t vertices[2];
  uint32_t triangles[2];
};
static_assert(sizeof(CDspShadowEdge) == 12);

class CDspShadowEdgeList {
 public:
  CBaseAlignedArray<CDspShadowEdge, 16> edges;
};

class CDspShadowTriangles {
 public:
  uint32_t triangleCount = 0;
  // ((count + 3) / 4) x 3 items each: x of four triangles, then y of four, then z of four.
  CBaseAlignedArray<CMatVector4, 16> normals;
  CBaseAlignedArray<CMatVector4, 16> centres;
};
