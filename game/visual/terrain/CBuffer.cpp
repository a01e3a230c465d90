#include "game/visual/terrain/CBuffer.h"

#include "engine/display/CDspMeshGrids.h"

namespace PatchGround {

void CBuffer::RequireGrid(uint8_t columns, uint8_t rows) {
  if (m_grids == nullptr || columns == 0 || rows == 0) return;
  m_grids->CreateIndices(CDspGridSize{columns, rows});
}

}  // namespace PatchGround
