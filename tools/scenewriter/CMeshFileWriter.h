// The bytes of "meshfile" and "geomesh" chunks, little-endian: static mesh records (16-bit indices up to
// 65535 vertices, 32-bit beyond), sub-meshes with their material records, the shadow mesh with its edge
// and triangle blocks, and material groups.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MeshStreamRecord {
  uint32_t format = 0x1;
  uint32_t stride = 12;
  std::vector<uint8_t> bytes;
  // Format 0 only: the 24-byte element records as stored.
  std::vector<uint8_t> elements;
  uint32_t elementCount = 0;
};

struct StaticMeshRecord {
  uint32_t vertexCount = 0;
  std::vector<uint32_t> indices;  // 3 per triangle
  std::vector<MeshStreamRecord> streams;
  std::array<float, 3> boundsMin{};
  std::array<float, 3> boundsMax{};
};

// A stream of format 0x1 (positions) and one of format 0x20801 (position, normal, uv).
MeshStreamRecord PositionStream(const std::vector<std::array<float, 3>>& positions);
MeshStreamRecord StdStream(const std::vector<std::array<float, 3>>& positions,
                           const std::vector<std::array<float, 3>>& normals,
                           const std::vector<std::array<float, 2>>& uvs);
// A triangle-list mesh over one stream, with bounds from the positions.
StaticMeshRecord MakeStaticMesh(const std::vector<std::array<float, 3>>& positions,
                                const std::vector<uint32_t>& indices, MeshStreamRecord stream);
void AppendStaticMeshRecord(std::vector<uint8_t>& out, const StaticMeshRecord& mesh);

struct ShadowEdgeRecord {
  uint16_t vertices[2];
  uint32_t triangles[2];
};

struct MeshFileDescription {
  struct SubMesh {
    StaticMeshRecord mesh;
    std::vector<uint8_t> material;  // a material stream
    uint32_t groupValue = 0;
  };
  struct Group {
    uint8_t first = 0;
    uint8_t count = 0;
    std::string name;
  };
  // An old file writes the sub-mesh count as its head and nothing from version 3 on.
  bool oldHead = false;
  uint32_t version = 6;
  std::array<float, 3> boxMin{};
  std::array<float, 3> boxMax{};
  std::vector<SubMesh> subMeshes;
  bool hasShadowMesh = false;
  StaticMeshRecord shadowMesh;
  std::vector<ShadowEdgeRecord> shadowEdges;                       // version 5 on
  uint32_t shadowTriangleCount = 0;                                // version 6 on
  std::vector<std::array<float, 4>> shadowNormals, shadowCentres;  // ((count + 3) / 4) x 3 items each
  std::vector<Group> groups;  // version 3 on; the terminator is written below 50 groups
};

std::vector<uint8_t> WriteMeshFileChunk(const MeshFileDescription& file);

// Fills the edge and triangle blocks of the description from its shadow mesh's first stream (positions
// in the first 12 bytes of each vertex): the edges shared by two triangles, normals and centres in groups
// of four triangles.
void ComputeShadowData(MeshFileDescription& file);

std::vector<uint8_t> WriteGeometryMeshChunk(const std::vector<uint16_t>& indices,
                                            const std::vector<std::array<float, 4>>& positions,
                                            uint32_t version = 1);
