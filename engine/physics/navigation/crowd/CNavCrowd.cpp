/*
 * Moves a fixed pool of agents over a Detour mesh, with a query, a path queue and filters per
 * movement type. Move requests wait in a compact list until an update plans them in slices and
 * splices the result into the agent's corridor. The update then runs in passes over the active
 * agents: corridor repair, requests, neighbours, corners, desired velocity, avoidance,
 * integration, collision and the return to the mesh. The passes stay separate because later ones
 * read what earlier ones wrote for other agents. Agents that are not walking skip the movement
 * passes until they are reattached or a request revives them.
 */
#include "engine/physics/navigation/crowd/CNavCrowd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "DetourCommon.h"
#include "platform/win32/WinCrt.h"

namespace Navigation::Crowd {

namespace {

constexpr int kMaxPathResult = 256;
constexpr int kCorridorSize = 256;
constexpr int kTypeQueryNodes = 512;
constexpr int kPathQueueNodes = 4096;
constexpr int kPathQueueIterations = 100;
constexpr int kValidityLookAhead = 10;
constexpr float kTopologyOptimizeInterval = 0.5f;
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kMaxGridCandidates = 32;

// Inserts by distance and returns the new count. With room for three and distances 1, 4, 9, adding
// 2 shifts the 4 up over the 9 and leaves 1, 2, 4; something farther than a full list's last entry
// is dropped. Equal distances keep their order of arrival.
int AddNeighbour(int idx, float dist, dtCrowdNeighbour* neis, int nneis, int maxNeis) {
  // Sorted nearest first; when full the farthest falls out.
  int at = nneis;
  while (at > 0 && neis[at - 1].dist > dist) --at;
  if (at >= maxNeis) return nneis;
  const int last = std::min(nneis, maxNeis - 1);
  for (int i = last; i > at; --i) neis[i] = neis[i - 1];
  neis[at].idx = idx;
  neis[at].dist = dist;
  return std::min(nneis + 1, maxNeis);
}

// The ids in the grid, and so the idx values in the result, are positions in the agents array of
// the current update and not slots of the pool. They must be looked up in that same array. The
// stored distances are squared and ignore height, and candidates beyond kMaxGridCandidates are not
// considered.
int GetNeighbours(const float* pos, float height, float range, const dtCrowdAgent* skip,
                  dtCrowdNeighbour* result, int maxResult, dtCrowdAgent** agents,
                  const dtProximityGrid& grid) {
  unsigned short ids[kMaxGridCandidates];
  const int nids = grid.queryItems(pos[0] - range, pos[2] - range, pos[0] + range, pos[2] + range, ids,
                                   kMaxGridCandidates);
  int n = 0;
  for (int i = 0; i < nids; ++i) {
    const dtCrowdAgent* ag = agents[ids[i]];
    if (ag == skip) continue;
    float diff[3];
    dtVsub(diff, pos, ag->npos);
    // Two agents count as on the same level while their heights overlap: with heights 2 and 2 a
    // difference of 2 or more separates them.
    if (std::fabs(diff[1]) >= (height + ag->params.height) / 2.0f) continue;  // another floor
    diff[1] = 0;
    const float distSqr = dtVlenSqr(diff);
    if (distSqr > range * range) continue;
    n = AddNeighbour(ids[i], distSqr, result, n, maxResult);
  }
  return n;
}

void CalcSmoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
  if (!ag.ncorners) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  // Aim inside the turn: towards the first corner, pulled away from the second.
  const int ip1 = std::min(1, ag.ncorners - 1);
  float dir0[3], dir1[3];
  dtVsub(dir0, &ag.cornerVerts[0], ag.npos);
  dtVsub(dir1, &ag.cornerVerts[ip1 * 3], ag.npos);
  dir0[1] = dir1[1] = 0;
  const float len0 = dtVlen(dir0), len1 = dtVlen(dir1);
  if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
  dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
  dir[1] = 0;
  dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
  // A zero vector is left alone, because normalising it would divide by zero; the agent then wants
  // to stand.
  if (dtVlenSqr(dir) > 0) dtVnormalize(dir);
}

void CalcStraightSteerDirection(const dtCrowdAgent& ag, float* dir) {
  if (!ag.ncorners) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  dtVsub(dir, &ag.cornerVerts[0], ag.npos);
  dir[1] = 0;
  if (dtVlenSqr(dir) > 0) dtVnormalize(dir);
}

// The corner list holds just the next few corners, so its last entry is the goal only when Detour
// has flagged it as the end. The braking and the shrinking query range depend on this test.
bool EndsAtLastCorner(const dtCrowdAgent& ag) {
  return ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
}

void Integrate(dtCrowdAgent& ag, float dt) {
  // Velocity changes no faster than the acceleration allows.
  const float maxDelta = ag.params.maxAcceleration * dt;
  float dv[3];
  dtVsub(dv, ag.nvel, ag.vel);
  const float ds = dtVlen(dv);
  if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
  dtVadd(ag.vel, ag.vel, dv);
  // Below this speed the velocity is set to exactly zero, so that a standing agent does not creep.
  if (dtVlen(ag.vel) > 0.0001f)
    dtVmad(ag.npos, ag.npos, ag.vel, dt);
  else
    dtVset(ag.vel, 0, 0, 0);
}

// Clears the corners and neighbours along with the velocities, because both would otherwise
// describe the slot's former agent.
void ResetAgentMotion(dtCrowdAgent& ag) {
  ag.ncorners = 0;
  ag.nneis = 0;
  dtVset(ag.dvel, 0, 0, 0);
  dtVset(ag.nvel, 0, 0, 0);
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.disp, 0, 0, 0);
}

}  // namespace

dtCrowd* dtAllocCrowd() { return new dtCrowd(); }
void dtFreeCrowd(dtCrowd* crowd) { delete crowd; }

dtCrowd::dtCrowd() {
  std::memset(m_obstacleQueryParams, 0, sizeof(m_obstacleQueryParams));
  // The filters start as Detour's default filter and survive every init.
}

dtCrowd::~dtCrowd() { purge(); }

// Returns the crowd to its state before init but leaves the filters and avoidance presets alone.
// Setting m_maxAgents to zero makes loops over the slots empty, so a purged crowd finds no agent
// and no free slot.
void dtCrowd::purge() {
  for (dtCrowdMovementType& t : m_types) {
    dtFreeNavMeshQuery(t.navquery);
    t.navquery = nullptr;
    t.pathq.purge();
  }
  m_agents.clear();
  m_activeAgents.clear();
  m_moveRequests.clear();
  m_moveRequestCount = 0;
  m_agentAnims.clear();
  m_pathResult.clear();
  m_maxAgents = 0;
}

bool dtCrowd::init(int maxAgents, float maxAgentRadius, dtNavMesh* nav) {
  purge();
  // The grid stores an agent's index as an unsigned short, which sets the upper limit.
  if (maxAgents <= 0 || maxAgents >= 0xFFFF || !nav) return false;
  m_maxAgents = maxAgents;
  m_maxAgentRadius = maxAgentRadius;
  // The search box for each nearest-polygon lookup in this class, derived from the largest agent:
  // radius 0.5 gives 1, 0.75 and 1.
  dtVset(m_ext, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);

  // A cell is three radii wide and the largest agent two, so an agent touches at most two cells
  // per axis and four in all. That is why the pool holds four entries per agent.
  if (!m_grid.init(maxAgents * 4, maxAgentRadius * 3) || !m_obstacleQuery.init(6, 8)) return false;

  // The presets are written again on each init, so a caller's own values must be set after it. The
  // filters, in contrast, may be set before.
  for (dtObstacleAvoidanceParams& p : m_obstacleQueryParams) {
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = 7;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 5;
  }

  m_maxPathResult = kMaxPathResult;
  m_pathResult.assign(m_maxPathResult, 0);
  m_moveRequests.assign(maxAgents, MoveRequest{});
  m_moveRequestCount = 0;
  // The pool is sized once and does not grow afterwards. Pointers to agents therefore stay good
  // until the next init or purge, and checkPathValidity can work out a slot number from such a
  // pointer.
  m_agents.resize(maxAgents);
  for (dtCrowdAgent& ag : m_agents) {
    ag.active = 0;
    ag.state = DT_CROWDAGENT_STATE_INVALID;
    if (!ag.corridor.init(kCorridorSize)) return false;
  }
  m_activeAgents.assign(maxAgents, nullptr);
  m_agentAnims.assign(maxAgents, dtCrowdAgentAnimation{});

  // A query and a queue of its own for each movement type, so that long searches of one type do
  // not use up the iterations of another.
  for (dtCrowdMovementType& t : m_types) {
    if (!t.navquery) t.navquery = dtAllocNavMeshQuery();
    if (!t.navquery || dtStatusFailed(t.navquery->init(nav, kTypeQueryNodes))) return false;
    if (!t.pathq.init(kCorridorSize, kPathQueueNodes, nav)) return false;
  }
  return true;
}

// Takes exactly three filters or changes nothing.
bool dtCrowd::setMovementTypeFilters(int movementType, const std::vector<dtQueryFilter>& filters) {
  if (movementType < 0 || movementType >= DT_CROWD_MAX_MOVEMENT_TYPES || filters.size() != 3) return false;
  for (int i = 0; i < 3; ++i) m_types[movementType].filters[i] = filters[i];
  return true;
}

void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params) {
  if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS && params) m_obstacleQueryParams[idx] = *params;
}

const dtObstacleAvoidanceParams* dtCrowd::getObstacleAvoidanceParams(int idx) const {
  if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS) return &m_obstacleQueryParams[idx];
  return nullptr;
}

const dtCrowdAgent* dtCrowd::getAgent(int idx) const { return validIndex(idx) ? &m_agents[idx] : nullptr; }

const dtCrowdAgentAnimation* dtCrowd::getAgentAnimation(int idx) const {
  return validIndex(idx) ? &m_agentAnims[idx] : nullptr;
}

// Returns the slot, or -1 when the pool is full, -2 for a bad movement type or a crowd that is not
// initialised, and -3 when no polygon lies in reach. The slot is not written before a polygon is
// found, so a failure leaves it free. The agent starts on the nearest point of the mesh, which may
// differ from pos.
int dtCrowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
  const int type = params->movementType;
  if (type < 0 || type >= DT_CROWD_MAX_MOVEMENT_TYPES || !m_types[type].navquery) return -2;
  int idx = -1;
  for (int i = 0; i < m_maxAgents; ++i) {
    if (!m_agents[i].active) {
      idx = i;
      break;
    }
  }
  if (idx == -1) return -1;
  dtCrowdAgent& ag = m_agents[idx];
  float nearest[3];
  dtPolyRef ref = 0;
  const dtStatus status =
      m_types[type].navquery->findNearestPoly(pos, m_ext, &m_types[type].filters[1], &ref, nearest);
  if (dtStatusFailed(status) || !ref) return -3;

  ag.corridor.reset(ref, nearest);
  ag.boundary.reset();
  ag.params = *params;
  ResetAgentMotion(ag);
  ag.topologyOptTime = 0;
  dtVcopy(ag.npos, nearest);
  ag.desiredSpeed = 0;
  ag.t = 0;
  // One of ten even steps from 0 to 1: a remainder of 3 gives 0.33.
  ag.var = static_cast<float>(Win32::rand() % 10) / 9.0f;
  ag.active = 1;
  ag.state = DT_CROWDAGENT_STATE_WALKING;
  return idx;
}

void dtCrowd::removeAgent(int idx) {
  if (!validIndex(idx)) return;
  m_agents[idx].active = 0;
  // A request still open must not be served to the next agent that takes the slot.
  for (int i = 0; i < m_moveRequestCount; ++i) {
    if (m_moveRequests[i].idx != idx) continue;
    // The last request fills the gap, which keeps the list compact. One match is enough, because
    // new requests are made only after findRequest has found none for the agent.
    m_moveRequests[i] = m_moveRequests[--m_moveRequestCount];
    break;
  }
}

void dtCrowd::updateAgentParameters(int idx, const dtCrowdAgentParams* params) {
  if (!validIndex(idx) || !params) return;
  // A movement type beyond the table would index past it: such a change is refused whole.
  if (params->movementType < 0 || params->movementType >= DT_CROWD_MAX_MOVEMENT_TYPES) return;
  m_agents[idx].params = *params;
}

// The pointer is good only until the list is compacted, since removal moves another request into
// the place.
dtCrowd::MoveRequest* dtCrowd::findRequest(int idx) {
  for (int i = 0; i < m_moveRequestCount; ++i)
    if (m_moveRequests[i].idx == idx) return &m_moveRequests[i];
  return nullptr;
}

const dtCrowd::MoveRequest* dtCrowd::findRequest(int idx) const {
  for (int i = 0; i < m_moveRequestCount; ++i)
    if (m_moveRequests[i].idx == idx) return &m_moveRequests[i];
  return nullptr;
}

// The list has as many places as the pool has agents, and an agent has at most one request. The
// entry comes zeroed except for idx; the caller must set its state.
dtCrowd::MoveRequest* dtCrowd::newRequest(int idx) {
  if (m_moveRequestCount >= static_cast<int>(m_moveRequests.size())) return nullptr;
  MoveRequest* req = &m_moveRequests[m_moveRequestCount++];
  std::memset(req, 0, sizeof(*req));
  req->idx = idx;
  return req;
}

// Finished requests leave the list at the end of updateMoveRequests, so between updates success
// and failure both read as MR_NONE.
int dtCrowd::getMoveRequestState(int idx) const {
  const MoveRequest* req = findRequest(idx);
  return req ? static_cast<int>(req->state) : static_cast<int>(MR_NONE);
}

// Replaces the agent's open request if there is one, including its queued search and any pending
// adjustment. Nothing is planned here; the next update submits it.
bool dtCrowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
  if (!validIndex(idx) || !ref) return false;
  MoveRequest* req = findRequest(idx);
  if (!req) req = newRequest(idx);
  if (!req) return false;
  req->ref = ref;
  dtVcopy(req->pos, pos);
  req->pathqRef = DT_PATHQ_INVALID;
  req->state = MR_REQUESTING;
  req->replan = false;
  req->aref = 0;
  // temp is the trail of polygons from the requested target to wherever adjustments carry it, so
  // it starts with the target alone.
  req->temp[0] = ref;
  req->ntemp = 1;
  return true;
}

// With a request open, the new position is noted and the next update carries the target there.
// Without one, an MR_ADJUST request moves the end of the present corridor, with no new search.
bool dtCrowd::adjustMoveTarget(int idx, dtPolyRef ref, const float* pos) {
  if (!validIndex(idx) || !ref) return false;
  MoveRequest* req = findRequest(idx);
  if (!req) {
    req = newRequest(idx);
    if (!req) return false;
    req->state = MR_ADJUST;
  }
  req->aref = ref;
  dtVcopy(req->apos, pos);
  return true;
}

int dtCrowd::getActiveAgents(dtCrowdAgent** agents, int maxAgents) {
  int n = 0;
  for (int i = 0; i < m_maxAgents && n < maxAgents; ++i) {
    // Parked agents drop out of the update altogether and do not block others. Off-mesh and
    // invalid ones stay in the list, so that walking agents still avoid them and are pushed by
    // them.
    if (m_agents[i].active && m_agents[i].state != DT_CROWDAGENT_STATE_PARKED) agents[n++] = &m_agents[i];
  }
  return n;
}

float dtCrowd::getAgentStoppingDistance(const dtCrowdAgent* agent) const {
  if (!agent || !agent->active) return 0;
  // The braking distance v * v / (2a): speed 4 and acceleration 8 give 16 / 16 = 1. With no
  // acceleration to speak of a huge distance takes the place of the division.
  if (agent->params.maxAcceleration > 0.000001f)
    return agent->params.maxSpeed * agent->params.maxSpeed / (2.0f * agent->params.maxAcceleration);
  return 100000.0f;
}

// Within an update this runs before the corners are found anew, so it measures against the corners
// of the last update. A query range of 6 with the goal 2 away gives 2 - 0.05 = 1.95.
float dtCrowd::getBoundaryRange(const dtCrowdAgent& ag) {
  float range = ag.params.collisionQueryRange;
  if (EndsAtLastCorner(ag))
    range = std::min(range, dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]));
  if (range > 0.05f) range -= 0.05f;
  return range;
}

// Repairs walking agents whose next few polygons have become unusable. The agent is put back on
// the mesh, the sound start of its corridor is kept, and a replan request is opened for the old
// target. It must run before updateMoveRequests, which submits that request in the same update.
void dtCrowd::checkPathValidity(dtCrowdAgent** agents, int nagents) {
  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    dtNavMeshQuery* q = queryOf(ag);
    if (ag.corridor.isValid(kValidityLookAhead, q, &planningFilter(ag))) continue;
    const int idx = static_cast<int>(&ag - m_agents.data());

    dtPolyRef agentRef = ag.corridor.getFirstPoly();
    float agentPos[3];
    dtVcopy(agentPos, ag.npos);
    // Read before trimInvalidPath, which cuts the corridor's end off and would lose the target.
    dtPolyRef targetRef = ag.corridor.getLastPoly();
    float targetPos[3];
    dtVcopy(targetPos, ag.corridor.getTarget());
    // An open request knows a newer goal than the corridor does, so its target wins.
    if (const MoveRequest* req = findRequest(idx)) {
      if (req->state == MR_REQUESTING || req->state == MR_WAITING_FOR_PATH || req->state == MR_VALID) {
        targetRef = req->ref;
        dtVcopy(targetPos, req->pos);
      } else if (req->state == MR_ADJUST) {
        targetRef = req->aref;
        dtVcopy(targetPos, req->apos);
      }
    }
    if (!q->isValidPolyRef(agentRef, &localFilter(ag))) {
      float nearest[3];
      agentRef = 0;
      q->findNearestPoly(ag.npos, m_ext, &localFilter(ag), &agentRef, nearest);
      if (agentRef) dtVcopy(agentPos, nearest);
    }
    if (!agentRef) {
      // Nowhere to stand: the agent waits, invalid, until a move request finds it a polygon.
      ag.corridor.reset(0, agentPos);
      ag.boundary.reset();
      ag.state = DT_CROWDAGENT_STATE_INVALID;
      continue;
    }
    ag.corridor.trimInvalidPath(agentRef, agentPos, q, &localFilter(ag));
    ag.boundary.reset();
    dtVcopy(ag.npos, agentPos);

    // The target's polygon may be gone as well; then the nearest usable one takes its place. If
    // there is none, no request is made and the agent has just the trimmed corridor left.
    if (!q->isValidPolyRef(targetRef, &planningFilter(ag))) {
      float nearest[3];
      targetRef = 0;
      q->findNearestPoly(targetPos, m_ext, &planningFilter(ag), &targetRef, nearest);
      if (targetRef) dtVcopy(targetPos, nearest);
    }
    if (targetRef) {
      MoveRequest* req = findRequest(idx);
      if (!req) req = newRequest(idx);
      if (req) {
        req->state = MR_REQUESTING;
        // Replan makes the search start at the end of the trimmed corridor, so the agent can walk
        // on along it while the rest is planned.
        req->replan = true;
        req->ref = targetRef;
        dtVcopy(req->pos, targetPos);
        req->pathqRef = DT_PATHQ_INVALID;
        req->aref = 0;
        req->temp[0] = targetRef;
        req->ntemp = 1;
      }
    }
  }
}

// Works in stages: apply target adjustments and submit searches, run the queues, collect finished
// paths, then remove settled requests. A search may take several updates, during which its request
// stays in MR_WAITING_FOR_PATH.
void dtCrowd::updateMoveRequests() {
  for (int i = 0; i < m_moveRequestCount; ++i) {
    MoveRequest& req = m_moveRequests[i];
    dtCrowdAgent& ag = m_agents[req.idx];
    if (!ag.active) {
      req.state = MR_FAILED;
      continue;
    }
    dtNavMeshQuery* q = queryOf(ag);
    const dtQueryFilter* planning = &planningFilter(ag);

    if (req.aref) {
      if (req.state == MR_ADJUST) {
        ag.corridor.moveTargetPosition(req.apos, q, planning);
        req.state = MR_VALID;
      } else {
        // The target moved while its path is being planned: follow it on the surface.
        constexpr int kMaxVisited = 16;
        float result[3];
        dtPolyRef visited[kMaxVisited];
        int nvisited = 0;
        // The walk starts at the trail's last polygon, and the polygons it visits are merged into
        // temp. The queued search still runs to the original target; the trail is joined to its
        // result later.
        if (dtStatusSucceed(q->moveAlongSurface(req.temp[req.ntemp - 1], req.pos, req.apos, planning, result,
                                                visited, &nvisited, kMaxVisited))) {
          req.ntemp = dtMergeCorridorEndMoved(req.temp, req.ntemp, kMaxTempPath, visited, nvisited);
          dtVcopy(req.pos, result);
        }
        dtVset(req.apos, 0, 0, 0);
        req.aref = 0;
      }
    }

    if (req.state == MR_REQUESTING) {
      // A request is what revives an agent that had lost the mesh: it gets a polygon and a fresh
      // corridor before the search is submitted, or the request fails.
      if (ag.state == DT_CROWDAGENT_STATE_INVALID) {
        dtPolyRef ref = ag.corridor.getFirstPoly();
        if (!ref || !q->isValidPolyRef(ref, planning)) {
          float nearest[3];
          ref = 0;
          q->findNearestPoly(ag.npos, m_ext, planning, &ref, nearest);
          if (ref) dtVcopy(ag.npos, nearest);
        }
        if (!ref) {
          req.state = MR_FAILED;
          continue;
        }
        ag.state = DT_CROWDAGENT_STATE_WALKING;
        ag.corridor.reset(ref, ag.npos);
      }
      dtPathQueue& pathq = m_types[ag.params.movementType].pathq;
      if (req.replan) {
        req.pathqRef =
            pathq.request(ag.corridor.getLastPoly(), req.ref, ag.corridor.getTarget(), req.pos, planning);
      } else {
        req.pathqRef =
            pathq.request(ag.corridor.getFirstPoly(), req.ref, ag.corridor.getPos(), req.pos, planning);
        // Once the search is accepted the corridor shrinks to the polygon it starts from, which
        // drops the old route and makes the corridor's end match the result's first polygon. When
        // the queue takes no more, the corridor is left as it is and the request stays in
        // MR_REQUESTING for the next update.
        if (req.pathqRef != DT_PATHQ_INVALID) {
          float pos[3];
          dtVcopy(pos, ag.corridor.getPos());
          ag.corridor.reset(ag.corridor.getFirstPoly(), pos);
        }
      }
      if (req.pathqRef != DT_PATHQ_INVALID) req.state = MR_WAITING_FOR_PATH;
    }
  }

  // The fixed number of iterations per movement type spreads long searches over several updates.
  for (dtCrowdMovementType& t : m_types) t.pathq.update(kPathQueueIterations);

  for (int i = 0; i < m_moveRequestCount; ++i) {
    MoveRequest& req = m_moveRequests[i];
    if (req.state != MR_WAITING_FOR_PATH) continue;
    dtCrowdAgent& ag = m_agents[req.idx];
    dtPathQueue& pathq = m_types[ag.params.movementType].pathq;
    dtStatus status = pathq.getRequestStatus(req.pathqRef);
    if (dtStatusFailed(status)) {
      req.state = MR_FAILED;
      continue;
    }
    // Neither failed nor finished: the search is still running and is looked at again in the next
    // update.
    if (!dtStatusSucceed(status)) continue;

    const dtPolyRef* path = ag.corridor.getPath();
    const int npath = ag.corridor.getPathCount();
    float targetPos[3];
    dtVcopy(targetPos, req.pos);
    dtPolyRef* res = m_pathResult.data();
    int nres = 0;
    status = pathq.getPathResult(req.pathqRef, res, &nres, m_maxPathResult);
    bool valid = !dtStatusFailed(status) && nres > 0;
    if (valid && req.ntemp > 1)
      nres = dtMergeCorridorEndMoved(res, nres, m_maxPathResult, req.temp, req.ntemp);
    // The search began at the corridor's last polygon; the agent may have walked on meanwhile.
    if (valid && (npath == 0 || path[npath - 1] != res[0])) valid = false;
    if (valid) {
      if (npath > 1) {
        // The result begins with the corridor's last polygon, so the corridor goes in front
        // without its own last entry. Corridor 1, 2, 3 and result 3, 7, 8 become 1, 2, 3, 7, 8.
        // The tail is cut if the buffer would overflow, and the shift needs memmove because source
        // and destination overlap.
        if ((npath - 1) + nres > m_maxPathResult) nres = m_maxPathResult - (npath - 1);
        std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * nres);
        std::memcpy(res, path, sizeof(dtPolyRef) * (npath - 1));
        nres += npath - 1;
        // Drop back-tracks: a, b, a becomes a.
        for (int j = 1; j + 1 < nres; ++j) {
          if (res[j - 1] == res[j + 1]) {
            std::memmove(res + (j - 1), res + (j + 1), sizeof(dtPolyRef) * (nres - (j + 1)));
            nres -= 2;
            // Step back, since a removal can bring another back-track together: 1, 2, 3, 2, 1, 5
            // becomes 1, 2, 1, 5 and then 1, 5.
            j = std::max(0, j - 2);
          }
        }
      }
      if (res[nres - 1] != req.ref) {
        // A partial path: the target moves into its last polygon.
        float nearest[3];
        if (queryOf(ag)->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr) == DT_SUCCESS)
          dtVcopy(targetPos, nearest);
        else
          valid = false;
      }
    }
    if (valid) {
      ag.corridor.setCorridor(targetPos, res, nres);
      ag.boundary.reset();
      req.state = MR_VALID;
    } else {
      // The corridor has not been touched at this point, so a failed request leaves the agent with
      // the one it had.
      req.state = MR_FAILED;
    }
  }

  for (int i = 0; i < m_moveRequestCount; ++i) {
    if (m_moveRequests[i].state == MR_VALID || m_moveRequests[i].state == MR_FAILED) {
      --m_moveRequestCount;
      if (i != m_moveRequestCount) m_moveRequests[i] = m_moveRequests[m_moveRequestCount];
      // The last request has moved into this place and must be examined too.
      --i;
    }
  }
}

void dtCrowd::updateTopologyOptimization(dtCrowdAgent** agents, int nagents, float dt) {
  // Only the agent that has waited longest is optimised, to bound the cost per update.
  dtCrowdAgent* best = nullptr;
  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent* ag = agents[i];
    if (ag->state != DT_CROWDAGENT_STATE_WALKING || !(ag->params.updateFlags & DT_CROWD_OPTIMIZE_TOPO))
      continue;
    ag->topologyOptTime += dt;
    if (ag->topologyOptTime >= kTopologyOptimizeInterval &&
        (!best || ag->topologyOptTime > best->topologyOptTime))
      best = ag;
  }
  if (best) {
    best->corridor.optimizePathTopology(queryOf(*best), &planningFilter(*best));
    // Only the chosen agent's timer restarts. The others keep adding up, so each gets its turn as
    // the longest waiting.
    best->topologyOptTime = 0;
  }
}

// The list of active agents is fixed here for the whole update, and neighbour indices refer to it.
// An agent can still become invalid or be revived by the first two steps, which is why the later
// passes test the state again.
void dtCrowd::update(float dt, dtCrowdAgentDebugInfo*) {
  m_velocitySampleCount = 0;
  dtCrowdAgent** agents = m_activeAgents.data();
  const int nagents = getActiveAgents(agents, m_maxAgents);

  checkPathValidity(agents, nagents);
  updateMoveRequests();
  updateTopologyOptimization(agents, nagents, dt);

  m_grid.clear();
  for (int i = 0; i < nagents; ++i) {
    const dtCrowdAgent* ag = agents[i];
    const float r = ag->params.radius;
    m_grid.addItem(static_cast<unsigned short>(i), ag->npos[0] - r, ag->npos[2] - r, ag->npos[0] + r,
                   ag->npos[2] + r);
  }

  // Walls and neighbours, within a range that shrinks as the end of the path comes near.
  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    const float range = getBoundaryRange(ag);
    ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, range, queryOf(ag), &localFilter(ag));
    ag.nneis = GetNeighbours(ag.npos, ag.params.height, std::max(range, 2.0f * ag.params.radius), &ag,
                             ag.neis, DT_CROWDAGENT_MAX_NEIGHBOURS, agents, m_grid);
  }

  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                                          DT_CROWDAGENT_MAX_CORNERS, queryOf(ag), &localFilter(ag));
    if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0) {
      // The shortcut aims at the second corner where there is one, because reaching past the first
      // is what straightens the path.
      const float* target = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
      ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, queryOf(ag),
                                         &localFilter(ag));
    }
  }

  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    float dir[3];
    if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS)
      CalcSmoothSteerDirection(ag, dir);
    else
      CalcStraightSteerDirection(ag, dir);
    // Slow down over the stopping distance before the end of the path.
    float scale = 1.0f;
    // Both must be positive, or the stopping distance would make d / s meaningless. With a
    // stopping distance of 1 and 0.25 left to go, the agent wants a quarter of its top speed; away
    // from the goal d equals s and the scale is 1.
    if (ag.params.maxAcceleration > 0 && ag.params.maxSpeed > 0) {
      const float s = getAgentStoppingDistance(&ag);
      float d = s;
      if (EndsAtLastCorner(ag)) d = std::min(s, dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]));
      scale = d / s;
    }
    ag.desiredSpeed = ag.params.maxSpeed;
    dtVscale(ag.dvel, dir, ag.params.maxSpeed * scale);

    if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
      const float separationDist = ag.params.collisionQueryRange;
      const float invSeparationDist = 1.0f / separationDist;
      float disp[3] = {0, 0, 0};
      float w = 0;
      for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent* nei = agents[ag.neis[j].idx];
        float diff[3];
        dtVsub(diff, ag.npos, nei->npos);
        diff[1] = 0;
        const float distSqr = dtVlenSqr(diff);
        if (distSqr < 0.00001f || distSqr > separationDist * separationDist) continue;
        const float dist = std::sqrt(distSqr);
        // The push fades with the square of the distance: at half the separation distance 1 - 0.25
        // = 0.75 of the weight is left, and at the full distance nothing. Dividing by dist below
        // turns diff into a unit vector.
        const float weight = ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
        dtVmad(disp, disp, diff, weight / dist);
        w += 1.0f;
      }
      if (w > 0.0001f) {
        dtVmad(ag.dvel, ag.dvel, disp, 1.0f / w);
        const float speedSqr = dtVlenSqr(ag.dvel), desiredSqr = dtSqr(ag.desiredSpeed);
        // Separation must not make the agent exceed its top speed. Scaling by the ratio of squares
        // takes a speed of 5 with a limit of 4 to 5 x 16 / 25 = 3.2.
        if (speedSqr > desiredSqr) dtVscale(ag.dvel, ag.dvel, desiredSqr / speedSqr);
      }
    }
  }

  // Needs the desired velocities of all walking agents, since a neighbour enters the query with
  // its dvel. This is why it is not part of the loop above.
  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    if (ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) {
      m_obstacleQuery.reset();
      for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent* nei = agents[ag.neis[j].idx];
        m_obstacleQuery.addCircle(nei->npos, nei->params.radius, nei->vel, nei->dvel);
      }
      for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
        const float* s = ag.boundary.getSegment(j);
        if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;  // facing away
        m_obstacleQuery.addSegment(s, s + 3);
      }
      // A type beyond the table falls back to the last preset.
      const int preset =
          std::min<int>(ag.params.obstacleAvoidanceType, DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS - 1);
      m_velocitySampleCount +=
          m_obstacleQuery.sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel,
                                                 ag.nvel, m_obstacleQueryParams[preset]);
    } else {
      dtVcopy(ag.nvel, ag.dvel);
    }
  }

  // Positions change only after the sampling is done, so the avoidance pass sees its agents at one
  // and the same moment.
  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state == DT_CROWDAGENT_STATE_WALKING) Integrate(ag, dt);
  }

  // Push overlapping agents apart; agents the caller holds push but are never pushed.
  for (int iter = 0; iter < 4; ++iter) {
    for (int i = 0; i < nagents; ++i) {
      dtCrowdAgent& ag = *agents[i];
      if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
      dtVset(ag.disp, 0, 0, 0);
      float w = 0;
      for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent* nei = agents[ag.neis[j].idx];
        float diff[3];
        dtVsub(diff, ag.npos, nei->npos);
        diff[1] = 0;
        const float distSqr = dtVlenSqr(diff);
        const float rr = ag.params.radius + nei->params.radius;
        if (distSqr > rr * rr) continue;
        const float dist = std::sqrt(distSqr);
        float pen = rr - dist;
        if (dist < 0.0001f) {
          // Exactly on top of each other: part along the desired velocity's normal, opposite ways.
          if (i > ag.neis[j].idx)
            dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
          else
            dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
          // diff is as long as the desired velocity here, so a desired speed of 4 gives a step of
          // 0.04.
          pen = 0.01f;
        } else {
          // Each agent takes half of the overlap, softened by 0.7. With radii adding up to 1 and a
          // distance of 0.6, the overlap is 0.4 and each moves 0.4 x 0.5 x 0.7 = 0.14; the
          // division by dist makes up for the length of diff.
          pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
        }
        dtVmad(ag.disp, ag.disp, diff, pen);
        w += 1.0f;
      }
      if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
    }
    for (int i = 0; i < nagents; ++i) {
      dtCrowdAgent& ag = *agents[i];
      if (ag.state == DT_CROWDAGENT_STATE_WALKING) dtVadd(ag.npos, ag.npos, ag.disp);
    }
  }

  for (int i = 0; i < nagents; ++i) {
    dtCrowdAgent& ag = *agents[i];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
    // Integration and pushes pay no heed to the mesh. The corridor moves its own position towards
    // npos along the surface, and the agent takes over whatever point it reached, so this must
    // come last.
    ag.corridor.movePosition(ag.npos, queryOf(ag), &localFilter(ag));
    dtVcopy(ag.npos, ag.corridor.getPos());
  }
}

// Returns the connection's polygon, or 0 when none is near enough. The corners date from the last
// update while the corridor may have been replaced since, so the polygon must still be part of it.
dtPolyRef dtCrowd::findOffMeshConnectionAhead(int idx, float radius) const {
  if (!validIndex(idx)) return 0;
  const dtCrowdAgent& ag = m_agents[idx];
  if (!ag.active || ag.state != DT_CROWDAGENT_STATE_WALKING || ag.ncorners == 0) return 0;
  const int last = ag.ncorners - 1;
  if (!(ag.cornerFlags[last] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) return 0;
  if (!(dtVdist2DSqr(ag.npos, &ag.cornerVerts[last * 3]) < radius * radius)) return 0;
  if (!ag.corridor.containsPolygon(ag.cornerPolys[last])) return 0;
  return ag.cornerPolys[last];
}

// Takes the agent out of the crowd's steering: the movement passes skip it, while others still
// avoid it. With a polygon in reach the corridor shrinks to that one and the route is lost. A move
// request that is open stays open.
void dtCrowd::detachAgent(int idx) {
  if (!validIndex(idx)) return;
  dtCrowdAgent& ag = m_agents[idx];
  if (!ag.active) return;
  float nearest[3];
  dtPolyRef ref = 0;
  queryOf(ag)->findNearestPoly(ag.npos, m_ext, &localFilter(ag), &ref, nearest);
  // With no polygon in reach the agent keeps its corridor and position; reattaching finds it one later.
  if (ref) {
    ag.corridor.reset(ref, nearest);
    dtVcopy(ag.npos, nearest);
  }
  ag.state = DT_CROWDAGENT_STATE_OFFMESH;
  ag.ncorners = 0;
  ag.nneis = 0;
}

bool dtCrowd::detachAtOffMeshConnection(int idx, float radius) {
  if (!findOffMeshConnectionAhead(idx, radius)) return false;
  detachAgent(idx);
  return true;
}

// Accepts an active agent in any state but walking. The corridor restarts as one polygon at the
// nearest point, so the agent stands there until a move request gives it a route. With no polygon
// in reach it keeps its state and position.
bool dtCrowd::reattachAgent(int idx) {
  if (!validIndex(idx)) return false;
  dtCrowdAgent& ag = m_agents[idx];
  if (!ag.active || ag.state == DT_CROWDAGENT_STATE_WALKING) return false;
  float nearest[3];
  dtPolyRef ref = 0;
  const dtStatus status = queryOf(ag)->findNearestPoly(ag.npos, m_ext, &localFilter(ag), &ref, nearest);
  if (dtStatusSucceed(status) && ref) {
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    ag.corridor.reset(ref, nearest);
    dtVcopy(ag.npos, nearest);
  }
  return false;
}

// For a caller that moves the agent itself while it crosses a link; parked and walking agents are
// refused. The point is taken as given, without snapping, and the corridor stays behind until
// reattachAgent searches from here. The velocities are cleared so that neighbours treat the agent
// as standing still.
bool dtCrowd::setDetachedAgentPosition(int idx, const float* pos) {
  if (!validIndex(idx)) return false;
  dtCrowdAgent& ag = m_agents[idx];
  if (!ag.active || ag.state != DT_CROWDAGENT_STATE_OFFMESH) return false;
  dtVcopy(ag.npos, pos);
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.dvel, 0, 0, 0);
  return true;
}

bool dtCrowd::setAgentParked(int idx, bool on) {
  if (!validIndex(idx)) return false;
  dtCrowdAgent& ag = m_agents[idx];
  if (!ag.active) return false;
  if (on) {
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return false;
    detachAgent(idx);
    // Must follow detachAgent, which sets the off-mesh state; being parked is what removes the
    // agent from the active list.
    ag.state = DT_CROWDAGENT_STATE_PARKED;
    return true;
  }
  if (ag.state == DT_CROWDAGENT_STATE_PARKED) reattachAgent(idx);
  return false;
}

}  // namespace Navigation::Crowd
