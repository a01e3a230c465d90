// Collecting Detour's debug primitives and drawing them.
#include "engine/physics/navigation/CNavMeshRecastDebugDraw.h"

#include <cstring>

#include "DetourDebugDraw.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspView.h"

namespace Navigation {

// Without a display m_declaration keeps its initial -1.
CNavMeshRecastDebugDraw::CNavMeshRecastDebugDraw() {
  const uint32_t format = DspVertexFormat::kStdColored;
  if (CDspMain* display = CDspMain::Get()) display->GetVertexDeclaration(&format, &format, 1, &m_declaration);
}

CNavMeshRecastDebugDraw::~CNavMeshRecastDebugDraw() = default;

// Swaps the lowest byte with the third and leaves green and alpha where they are: 0xFF112233
// becomes 0xFF332211. Applying it twice gives the first value back.
uint32_t CNavMeshRecastDebugDraw::ConvertColor(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

// Only stores the mode. begin copies it into the batch it opens, so a change reaches later batches
// and not one already open.
void CNavMeshRecastDebugDraw::depthMask(bool state) { m_depthMode = state ? 3 : 9; }

// Opens a batch that the vertex calls fill and end completes. Only the start, the type and the
// depth mode are known here; the counts stay 0 until end. The size argument is ignored.
void CNavMeshRecastDebugDraw::begin(duDebugDrawPrimitives prim, float) {
  Batch batch;
  batch.firstVertex = uint32_t(m_vertices.size());
  batch.depthMode = m_depthMode;
  switch (prim) {
    case DU_DRAW_POINTS:
      batch.primitiveType = 3;
      break;
    case DU_DRAW_LINES:
      batch.primitiveType = 2;
      break;
    case DU_DRAW_QUADS:
      batch.quads = true;
      batch.primitiveType = 0;
      break;
    // Triangles land here and share type 0 with quads, but without the quads flag their vertices
    // are indexed one to one.
    default:
      batch.primitiveType = 0;
      break;
  }
  m_batches.push_back(batch);
}

void CNavMeshRecastDebugDraw::vertex(const float x, const float y, const float z, unsigned int color) {
  // Detour units become world units by a factor of ten, so 1.5 is stored as 15. The other
  // overloads all end up here and drop their texture coordinates.
  m_vertices.push_back(
      {CMatVector3(x * 10.0f, y * 10.0f, z * 10.0f), ConvertColor(color), CMatVector2(0, 0)});
}

void CNavMeshRecastDebugDraw::vertex(const float* pos, unsigned int color) {
  vertex(pos[0], pos[1], pos[2], color);
}

void CNavMeshRecastDebugDraw::vertex(const float* pos, unsigned int color, const float*) {
  vertex(pos[0], pos[1], pos[2], color);
}

void CNavMeshRecastDebugDraw::vertex(const float x, const float y, const float z, unsigned int color,
                                     const float, const float) {
  vertex(x, y, z, color);
}

// Completes the newest batch from whatever was added since begin. Without any batch it does
// nothing.
void CNavMeshRecastDebugDraw::end() {
  if (m_batches.empty()) return;
  Batch& b = m_batches.back();
  const uint32_t f = b.firstVertex, n = uint32_t(m_vertices.size()) - f;
  b.vertexCount = n;
  b.firstIndex = uint32_t(m_indices.size());
  if (b.quads) {
    // A quad starting at vertex 100 gives 100, 101, 102 and 100, 102, 103. The division drops an
    // incomplete last quad, whose vertices get no indices.
    for (uint32_t j = 0; j < n / 4; ++j) {
      const uint32_t q = f + 4 * j;
      for (uint32_t k : {q, q + 1, q + 2, q, q + 2, q + 3}) m_indices.push_back(k);
    }
  } else {
    // Points get indices too, although Render draws them straight from the vertices.
    for (uint32_t i = 0; i < n; ++i) m_indices.push_back(f + i);
  }
  const uint32_t added = uint32_t(m_indices.size()) - b.firstIndex;
  // Two quads make 12 indices and so 4 triangles; five line vertices make 2 lines, the odd one
  // being left out.
  b.primitiveCount = b.primitiveType == 0 ? added / 3 : b.primitiveType == 2 ? added / 2 : added;
}

// Steps from all flags (0xFFFF) through the single bits 1, 2, 4, 8, 16 and 32, then back to all.
uint16_t CNavMeshRecastDebugDraw::CycleHighlightFlags() {
  if (m_highlight == 0xFFFF)
    m_highlight = 1;
  else if (m_highlight == 32)
    m_highlight = 0xFFFF;
  else
    m_highlight = uint16_t(m_highlight * 2);
  return m_highlight;
}

// Detour's helper calls back into begin, vertex and end of this object, so the polygon joins
// whatever was collected before, and Render then draws it all. Without a mesh only the earlier
// primitives are drawn.
void CNavMeshRecastDebugDraw::DrawPolygon(uint32_t ref, const uint8_t colour[4], CDspView& view) {
  if (m_mesh) {
    // ConvertColor swaps the outer colour bytes later, so colour[0] ends up in the lowest byte of
    // the stored vertex.
    const uint32_t c =
        uint32_t(colour[3]) << 24 | uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | colour[2];
    duDebugDrawNavMeshPoly(this, *m_mesh, dtPolyRef(ref), c);
  }
  Render(view);
}

void CNavMeshRecastDebugDraw::Render(CDspView& view) {
  // Batches that received no vertices are dropped here, or they would pile up from call to call.
  if (m_vertices.empty()) {
    m_batches.clear();
    return;
  }
  const uint32_t vertexCount = uint32_t(m_vertices.size()), indexCount = uint32_t(m_indices.size());
  // The buffers only grow: after one for 100 vertices, a draw of 60 reuses it and a draw of 150
  // replaces it.
  if (m_vertexBuffer && m_vertexBuffer->GetCount() < vertexCount) m_vertexBuffer.reset();
  if (!m_vertexBuffer) m_vertexBuffer = std::make_unique<CNavMeshRecastDebugVertices>(vertexCount);
  void* data = nullptr;
  if (m_vertexBuffer->Lock(&data) && data) {
    std::memcpy(data, m_vertices.data(), size_t(vertexCount) * sizeof(Vertex));
    m_vertexBuffer->Unlock();
  }
  if (indexCount) {
    if (m_indexBuffer && m_indexBuffer->GetCount() < indexCount) m_indexBuffer.reset();
    if (!m_indexBuffer) m_indexBuffer = std::make_unique<CDspBigIndices>(indexCount, 0);
    if (m_indexBuffer->Lock(&data) && data) {
      std::memcpy(data, m_indices.data(), size_t(indexCount) * 4);
      m_indexBuffer->Unlock();
    }
  }
  // The states go through the material, the display's own way to the render-state cache: blended, both
  // faces, each batch with its depth mode.
  CDspVertexColorMaterial material(5);
  material.SetCullMode(0);
  CDspContext context;
  if (CDspMain* display = CDspMain::Get()) display->SetVertexDeclaration(m_declaration);
  view.SetVertexBuffer(0, m_vertexBuffer->GetHandle(), 0, sizeof(Vertex));
  if (m_indexBuffer) view.SetIndexBuffer(m_indexBuffer->GetHandle());
  view.SetWorldTransform(CMatMatrix43());
  for (const Batch& b : m_batches) {
    // Skips batches too small for one primitive and those that end never completed.
    if (!b.primitiveCount) continue;
    // The mode must be set before Apply, since each batch can differ from the one before it.
    material.SetDepthMode(int(b.depthMode));
    material.Apply(&view, &context, nullptr);
    // Points need no indices and start at firstVertex. For the rest, end has already added
    // firstVertex to each index, so the indices count from the start of the shared vertex buffer.
    if (b.primitiveType == 3)
      view.Draw(b.primitiveCount, b.firstVertex, 3);
    else
      view.DrawIndexed(b.vertexCount, b.primitiveCount, 0, b.firstVertex, b.firstIndex, int(b.primitiveType));
  }
  // Collected primitives last for one draw; a caller that wants them again must submit them again.
  m_vertices.clear();
  m_indices.clear();
  m_batches.clear();
}

}  // namespace Navigation
