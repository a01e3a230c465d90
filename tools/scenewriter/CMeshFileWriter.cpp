/*
 * Serialises mesh data by appending one field after another to a byte vector, so the order of the
 * calls is the layout of the chunk. The stream makers pack vertices, MakeStaticMesh joins one
 * stream with indices and bounds, and AppendStaticMeshRecord writes the result for sub-meshes and
 * the shadow mesh alike. ComputeShadowData belongs between setting the shadow mesh and calling
 * WriteMeshFileChunk, which writes the edge and triangle blocks as it finds them in the
 * description and computes none itself.
 */
#include "tools/scenewriter/CMeshFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace mesh_writer_detail {

// Appends the object bytes of v in the host's order. The width written is that of the argument's
// type, which is why callers cast counts and narrowed indices explicitly.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& v) {
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The mesh must have a first stream that reaches past this vertex. The stride may exceed 12, since
// only the leading position is read.
std::array<float, 3> Position(const StaticMeshRecord& mesh, uint32_t vertex) {
  std::array<float, 3> p{};
  const MeshStreamRecord& s = mesh.streams[0];
  std::memcpy(p.data(), s.bytes.data() + size_t(vertex) * s.stride, 12);
  return p;
}

}  // namespace mesh_writer_detail

MeshStreamRecord PositionStream(const std::vector<std::array<float, 3>>& positions) {
  MeshStreamRecord s;
  s.format = 0x1;
  s.stride = 12;
  for (const auto& p : positions)
    for (float f : p) mesh_writer_detail::Put(s.bytes, f);
  return s;
}

MeshStreamRecord StdStream(const std::vector<std::array<float, 3>>& positions,
                           const std::vector<std::array<float, 3>>& normals,
                           const std::vector<std::array<float, 2>>& uvs) {
  using mesh_writer_detail::Put;
  MeshStreamRecord s;
  s.format = 0x20801;
  s.stride = 32;
  for (size_t i = 0; i < positions.size(); ++i) {
    for (float f : positions[i]) Put(s.bytes, f);
    // Normals and uvs may be shorter than the positions or empty: a vertex past their end gets (0,
    // 1, 0) and (0, 0), so each vertex still fills its 12 + 12 + 8 = 32 bytes.
    for (float f : i < normals.size() ? normals[i] : std::array<float, 3>{0, 1, 0}) Put(s.bytes, f);
    for (float f : i < uvs.size() ? uvs[i] : std::array<float, 2>{0, 0}) Put(s.bytes, f);
  }
  return s;
}

StaticMeshRecord MakeStaticMesh(const std::vector<std::array<float, 3>>& positions,
                                const std::vector<uint32_t>& indices, MeshStreamRecord stream) {
  StaticMeshRecord m;
  m.vertexCount = uint32_t(positions.size());
  m.indices = indices;
  m.streams.push_back(std::move(stream));
  if (!positions.empty()) {
    // Seeded from the first vertex, because a box started at zero would always reach to the
    // origin. Without positions both bounds stay zero.
    m.boundsMin = m.boundsMax = positions[0];
    for (const auto& p : positions)
      for (int k = 0; k < 3; ++k) {
        m.boundsMin[k] = std::fmin(m.boundsMin[k], p[k]);
        m.boundsMax[k] = std::fmax(m.boundsMax[k], p[k]);
      }
  }
  return m;
}

void AppendStaticMeshRecord(std::vector<uint8_t>& out, const StaticMeshRecord& mesh) {
  using mesh_writer_detail::Put;
  Put(out, mesh.vertexCount);
  Put(out, uint32_t(mesh.indices.size() / 3));
  // Rounding down to whole triangles keeps the indices in step with the count written above: 8
  // indices give a count of 2 and 6 values.
  for (size_t i = 0; i < mesh.indices.size() / 3 * 3; ++i) {
    if (mesh.vertexCount > 0xFFFF)
      Put(out, mesh.indices[i]);
    else
      Put(out, uint16_t(mesh.indices[i]));
  }
  Put(out, uint8_t(mesh.streams.size()));
  for (const MeshStreamRecord& s : mesh.streams) {
    Put(out, s.format);
    Put(out, s.stride);
    mesh_writer_detail::PutBytes(out, s.bytes);
    if (s.format == 0) {
      Put(out, s.elementCount);
      mesh_writer_detail::PutBytes(out, s.elements);
    }
  }
  for (float f : mesh.boundsMin) Put(out, f);
  for (float f : mesh.boundsMax) Put(out, f);
}

std::vector<uint8_t> WriteMeshFileChunk(const MeshFileDescription& file) {
  using mesh_writer_detail::Put;
  std::vector<uint8_t> out;
  // An old head counts as version 0, which switches off the version-dependent blocks below
  // whatever file.version says.
  const uint32_t version = file.oldHead ? 0 : file.version;
  if (file.oldHead) {
    Put(out, uint32_t(file.subMeshes.size()));
  } else {
    // Version and shadow flag share one word: version 6 with a shadow mesh gives 0x10000 | 0x8000
    // | 6 = 0x18006.
    Put(out, 0x10000u | (file.hasShadowMesh ? 0x8000u : 0u) | (file.version & 0x7FFF));
    Put(out, uint32_t(file.subMeshes.size()));
  }
  for (float f : file.boxMin) Put(out, f);
  for (float f : file.boxMax) Put(out, f);
  for (const auto& sub : file.subMeshes) {
    AppendStaticMeshRecord(out, sub.mesh);
    mesh_writer_detail::PutBytes(out, sub.material);
    if (version >= 4) Put(out, sub.groupValue);
  }
  // The old head has no bit to announce a shadow mesh, so none is written after it.
  if (file.hasShadowMesh && !file.oldHead) {
    AppendStaticMeshRecord(out, file.shadowMesh);
    if (version >= 5) {
      Put(out, uint32_t(0));
      Put(out, uint32_t(file.shadowEdges.size()));
      for (const ShadowEdgeRecord& e : file.shadowEdges) {
        Put(out, e.vertices[0]);
        Put(out, e.vertices[1]);
        Put(out, e.triangles[0]);
        Put(out, e.triangles[1]);
      }
    }
    if (version >= 6) {
      Put(out, file.shadowTriangleCount);
      // The block size follows the triangle count, not the lists: 5 triangles make two groups of
      // four, so 6 items per list. Items a list lacks are written as zeros.
      const size_t items = (size_t(file.shadowTriangleCount) + 3) / 4 * 3;
      for (const auto* list : {&file.shadowNormals, &file.shadowCentres})
        for (size_t i = 0; i < items; ++i)
          for (float f : i < list->size() ? (*list)[i] : std::array<float, 4>{}) Put(out, f);
    }
  }
  if (version >= 3) {
    for (size_t g = 0; g < file.groups.size() && g < 50; ++g) {
      Put(out, file.groups[g].first);
      Put(out, file.groups[g].count);
      char name[96] = {};
      // At most 95 bytes go into the zeroed 96, so a zero always ends the name.
      std::memcpy(name, file.groups[g].name.data(), std::min<size_t>(95, file.groups[g].name.size()));
      out.insert(out.end(), name, name + 96);
    }
    // A full table of 50 has no terminator; a shorter one ends with 0xFF in both the first and the
    // count byte.
    if (file.groups.size() < 50) {
      Put(out, uint8_t(0xFF));
      Put(out, uint8_t(0xFF));
    }
  }
  return out;
}

void ComputeShadowData(MeshFileDescription& file) {
  using mesh_writer_detail::Position;
  const StaticMeshRecord& mesh = file.shadowMesh;
  const uint32_t n = uint32_t(mesh.indices.size() / 3);
  file.shadowEdges.clear();
  // An edge is stored in the direction it runs in its second triangle (against its first): the shadow
  // volume's side quads are wound from it.
  struct OpenEdge {
    uint32_t triangle, first, second;
  };
  std::map<std::pair<uint32_t, uint32_t>, OpenEdge> open;
  for (uint32_t t = 0; t < n; ++t)
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = mesh.indices[t * 3 + k], b = mesh.indices[t * 3 + (k + 1) % 3];
      // Ordering the two indices makes both directions of an edge find the same entry.
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = open.find(key);
      if (it == open.end()) {
        open[key] = {t, a, b};
      } else {
        // For triangles (0, 1, 2) and (2, 1, 3), the edge opened as 1 to 2 by triangle 0 is stored
        // as vertices {2, 1} with triangles {0, 1}.
        file.shadowEdges.push_back(
            {{uint16_t(it->second.second), uint16_t(it->second.first)}, {it->second.triangle, t}});
        // Edges still open at the end are dropped, so an edge with one triangle never reaches the
        // list. A third use of an edge opens it anew.
        open.erase(it);
      }
    }
  file.shadowTriangleCount = n;
  const size_t items = (size_t(n) + 3) / 4 * 3;
  file.shadowNormals.assign(items, {});
  file.shadowCentres.assign(items, {});
  for (uint32_t t = 0; t < n; ++t) {
    const auto a = Position(mesh, mesh.indices[t * 3]), b = Position(mesh, mesh.indices[t * 3 + 1]),
               c = Position(mesh, mesh.indices[t * 3 + 2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
    // A triangle without area keeps a zero normal instead of dividing by zero.
    for (float& f : nrm) f = len > 0 ? f / len : 0;
    for (int k = 0; k < 3; ++k) {
      // Each group holds x, y and z as separate items with one slot per triangle: triangle 5 goes
      // to items 3, 4 and 5, slot 1. Slots past the last triangle stay zero.
      file.shadowNormals[t / 4 * 3 + k][t % 4] = nrm[k];
      file.shadowCentres[t / 4 * 3 + k][t % 4] = (a[k] + b[k] + c[k]) / 3.0f;
    }
  }
}

std::vector<uint8_t> WriteGeometryMeshChunk(const std::vector<uint16_t>& indices,
                                            const std::vector<std::array<float, 4>>& positions,
                                            uint32_t version) {
  using mesh_writer_detail::Put;
  std::vector<uint8_t> out;
  Put(out, version);
  // This is the number of indices, whereas a static mesh record stores the number of triangles.
  Put(out, uint32_t(indices.size()));
  for (uint16_t i : indices) Put(out, i);
  Put(out, uint32_t(positions.size()));
  for (const auto& p : positions)
    for (float f : p) Put(out, f);
  return out;
}
