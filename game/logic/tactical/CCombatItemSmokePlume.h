// Where a smoke or tear-gas grenade went off: a 7 x 7 x 7 grid of cells around it, filled through free
// space up to three cells of path, releases smoke or gas one ring of cells a second.
#pragma once

#include <array>
#include <vector>

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemSmokePlume : public CCombatItem {
 public:
  static constexpr int kGridSide = 7;
  static constexpr int kCellCount = 343;
  static constexpr int kCentreCell = 171;
  static constexpr float kLifetime = 10.0f;

  struct CCell {
    int32_t x = 100, y = 100, z = 100;
    float distance = -1.0f;  // below 0: unreached or already released
    int32_t generation = -1;
  };

  CCombatItemSmokePlume(CCombat& level, int32_t plumeKind, int32_t side, int32_t ownerId,
                        const CMatVector3& position);
  static CCombatItemSmokePlume* Create(CCombat& level, int32_t plumeKind, int32_t side, int32_t ownerId,
                                       const CMatVector3& position);
  static int CellIndex(int x, int y, int z) { return (x + 3) * 49 + (y + 3) * 7 + (z + 3); }

  bool Update(float dt) override;
  // Spreads from the centre cell through the cells free space connects, up to the plume's reach; answers
  // the number of rays it cast.
  int FillGrid();
  // Releases every reached cell of the current ring or an earlier one, then moves to the next ring.
  void EmitReadyCells();

  int32_t GetPlumeKind() const { return m_plumeKind; }
  const CCell& GetCell(int index) const { return m_grid[static_cast<size_t>(index)]; }
  int32_t GetGenerationCounter() const { return m_generationCounter; }
  CMatVector3 GetCellCentre(const CCell& cell) const;

 private:
  int32_t m_plumeKind;
  CMatVector3 m_centre;
  float m_maxSpread = 24.0f;
  float m_cellSize = 8.0f;
  float m_emissionInterval = 1.0f;
  float m_emissionTimer = 0.0f;
  int32_t m_generationCounter = 0;
  std::array<CCell, kCellCount> m_grid;
  std::vector<CCell*> m_openList;
};

}  // namespace Logic::BK
