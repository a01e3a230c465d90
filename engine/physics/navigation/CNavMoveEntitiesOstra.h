// The crowd manager and its agents over our crowd library, converting world units to Detour units.
#pragma once

#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/crowd/CNavCrowd.h"

namespace Navigation {

// Owns the crowd but not the entities it hands out. Copying is disabled because two managers would
// free the same crowd.
class CNavMoveEntitiesOstra : public CNavMoveEntities {
 public:
  // Sizes both the crowd and m_entities, so any agent index the crowd gives out fits the table.
  static constexpr int kMaxAgents = 256;

  explicit CNavMoveEntitiesOstra(CNavMeshRECAST& mesh);
  ~CNavMoveEntitiesOstra() override;
  CNavMoveEntitiesOstra(const CNavMoveEntitiesOstra&) = delete;
  CNavMoveEntitiesOstra& operator=(const CNavMoveEntitiesOstra&) = delete;

  CNavMoveEntity* AddEntity(int movementType, const CMatVector3& position) override;
  void RemoveEntity(int agentIndex) override;
  void Update(float seconds) override;

  Crowd::dtCrowd* GetCrowd() const { return m_crowd; }
  CNavMoveEntity* GetEntity(int agentIndex) const;

 private:
  // Indexed by agent index, with null for a free slot. The pointers are not owned; an entity
  // deletes itself in Release.
  std::vector<CNavMoveEntity*> m_entities;
  Crowd::dtCrowd* m_crowd = nullptr;
  // Borrowed from the caller; it must outlive the manager and its entities.
  CNavMeshRECAST* m_mesh;
};

// A handle to one crowd slot. Apart from the target, movement data is read from the crowd on each
// call and not cached here.
class CNavMoveEntityOstra : public CNavMoveEntity {
 public:
  CNavMoveEntityOstra(int agentIndex, int movementType, CNavMoveEntities* manager, CNavMeshRECAST* mesh,
                      Crowd::dtCrowd* crowd, dtNavMeshQuery* query);

  CMatVector3& GetPosition(CMatVector3& out) override;
  bool SetPosition(const CMatVector3& position) override;
  CMatVector3& GetVelocity(CMatVector3& out) override;
  CMatVector3& GetDesiredVelocity(CMatVector3& out) override;
  float GetMaxSpeed() override;
  float GetMaxAcceleration() override;
  void SetMaxSpeed(float speed) override;
  void SetMaxAcceleration(float acceleration) override;
  bool RequestMoveTarget(CMatVector3& target) override;
  void StopSmoothly() override;
  float GetDistanceToTarget() override;
  CMatVector3& GetTarget(CMatVector3& out) override;
  int GetState() override;
  float GetStoppingDistance() override;
  bool SetParked(bool on) override;
  void SetOffMesh(bool on) override;
  uint32_t FindCorridorPolygon(uint8_t area, uint16_t flags, int maxPolygons) override;
  uint32_t GetOffMeshConnectionAhead() override;
  uint32_t GetActiveOffMeshConnection() override;

  // The nav mesh's own query object and back end, for callers that ask Detour directly.
  dtNavMeshQuery* GetQuery() const { return m_query; }
  CNavMeshRECAST& GetRecastMesh() const { return *m_recast; }

 private:
  // Null when the slot is not active, so each caller has to test the result.
  const Crowd::dtCrowdAgent* ActiveAgent() const;

  // Borrowed from the manager, which frees it in its destructor.
  Crowd::dtCrowd* m_crowd;
  dtNavMeshQuery* m_query;
  // The same mesh as the base's m_mesh, kept under its concrete type so that GetRecastMesh needs
  // no cast.
  CNavMeshRECAST* m_recast;
};

}  // namespace Navigation
