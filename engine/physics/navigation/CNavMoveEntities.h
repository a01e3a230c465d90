// The crowd of a level as the rules see it: a manager that adds agents and moves them all once per
// rules step, and the moving agent of one unit. Positions, speeds and distances are world units.
#pragma once

#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Navigation {

// The three filter classes of a movement type: paths and reachability, move-target search, and the
// crowd's third filter.
struct CNavMovementTypeClasses {
  int pathClass;
  int targetClass;
  int thirdClass;
};
constexpr int kNavMovementTypeCount = 3;
// False for a movement type outside 0 to 2.
bool GetMovementTypeClasses(int movementType, CNavMovementTypeClasses& out);

// Told when an agent arrives or fails; the rules decide when.
class CNavMoveListener {
 public:
  virtual ~CNavMoveListener() = default;
  virtual void OnArrived() = 0;
  virtual void OnFailed() = 0;
};

class CNavMoveEntity;

class CNavMoveEntities {
 public:
  // Frees the crowd; entities still alive are not deleted.
  virtual ~CNavMoveEntities() = default;
  // Null when the crowd is full, the movement type is unknown or no polygon lies near the position.
  virtual CNavMoveEntity* AddEntity(int movementType, const CMatVector3& position) = 0;
  virtual void RemoveEntity(int agentIndex) = 0;
  virtual void Update(float seconds) = 0;
};

class CNavMoveEntity {
 public:
  CNavMoveEntity(int agentIndex, int movementType, CNavMoveEntities* manager, CNavMesh* mesh);
  virtual ~CNavMoveEntity();
  CNavMoveEntity(const CNavMoveEntity&) = delete;
  CNavMoveEntity& operator=(const CNavMoveEntity&) = delete;

  // Removes the agent from the crowd and deletes the entity.
  virtual void Release();
  virtual void NotifyArrived();
  virtual void NotifyFailed();
  virtual CMatVector3& GetPosition(CMatVector3& out) = 0;
  // Only a detached (off-mesh) agent can be placed; false otherwise.
  virtual bool SetPosition(const CMatVector3& position) = 0;
  virtual CMatVector3& GetVelocity(CMatVector3& out) = 0;
  virtual CMatVector3& GetDesiredVelocity(CMatVector3& out) = 0;
  virtual float GetMaxSpeed() = 0;
  virtual float GetMaxAcceleration() = 0;
  virtual void SetMaxSpeed(float speed) = 0;
  virtual void SetMaxAcceleration(float acceleration) = 0;
  // The target is snapped onto the mesh in place; false when it is off the mesh.
  virtual bool RequestMoveTarget(CMatVector3& target) = 0;
  virtual void StopSmoothly() = 0;
  virtual float GetDistanceToTarget() = 0;
  virtual CMatVector3& GetTarget(CMatVector3& out) = 0;
  virtual int GetState() = 0;  // 0 invalid, 1 walking, 2 off-mesh, 3 parked
  virtual float GetStoppingDistance() = 0;
  virtual bool SetParked(bool on) = 0;
  virtual void SetOffMesh(bool on) = 0;
  virtual uint32_t FindCorridorPolygon(uint8_t area, uint16_t flags, int maxPolygons) = 0;
  virtual uint32_t GetOffMeshConnectionAhead() = 0;
  virtual uint32_t GetActiveOffMeshConnection() = 0;

  // Path questions of an agent, answered with its movement type's path filter class.
  static bool HasPathTo(CNavMoveEntity& entity, const CMatVector3& target);
  // FLT_MAX when there is no path.
  static float GetPathLengthTo(CNavMoveEntity& entity, const CMatVector3& target);
  static bool FindPath(CNavMoveEntity& entity, std::vector<CNavPathPoint>& path);
  static bool FindNearestPoint(CNavMoveEntity& entity, CMatVector3& position, int extentsIndex);
  // Whether a new target is close enough to the current one to adjust the path instead of planning anew.
  static bool IsNearTarget(CNavMoveEntity& entity, const CMatVector3& newTarget);

  void AddListener(CNavMoveListener* listener) { m_listeners.push_back(listener); }
  void RemoveListener(CNavMoveListener* listener);
  int GetAgentIndex() const { return m_agentIndex; }
  int GetMovementType() const { return m_movementType; }
  int GetPathClass() const;
  CNavMesh& GetNavMesh() const { return *m_mesh; }

 protected:
  int m_agentIndex;
  int m_movementType;
  CMatVector3 m_target;  // FLT_MAX until the first accepted target
  std::vector<CNavMoveListener*> m_listeners;
  CNavMoveEntities* m_manager;
  CNavMesh* m_mesh;
};

}  // namespace Navigation
