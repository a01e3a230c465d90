// The vertex and index buffer mesh of mesh files: up to four vertex streams and one index set (16-bit
// indices up to 65535 vertices, 32-bit beyond), read from a static mesh record or built over existing
// buffers; with processor-side copies of its positions, indices and skinning data for the shadow code.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "engine/display/CDspMesh.h"

class CBaseStreamIn;
class CDspGeometryMesh;
struct CScnSkinVertex;

class CDspStaticMesh : public CDspMesh {
 public:
  static constexpr uint32_t kMaxStreams = 4;

  CDspStaticMesh() = default;
  // A one-stream mesh over existing buffers; -1 takes the count from the index or vertex set.
  CDspStaticMesh(int indexCount, const CMatBox& bounds, CDspIndices* indices, CDspVertices* vertices,
                 int vertexCount, bool owns);
  ~CDspStaticMesh() override;
  CDspStaticMesh(const CDspStaticMesh&) = delete;
  CDspStaticMesh& operator=(const CDspStaticMesh&) = delete;

  CDspVertices* GetVertices(uint32_t index) const override {
    return index < kMaxStreams ? m_vertices[index] : nullptr;
  }
  CDspIndices* GetIndices() const override { return m_indices; }

  // One static mesh record: vertex and triangle counts, the indices, the streams (format and vertex
  // block each) and the bounds. False, with the stream marked failed, for counts the stream cannot hold,
  // more than four streams or a vertex format the reader does not know (its block has no length, so the
  // rest could not be read).
  bool Read(CBaseStreamIn& in);

  // Positions (x, y, z, 1) and 16-bit indices; false, with out empty, for 32-bit indices, no stream of
  // format 0x1 or 0x20801, or an index at or beyond the vertex count.
  bool ReadBackGeometry(CDspGeometryMesh& out) const;
  // Weights and bone indices per vertex from a stream of format 0x8 (weight 1 on the first bone) or 0xC
  // (weight bytes / 255); false, with out empty, without either.
  bool ReadBackSkinning(CBaseAlignedArray<CScnSkinVertex>& out) const;

  bool OwnsBuffers() const { return m_owns != 0; }

 private:
  void Release();
  CDspVertices* FindStream(uint32_t format) const;

  uint8_t m_owns = 1;
  CDspVertices* m_vertices[kMaxStreams] = {};
  CDspIndices* m_indices = nullptr;
};
