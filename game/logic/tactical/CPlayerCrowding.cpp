/*
 * Detects a walking soldier that makes too little headway, picks the neighbour most directly in
 * its way and, once that one has blocked long enough, leaves a make-way request in the neighbour's
 * own crowding state. The per-step update feeds the walk history that the stuck test reads, and
 * blocking records are gathered only while that test holds. Turning a request or a blocking record
 * into a point to step to is a separate query, which changes no crowding state.
 */
#include "game/logic/tactical/CPlayerCrowding.h"

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

namespace {

constexpr float kCrowdingWindow = 1.0f;
constexpr float kCrowdingStuckShare = 0.2f;
constexpr float kCrowdingNeighbourRadius = 10.0f;
constexpr float kCrowdingRequestTime = 0.2f;
// Counted in updates, not seconds, so how long a record outlives its last sighting depends on the
// step length.
constexpr int32_t kCrowdingMaxAge = 10;
constexpr float kCrowdingPi = 3.14159265358979f;
constexpr float kCrowdingEpsilon = 1.1920929e-7f;
// The side step's ray keeps off closed doors and blocked polygons.
constexpr int kCrowdingSideStepClass = 4;

float CrowdingHeadingOf(const CMatVector3& v) { return std::atan2(v.z, v.x); }

}  // namespace

// Compares the straight line between the oldest and newest positions with the summed expected
// steps, so pacing back and forth also counts as stuck. With 2.5 expected, less than 0.5 covered
// is stuck. An expected distance of 0 never is, because the comparison is strict.
bool CPlayerCrowding::IsStuck() const {
  if (m_historyTime <= kCrowdingWindow || m_history.empty()) return false;
  const CMatVector3& a = m_history.front().position;
  const CMatVector3& b = m_history.back().position;
  const float dx = b.x - a.x, dz = b.z - a.z;
  // distance / expected < share, without dividing by an expected distance of 0
  return std::sqrt(dx * dx + dz * dz) < kCrowdingStuckShare * m_expectedDistance;
}

void CPlayerCrowding::UpdateCrowding(float dt, CPlayer& soldier, CCombat& level) {
  CPlayerAction* action = soldier.GetAction();
  CPlayerAction* leaf = action ? action->GetCurrentLeaf() : nullptr;
  // Any leaf other than a goto wipes the history, so time spent standing can't make the next walk
  // look stuck.
  if (!leaf || leaf->GetType() != ACTION_GOTO) {
    m_historyTime = 0.0f;
    m_expectedDistance = 0.0f;
    m_history.clear();
    return;
  }
  const float expected = dt * soldier.GetMoveSpeed();
  m_history.push_back({soldier.GetPosition(), dt, expected});
  m_historyTime += dt;
  m_expectedDistance += expected;
  // Drops the oldest step only if more than a second remains without it, since the stuck test
  // needs more than a second. At steps of 0.25 the sixth brings 1.5, and one is dropped to leave
  // 1.25.
  if (m_historyTime - m_history.front().stepTime > kCrowdingWindow) {
    m_historyTime -= m_history.front().stepTime;
    m_expectedDistance -= m_history.front().expectedStep;
    m_history.pop_front();
  }
  if (!IsStuck()) {
    // Blocked time has to build up from zero again after the soldier gets moving.
    m_blocking.clear();
    return;
  }

  const CMatVector3& at = soldier.GetPosition();
  CMatVector3 b;
  if (Navigation::CNavMoveEntity* agent = soldier.GetAgent()) agent->GetDesiredVelocity(b);
  b.y = 0.0f;
  // The limit is kCrowdingEpsilon squared; a shorter vector has no usable heading, so no blocker
  // is chosen.
  if (b.LengthSquared() >= 1.4210855e-14f) {
    if (b.Length() > kCrowdingEpsilon) b = b.Normalized();
    std::vector<CPlayer*> neighbours;
    level.QueryPlayersInRadius(at, kCrowdingNeighbourRadius, neighbours, soldier.GetId(), CPlayerFilter(),
                               CHARFLAG_DYING | CHARFLAG_DEAD);
    std::vector<CPlayer*> near;
    for (CPlayer* n : neighbours)
      if (n != &soldier && CMatVector3::Distance(n->GetPosition(), at) <= kCrowdingNeighbourRadius)
        near.push_back(n);
    if (CPlayer* blocker = ChooseBlocker(at, b, near)) {
      bool found = false;
      for (CBlockingRecord& r : m_blocking) {
        if (r.playerId != blocker->GetId()) continue;
        r.blockedTime += dt;
        r.age = 0;
        found = true;
        break;
      }
      if (!found) m_blocking.push_back({blocker->GetId(), dt, 0});
    }
  }

  for (auto it = m_blocking.begin(); it != m_blocking.end();) {
    // A sighting sets the age to 0 and this loop raises it to 1 in the same update, so a record
    // goes on the eleventh update in a row without a sighting.
    if (it->age > kCrowdingMaxAge) {
      it = m_blocking.erase(it);
      continue;
    }
    ++it->age;
    // Repeated every update while the record lasts; the receiver keeps one request per requester,
    // so this only refreshes the direction.
    if (it->blockedTime > kCrowdingRequestTime)
      if (CPlayer* other = level.GetPlayer(it->playerId))
        other->GetCrowding().AddMakeWayRequest(soldier.GetId(), b);
    ++it;
  }
}

CPlayer* CPlayerCrowding::ChooseBlocker(const CMatVector3& position, const CMatVector3& b,
                                        const std::vector<CPlayer*>& neighbours) {
  const float walk = CrowdingHeadingOf(b);
  CPlayer* blocker = nullptr;
  float best = kCrowdingPi;
  for (CPlayer* n : neighbours) {
    const CMatVector3 to = n->GetPosition() - position;
    // The difference must be wrapped: headings of 170 and -170 degrees are 20 apart, not 340.
    const float difference = std::fabs(WrapAngle(CrowdingHeadingOf(to) - walk));
    if (difference < best) {
      best = difference;
      blocker = n;
    }
  }
  return blocker && best < 90.0f * kCrowdingPi / 180.0f ? blocker : nullptr;
}

bool CPlayerCrowding::FindSideStep(CCombat& level, const CMakeWayRequest& request,
                                   const CMatVector3& position, CMatVector3& out) const {
  const CPlayer* requester = level.GetPlayer(request.requesterId);
  Navigation::CNavMesh* mesh = level.GetNavMesh();
  if (!requester || !mesh) return false;
  const CMatVector3& d = request.direction;
  CMatVector3 v = position - requester->GetPosition();
  v.y = 0.0f;
  if (v.Length() > kCrowdingEpsilon) v = v.Normalized();
  // Tells on which side of the requester's walk this soldier stands; p is flipped by it, so the
  // order of the sideways candidates depends on that side.
  const float s = WrapAngle(CrowdingHeadingOf(d) - CrowdingHeadingOf(v)) > 0.0f ? 1.0f : -1.0f;
  CMatVector3 p = CMatMatrix33::FromAxisRotation(1, kCrowdingPi * 0.5f).Transform(d);
  if (p.Length() > kCrowdingEpsilon) p = p.Normalized();
  p = p * s;
  const CMatVector3 ahead = d.Length() > kCrowdingEpsilon ? d.Normalized() : d;
  // Order is preference, as the first reachable point wins: long steps to either side, then
  // straight ahead, then short diagonals of about 1.06, and last a long step back.
  const CMatVector3 candidates[] = {
      position - p * 10.0f,
      position + p * 10.0f,
      position + ahead * 10.0f,
      position + ahead * 0.75f + p * 0.75f,
      position + ahead * 0.75f - p * 0.75f,
      position - ahead * 0.75f + p * 0.75f,
      position - ahead * 10.0f - p * 10.0f,
  };
  for (const CMatVector3& c : candidates) {
    out = c;
    if (Navigation::Raycast(*mesh, kCrowdingSideStepClass, position, c)) return true;
  }
  return false;
}

// Reuses the side step search by posing the blocker as requester, with the direction pointing from
// this soldier to it; the "ahead" candidates therefore lead towards the blocker.
bool CPlayerCrowding::FindEvasionPoint(CCombat& level, const CBlockingRecord& entry,
                                       const CMatVector3& position, CMatVector3& out) const {
  const CPlayer* other = level.GetPlayer(entry.playerId);
  if (!other) return false;
  CMakeWayRequest request;
  request.requesterId = entry.playerId;
  request.direction = other->GetPosition() - position;
  request.direction.y = 0.0f;
  if (request.direction.Length() > kCrowdingEpsilon) request.direction = request.direction.Normalized();
  return FindSideStep(level, request, position, out);
}

}  // namespace Logic::BK
