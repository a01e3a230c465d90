/*
 * Loads a tree of oriented boxes from a stream and walks it for segment queries. Construction has
 * a fixed order: Read fills the arrays under size checks, Valid checks the links and leaf ranges,
 * and LinkSkips then replaces the stream's skip values in the nodes below the root. Query depends
 * on all three, since it follows indices without checking them. A failure in either of the first
 * two steps empties both arrays, which Query reports as no hit.
 */
#include "glowcraft/math/CMatBoxTree.h"

#include <cmath>
#include <vector>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/math/CMatCollision.h"
#include "glowcraft/math/CMatMatrix33.h"

namespace glowcraft {

namespace {

constexpr uint32_t kBoxTreeVersion = 2;
// Nine axis floats, three centre floats and six 32-bit words, four bytes each: 36 + 12 + 24 = 72.
constexpr int64_t kNodeBytes = 72;
constexpr int64_t kTriangleBytes = 6;

bool ReadVector(CBaseStreamIn& in, CMatVector3& v) {
  return in.ReadSwapped(&v.x, 4) && in.ReadSwapped(&v.y, 4) && in.ReadSwapped(&v.z, 4);
}

bool ReadU32(CBaseStreamIn& in, uint32_t& v) { return in.ReadSwapped(&v, 4); }

bool Finite(const CMatVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

CMatBoxTree::CMatBoxTree(CBaseStreamIn& in) {
  if (!Read(in) || !Valid()) {
    m_nodes.Clear();
    m_triangles.Clear();
    return;
  }
  if (!m_nodes.Empty()) {
    // LinkSkips never writes the skip of the node it starts from, so the root's is set here. Zero
    // is the value that ends Query's loop.
    m_nodes[0].skip = 0;
    LinkSkips(0, 0);
  }
}

bool CMatBoxTree::Read(CBaseStreamIn& in) {
  uint32_t tag = 0, version = 0, nodeCount = 0;
  // The three header words are consumed whatever the version.
  const bool header = ReadU32(in, tag) && ReadU32(in, version) && ReadU32(in, nodeCount);
  if (!header || version != kBoxTreeVersion) return false;
  // Counts from the stream are held to the bytes that could carry them before anything is allocated.
  if (!in.CanHold(nodeCount, kNodeBytes) || !m_nodes.Resize(nodeCount)) return false;
  for (uint32_t i = 0; i < nodeCount; ++i) {
    CMatBoxTreeNode& node = m_nodes[i];
    // The node count was held to the bytes left, so every node is wholly present.
    CMatMatrix33 axes = CMatMatrix33::Zero;
    in >> axes;
    node.box.axis0 = axes.Row(0);
    node.box.axis1 = axes.Row(1);
    node.box.axis2 = axes.Row(2);
    if (!ReadVector(in, node.box.centre) || !ReadU32(in, node.firstChild) || !ReadU32(in, node.secondChild) ||
        !ReadU32(in, node.skip) || !ReadU32(in, node.reserved) || !ReadU32(in, node.firstTriangle) ||
        !ReadU32(in, node.triangleCount))
      return false;
  }
  uint32_t triangleCount = 0;
  if (!ReadU32(in, triangleCount)) return false;
  if (triangleCount == 0) return true;
  if (!in.CanHold(triangleCount, kTriangleBytes)) return false;
  // Two spare entries past the last, as the tree has always carried; computed in 64 bits.
  if (!m_triangles.Resize(uint64_t{triangleCount} + 2)) return false;
  for (uint32_t i = 0; i < triangleCount; ++i) {
    CMatIndexedTriangle& t = m_triangles[i];
    for (uint16_t& index : t.index)
      if (!in.ReadSwapped(&index, 2)) return false;
  }
  return true;
}

bool CMatBoxTree::Valid() const {
  const uint64_t nodeCount = m_nodes.Size();
  // Read adds two spare entries only when there are triangles, so 5 triangles are held as 7
  // entries and none as 0. Subtracting 2 from an empty array would wrap.
  const uint64_t triangleCount = m_triangles.Empty() ? 0 : m_triangles.Size() - 2;
  std::vector<bool> hasParent(nodeCount, false);
  for (uint64_t i = 0; i < nodeCount; ++i) {
    const CMatBoxTreeNode& node = m_nodes[i];
    const CMatOrientedBox& box = node.box;
    if (!Finite(box.axis0) || !Finite(box.axis1) || !Finite(box.axis2) || !Finite(box.centre)) return false;
    for (const uint32_t child : {node.firstChild, node.secondChild}) {
      if (child == 0) continue;
      // Index 0 means none, so the root is nobody's child; a second parent is the only way to a loop.
      if (child >= nodeCount || hasParent[child]) return false;
      hasParent[child] = true;
    }
    // Only leaves use their triangle run. The sum is taken in 64 bits because a first index of
    // 0xFFFFFFFF with a count of 2 would wrap to 1 in 32 bits and pass.
    if (node.firstChild == 0 && uint64_t{node.firstTriangle} + node.triangleCount > triangleCount)
      return false;
  }
  return true;
}

void CMatBoxTree::LinkSkips(uint32_t node, uint32_t skip) {
  // The order of a recursive walk, with an explicit stack so that a deep chain cannot exhaust the thread's.
  struct Pending {
    uint32_t node, skip;
  };
  // If node 0 has children 1 and 2, and node 1 has children 3 and 4, the skips become 3 to 4, 4 to
  // 2, 1 to 2 and 2 to 0.
  std::vector<Pending> pending{{node, skip}};
  const uint64_t nodeCount = m_nodes.Size();
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    if (p.node >= nodeCount) continue;
    const uint32_t c = m_nodes[p.node].firstChild;
    const uint32_t b = m_nodes[p.node].secondChild;
    if (b != 0 && b < nodeCount) {
      m_nodes[b].skip = p.skip;
      pending.push_back({b, p.skip});
    }
    if (c != 0 && c < nodeCount) {
      const uint32_t next = b != 0 ? b : p.skip;
      m_nodes[c].skip = next;
      pending.push_back({c, next});
    }
  }
}

bool CMatBoxTree::Query(CMatBoxTreeHit& out, const CMatRay& segment, uint32_t flags,
                        const CMatTriangleMesh* mesh) const {
  out = CMatBoxTreeHit();
  if (m_nodes.Empty()) return false;
  // Without a mesh or triangles the leaves fall back to box hits, which also keeps the null mesh
  // from being read below.
  if (mesh == nullptr || m_triangles.Empty()) flags &= ~1u;
  uint32_t n = 0;
  do {
    const CMatBoxTreeNode& node = m_nodes[n];
    ++out.nodesVisited;
    CMatOrientedBoxHit box;
    node.box.IntersectSegment(box, segment);
    // Compares the fractions by cross-multiplying, which needs positive denominators. The initial
    // 1 / 0 acts as infinity, so the first box passes. With a best of 1 / 2, a box entered at 3 /
    // 4 gives 4 > 6, fails, and its whole subtree is skipped.
    if (!box.hit || !(out.num * box.den > box.entry * out.den)) {
      n = node.skip;
    } else if (node.firstChild != 0) {
      n = node.firstChild;
    } else {
      if (flags & 1u) {
        out.trianglesTested += node.triangleCount;
        CMatRayHit hit;
        IntersectRayTriangles(hit, segment, mesh->vertices, mesh->vertexCount,
                              m_triangles.Data() + node.firstTriangle, node.triangleCount, 16);
        if (hit.hit) {
          out.hit = true;
          // IntersectRayTriangles knows only this leaf's run, so its hit may lie beyond the best
          // from an earlier leaf and must be compared again.
          if (out.num * hit.den > hit.num * out.den) {
            out.node = n;
            out.num = hit.num;
            out.den = hit.den;
          }
        }
      } else {
        out.hit = true;
        out.node = n;
        // No second comparison is needed: the test that let this box through already showed its
        // entry to be nearer.
        out.num = box.entry;
        out.den = box.den;
      }
      n = node.skip;
    }
  } while (n != 0);
  return out.hit;
}

CMatRayHit& IntersectRayTree(CMatRayHit& out, const CMatRay& segment, const CMatBoxTree& tree,
                             const CMatTriangleMesh* mesh) {
  CMatBoxTreeHit hit;
  tree.Query(hit, segment, mesh != nullptr ? 1u : 0u, mesh);
  out.hit = hit.hit;
  out.num = hit.num;
  out.den = hit.den;
  return out;
}

}  // namespace glowcraft
