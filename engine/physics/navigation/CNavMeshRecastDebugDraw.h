// The nav mesh's debug drawer: collects Detour's debug primitives as coloured vertices, indices and
// batches (positions in world units, colours in the display's byte order) and draws them in one go into
// a view with a vertex-colour material. Quads become two triangles each through indices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DebugDraw.h"
#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspVertices.h"
#include "engine/physics/navigation/CNavMeshDebugDraw.h"

class CDspBigIndices;
class dtNavMesh;
class dtNavMeshQuery;

namespace Navigation {

// The drawer's 24-byte coloured vertices.
class CNavMeshRecastDebugVertices : public CDspVerticesOf<DspVertexFormat::kStdColored> {
 public:
  explicit CNavMeshRecastDebugVertices(uint32_t count) : CDspVerticesOf(count, 0) {}
};

class CNavMeshRecastDebugDraw : public duDebugDraw, public CNavMeshDebugDraw {
 public:
  struct Vertex {
    CMatVector3 position;
    uint32_t color;
    CMatVector2 uv;
  };
  struct Batch {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t primitiveCount = 0;
    uint32_t primitiveType = 0;
    bool quads = false;
    uint32_t depthMode = 3;
  };

  CNavMeshRecastDebugDraw();
  ~CNavMeshRecastDebugDraw() override;

  void depthMask(bool state) override;
  void texture(bool) override {}
  void begin(duDebugDrawPrimitives prim, float size = 1.0f) override;
  void vertex(const float* pos, unsigned int color) override;
  void vertex(const float x, const float y, const float z, unsigned int color) override;
  void vertex(const float* pos, unsigned int color, const float* uv) override;
  void vertex(const float x, const float y, const float z, unsigned int color, const float u,
              const float v) override;
  void end() override;

  uint16_t CycleHighlightFlags() override;
  void DrawPolygon(uint32_t ref, const uint8_t colour[4], CDspView& view) override;
  void Render(CDspView& view) override;

  // The mesh the polygon draws read (the nav mesh's current one).
  void SetMesh(const dtNavMesh* mesh) { m_mesh = mesh; }
  uint16_t GetHighlightFlags() const { return m_highlight; }
  void SetHighlightFlags(uint16_t flags) { m_highlight = flags; }
  const std::vector<Vertex>& GetVertices() const { return m_vertices; }
  const std::vector<uint32_t>& GetIndices() const { return m_indices; }
  const std::vector<Batch>& GetBatches() const { return m_batches; }
  CDspVertices* GetVertexBuffer() const { return m_vertexBuffer.get(); }
  // Detour keeps red in the lowest byte; the display blue.
  static uint32_t ConvertColor(uint32_t detourColor);

 private:
  const dtNavMesh* m_mesh = nullptr;
  std::vector<Vertex> m_vertices;
  std::vector<uint32_t> m_indices;
  std::unique_ptr<CNavMeshRecastDebugVertices> m_vertexBuffer;
  std::unique_ptr<CDspBigIndices> m_indexBuffer;
  std::vector<Batch> m_batches;
  uint32_t m_depthMode = 3;
  int m_declaration = -1;
  uint16_t m_highlight = 0xFFFF;
};

}  // namespace Navigation
