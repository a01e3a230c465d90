/*
 * Moves agents with a crowd simulation and converts between world units and the crowd's units on
 * the way in and out. The manager owns the crowd; an entity holds just an agent index and looks
 * its agent up again through ActiveAgent, falling back to zero values when the slot is not active.
 * The manager's entity table follows the crowd's slots, so adding and removing must change both. A
 * target is snapped to the mesh, handed to the crowd and, if accepted, kept in m_target for later
 * comparisons. Update then advances all agents together. Entities use the manager's crowd, so they
 * must be released before the manager is destroyed.
 */
#include "engine/physics/navigation/CNavMoveEntitiesOstra.h"

#include <cmath>

#include "DetourCommon.h"
#include "engine/physics/navigation/NavDetourUnits.h"
#include "engine/physics/navigation/NavigationFunctions.h"

namespace Navigation {

namespace {

// The crowd value that reads back as exactly v where one does: a point taken from an agent (and stored in a
// savegame) puts an agent back on the same spot, where the plain product may land one unit in the last place
// beside it and move the soldier at every load.
float ToNavExact(float v) {
  float n = v * kToNav;
  // Infinity and NaN have no neighbour worth trying and are passed on as they are.
  if (!std::isfinite(n)) return n;
  const float nearest = n;
  // Each step goes to the next representable float on the side where v lies, at most four times.
  // If no neighbour converts back to v, the plain product is returned.
  for (int step = 0; step < 4 && n * kFromNav != v; ++step)
    n = std::nextafter(n, n * kFromNav < v ? HUGE_VALF : -HUGE_VALF);
  return n * kFromNav == v ? n : nearest;
}

void ToNavExact(const CMatVector3& v, float* out) {
  out[0] = ToNavExact(v.x);
  out[1] = ToNavExact(v.y);
  out[2] = ToNavExact(v.z);
}

// These values are in crowd units, unlike the world units of the entity's getters and setters.
Crowd::dtCrowdAgentParams DefaultAgentParams(int movementType) {
  Crowd::dtCrowdAgentParams p{};
  p.radius = 0.3f;
  p.height = 1.8f;
  p.maxAcceleration = 8.0f;
  p.maxSpeed = 3.5f;
  // This is twelve times the radius of 0.3, and the next range is thirty times it; neither follows
  // when the radius is changed.
  p.collisionQueryRange = 3.6f;
  p.pathOptimizationRange = 9.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = Crowd::DT_CROWD_ANTICIPATE_TURNS | Crowd::DT_CROWD_OBSTACLE_AVOIDANCE |
                  Crowd::DT_CROWD_OPTIMIZE_VIS | Crowd::DT_CROWD_OPTIMIZE_TOPO;
  // Index 3 selects the last of the four avoidance sets made in the manager's constructor, the one
  // with 7, 3 and 3.
  p.obstacleAvoidanceType = 3;
  p.movementType = movementType;
  p.userData = nullptr;
  return p;
}

}  // namespace

CNavMoveEntitiesOstra::CNavMoveEntitiesOstra(CNavMeshRECAST& mesh) : m_mesh(&mesh) {
  m_crowd = Crowd::dtAllocCrowd();
  // init has to come before the avoidance sets and filters, which are stored in the crowd it
  // prepares.
  m_crowd->init(kMaxAgents, 1.0f, mesh.GetDetourMesh());
  static const unsigned char kAdaptive[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    // Set 0 serves as the template and is itself changed in the first pass. That does not leak
    // into the others, because every pass assigns the same four fields.
    Crowd::dtObstacleAvoidanceParams params = *m_crowd->getObstacleAvoidanceParams(0);
    params.velBias = 0.5f;
    params.adaptiveDivs = kAdaptive[i][0];
    params.adaptiveRings = kAdaptive[i][1];
    params.adaptiveDepth = kAdaptive[i][2];
    m_crowd->setObstacleAvoidanceParams(i, &params);
  }
  for (int type = 0; type < kNavMovementTypeCount; ++type) {
    CNavMovementTypeClasses classes{};
    GetMovementTypeClasses(type, classes);
    std::vector<dtQueryFilter> filters(3);
    const int rows[3] = {classes.pathClass, classes.targetClass, classes.thirdClass};
    // The filters are copied by value, so later changes to the source filters do not reach this
    // list.
    for (int k = 0; k < 3; ++k) filters[k] = *GetDetourFilter(rows[k]);
    m_crowd->setMovementTypeFilters(type, filters);
  }
  m_entities.assign(kMaxAgents, nullptr);
}

// Only the crowd is freed. An entity still alive would point to a freed crowd and a dead manager,
// so even its Release may no longer be called.
CNavMoveEntitiesOstra::~CNavMoveEntitiesOstra() { Crowd::dtFreeCrowd(m_crowd); }

CNavMoveEntity* CNavMoveEntitiesOstra::GetEntity(int agentIndex) const {
  return agentIndex >= 0 && agentIndex < kMaxAgents ? m_entities[agentIndex] : nullptr;
}

// Returns null with no slot taken, or an entity whose crowd slot and table entry belong together.
// The caller gets rid of it through Release, not through delete.
CNavMoveEntity* CNavMoveEntitiesOstra::AddEntity(int movementType, const CMatVector3& position) {
  // Only the movement types of the table have filters made for them.
  if (movementType < 0 || movementType >= kNavMovementTypeCount) return nullptr;
  CMatVector3 snapped = position;
  uint32_t ref = 0;
  // The snapped point supplies only the polygon and the verdict; the agent itself is added at the
  // position asked for.
  const bool found = Navigation::FindNearestPoint(5, *m_mesh, snapped, ref, 1);
  const Crowd::dtCrowdAgentParams params = DefaultAgentParams(movementType);
  float pos[3];
  ToNavExact(position, pos);
  const int idx = m_crowd->addAgent(pos, &params);
  if (idx < 0) return nullptr;
  if (!found) {
    // The crowd's wider search found ground that ours does not: give the slot back rather than
    // leave an agent nobody can release.
    m_crowd->removeAgent(idx);
    return nullptr;
  }
  // Gives the new agent its own position as target, on the polygon just found.
  m_crowd->requestMoveTarget(idx, ref, m_crowd->getAgent(idx)->npos);
  auto* entity = new CNavMoveEntityOstra(idx, movementType, this, m_mesh, m_crowd, m_mesh->GetDetourQuery());
  m_entities[idx] = entity;
  // A copy is needed because RequestMoveTarget snaps its argument in place. The result is not
  // checked, so the entity is returned even if this target is refused, and m_target then stays at
  // FLT_MAX.
  CMatVector3 target = position;
  entity->RequestMoveTarget(target);
  return entity;
}

// Frees the slot but does not delete the entity; CNavMoveEntity::Release calls this first and
// deletes afterwards.
void CNavMoveEntitiesOstra::RemoveEntity(int agentIndex) {
  if (agentIndex < 0 || agentIndex >= kMaxAgents) return;
  m_crowd->removeAgent(agentIndex);
  m_entities[agentIndex] = nullptr;
}

void CNavMoveEntitiesOstra::Update(float seconds) { m_crowd->update(seconds, nullptr); }

CNavMoveEntityOstra::CNavMoveEntityOstra(int agentIndex, int movementType, CNavMoveEntities* manager,
                                         CNavMeshRECAST* mesh, Crowd::dtCrowd* crowd, dtNavMeshQuery* query)
    : CNavMoveEntity(agentIndex, movementType, manager, mesh),
      m_crowd(crowd),
      m_query(query),
      m_recast(mesh) {}

// The pointer leads into the crowd's own storage, so callers fetch it anew in each method and do
// not keep it. A slot that is not in use gives null.
const Crowd::dtCrowdAgent* CNavMoveEntityOstra::ActiveAgent() const {
  const Crowd::dtCrowdAgent* ag = m_crowd->getAgent(m_agentIndex);
  return ag && ag->active ? ag : nullptr;
}

CMatVector3& CNavMoveEntityOstra::GetPosition(CMatVector3& out) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  out = ag ? FromNav(ag->npos) : CMatVector3();
  return out;
}

// The exact conversion lets GetPosition return the same coordinates wherever such a crowd value
// exists.
bool CNavMoveEntityOstra::SetPosition(const CMatVector3& position) {
  float pos[3];
  ToNavExact(position, pos);
  return m_crowd->setDetachedAgentPosition(m_agentIndex, pos);
}

CMatVector3& CNavMoveEntityOstra::GetVelocity(CMatVector3& out) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  out = ag ? FromNav(ag->vel) : CMatVector3();
  return out;
}

CMatVector3& CNavMoveEntityOstra::GetDesiredVelocity(CMatVector3& out) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  out = ag ? FromNav(ag->dvel) : CMatVector3();
  return out;
}

float CNavMoveEntityOstra::GetMaxSpeed() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  return ag ? ag->params.maxSpeed * kFromNav : 0.0f;
}

float CNavMoveEntityOstra::GetMaxAcceleration() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  return ag ? ag->params.maxAcceleration * kFromNav : 0.0f;
}

void CNavMoveEntityOstra::SetMaxSpeed(float speed) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  if (!ag) return;
  // The crowd takes the parameters as a whole, so the current set is copied and one field changed;
  // the others would otherwise be lost.
  Crowd::dtCrowdAgentParams params = ag->params;
  params.maxSpeed = speed * kToNav;
  m_crowd->updateAgentParameters(m_agentIndex, &params);
}

void CNavMoveEntityOstra::SetMaxAcceleration(float acceleration) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  if (!ag) return;
  Crowd::dtCrowdAgentParams params = ag->params;
  params.maxAcceleration = acceleration * kToNav;
  m_crowd->updateAgentParameters(m_agentIndex, &params);
}

// Snaps the target, then either shifts the current path or has a new one planned. While the agent
// is off the mesh it reports success and changes neither the target nor the path.
bool CNavMoveEntityOstra::RequestMoveTarget(CMatVector3& target) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  if (ag && ag->state == Crowd::DT_CROWDAGENT_STATE_OFFMESH) return true;  // the rules move it now
  CNavMovementTypeClasses classes{};
  GetMovementTypeClasses(m_movementType, classes);
  uint32_t ref = 0;
  // The search stands before the agent test, so the caller's target is snapped even when there is
  // no active agent.
  if (!Navigation::FindNearestPoint(8, *m_mesh, target, ref, classes.targetClass) || !ag) return false;
  // Must run before m_target is overwritten, because it compares the new target with the old one.
  const bool near = IsNearTarget(*this, target);
  float pos[3];
  ToNav(target, pos);
  // The adjustment is tried in both cases; for a far target the full request follows and its
  // result replaces this one.
  bool ok = m_crowd->adjustMoveTarget(m_agentIndex, ref, pos);
  if (!near) ok = m_crowd->requestMoveTarget(m_agentIndex, ref, pos);
  // A refused request leaves the previous target in place.
  if (ok) m_target = target;
  return ok;
}

// Sets a target at the point where the agent comes to rest if it brakes as hard as it can along
// its present direction.
void CNavMoveEntityOstra::StopSmoothly() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  // Written as a negated comparison so that NaN is turned away along with zero, which would divide
  // by zero below.
  if (!ag || !(ag->params.maxAcceleration > 0)) return;
  const CMatVector3 vel = FromNav(ag->vel);
  const float speed = vel.Length();
  if (!(speed > 0)) return;
  // Braking distance is speed squared over twice the acceleration. With the default 3.5 and 8.0 in
  // crowd units that is 12.25 / 16, about 0.77, which is then converted to world units.
  const float d = (speed * kToNav) * (speed * kToNav) / (2.0f * ag->params.maxAcceleration) * kFromNav;
  // Dividing by speed turns vel into a unit direction, so the offset is exactly d long.
  CMatVector3 target = FromNav(ag->npos) + vel * (d / speed);
  RequestMoveTarget(target);
}

float CNavMoveEntityOstra::GetDistanceToTarget() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  if (!ag) return 0;
  // The crowd knows only the next few corners. The end flag on the last one shows that the list
  // reaches the target, so the legs add up to the whole remaining way: legs of 3 and 4 give 7.
  if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    float sum = 0;
    const float* from = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      sum += dtVdist(from, &ag->cornerVerts[i * 3]);
      from = &ag->cornerVerts[i * 3];
    }
    return sum * kFromNav;
  }
  // Otherwise the straight line to the target stands in, which can be shorter than the real way.
  return CMatVector3::Distance(FromNav(ag->npos), m_target);
}

CMatVector3& CNavMoveEntityOstra::GetTarget(CMatVector3& out) {
  out = m_target;
  return out;
}

// The cast relies on the crowd's state values matching the numbers listed at the base class
// declaration.
int CNavMoveEntityOstra::GetState() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  return ag ? static_cast<int>(ag->state) : static_cast<int>(Crowd::DT_CROWDAGENT_STATE_INVALID);
}

float CNavMoveEntityOstra::GetStoppingDistance() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  return ag ? m_crowd->getAgentStoppingDistance(ag) * kFromNav : 0.0f;
}

bool CNavMoveEntityOstra::SetParked(bool on) { return m_crowd->setAgentParked(m_agentIndex, on); }

// Detaching needs a walking agent with a connection close ahead, and reattaching needs one that is
// off the mesh; in other states the call does nothing.
void CNavMoveEntityOstra::SetOffMesh(bool on) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  if (!ag) return;
  if (on) {
    if (ag->state == Crowd::DT_CROWDAGENT_STATE_WALKING && GetOffMeshConnectionAhead() != 0)
      m_crowd->detachAgent(m_agentIndex);
  } else if (ag->state == Crowd::DT_CROWDAGENT_STATE_OFFMESH) {
    m_crowd->reattachAgent(m_agentIndex);
    // The old target dates from before the agent left the mesh. Storing the present position makes
    // the next near-target test start from where the agent now stands.
    m_target = FromNav(ag->npos);
  }
}

// Returns the first match in path order among at most maxPolygons polygons, or 0. The area must be
// equal and all requested flags set: flags 6 rejects a polygon that has only 2, while flags 0
// leaves the area to decide alone.
uint32_t CNavMoveEntityOstra::FindCorridorPolygon(uint8_t area, uint16_t flags, int maxPolygons) {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  if (!ag) return 0;
  const int n = std::min(maxPolygons, ag->corridor.getPathCount());
  const dtPolyRef* path = ag->corridor.getPath();
  for (int i = 0; i < n; ++i) {
    if (m_mesh->GetPolyArea(path[i]) == area && (m_mesh->GetPolyFlags(path[i]) & flags) == flags)
      return path[i];
  }
  return 0;
}

uint32_t CNavMoveEntityOstra::GetOffMeshConnectionAhead() {
  const Crowd::dtCrowdAgent* ag = ActiveAgent();
  // Looks 2.25 agent radii ahead in crowd units, which is 0.675 for the default radius of 0.3.
  return ag ? m_crowd->findOffMeshConnectionAhead(m_agentIndex, 2.25f * ag->params.radius) : 0;
}

uint32_t CNavMoveEntityOstra::GetActiveOffMeshConnection() {
  const Crowd::dtCrowdAgentAnimation* anim = m_crowd->getAgentAnimation(m_agentIndex);
  // The record's polygon counts only while the record is active; otherwise the answer is 0.
  return anim && anim->active ? anim->polyRef : 0;
}

}  // namespace Navigation
