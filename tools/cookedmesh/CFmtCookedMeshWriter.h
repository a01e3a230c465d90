// Writes triangle meshes in the physics platform's cooked format (platform/physx/NxCookedMeshFormat.h),
// for test fixtures and the sample level's collision geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CFmtCookedMesh {
  std::vector<float> vertices;      // x, y, z per vertex
  std::vector<uint32_t> indices;    // three per triangle
  std::vector<uint16_t> materials;  // empty, or one per triangle
  bool index16 = false;             // store 16-bit indices (every index must fit)
  uint32_t trianglesPerPage = 256;  // pages are runs of triangles with their bounds
};

class CFmtCookedMeshWriter {
 public:
  // The cooked bytes; empty when the mesh cannot be stored (counts that do not fit the format).
  static std::vector<uint8_t> Write(const CFmtCookedMesh& mesh);
  // cookedbuild's readable form, one command a line ('#' starts a comment): "v <x> <y> <z>" a vertex,
  // "t <a> <b> <c>" a triangle of vertex indices counted from 0. Every index must name a vertex.
  static bool Parse(const std::string& text, CFmtCookedMesh& out, std::string& error);
};
