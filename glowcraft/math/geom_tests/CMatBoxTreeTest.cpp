/*
 * Checks how CMatBoxTree loads from a stream and answers segment queries. CBoxTreeWriter turns
 * nodes and triangles into bytes, a memory stream feeds them to the tree's constructor, and the
 * tests look at the loaded nodes, at the spare entries or at the hit record. Malformed input must
 * yield an empty tree, not a partly loaded one. The last test compares the tree and the plain mesh
 * query with an independent brute-force search over random segments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/math/CMatBoxTree.h"
#include "glowcraft/math/CMatCollision.h"
#include "tools/boxtree/CBoxTreeWriter.h"

namespace glowcraft {
namespace {

using tools::CBoxTreeWriter;

// The bytes begin with a 12-byte header, followed by 72 bytes per node, the triangle count and the
// triangles. The tests that overwrite a count in place rely on these offsets.
std::vector<uint8_t> TreeBytes(const std::vector<CMatBoxTreeNode>& nodes,
                               const std::vector<CMatIndexedTriangle>& triangles, uint32_t version = 2) {
  CBaseMemoryStreamOut out(64);
  CBoxTreeWriter::Write(out, nodes, triangles, version);
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// An axis-aligned cube reaching half to each side of centre. A child index of 0 means no child,
// which works because node 0 is the root; with both left at 0 the node is a leaf.
CMatBoxTreeNode Node(const CMatVector3& centre, float half, uint32_t first = 0, uint32_t second = 0) {
  CMatBoxTreeNode n;
  n.box = CMatOrientedBox({half, 0, 0}, {0, half, 0}, {0, 0, half}, centre);
  n.firstChild = first;
  n.secondChild = second;
  n.skip = 77;  // whatever was stored is replaced
  return n;
}

// The constructor must stop after the 12 header bytes and leave the node that follows unread, so
// the caller's stream position is known even for a version it doesn't load.
TEST(CMatBoxTreeTest, VersionOtherThanTwoReadsTheHeaderOnly) {
  std::vector<uint8_t> bytes = TreeBytes({Node({0, 0, 0}, 1)}, {}, 1);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
  const CMatBoxTree tree(in);
  EXPECT_TRUE(tree.Empty());
  EXPECT_EQ(in.Remaining(), static_cast<int64_t>(bytes.size()) - 12);
}

TEST(CMatBoxTreeTest, SkipsAreLinkedWhateverWasStored) {
  const std::vector<CMatBoxTreeNode> nodes = {Node({0, 0, 0}, 4, 1, 2), Node({-2, 0, 0}, 2, 3, 4),
                                              Node({2, 0, 0}, 2), Node({-3, 0, 0}, 1), Node({-1, 0, 0}, 1)};
  std::vector<uint8_t> bytes = TreeBytes(nodes, {});
  CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
  const CMatBoxTree tree(in);
  ASSERT_EQ(tree.GetNodes().Size(), 5u);
  // skip names the node to visit once a subtree is done with, and 0 ends the walk. The visiting
  // order is 0, 1, 3, 4, 2: leaf 3 passes on to its sibling 4, while 4 and its parent 1 both pass
  // on to 2. Node 2 comes last and the root has no successor, so both hold 0.
  const uint32_t skips[] = {0, 2, 0, 4, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tree.GetNodes()[i].skip, skips[i]) << i;
  // Without a mesh: the entry of the nearest overlapped leaf box, negative from inside it.
  struct Case {
    CMatRay segment;
    bool hit;
    uint32_t node;
    float t;
  };
  // The leaf boxes span x from -4 to -2 (node 3), -2 to 0 (node 4) and 0 to 4 (node 2). The first
  // segment enters node 3 at x = -4, after 6 of its 20 units: t = 0.3. The third starts at -1
  // inside node 4, whose near face lies one unit back along a direction of length 2: t = -0.5.
  const Case cases[] = {
      {{{-10, 0, 0}, {20, 0, 0}}, true, 3, 0.3f},
      {{{10, 0, 0}, {-20, 0, 0}}, true, 2, 0.3f},
      {{{-1, 0, 0}, {2, 0, 0}}, true, 4, -0.5f},
      {{{0, 10, 0}, {0, 1, 0}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    CMatBoxTreeHit hit;
    EXPECT_EQ(tree.Query(hit, c.segment, 1, nullptr), c.hit);
    EXPECT_EQ(hit.node, c.node);
    if (c.hit) {
      EXPECT_NEAR(hit.num / hit.den, c.t, 1e-5f);
    }
    // num is compared on a miss too, so both entry points must leave the same value there.
    CMatRayHit ray;
    IntersectRayTree(ray, c.segment, tree, nullptr);
    EXPECT_EQ(ray.hit, c.hit);
    EXPECT_EQ(ray.num, hit.num);
  }
}

TEST(CMatBoxTreeTest, OneLeafMissAndEmptyTree) {
  std::vector<uint8_t> bytes = TreeBytes({Node({0, 0, 0}, 1)}, {});
  CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
  const CMatBoxTree tree(in);
  CMatBoxTreeHit hit;
  EXPECT_FALSE(tree.Query(hit, CMatRay({5, 5, 5}, {1, 0, 0}), 0, nullptr));
  // The single box is visited and rejected. A miss leaves num / den at 1 / 0, so num must not be
  // divided by den unless hit is set.
  EXPECT_EQ(hit.nodesVisited, 1u);
  EXPECT_EQ(hit.num, 1.0f);
  EXPECT_EQ(hit.den, 0.0f);
  const CMatBoxTree empty;
  // Stale values are planted to show that a query on an empty tree still resets the record.
  hit.nodesVisited = 9;
  hit.hit = true;
  EXPECT_FALSE(empty.Query(hit, CMatRay({0, 0, 0}, {1, 0, 0}), 1, nullptr));
  EXPECT_FALSE(hit.hit);
  EXPECT_EQ(hit.nodesVisited, 0u);
}

// A row damages one thing and keeps the rest valid, so a refusal can be traced to that defect.
TEST(CMatBoxTreeTest, RefusedStreamsLeaveItEmpty) {
  const std::vector<CMatIndexedTriangle> tris = {{{0, 1, 2}}, {{1, 2, 3}}};
  auto leaf = [](uint32_t first, uint32_t count) {
    CMatBoxTreeNode n = Node({0, 0, 0}, 1);
    n.firstTriangle = first;
    n.triangleCount = count;
    return n;
  };
  // The non-finite values sit in different fields, one in the centre and one in an axis, so
  // checking only one of the two would not be enough.
  const float inf = std::numeric_limits<float>::infinity();
  CMatBoxTreeNode infinite = leaf(0, 1);
  infinite.box.centre.y = inf;
  CMatBoxTreeNode notANumber = leaf(0, 1);
  notANumber.box.axis1.z = std::nanf("");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // In the second row node 2 is a child of both 0 and 1; in the loop row 1 leads to 2 and 2 back
  // to 1. A leaf of two triangles from index 1 needs three where two exist. In the wrapping row 1
  // + 0xFFFFFFFF is 0 in 32 bits, so comparing a plain 32-bit sum with the triangle count would
  // let it through.
  std::vector<Case> cases = {
      {"child past the nodes", TreeBytes({Node({0, 0, 0}, 2, 1, 5), leaf(0, 1)}, tris)},
      {"child of two nodes",
       TreeBytes({Node({0, 0, 0}, 2, 1, 2), Node({0, 0, 0}, 1, 2, 0), leaf(0, 1)}, tris)},
      {"loop",
       TreeBytes({Node({0, 0, 0}, 2, 1, 0), Node({0, 0, 0}, 1, 2, 0), Node({0, 0, 0}, 1, 1, 0)}, tris)},
      {"self loop", TreeBytes({Node({0, 0, 0}, 2, 1, 0), Node({0, 0, 0}, 1, 1, 0)}, tris)},
      {"leaf past the triangles", TreeBytes({leaf(1, 2)}, tris)},
      {"leaf count wraps", TreeBytes({leaf(1, 0xFFFFFFFF)}, tris)},
      {"infinite centre", TreeBytes({infinite}, tris)},
      {"NaN axis", TreeBytes({notANumber}, tris)},
  };
  // Counts larger than the bytes that follow: no allocation for them, no wrap of T + 2.
  std::vector<uint8_t> manyNodes = TreeBytes({leaf(0, 1)}, tris);
  const uint32_t wild = 0xFFFFFFFF;
  // The node count fills the last four bytes of the header.
  std::memcpy(&manyNodes[8], &wild, 4);
  cases.push_back({"node count beyond the bytes", manyNodes});
  std::vector<uint8_t> manyTriangles = TreeBytes({leaf(0, 1)}, tris);
  // One node of 72 bytes follows the header, so the triangle count stands at byte 84.
  std::memcpy(&manyTriangles[12 + 72], &wild, 4);
  cases.push_back({"triangle count 0xFFFFFFFF", manyTriangles});
  // Every truncation of a good stream.
  const std::vector<uint8_t> good = TreeBytes({Node({0, 0, 0}, 4, 1, 2), leaf(0, 1), leaf(1, 1)}, tris);
  // The loop stops one byte short of the full length; the complete stream is loaded at the end as
  // proof that only the cut causes the refusal.
  for (size_t size = 0; size < good.size(); ++size)
    cases.push_back(
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size))});
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(c.bytes.data(), static_cast<int>(c.bytes.size()), false, false);
    const CMatBoxTree tree(in);
    EXPECT_TRUE(tree.Empty()) << c.what << " " << c.bytes.size();
    EXPECT_TRUE(tree.GetTriangles().Empty()) << c.what;
    CMatBoxTreeHit hit;
    // The segment runs through the origin, where the boxes lie, so a partly kept tree could show
    // up here as a hit.
    EXPECT_FALSE(tree.Query(hit, CMatRay({-5, 0, 0}, {10, 0, 0}), 0, nullptr)) << c.what;
  }
  CBaseMemoryStreamIn in(good.data(), static_cast<int>(good.size()), false, false);
  const CMatBoxTree tree(in);
  EXPECT_EQ(tree.GetNodes().Size(), 3u);
  EXPECT_EQ(tree.GetTriangles().Size(), 4u);  // two spare entries past the last
}

// The nodes form one chain with a single child each, so recursing once per level while loading or
// querying would need 200000 stack frames.
TEST(CMatBoxTreeTest, DeepChainLoadsAndAnswers) {
  constexpr uint32_t kDepth = 200000;
  std::vector<CMatBoxTreeNode> nodes(kDepth);
  // The boxes shrink from a half size of about 201 at the root to about 1 at the end. They share a
  // centre, so the segment overlaps them all and the walk has to go down to the last node.
  for (uint32_t i = 0; i < kDepth; ++i)
    nodes[i] = Node({0, 0, 0}, 1.0f + (kDepth - i) * 1e-3f, i + 1 < kDepth ? i + 1 : 0);
  std::vector<uint8_t> bytes = TreeBytes(nodes, {});
  CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
  const CMatBoxTree tree(in);
  ASSERT_EQ(tree.GetNodes().Size(), kDepth);
  // No node has a sibling, so nothing is left to visit after the deepest one.
  EXPECT_EQ(tree.GetNodes()[kDepth - 1].skip, 0u);
  CMatBoxTreeHit hit;
  EXPECT_TRUE(tree.Query(hit, CMatRay({-5, 0, 0}, {10, 0, 0}), 0, nullptr));
  EXPECT_EQ(hit.node, kDepth - 1);
  EXPECT_EQ(hit.nodesVisited, kDepth);
}

TEST(CMatBoxTreeTest, LeafTrianglesNamingMissingVerticesAreNoCandidates) {
  // The triangle lies in the plane x = 2, so a segment of length 4 from the origin meets it at t =
  // 0.5.
  const float vertices[] = {2, -1, -1, 0, 2, 3, -1, 0, 2, -1, 3, 0};
  const std::vector<CMatIndexedTriangle> tris = {{{0, 1, 5}}, {{0, 1, 2}}};
  CMatBoxTreeNode leaf = Node({2, 0, 0}, 4);
  leaf.triangleCount = 2;
  std::vector<uint8_t> bytes = TreeBytes({leaf}, tris);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
  const CMatBoxTree tree(in);
  const CMatTriangleMesh mesh{nullptr, 0, vertices, 3};
  CMatBoxTreeHit hit;
  ASSERT_TRUE(tree.Query(hit, CMatRay({0, 0, 0}, {4, 0, 0}), 1, &mesh));
  // The triangle naming vertex 5 of 3 is counted as tested although it cannot be hit.
  EXPECT_EQ(hit.trianglesTested, 2u);
  EXPECT_NEAR(hit.num / hit.den, 0.5f, 1e-6f);
}

// Möller-Trumbore over every triangle: the nearest t in [0, 1], or -1.
float BruteForce(const tools::CBoxTreeMesh& mesh, const CMatRay& segment) {
  // Accepted values lie in [0, 1], so -1 can stand for no hit.
  float best = -1;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    auto at = [&](size_t k) {
      const uint16_t v = mesh.indices[i + k];
      return CMatVector3{mesh.vertices[v * 4u], mesh.vertices[v * 4u + 1], mesh.vertices[v * 4u + 2]};
    };
    const CMatVector3 a = at(0), e1 = at(1) - a, e2 = at(2) - a;
    const CMatVector3 p = segment.direction.Cross(e2);
    const float det = e1.Dot(p);
    // A determinant near zero means the segment runs parallel to the triangle or the triangle has
    // no area, and the division below would blow up. Taking the absolute value keeps both
    // windings.
    if (std::fabs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const CMatVector3 s = segment.origin - a;
    const float u = s.Dot(p) * inv;
    // u and v are the weights of the second and third corner; the point is inside when neither is
    // negative and their sum is at most 1.
    if (u < 0 || u > 1) continue;
    const CMatVector3 q = s.Cross(e1);
    const float v = segment.direction.Dot(q) * inv;
    if (v < 0 || u + v > 1) continue;
    const float t = e2.Dot(q) * inv;
    if (t >= 0 && t <= 1 && (best < 0 || t < best)) best = t;
  }
  return best;
}

TEST(CMatBoxTreeTest, AgreesWithBruteForceOnAHeightField) {
  constexpr int kGrid = 40;
  std::string text;
  for (int z = 0; z <= kGrid; ++z)
    for (int x = 0; x <= kGrid; ++x)
      text += "v " + std::to_string(x) + " " + std::to_string(std::sin(x * 0.3) * 2 + std::cos(z * 0.2) * 3) +
              " " + std::to_string(z) + "\n";
  for (int z = 0; z < kGrid; ++z)
    for (int x = 0; x < kGrid; ++x) {
      // Rows hold 41 vertices, so the cell's corners are i, i + 1, i + 41 and i + 42. Two
      // triangles in each of 1600 cells make the 3200 expected below, and the highest index, 1680,
      // fits 16 bits.
      const int i = z * (kGrid + 1) + x;
      text +=
          "t " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + kGrid + 1) + "\n";
      text += "t " + std::to_string(i + 1) + " " + std::to_string(i + kGrid + 2) + " " +
              std::to_string(i + kGrid + 1) + "\n";
    }
  tools::CBoxTreeMesh mesh;
  std::string error;
  ASSERT_TRUE(mesh.Parse(text, error)) << error;
  ASSERT_EQ(mesh.indices.size(), 3u * 3200);
  std::vector<CMatBoxTreeNode> nodes;
  std::vector<CMatIndexedTriangle> tris;
  CBoxTreeWriter::Build(mesh, nodes, tris);
  std::vector<uint8_t> bytes = TreeBytes(nodes, tris);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
  const CMatBoxTree tree(in);
  ASSERT_EQ(tree.GetNodes().Size(), nodes.size());
  // The view borrows the arrays of mesh, which must stay alive and unchanged while queries use it.
  const CMatTriangleMesh view{mesh.indices.data(), static_cast<uint32_t>(mesh.indices.size()),
                              mesh.vertices.data(), mesh.VertexCount()};
  // The fixed seed makes a failing index i reproducible with the same standard library. The ranges
  // reach past the field on each side, so misses occur as well as hits.
  std::mt19937 random(81);
  std::uniform_real_distribution<float> across(-2.0f, 42.0f), height(-8.0f, 8.0f), reach(-30.0f, 30.0f);
  int hits = 0;
  for (int i = 0; i < 10000; ++i) {
    const CMatRay segment({across(random), height(random), across(random)},
                          {reach(random), height(random), reach(random)});
    CMatBoxTreeHit hit;
    const bool got = tree.Query(hit, segment, 1, &view);
    const float want = BruteForce(mesh, segment);
    // Stops at the first disagreement, since the hit checks below make no sense after one.
    ASSERT_EQ(got, want >= 0) << i;
    // The walk may visit a node at most once, and likewise test a triangle at most once.
    EXPECT_LE(hit.nodesVisited, nodes.size());
    EXPECT_LE(hit.trianglesTested, 3200u);
    if (got) {
      ++hits;
      EXPECT_NEAR(hit.num / hit.den, want, 1e-5f) << i;
      CMatRayHit meshHit;
      IntersectRayMesh(meshHit, segment, view);
      EXPECT_NEAR(meshHit.num / meshHit.den, want, 1e-5f) << i;
    }
  }
  // Guards against an empty success: if nearly all segments missed, the distance checks would
  // hardly have run.
  EXPECT_GT(hits, 1000);
}

}  // namespace
}  // namespace glowcraft
