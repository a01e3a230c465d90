// Regular grids drawn from one shared stream of vertex numbers (vertex i holds i + 0.05; the grid shaders
// derive the position from it) and shared index sets per column count and row range. The terrain and the
// water build their grids on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/display/CDspMesh.h"

class CDspIndices;
class CDspSingleScalarVertices;
class CDspStdIndices;

struct CDspGridSize {
  uint8_t columns;
  uint8_t rows;
};

class CDspMeshGrids {
 public:
  CDspMeshGrids(uint32_t sharedVertices, uint8_t rowGranularity);
  ~CDspMeshGrids();
  CDspMeshGrids(const CDspMeshGrids&) = delete;
  CDspMeshGrids& operator=(const CDspMeshGrids&) = delete;

  // The first set of the column count, in creation order, with at least the rows; null when none.
  CDspIndices* FindIndices(CDspGridSize size) const;
  // Makes a set of the rows rounded up to the granularity unless one with enough rows exists. A grid
  // whose vertices the shared stream cannot number is refused: no set is made.
  void CreateIndices(CDspGridSize size);
  // The rows a set for the size would have.
  uint32_t RoundedRows(uint8_t rows) const;

  CDspSingleScalarVertices* GetVertices() const { return m_vertices.get(); }
  int GetDeclaration() const { return m_declaration; }
  uint32_t GetSharedVertexCount() const { return m_sharedVertices; }

 private:
  struct Entry {
    uint8_t columns;
    uint32_t rows;
    std::unique_ptr<CDspStdIndices> indices;
  };

  uint32_t m_sharedVertices;
  uint8_t m_rowGranularity;
  std::unique_ptr<CDspSingleScalarVertices> m_vertices;
  int m_declaration = -1;
  std::map<uint8_t, std::vector<Entry>> m_sets;
};

class CDspMeshGrid : public CDspMesh {
 public:
  CDspMeshGrid(CDspMeshGrids* grids, uint8_t columns, uint8_t rows, float cellSize);
  CDspVertices* GetVertices(uint32_t index) const override;
  CDspIndices* GetIndices() const override;
  uint8_t GetColumns() const { return m_columns; }
  uint8_t GetRows() const { return m_rows; }
  float GetCellSize() const { return m_cellSize; }

 private:
  CDspMeshGrids* m_grids;
  uint8_t m_columns;
  uint8_t m_rows;
  float m_cellSize;
};

// The grid's index layout: rows x columns cells, two triangles each, 16-bit.
void DspFillGridIndices(uint16_t* out, uint32_t columns, uint32_t rows);
