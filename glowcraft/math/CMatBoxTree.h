// A stackless tree of oriented boxes over a triangle list: read from a stream, it answers a segment query
// with the nearest hit. Every node stores the node visited after its subtree, so a query needs no stack.
#pragma once

#include <cstdint>

#include "glowcraft/math/CMatAlignedArray.h"
#include "glowcraft/math/CMatBoxTreeNode.h"
#include "glowcraft/math/CMatIndexedTriangle.h"
#include "glowcraft/math/CMatRay.h"
#include "glowcraft/math/CMatTriangleMesh.h"

namespace glowcraft {

class CBaseStreamIn;

// The result of a tree query; the nearest parameter is num / den (1 / 0 before any hit).
struct CMatBoxTreeHit {
  bool hit = false;
  uint32_t node = 0;
  uint32_t nodesVisited = 0;
  uint32_t trianglesTested = 0;
  float num = 1.0f;
  float den = 0.0f;
};

class CMatBoxTree {
 public:
  // Stream: tag, version (2), node count N, N nodes of 72 bytes, triangle count T, T triangles of 6 bytes,
  // little-endian. A stream that is short, names a child or triangle outside its arrays, gives a node two
  // parents or holds a non-finite box leaves the tree empty, as another version does.
  explicit CMatBoxTree(CBaseStreamIn& in);
  CMatBoxTree() = default;

  // Sets the skip links of the subtree below node: a first child continues with its sibling, a second
  // child with its parent's successor skip.
  void LinkSkips(uint32_t node, uint32_t skip);

  // The nearest hit of the segment (origin .. origin + direction). flags bit 0 asks for triangle tests
  // against mesh's 16-byte vertices; without it (or without a mesh) a hit is the entry into the nearest
  // overlapped leaf box. An empty tree answers false with out cleared.
  bool Query(CMatBoxTreeHit& out, const CMatRay& segment, uint32_t flags, const CMatTriangleMesh* mesh) const;

  const CMatAlignedArray<CMatBoxTreeNode>& GetNodes() const { return m_nodes; }
  const CMatAlignedArray<CMatIndexedTriangle>& GetTriangles() const { return m_triangles; }
  bool Empty() const { return m_nodes.Empty(); }

 private:
  bool Read(CBaseStreamIn& in);
  bool Valid() const;

  CMatAlignedArray<CMatBoxTreeNode> m_nodes;
  CMatAlignedArray<CMatIndexedTriangle> m_triangles;
};

// Query with triangle tests when a mesh is given; copies hit, num and den.
CMatRayHit& IntersectRayTree(CMatRayHit& out, const CMatRay& segment, const CMatBoxTree& tree,
                             const CMatTriangleMesh* mesh);

}  // namespace glowcraft
