// Where a tactical level lies on the world map: the sector it belongs to, the sector's rectangle and the
// level point that stands for the rectangle's centre, so positions convert between level and map. One
// map unit is ten level units; the level's x is the map's second coordinate and its z the first.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "game/logic/data/CSectorDefinition.h"

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CLevelInfo;
class CWorldMap;
struct CGameOptions;

class CLevelSector {
 public:
  static constexpr float kLevelUnitsPerMapUnit = 10.0f;

  // A level outside any world: no sector, unit rectangle at the origin.
  CLevelSector(const std::string& levelName, bool night);
  // The sector named like the level (-1 when none), the rectangle of the level's map setting and the
  // level info's centre on the ground.
  CLevelSector(CWorldMap& map, const CLevelInfo& info, bool night);

  CMatVector3 MapToLevel(const CMatVector2& m) const;
  CMatVector2 LevelToMap(const CMatVector3& p) const;
  // The world mesh's area under the map point; 7 without a polygon there.
  int32_t GetNavigationArea(const CMatVector2& m) const;

  const std::string& GetLevelName() const { return m_levelName; }
  bool IsNight() const { return m_night; }
  // The sector id, -1 when the level is no sector of the world map.
  int32_t GetLocation() const { return m_location; }
  const SSectorRect& GetArea() const { return m_area; }
  const CMatVector3& GetOrigin() const { return m_origin; }
  const CMatVector2& GetCentre() const { return m_centre; }
  const CGameOptions* GetOptions() const { return m_options; }
  Navigation::CNavMesh* GetWorldNavMesh() const { return m_worldNavMesh; }
  // The world mesh (not owned), the level point of the area's centre and that centre on the map, for a
  // level placed by hand.
  void SetMapPlacement(Navigation::CNavMesh* worldMesh, const CMatVector3& origin,
                       const CMatVector2& centre) {
    m_worldNavMesh = worldMesh;
    m_origin = origin;
    m_centre = centre;
  }
  // The game options (not owned) of a level placed by hand; a sector of the world map has the map's.
  void SetOptions(const CGameOptions* options) { m_options = options; }

 private:
  const CGameOptions* m_options = nullptr;
  Navigation::CNavMesh* m_worldNavMesh = nullptr;
  int32_t m_location = -1;
  SSectorRect m_area{0.0f, 0.0f, 1.0f, 1.0f};
  CMatVector3 m_origin;
  CMatVector2 m_centre{0.5f, 0.5f};
  bool m_night;
  std::string m_levelName;
};

}  // namespace Logic::BK
