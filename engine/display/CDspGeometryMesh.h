// Processor-side geometry of a model: a bare triangle list of 16-bit indices and (x, y, z, w) positions
// for ray tests, collision and occlusion shapes and the shadow code's copy of a shadow mesh; and the
// per-vertex skinning record the processor-side skinning reads.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatVector4.h"

struct CScnSkinVertex {
  float weights[4];
  int32_t bones[4];
};
static_assert(sizeof(CScnSkinVertex) == 32);

class CDspGeometryMesh {
 public:
  // The "geomesh" chunk: version (only 1 is read), index count and 16-bit indices, vertex count and
  // positions, each value in the stream's byte order. False, and empty, for another version, a chunk cut
  // short or an index at or beyond the vertex count.
  bool Read(CBaseStreamIn& in);
  // False, and empty, when an index is at or beyond the vertex count.
  bool CheckIndices();

  CBaseAlignedArray<uint16_t>& GetIndices() { return m_indices; }
  const CBaseAlignedArray<uint16_t>& GetIndices() const { return m_indices; }
  CBaseAlignedArray<CMatVector4>& GetPositions() { return m_positions; }
  const CBaseAlignedArray<CMatVector4>& GetPositions() const { return m_positions; }
  // Whole triangles only: a trailing partial triangle is not one.
  uint32_t GetTriangleCount() const { return uint32_t(m_indices.GetCount() / 3); }

 private:
  CBaseAlignedArray<uint16_t> m_indices;
  CBaseAlignedArray<CMatVector4> m_positions;
};
