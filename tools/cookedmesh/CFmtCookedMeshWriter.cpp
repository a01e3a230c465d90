/*
 * Converts a triangle list from text to a mesh and a mesh to its binary cooked form. Parse fills
 * vertices and indices only, leaving the storage options at their defaults, and Write turns the
 * mesh into a header, vertices, indices, optional materials and a table of page bounds. Write
 * checks what would break the layout before emitting a byte, so its result is either complete or
 * empty.
 */
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/physx/NxCookedMeshFormat.h"
#include "tools/formats/CFmtDescriptionLines.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &value, sizeof(T));  // the format is little-endian, like every target we build for
  out.insert(out.end(), b, b + sizeof(T));
}

}  // namespace

std::vector<uint8_t> CFmtCookedMeshWriter::Write(const CFmtCookedMesh& mesh) {
  const size_t vertexCount = mesh.vertices.size() / 3, triangleCount = mesh.indices.size() / 3;
  if (mesh.vertices.size() % 3 || mesh.indices.size() % 3 || vertexCount > kCookedMeshMaxVertices ||
      triangleCount > kCookedMeshMaxTriangles)
    return {};
  // The header flag announces materials for the whole mesh, so a partial list cannot be expressed.
  if (!mesh.materials.empty() && mesh.materials.size() != triangleCount) return {};
  // Checked up front because the cast to 16 bits would silently turn index 65536 into 0.
  if (mesh.index16 &&
      std::any_of(mesh.indices.begin(), mesh.indices.end(), [](uint32_t i) { return i > 0xFFFF; }))
    return {};
  std::vector<uint8_t> out;
  Put(out, kCookedMeshMagic);
  Put(out, kCookedMeshVersion);
  Put(out, uint32_t((mesh.index16 ? kCookedMeshIndex16 : 0) |
                    (mesh.materials.empty() ? 0 : kCookedMeshMaterials)));
  Put(out, uint32_t(vertexCount));
  Put(out, uint32_t(triangleCount));
  for (float v : mesh.vertices) Put(out, v);
  for (uint32_t i : mesh.indices) {
    if (mesh.index16)
      Put(out, uint16_t(i));
    else
      Put(out, i);
  }
  for (uint16_t m : mesh.materials) Put(out, m);
  // At least one triangle per page, which keeps the division below from dividing by zero.
  const uint32_t perPage = std::max<uint32_t>(mesh.trianglesPerPage, 1);
  // Rounds up so that a remainder gets its own page: 600 triangles at 256 per page give 855 / 256
  // = 3 pages, the last one holding 88.
  const uint32_t pages = uint32_t((triangleCount + perPage - 1) / perPage);
  Put(out, pages);
  for (uint32_t p = 0; p < pages; ++p) {
    // A page in which no index names a vertex keeps these zero bounds.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool first = true;
    const size_t end = std::min<size_t>(triangleCount, size_t(p + 1) * perPage);
    for (size_t t = size_t(p) * perPage; t < end; ++t) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t vi = mesh.indices[t * 3 + k];
        // The bounds skip an index past the vertices, although the index itself has been stored
        // above as given.
        if (vi >= vertexCount) continue;
        for (int c = 0; c < 3; ++c) {
          const float v = mesh.vertices[size_t(vi) * 3 + c];
          lo[c] = first ? v : std::min(lo[c], v);
          hi[c] = first ? v : std::max(hi[c], v);
        }
        // Cleared after all three coordinates, since each of them has to start from the first
        // vertex.
        first = false;
      }
    }
    for (float v : lo) Put(out, v);
    for (float v : hi) Put(out, v);
  }
  return out;
}

// Resets out first, so nothing of an earlier mesh survives; after a failure it may hold the
// entries read before the bad line.
bool CFmtCookedMeshWriter::Parse(const std::string& text, CFmtCookedMesh& out, std::string& error) {
  out = CFmtCookedMesh();
  CFmtDescriptionLines lines(text, error);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "v") {
      float x, y, z;
      if (!(in >> x >> y >> z)) return lines.Fail("v needs x y z");
      out.vertices.insert(out.vertices.end(), {x, y, z});
    } else if (word == "t") {
      uint32_t a, b, c;
      const uint32_t count = uint32_t(out.vertices.size() / 3);
      if (!(in >> a >> b >> c) || a >= count || b >= count || c >= count)
        return lines.Fail("t needs three indices of vertices above");
      out.indices.insert(out.indices.end(), {a, b, c});
    } else {
      return lines.Fail("unknown command " + word);
    }
  }
  // Vertices alone are not accepted as a mesh.
  if (out.indices.empty()) {
    error = "no triangles";
    return false;
  }
  return true;
}
