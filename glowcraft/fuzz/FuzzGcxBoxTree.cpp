// Fuzz target of the triangle box tree: the bytes as a tree stream, then 64 segments taken from the
// input's tail through the query, with triangle tests against a 64-vertex mesh and without a mesh. A query
// visits each node at most once, so more visits than nodes is a loop.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/math/CMatBoxTree.h"
#include "glowcraft/math/CMatCollision.h"
#include "tools/boxtree/CBoxTreeWriter.h"

namespace {

using glowcraft::CMatBoxTree;
using glowcraft::CMatBoxTreeHit;
using glowcraft::CMatRay;
using glowcraft::CMatTriangleMesh;

constexpr int kFuzzSegments = 64;
constexpr uint32_t kFuzzVertices = 64;

std::string TreeSeed(const tools::CBoxTreeMesh& mesh) {
  std::vector<glowcraft::CMatBoxTreeNode> nodes;
  std::vector<glowcraft::CMatIndexedTriangle> triangles;
  tools::CBoxTreeWriter::Build(mesh, nodes, triangles, 2);
  glowcraft::CBaseMemoryStreamOut out(256);
  tools::CBoxTreeWriter::Write(out, nodes, triangles);
  return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetSize()));
}

// A bounded finite coordinate from four input bytes.
float Coordinate(const uint8_t* p) {
  int32_t bits;
  std::memcpy(&bits, p, 4);
  return static_cast<float>(bits % 4096) / 64.0f;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  tools::CBoxTreeMesh mesh;
  std::string error;
  std::string text;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      text += "v " + std::to_string(i) + " " + std::to_string((i * j) % 3) + " " + std::to_string(j) + "\n";
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      const int k = i * 8 + j;
      text += "t " + std::to_string(k) + " " + std::to_string(k + 1) + " " + std::to_string(k + 8) + "\n";
    }
  if (mesh.Parse(text, error)) seeds.push_back(TreeSeed(mesh));
  if (mesh.Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\n", error)) seeds.push_back(TreeSeed(mesh));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  glowcraft::CBaseMemoryStreamIn in(data, static_cast<int>(size), false, false);
  const CMatBoxTree tree(in);
  // A fixed mesh; the tree's vertex indices beyond its 64 vertices must be no candidates.
  float vertices[kFuzzVertices * 4];
  for (uint32_t i = 0; i < kFuzzVertices; ++i) {
    vertices[i * 4] = static_cast<float>(i % 8);
    vertices[i * 4 + 1] = static_cast<float>((i * 7) % 3);
    vertices[i * 4 + 2] = static_cast<float>(i / 8);
    vertices[i * 4 + 3] = 0.0f;
  }
  uint16_t indices[kFuzzVertices * 3];
  for (uint32_t i = 0; i < kFuzzVertices * 3; ++i)
    indices[i] = static_cast<uint16_t>((i * 5) % (kFuzzVertices + 3));
  const CMatTriangleMesh mesh{indices, kFuzzVertices * 3, vertices, kFuzzVertices};
  constexpr size_t kSegmentBytes = 24;
  const size_t tail = size < kSegmentBytes * kFuzzSegments ? size : kSegmentBytes * kFuzzSegments;
  const uint8_t* start = data + (size - tail);
  volatile float sink = 0.0f;
  for (int s = 0; s + 1 <= kFuzzSegments && (s + 1) * kSegmentBytes <= tail; ++s) {
    const uint8_t* p = start + s * kSegmentBytes;
    const CMatRay segment({Coordinate(p), Coordinate(p + 4), Coordinate(p + 8)},
                          {Coordinate(p + 12), Coordinate(p + 16), Coordinate(p + 20)});
    for (const CMatTriangleMesh* m : {&mesh, static_cast<const CMatTriangleMesh*>(nullptr)}) {
      CMatBoxTreeHit hit;
      tree.Query(hit, segment, 1, m);
      if (hit.nodesVisited > tree.GetNodes().Size() && !tree.Empty()) std::abort();
      glowcraft::CMatRayHit rayHit;
      glowcraft::IntersectRayTree(rayHit, segment, tree, m);
      sink = sink + hit.num + rayHit.den;
    }
    glowcraft::CMatRayHit meshHit;
    glowcraft::IntersectRayMesh(meshHit, segment, mesh);
    sink = sink + meshHit.num;
  }
  return 0;
}
