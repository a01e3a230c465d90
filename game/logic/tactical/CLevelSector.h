// A level's place on the world map: the level's name and whether it is night, and the conversion of level
// positions to map points with the world mesh's area under them. Filling the placement from the world map
// comes with the level population.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CLevelSector {
 public:
  CLevelSector(const std::string& levelName, bool night) : m_levelName(levelName), m_night(night) {}

  const std::string& GetLevelName() const { return m_levelName; }
  bool IsNight() const { return m_night; }

  // The world mesh (not owned), the level point of the area's centre and that centre on the map.
  void SetMapPlacement(Navigation::CNavMesh* worldMesh, const CMatVector3& origin, const CMatVector2& centre) {
    m_worldMesh = worldMesh;
    m_origin = origin;
    m_centre = centre;
  }
  // The level's x axis is the map's second coordinate, its z axis the first; a map unit is ten level units.
  CMatVector2 LevelToMap(const CMatVector3& p) const;
  // The world mesh's area at the map point; 7 where no polygon lies or there is no world mesh.
  int32_t GetNavigationArea(const CMatVector2& m) const;

 private:
  std::string m_levelName;
  bool m_night;
  Navigation::CNavMesh* m_worldMesh = nullptr;
  CMatVector3 m_origin;
  CMatVector2 m_centre;
};

}  // namespace Logic::BK
