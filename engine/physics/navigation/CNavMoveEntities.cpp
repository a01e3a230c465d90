/*
 * Answers path questions for a moving agent and passes arrival and failure on to its listeners,
 * whatever crowd implementation stands behind it. The agent's movement type selects a row of
 * filter classes, and the path class of that row goes into the path, ray and nearest-point
 * searches. The static queries take position and mesh from the entity they are given, so they work
 * for any derived agent.
 */
#include "engine/physics/navigation/CNavMoveEntities.h"

#include <algorithm>
#include <cfloat>

#include "engine/physics/navigation/NavigationFunctions.h"

namespace Navigation {

namespace {
// Rows follow the field order path, target, third: movement type 1 finds paths with class 2,
// searches targets with class 1 and has 4 as its third.
constexpr CNavMovementTypeClasses kMovementTypes[kNavMovementTypeCount] = {{1, 1, 5}, {2, 1, 4}, {4, 3, 4}};
// A new target within this many world units (and reachable within as many) only adjusts the path.
constexpr float kNearTargetDistance = 30.0f;
}  // namespace

bool GetMovementTypeClasses(int movementType, CNavMovementTypeClasses& out) {
  if (movementType < 0 || movementType >= kNavMovementTypeCount) return false;
  out = kMovementTypes[movementType];
  return true;
}

// The FLT_MAX target makes IsNearTarget answer false, so the first request is planned from
// scratch.
CNavMoveEntity::CNavMoveEntity(int agentIndex, int movementType, CNavMoveEntities* manager, CNavMesh* mesh)
    : m_agentIndex(agentIndex),
      m_movementType(movementType),
      m_target(FLT_MAX, FLT_MAX, FLT_MAX),
      m_manager(manager),
      m_mesh(mesh) {}

CNavMoveEntity::~CNavMoveEntity() { m_listeners.clear(); }

// The manager must forget the agent while m_agentIndex can still be read. The entity has to come
// from new, and no pointer to it may be used afterwards.
void CNavMoveEntity::Release() {
  if (m_manager) m_manager->RemoveEntity(m_agentIndex);
  delete this;
}

// A listener must not add or remove listeners from inside the call, as that would invalidate the
// running loop.
void CNavMoveEntity::NotifyArrived() {
  for (CNavMoveListener* l : m_listeners) l->OnArrived();
}

void CNavMoveEntity::NotifyFailed() {
  for (CNavMoveListener* l : m_listeners) l->OnFailed();
}

// Removes every entry of this listener, even if it was added twice; an unknown one changes
// nothing.
void CNavMoveEntity::RemoveListener(CNavMoveListener* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

int CNavMoveEntity::GetPathClass() const {
  CNavMovementTypeClasses classes{};
  return GetMovementTypeClasses(m_movementType, classes) ? classes.pathClass : -1;
}

bool CNavMoveEntity::HasPathTo(CNavMoveEntity& entity, const CMatVector3& target) {
  CMatVector3 from, to = target;
  entity.GetPosition(from);
  return HasPath(entity.GetNavMesh(), from, to, entity.GetPathClass());
}

float CNavMoveEntity::GetPathLengthTo(CNavMoveEntity& entity, const CMatVector3& target) {
  CMatVector3 from;
  entity.GetPosition(from);
  std::vector<CNavPathPoint> path = MakeStraightPath(from, target);
  // The list goes in as the straight line from start to target, and the search works on it in
  // place before it is measured.
  if (!entity.GetNavMesh().FindPathBetween(path, entity.GetPathClass())) return FLT_MAX;
  return GetPathLength(path);
}

bool CNavMoveEntity::FindPath(CNavMoveEntity& entity, std::vector<CNavPathPoint>& path) {
  return entity.GetNavMesh().FindPathBetween(path, entity.GetPathClass());
}

bool CNavMoveEntity::FindNearestPoint(CNavMoveEntity& entity, CMatVector3& position, int extentsIndex) {
  uint32_t ref = 0;
  return Navigation::FindNearestPoint(extentsIndex, entity.GetNavMesh(), position, ref,
                                      entity.GetPathClass());
}

// Runs the cheap tests first. A new target 20 units away behind a wall passes the distance test,
// but with a detour of 50 units it still counts as far.
bool CNavMoveEntity::IsNearTarget(CNavMoveEntity& entity, const CMatVector3& newTarget) {
  const CMatVector3& current = entity.m_target;
  if (current.x == FLT_MAX) return false;  // no target yet
  if (CMatVector3::Distance(current, newTarget) > kNearTargetDistance) return false;
  const int pathClass = entity.GetPathClass();
  // With a clear line the way is as long as the distance already checked, so no path search is
  // needed.
  if (Raycast(entity.GetNavMesh(), pathClass, current, newTarget)) return true;
  std::vector<CNavPathPoint> path = MakeStraightPath(current, newTarget);
  return entity.GetNavMesh().FindPathBetween(path, pathClass) && GetPathLength(path) <= kNearTargetDistance;
}

}  // namespace Navigation
