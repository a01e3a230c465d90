// Writes triangle box tree streams (little-endian, version 2) from nodes and triangles, and builds the
// nodes of a triangle list by splitting it at the median of its longest axis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/math/CMatBoxTreeNode.h"
#include "glowcraft/math/CMatIndexedTriangle.h"

namespace tools {

// A readable triangle list: "v x y z" lines give vertices, "t a b c" lines triangles by vertex index
// (from 0), "#" starts a comment.
struct CBoxTreeMesh {
  std::vector<float> vertices;  // four floats per vertex (x, y, z, 0): the 16-byte layout the queries read
  std::vector<uint16_t> indices;

  uint32_t VertexCount() const { return static_cast<uint32_t>(vertices.size() / 4); }
  // False with a message for a malformed line, an index past the vertices or more than 65536 vertices.
  bool Parse(const std::string& text, std::string& error);
};

class CBoxTreeWriter {
 public:
  // Tag, version, the nodes as given, the triangles.
  static void Write(glowcraft::CBaseStreamOut& out, const std::vector<glowcraft::CMatBoxTreeNode>& nodes,
                    const std::vector<glowcraft::CMatIndexedTriangle>& triangles, uint32_t version = 2);
  // Nodes in depth-first order over the mesh's triangles, leaves of at most leafSize triangles; each box is
  // the axis-aligned bounds of its triangles, slightly widened so that rounding does not lose a crossing.
  static void Build(const CBoxTreeMesh& mesh, std::vector<glowcraft::CMatBoxTreeNode>& nodes,
                    std::vector<glowcraft::CMatIndexedTriangle>& triangles, uint32_t leafSize = 8);

  static constexpr uint32_t kTag = 0x45455254;  // "TREE" as little-endian bytes
};

}  // namespace tools
