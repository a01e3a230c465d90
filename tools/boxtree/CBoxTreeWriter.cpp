/*
 * Reads a plain text triangle list into a mesh, arranges its triangles into a binary tree of boxes
 * and serialises nodes and triangles to a stream. Data goes from Parse through Build to Write,
 * with the two vectors filled by Build handed on unchanged. Leaves refer to runs in the triangle
 * vector and parents refer to children by node index, so neither vector may be reordered between
 * the two calls.
 */
#include "tools/boxtree/CBoxTreeWriter.h"

#include "tools/formats/CFmtDescriptionLines.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tools {

using glowcraft::CMatBoxTreeNode;
using glowcraft::CMatIndexedTriangle;
using glowcraft::CMatVector3;

bool CBoxTreeMesh::Parse(const std::string& text, std::string& error) {
  vertices.clear();
  indices.clear();
  CFmtDescriptionLines lines(text, error);
  std::string kind;
  std::istringstream words;
  while (lines.Next(kind, words)) {
    if (kind == "v") {
      float x, y, z;
      if (!(words >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return lines.Fail("a vertex needs three finite numbers");
      // Tested before the insert, so exactly 65536 vertices are allowed and the highest index,
      // 65535, still fits the 16-bit indices.
      if (VertexCount() >= 65536) return lines.Fail("more than 65536 vertices");
      vertices.insert(vertices.end(), {x, y, z, 0.0f});
    } else if (kind == "t") {
      long a, b, c;
      // The count is the number of vertices read so far, so a triangle cannot refer to a vertex on
      // a later line.
      if (!(words >> a >> b >> c) || a < 0 || b < 0 || c < 0 || a >= VertexCount() || b >= VertexCount() ||
          c >= VertexCount())
        return lines.Fail("a triangle needs three indices of earlier vertices");
      indices.insert(indices.end(),
                     {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)});
    } else {
      return lines.Fail("unknown entry \"" + kind + "\"");
    }
  }
  return true;
}

// Values go out field by field, which keeps struct padding out of the stream. A node takes 72
// bytes and a triangle 6, so 7 nodes and 20 triangles give 12 + 504 + 4 + 120 = 640 bytes.
void CBoxTreeWriter::Write(glowcraft::CBaseStreamOut& out, const std::vector<CMatBoxTreeNode>& nodes,
                           const std::vector<CMatIndexedTriangle>& triangles, uint32_t version) {
  auto u32 = [&out](uint32_t v) { out.WriteSwapped(&v, 4); };
  auto vec = [&out](const CMatVector3& v) {
    out.WriteSwapped(&v.x, 4);
    out.WriteSwapped(&v.y, 4);
    out.WriteSwapped(&v.z, 4);
  };
  u32(kTag);
  u32(version);
  u32(static_cast<uint32_t>(nodes.size()));
  for (const CMatBoxTreeNode& n : nodes) {
    vec(n.box.axis0);
    vec(n.box.axis1);
    vec(n.box.axis2);
    vec(n.box.centre);
    for (uint32_t v : {n.firstChild, n.secondChild, n.skip, n.reserved, n.firstTriangle, n.triangleCount})
      u32(v);
  }
  u32(static_cast<uint32_t>(triangles.size()));
  for (const CMatIndexedTriangle& t : triangles)
    for (uint16_t i : t.index) out.WriteSwapped(&i, 2);
}

void CBoxTreeWriter::Build(const CBoxTreeMesh& mesh, std::vector<CMatBoxTreeNode>& nodes,
                           std::vector<CMatIndexedTriangle>& triangles, uint32_t leafSize) {
  nodes.clear();
  triangles.clear();
  const size_t count = mesh.indices.size() / 3;
  // A mesh without triangles yields no nodes at all, not an empty root.
  if (count == 0) return;
  // A limit of 0 would keep splitting one-triangle ranges without end.
  if (leafSize == 0) leafSize = 1;
  auto vertex = [&mesh](uint16_t i) {
    return CMatVector3{mesh.vertices[i * 4u], mesh.vertices[i * 4u + 1], mesh.vertices[i * 4u + 2]};
  };
  struct Item {
    CMatIndexedTriangle triangle;
    CMatVector3 centroid;
  };
  std::vector<Item> items(count);
  for (size_t i = 0; i < count; ++i) {
    CMatIndexedTriangle t{{mesh.indices[i * 3], mesh.indices[i * 3 + 1], mesh.indices[i * 3 + 2]}};
    const CMatVector3 c = (vertex(t.index[0]) + vertex(t.index[1]) + vertex(t.index[2])) * (1.0f / 3.0f);
    items[i] = {t, c};
  }
  // Each pending range becomes one node; its children are written after it, first child first.
  struct Range {
    size_t begin, end;
    uint32_t node;
  };
  // The root is node 0, and it exists before its range is processed because each range writes into
  // a node already allocated.
  nodes.emplace_back();
  std::vector<Range> pending{{0, count, 0}};
  while (!pending.empty()) {
    const Range r = pending.back();
    pending.pop_back();
    CMatVector3 lo = vertex(items[r.begin].triangle.index[0]), hi = lo;
    for (size_t i = r.begin; i < r.end; ++i)
      for (uint16_t v : items[i].triangle.index) {
        const CMatVector3 p = vertex(v);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    const CMatVector3 size = hi - lo;
    // The floor of 1 gives flat or tiny boxes some thickness. Bounds of 10 x 0 x 4 give widen
    // 0.001 and half sizes 5.001, 0.001 and 2.001.
    const float widen = 1e-4f * std::max({size.x, size.y, size.z, 1.0f});
    CMatBoxTreeNode& node = nodes[r.node];
    node.box.axis0 = {size.x * 0.5f + widen, 0, 0};
    node.box.axis1 = {0, size.y * 0.5f + widen, 0};
    node.box.axis2 = {0, 0, size.z * 0.5f + widen};
    node.box.centre = (lo + hi) * 0.5f;
    if (r.end - r.begin <= leafSize) {
      node.firstTriangle = static_cast<uint32_t>(triangles.size());
      node.triangleCount = static_cast<uint32_t>(r.end - r.begin);
      for (size_t i = r.begin; i < r.end; ++i) triangles.push_back(items[i].triangle);
      continue;
    }
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    // Splitting by count leaves both halves non-empty even when all centroids coincide. With
    // leafSize 8, 20 triangles split into 10 and 10, then into four leaves of 5, making 7 nodes.
    const size_t mid = r.begin + (r.end - r.begin) / 2;
    std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(r.begin),
                     items.begin() + static_cast<std::ptrdiff_t>(mid),
                     items.begin() + static_cast<std::ptrdiff_t>(r.end),
                     [axis](const Item& a, const Item& b) { return a.centroid[axis] < b.centroid[axis]; });
    const uint32_t first = static_cast<uint32_t>(nodes.size());
    nodes.emplace_back();
    nodes.emplace_back();
    // Indexed afresh because the two emplace_back calls may have moved the storage that the
    // reference node points into.
    nodes[r.node].firstChild = first;
    nodes[r.node].secondChild = first + 1;
    // Depth first: the first child's range is taken next.
    pending.push_back({mid, r.end, first + 1});
    // Pushed last so that it is popped first, which puts the first child's triangles ahead of the
    // second's in the output.
    pending.push_back({r.begin, mid, first});
  }
}

}  // namespace tools
