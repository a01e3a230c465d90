/*
 * Works out once, at construction, which cells the smoke can reach, then lets them go ring by
 * ring. FillGrid stores for each reached cell its path length and its number of steps from the
 * centre. Update runs the timer, and EmitReadyCells turns the cells whose step count has come up
 * into emissions.
 */
#include "game/logic/tactical/CCombatItemSmokePlume.h"

#include <cstdlib>

#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemEmission.h"

namespace Logic::BK {

CCombatItemSmokePlume::CCombatItemSmokePlume(CCombat& level, int32_t plumeKind, int32_t side, int32_t ownerId,
                                             const CMatVector3& position)
    : CCombatItem(level, ITEMKIND_SMOKE_PLUME, position, nullptr, ownerId, side, 0.0f, kLifetime),
      m_plumeKind(plumeKind),
      m_centre(position) {
  m_effectId = plumeKind;
  FillGrid();
}

CCombatItemSmokePlume* CCombatItemSmokePlume::Create(CCombat& level, int32_t plumeKind, int32_t side,
                                                     int32_t ownerId, const CMatVector3& position) {
  auto* plume = new CCombatItemSmokePlume(level, plumeKind, side, ownerId, position);
  level.AddCombatItem(plume);
  return plume;
}

CMatVector3 CCombatItemSmokePlume::GetCellCentre(const CCell& cell) const {
  return m_centre +
         CMatVector3(static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.z)) *
             m_cellSize;
}

// A cell is entered again whenever a shorter way to it turns up, so the stack's order does not
// change the final distances. The open list holds pointers into m_grid, a fixed array whose cells
// stay put during the fill.
int CCombatItemSmokePlume::FillGrid() {
  int rays = 0;
  for (CCell& cell : m_grid) cell = CCell();
  CCell& centre = m_grid[kCentreCell];
  centre = {0, 0, 0, 0.0f, 0};
  m_openList.assign(1, &centre);
  while (!m_openList.empty()) {
    const CCell c = *m_openList.back();
    m_openList.pop_back();
    const CMatVector3 from = GetCellCentre(c);
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        for (int k = -1; k <= 1; ++k) {
          if (i == 0 && j == 0 && k == 0) continue;
          const int n = std::abs(i) + std::abs(j) + std::abs(k);
          // Lengths of a move across a face, an edge or a corner. With a reach of 24 and cells of
          // 8, two edge moves fit (2.83 * 8 = 22.6) but two corner moves do not (3.46 * 8 = 27.7).
          const float step = n == 1 ? 1.0f : n == 2 ? 1.4142f : 1.7321f;
          CCell candidate{c.x + i, c.y + j, c.z + k, c.distance + step, c.generation + 1};
          // Must come before CellIndex, whose result stays within 0 to 342 for coordinates from -3
          // to 3.
          if (candidate.x < -3 || candidate.x > 3 || candidate.y < -3 || candidate.y > 3 ||
              candidate.z < -3 || candidate.z > 3)
            continue;
          // The reach first: it needs no ray.
          if (m_maxSpread < candidate.distance * m_cellSize) continue;
          CCell& target = m_grid[static_cast<size_t>(CellIndex(candidate.x, candidate.y, candidate.z))];
          if (!(target.distance < 0.0f || target.distance > candidate.distance)) continue;
          // Without physics no wall is seen, and the cells within reach all fill.
          if (g_pPskMain) {
            const CMatVector3 to = GetCellCentre(candidate);
            const CMatVector3 d = to - from;
            const float length = d.Length();
            ++rays;
            if (g_pPskMain->Raycast(from, d * (1.0f / length), 513, length, false).m_hit) continue;
          }
          target = candidate;
          m_openList.push_back(&target);
        }
  }
  return rays;
}

void CCombatItemSmokePlume::EmitReadyCells() {
  for (CCell& cell : m_grid) {
    if (cell.distance < 0.0f || cell.generation > m_generationCounter) continue;
    CCombatItemEmission::Create(m_level, m_plumeKind, m_ownerSide, m_ownerId, GetCellCentre(cell),
                                m_cellSize);
    // Marks the cell as spent, so later rings pass it over.
    cell.distance = -1.0f;
  }
  ++m_generationCounter;
  m_emissionTimer = m_emissionInterval;
}

bool CCombatItemSmokePlume::Update(float dt) {
  CCombatItem::Update(dt);
  // The timer starts at 0, so the centre cell goes on the first update with a positive dt.
  m_emissionTimer -= dt;
  if (m_emissionTimer < 0.0f) EmitReadyCells();
  if (m_parameter > 0.0f) {
    m_parameter -= dt;
    return true;
  }
  return false;
}

}  // namespace Logic::BK
