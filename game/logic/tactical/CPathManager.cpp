/*
 * Sorts a level's markers and routes into path objects and hands their paths out for orders.
 * Groups have to exist before areas, and areas before paths, since each step searches what the
 * earlier one stored; Finalise then has each group renumber its paths. Orders find their group by
 * id, and the paths themselves are chosen inside the path objects with the shared random source.
 */
#include "game/logic/tactical/CPathManager.h"

#include <cfloat>

#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/tactical/CLevelSector.h"

namespace Logic::BK {

CPathObject& CPathManager::CreateGroup(const CLevelSector& sector, CWorldObject& location, CWorld*) {
  // The id is the group's index, read before the new entry is added, so the first group gets 0.
  // Entries are held by pointer, so the returned reference stays good when the vector grows.
  m_groups.push_back(std::make_unique<CPathObject>(static_cast<int32_t>(m_groups.size()), sector, location));
  return *m_groups.back();
}

void CPathManager::AddAreaObject(const CLevelSector& sector, const Logic::CObject& marker) {
  const CMatVector2 m =
      sector.LevelToMap(marker.m_position + CMatVector3(marker.m_halfExtent.x, 0.0f, marker.m_halfExtent.z));
  for (const std::unique_ptr<CPathObject>& g : m_groups) {
    // The cast below is valid for locations alone, so this check has to come first.
    if (g->GetLocation().kind != WOBJ_LOCATION) continue;
    const auto& location = static_cast<const CWorldObjectLocation&>(g->GetLocation());
    for (const SLocationRect& r : location.definition.areas) {
      if (r.Contains(m.x, m.y)) {
        g->AddGroup(marker, m_mesh);
        return;
      }
    }
  }
}

void CPathManager::AddPathObject(Navigation::CNavMesh* mesh, const Logic::CObject& marker) {
  if (!IsPathCategory(marker.m_value)) return;
  if (!m_groups.empty()) {
    float d = FLT_MAX;
    if (CPathGroup* area = FindNearestArea(marker.m_position, d))
      area->InsertPath(std::make_unique<CGroupPath>(marker, mesh, d));
    return;
  }
  CSpawnPoint point;
  point.placement.position = marker.m_position;
  point.placement.heading = marker.GetYaw();
  point.name = marker.m_name;
  // Snapping changes the spawn point's own copy of the position; the marker keeps its place.
  SnapPathPoint(mesh, point.placement.position);
  m_spawnPoints.push_back(point);
}

void CPathManager::AddPath(const Logic::CPath& path, Navigation::CNavMesh* mesh) {
  if (!IsPathCategory(path.m_category) || path.m_points.empty()) return;
  // The distance is measured from the route's first point, which is why empty routes are turned
  // away above.
  float d = FLT_MAX;
  if (CPathGroup* area = FindNearestArea(path.m_points.front(), d))
    area->InsertPath(std::make_unique<CGroupPath>(path, mesh, d));
}

void CPathManager::Finalise() {
  for (const std::unique_ptr<CPathObject>& g : m_groups) g->RenumberPaths();
}

CPathGroup* CPathManager::FindNearestArea(const CMatVector3& position, float& distance) {
  float best = FLT_MAX;
  CPathGroup* result = nullptr;
  for (const std::unique_ptr<CPathObject>& g : m_groups) {
    float d = FLT_MAX;
    CPathGroup* area = g->FindNearestGroup(position, d, CPathSideFilter());
    if (area && best > d) {
      best = d;
      result = area;
    }
  }
  distance = best;
  return result;
}

CPathObject* CPathManager::FindPath(int32_t id) const {
  for (const std::unique_ptr<CPathObject>& g : m_groups)
    if (g->GetId() == id) return g.get();
  return nullptr;
}

CGroupPath* CPathManager::AssignPathForOrder(const CAIOrder& order, int32_t owner,
                                             const CMatVector3* position) {
  int32_t category = -1;
  if (order.kind == AIORDER_HOLD_LOCATION) category = 0;
  if (order.kind == AIORDER_LOCATION_CIVILIANS) category = 2;
  if (category < 0 || !m_random) return nullptr;
  // The order's second id is compared with the index given in CreateGroup; an unknown id yields
  // null.
  CPathObject* g = FindPath(order.second.id);
  return g ? g->AssignPath(position, owner, *m_random, category) : nullptr;
}

CGroupPath* CPathManager::PickNextPath(CGroupPath& path) {
  // Without a group or a random source there is nothing to swap with, so the caller keeps its
  // present path.
  if (!path.group || !m_random) return &path;
  return path.group->SwapWithRandomPath(path, *m_random);
}

void CPathManager::VisitAreas(const CAreaVisitor& visitor) const {
  std::vector<Navigation::CNavPathPoint> markers;
  for (const std::unique_ptr<CPathObject>& g : m_groups) g->CollectGroupMarkers(markers);
  for (const Navigation::CNavPathPoint& m : markers) visitor(m.position, m.flags);
}

void CPathManager::Update(float dt, CCombat& level) {
  for (const std::unique_ptr<CPathObject>& g : m_groups) g->Update(dt, level);
}

}  // namespace Logic::BK
