/*
 * Ties a level to its sector on the world map and converts map points to level points.
 */
#include "game/logic/tactical/CLevelSector.h"

#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/tactical/CLevelInfo.h"

namespace Logic::BK {

CLevelSector::CLevelSector(const std::string& levelName, bool night)
    : m_night(night), m_levelName(levelName) {}

CLevelSector::CLevelSector(CWorldMap& map, const CLevelInfo& info, bool night)
    : m_options(map.GetOptions()), m_worldNavMesh(map.GetNavMesh()), m_night(night), m_levelName(info.name) {
  if (const SSectorEntry* sector = map.FindSectorByName(info.name)) m_location = sector->id;
  // Without a setting the unit rectangle stays, which puts the centre at (0.5, 0.5).
  if (const CWorldMapSetting* setting = map.GetMapSetting(info)) m_area = setting->area;
  m_origin = CMatVector3(info.centre.x, 0.0f, info.centre.z);
  m_centre = CMatVector2((m_area.x0 + m_area.x1) * 0.5f, (m_area.y0 + m_area.y1) * 0.5f);
}

// The axes swap: with centre (0.5, 0.5) and origin zero, map (2.5, 1.5) becomes level (10, 0, 20).
CMatVector3 CLevelSector::MapToLevel(const CMatVector2& m) const {
  const float qx = (m.x - m_centre.x) * kLevelUnitsPerMapUnit;
  const float qy = (m.y - m_centre.y) * kLevelUnitsPerMapUnit;
  return CMatVector3(qy, 0.0f, qx) + m_origin;
}

}  // namespace Logic::BK
