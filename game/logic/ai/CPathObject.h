// A place of the strategic map inside the level (a location of the level's sector), held by a side, with
// its path groups. The level's path manager owns them and hands their paths to the AI.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/tactical/CPlacement.h"

class CBaseRandom;

namespace Logic::BK {

class CCombat;
class CLevelSector;
class CWorldObject;

// The side filter of the group searches: relation 3 or side 6 admits every group.
struct CPathSideFilter {
  int32_t side = 6;
  int32_t relation = 3;
};

class CPathObject {
 public:
  CPathObject(int32_t number, const CLevelSector& sector, CWorldObject& location);

  void AddGroup(const Logic::CObject& marker, Navigation::CNavMesh* mesh);
  void RenumberPaths();
  // A free path of the category for the owner; null when none. The groups are tried nearest first from the
  // position when the object is the player's, the category 0 and the place asks for it, else in random order.
  CGroupPath* AssignPath(const CMatVector3* position, int32_t owner, CBaseRandom& random, int32_t category);
  // The nearest group passing the filter (strictly nearer wins); distance is FLT_MAX when none passes.
  CPathGroup* FindNearestGroup(const CMatVector3& position, float& distance, const CPathSideFilter& filter);
  // A point on the mesh 150 to 450 from a random group's reference position, the angle drawn as its heading;
  // after 30 misses the group's reference position. Without groups, the object's own position, heading 0.
  CPlacement GetRandomPointNear(Navigation::CNavMesh& mesh, CBaseRandom& random) const;
  // Per group its reference position and state: 1 while enemies hold it, else 2 when not side 0, else 0.
  void CollectGroupMarkers(std::vector<Navigation::CNavPathPoint>& out) const;
  void Update(float seconds, CCombat& level);

  int32_t GetId() const { return m_id; }
  int32_t GetSide() const { return m_side; }
  void SetSide(int32_t side) { m_side = side; }
  // The side the location had when the level's paths were built.
  int32_t GetInitialSide() const { return m_initialSide; }
  // Whether the place hands out its category-0 paths nearest first (off unless its owner turns it on).
  bool IsNearestFirst() const { return m_nearestFirst; }
  void SetNearestFirst(bool on) { m_nearestFirst = on; }
  CWorldObject& GetLocation() const { return m_location; }
  const CMatVector2& GetMapPosition() const { return m_mapPosition; }
  const CMatVector3& GetPosition() const { return m_position; }
  const std::vector<std::unique_ptr<CPathGroup>>& GetGroups() const { return m_groups; }

 private:
  int32_t m_number;
  CWorldObject& m_location;
  int32_t m_id;
  CMatVector2 m_mapPosition;
  CMatVector3 m_position;
  int32_t m_side;
  int32_t m_initialSide;
  bool m_searchFailed = false;
  bool m_nearestFirst = false;
  std::vector<std::unique_ptr<CPathGroup>> m_groups;
};

}  // namespace Logic::BK
