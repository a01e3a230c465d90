// The triangles a box tree indexes: an index list (three per triangle) and vertices whose position is the
// first three floats of each 16-byte vertex. Not owned.
#pragma once

#include <cstdint>

namespace glowcraft {

struct CMatTriangleMesh {
  const uint16_t* indices = nullptr;
  uint32_t indexCount = 0;
  // vertexCount vertices of 16 bytes each; an index at or beyond the count names no vertex.
  const float* vertices = nullptr;
  uint32_t vertexCount = 0;
};

}  // namespace glowcraft
