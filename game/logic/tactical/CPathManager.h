// The route and patrol paths of a level, grouped by the locations of its sector: one path object per
// location, its path groups made from the area markers, and every path marker and logic route of
// category 0..2 filed in the nearest group. A sector without locations keeps its path markers as named
// spawn points instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/level/CPath.h"
#include "game/logic/tactical/CPlacement.h"

class CBaseRandom;

namespace Logic {
class CObject;
}

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CCombat;
class CLevelSector;
class CWorld;
class CWorldObject;

struct CSpawnPoint {
  CPlacement placement;
  std::string name;
  int32_t value = 0;
  Logic::CPath path;
};

class CPathManager {
 public:
  // Reports one group's reference position and state (1 held by enemies, 2 not the player's, 0 his).
  using CAreaVisitor = std::function<void(const CMatVector3& position, uint32_t state)>;

  CPathManager(CBaseRandom* random, CWorld* worldLink, Navigation::CNavMesh* mesh)
      : m_random(random), m_worldLink(worldLink), m_mesh(mesh) {}
  CPathManager(const CPathManager&) = delete;
  CPathManager& operator=(const CPathManager&) = delete;

  CPathObject& CreateGroup(const CLevelSector& sector, CWorldObject& location, CWorld* worldLink);
  // The first group whose location's rectangles hold the marker's footprint corner on the map gets it as
  // an area; a marker in no location's rectangles is dropped.
  void AddAreaObject(const CLevelSector& sector, const Logic::CObject& marker);
  // A marker of category 0..2: a path of the nearest area, or a spawn point when there are no groups. An
  // entry without an area is dropped.
  void AddPathObject(Navigation::CNavMesh* mesh, const Logic::CObject& marker);
  void AddPath(const Logic::CPath& path, Navigation::CNavMesh* mesh);
  void Finalise();
  // Null, with the largest float as distance, when no group has an area; equal distances keep the first.
  CPathGroup* FindNearestArea(const CMatVector3& position, float& distance);
  CPathObject* FindPath(int32_t id) const;
  // Order kind 1 asks for category 0, kind 5 for category 2; other kinds get null.
  CGroupPath* AssignPathForOrder(const CAIOrder& order, int32_t owner, const CMatVector3* position);
  CGroupPath* PickNextPath(CGroupPath& path);
  void VisitAreas(const CAreaVisitor& visitor) const;
  void Update(float dt, CCombat& level);

  const std::vector<CSpawnPoint>& GetSpawnPoints() const { return m_spawnPoints; }
  const std::vector<std::unique_ptr<CPathObject>>& GetGroups() const { return m_groups; }

 private:
  std::vector<CSpawnPoint> m_spawnPoints;
  std::vector<std::unique_ptr<CPathObject>> m_groups;
  CBaseRandom* m_random;
  CWorld* m_worldLink;
  Navigation::CNavMesh* m_mesh;
};

// Path kinds 0..2 (read as signed 16-bit numbers) are the ones the paths use.
inline bool IsPathCategory(uint16_t value) {
  const int16_t c = static_cast<int16_t>(value);
  return c >= 0 && c <= 2;
}

}  // namespace Logic::BK
