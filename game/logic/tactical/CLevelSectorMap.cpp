/*
 * Converts level points back to the map and looks up the world mesh's area there.
 */
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/tactical/CLevelSector.h"

namespace Logic::BK {

CMatVector2 CLevelSector::LevelToMap(const CMatVector3& p) const {
  // The 0.1 must stay the inverse of kLevelUnitsPerMapUnit, or MapToLevel no longer matches.
  return CMatVector2((p.z - m_origin.z) * 0.1f + m_centre.x, (p.x - m_origin.x) * 0.1f + m_centre.y);
}

int32_t CLevelSector::GetNavigationArea(const CMatVector2& m) const {
  if (!m_worldNavMesh) return Navigation::kNavUnknownArea;
  return Navigation::GetAreaAt(*m_worldNavMesh, CMatVector3(m.x, 0.0f, m.y));
}

}  // namespace Logic::BK
