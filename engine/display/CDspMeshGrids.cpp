// Shared grid vertices and index sets.
#include "engine/display/CDspMeshGrids.h"

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"

// Writes rows x columns x 6 indices, row by row, and flips the diagonal from cell to cell like a
// chessboard.
void DspFillGridIndices(uint16_t* out, uint32_t columns, uint32_t rows) {
  size_t at = 0;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < columns; ++c) {
      // A row has columns + 1 vertices. With 4 columns, the cell at row 1, column 2 has v = 7 and
      // b = 12; 1 + 2 is odd, so it gets 7, 8, 13 and 7, 13, 12.
      const uint16_t v = uint16_t(r * (columns + 1) + c), b = uint16_t(v + columns + 1);
      const uint16_t even[6] = {v, uint16_t(v + 1), b, uint16_t(v + 1), uint16_t(b + 1), b};
      const uint16_t odd[6] = {v, uint16_t(v + 1), uint16_t(b + 1), v, uint16_t(b + 1), b};
      const uint16_t* cell = (r + c) % 2 == 0 ? even : odd;
      for (int i = 0; i < 6; ++i) out[at++] = cell[i];
    }
}

CDspMeshGrids::CDspMeshGrids(uint32_t sharedVertices, uint8_t rowGranularity)
    : m_sharedVertices(sharedVertices),
      m_rowGranularity(rowGranularity ? rowGranularity : 1),
      m_vertices(std::make_unique<CDspSingleScalarVertices>(sharedVertices, 0)) {
  void* data = nullptr;
  if (m_vertices->Lock(&data) && data) {
    auto* values = static_cast<float*>(data);
    for (uint32_t i = 0; i < sharedVertices; ++i) values[i] = float(i) + 0.05f;
    m_vertices->Unlock();
  }
  if (CDspMain* display = CDspMain::Get())
    display->GetVertexDeclarationForFormat(DspVertexFormat::kSingleScalar, DspVertexFormat::kSingleScalar,
                                           &m_declaration);
}

CDspMeshGrids::~CDspMeshGrids() = default;

// With a granularity of 4, 3 rows give 4 and 9 give 12; the constructor turns a granularity of 0
// into 1, which keeps the division valid.
uint32_t CDspMeshGrids::RoundedRows(uint8_t rows) const {
  if (rows <= m_rowGranularity) return m_rowGranularity;
  return (uint32_t(rows) + m_rowGranularity - 1) / m_rowGranularity * m_rowGranularity;
}

// A set with more rows than asked for still fits, because its first rows are laid out the same;
// the mesh's primitive count stops the draw in time. The column count must match exactly, since it
// fixes the vertex numbering.
CDspIndices* CDspMeshGrids::FindIndices(CDspGridSize size) const {
  const auto it = m_sets.find(size.columns);
  if (it == m_sets.end()) return nullptr;
  for (const Entry& e : it->second)
    if (e.rows >= size.rows) return e.indices.get();
  return nullptr;
}

void CDspMeshGrids::CreateIndices(CDspGridSize size) {
  if (size.columns == 0 || FindIndices(size)) return;
  const uint32_t rows = RoundedRows(size.rows);
  // Every index of the set must name a shared vertex (and fit 16 bits).
  const uint64_t vertices = uint64_t(size.columns + 1) * (rows + 1);
  // 256 x 256 vertices are exactly 0x10000 and still pass, as the last index is then 65535.
  if (vertices > m_sharedVertices || vertices > 0x10000) return;
  auto indices = std::make_unique<CDspStdIndices>(rows * size.columns * 6, 0);
  void* data = nullptr;
  if (indices->Lock(&data) && data) {
    DspFillGridIndices(static_cast<uint16_t*>(data), size.columns, rows);
    indices->Unlock();
  }
  // Growing the vector moves only the owning pointers, so index sets already handed out by
  // FindIndices stay where they are.
  m_sets[size.columns].push_back({size.columns, rows, std::move(indices)});
}

CDspMeshGrid::CDspMeshGrid(CDspMeshGrids* grids, uint8_t columns, uint8_t rows, float cellSize)
    : CDspMesh(uint32_t(columns + 1) * (rows + 1), 1, 2u * columns * rows),
      m_grids(grids),
      m_columns(columns),
      m_rows(rows),
      m_cellSize(cellSize) {
  // The grid is flat at y = 0 and runs along positive x and negative z from its origin corner.
  m_bounds =
      CMatBox(CMatVector3(0, 0, -float(rows) * cellSize), CMatVector3(float(columns) * cellSize, 0, 0));
  if (m_grids) m_grids->CreateIndices({columns, rows});
}

CDspVertices* CDspMeshGrid::GetVertices(uint32_t) const { return m_grids ? m_grids->GetVertices() : nullptr; }

// Only looks up the set requested in the constructor; the result is null when that set was
// refused.
CDspIndices* CDspMeshGrid::GetIndices() const {
  return m_grids ? m_grids->FindIndices({m_columns, m_rows}) : nullptr;
}
