// What every drawn and baked patch shares: the display's grid meshes, one index set per patch size.
#pragma once

#include <cstdint>

class CDspMeshGrids;

namespace PatchGround {

class CBuffer {
 public:
  explicit CBuffer(CDspMeshGrids* grids) : m_grids(grids) {}
  virtual ~CBuffer() = default;

  // Makes sure the grids hold an index set for a patch of that size.
  void RequireGrid(uint8_t columns, uint8_t rows);
  CDspMeshGrids* GetGrids() const { return m_grids; }
  // The grids are made with the display; a system made before it hands them over later.
  void SetGrids(CDspMeshGrids* grids) { m_grids = grids; }

 private:
  CDspMeshGrids* m_grids;
};

}  // namespace PatchGround
