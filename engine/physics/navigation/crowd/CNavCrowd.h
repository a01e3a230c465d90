// The crowd: moves up to a fixed number of agents over a Detour mesh, planning their paths in time
// slices, steering them around walls and each other and keeping them on the mesh, one update per step.
// All lengths, speeds and accelerations are Detour units.
#pragma once

#include <vector>

#include "DetourNavMeshQuery.h"
#include "engine/physics/navigation/crowd/CNavLocalBoundary.h"
#include "engine/physics/navigation/crowd/CNavObstacleAvoidanceQuery.h"
#include "engine/physics/navigation/crowd/CNavPathCorridor.h"
#include "engine/physics/navigation/crowd/CNavPathQueue.h"
#include "engine/physics/navigation/crowd/CNavProximityGrid.h"

namespace Navigation::Crowd {

constexpr int DT_CROWDAGENT_MAX_NEIGHBOURS = 6;
constexpr int DT_CROWDAGENT_MAX_CORNERS = 4;
constexpr int DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS = 8;
constexpr int DT_CROWD_MAX_MOVEMENT_TYPES = 32;

enum CrowdAgentState {
  DT_CROWDAGENT_STATE_INVALID = 0,
  DT_CROWDAGENT_STATE_WALKING = 1,
  DT_CROWDAGENT_STATE_OFFMESH = 2,
  DT_CROWDAGENT_STATE_PARKED = 3,
};

enum UpdateFlags {
  DT_CROWD_ANTICIPATE_TURNS = 1,
  DT_CROWD_OBSTACLE_AVOIDANCE = 2,
  DT_CROWD_SEPARATION = 4,
  DT_CROWD_OPTIMIZE_VIS = 8,
  DT_CROWD_OPTIMIZE_TOPO = 16,
};

struct dtCrowdNeighbour {
  int idx;     // index in the active agent list
  float dist;  // squared
};

struct dtCrowdAgentParams {
  float radius;
  float height;
  float maxAcceleration;
  float maxSpeed;
  float collisionQueryRange;
  float pathOptimizationRange;
  float separationWeight;
  unsigned char updateFlags;
  unsigned char obstacleAvoidanceType;
  int movementType;
  void* userData;
};

struct dtCrowdAgent {
  unsigned char active;
  unsigned char state;
  dtPathCorridor corridor;
  dtLocalBoundary boundary;
  float t;
  float var;
  float topologyOptTime;
  dtCrowdNeighbour neis[DT_CROWDAGENT_MAX_NEIGHBOURS];
  int nneis;
  float desiredSpeed;
  float npos[3];
  float disp[3];
  float dvel[3];
  float nvel[3];
  float vel[3];
  dtCrowdAgentParams params;
  float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3];
  unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
  dtPolyRef cornerPolys[DT_CROWDAGENT_MAX_CORNERS];
  int ncorners;
};

struct dtCrowdAgentAnimation {
  unsigned char active;
  float initPos[3], startPos[3], endPos[3];
  dtPolyRef polyRef;
  float t, tmax;
};

struct dtCrowdAgentDebugInfo {
  int idx;
};

// The filters, query object and path queue of one movement type.
struct dtCrowdMovementType {
  dtQueryFilter filters[3];  // planning, local, third (unused by the crowd)
  dtNavMeshQuery* navquery = nullptr;
  dtPathQueue pathq;
};

class dtCrowd {
 public:
  dtCrowd();
  ~dtCrowd();
  dtCrowd(const dtCrowd&) = delete;
  dtCrowd& operator=(const dtCrowd&) = delete;

  bool init(int maxAgents, float maxAgentRadius, dtNavMesh* nav);
  // Exactly three filters (planning, local, third) for a movement type below 32.
  bool setMovementTypeFilters(int movementType, const std::vector<dtQueryFilter>& filters);
  void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
  const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;

  // Index of the new agent; -1 when full, -2 for a movement type outside 0 to 31 or one without a
  // query object, -3 when no polygon under the type's local filter lies near pos.
  int addAgent(const float* pos, const dtCrowdAgentParams* params);
  void removeAgent(int idx);
  void updateAgentParameters(int idx, const dtCrowdAgentParams* params);
  bool requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
  bool adjustMoveTarget(int idx, dtPolyRef ref, const float* pos);
  int getActiveAgents(dtCrowdAgent** agents, int maxAgents);
  void update(float dt, dtCrowdAgentDebugInfo* debug);

  const dtCrowdAgent* getAgent(int idx) const;
  const dtCrowdAgentAnimation* getAgentAnimation(int idx) const;
  int getAgentCount() const { return m_maxAgents; }
  float getAgentStoppingDistance(const dtCrowdAgent* agent) const;
  dtPolyRef findOffMeshConnectionAhead(int idx, float radius) const;
  void detachAgent(int idx);
  bool detachAtOffMeshConnection(int idx, float radius);
  bool reattachAgent(int idx);
  bool setDetachedAgentPosition(int idx, const float* pos);
  bool setAgentParked(int idx, bool on);

  const float* getQueryExtents() const { return m_ext; }
  int getVelocitySampleCount() const { return m_velocitySampleCount; }
  const dtCrowdMovementType& getMovementType(int type) const { return m_types[type]; }
  // The range within which an agent gathers walls this update: it shrinks near the end of its path.
  static float getBoundaryRange(const dtCrowdAgent& agent);
  // State of the agent's open move request: 0 none, 3 requesting, 4 waiting for its path, 5 adjusting.
  int getMoveRequestState(int idx) const;

 private:
  struct MoveRequest {
    unsigned char state;
    int idx;
    dtPolyRef ref;
    float pos[3];
    dtPathQueueRef pathqRef;
    dtPolyRef aref;
    float apos[3];
    dtPolyRef temp[32];
    int ntemp;
    bool replan;
  };
  enum { MR_NONE, MR_FAILED, MR_VALID, MR_REQUESTING, MR_WAITING_FOR_PATH, MR_ADJUST };
  static constexpr int kMaxTempPath = 32;

  void purge();
  MoveRequest* findRequest(int idx);
  const MoveRequest* findRequest(int idx) const;
  MoveRequest* newRequest(int idx);
  void checkPathValidity(dtCrowdAgent** agents, int nagents);
  void updateMoveRequests();
  void updateTopologyOptimization(dtCrowdAgent** agents, int nagents, float dt);
  bool validIndex(int idx) const { return idx >= 0 && idx < m_maxAgents; }
  const dtQueryFilter& planningFilter(const dtCrowdAgent& ag) const {
    return m_types[ag.params.movementType].filters[0];
  }
  const dtQueryFilter& localFilter(const dtCrowdAgent& ag) const {
    return m_types[ag.params.movementType].filters[1];
  }
  dtNavMeshQuery* queryOf(const dtCrowdAgent& ag) const { return m_types[ag.params.movementType].navquery; }

  int m_maxAgents = 0;
  std::vector<dtCrowdAgent> m_agents;
  std::vector<dtCrowdAgent*> m_activeAgents;
  dtObstacleAvoidanceParams m_obstacleQueryParams[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
  dtObstacleAvoidanceQuery m_obstacleQuery;
  dtProximityGrid m_grid;
  std::vector<dtPolyRef> m_pathResult;
  int m_maxPathResult = 0;
  float m_ext[3] = {0, 0, 0};
  dtCrowdMovementType m_types[DT_CROWD_MAX_MOVEMENT_TYPES];
  float m_maxAgentRadius = 0;
  int m_velocitySampleCount = 0;
  std::vector<MoveRequest> m_moveRequests;
  int m_moveRequestCount = 0;
  std::vector<dtCrowdAgentAnimation> m_agentAnims;
};

dtCrowd* dtAllocCrowd();
void dtFreeCrowd(dtCrowd* crowd);

}  // namespace Navigation::Crowd
