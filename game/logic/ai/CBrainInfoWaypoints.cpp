#include "game/logic/ai/CBrainInfo.h"

#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/level/CPath.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

// A wanderer walks its order's points once; every other brain loops its route.
constexpr float kWaypointsWandererReach = 30.0f;
constexpr float kWaypointsRouteReach = 10.0f;

const std::vector<CMatVector3>* WaypointsOf(const CBrainInfo& info) {
  if (info.order.kind == BRAIN_WANDERER) return &info.order.points;
  return info.target.route ? &info.target.route->m_points : nullptr;
}

}  // namespace

int32_t CBrainInfo::GetLastWaypointIndex() const {
  const std::vector<CMatVector3>* points = WaypointsOf(*this);
  return points ? static_cast<int32_t>(points->size()) - 1 : -1;
}

bool CBrainInfo::GetCurrentWaypoint(CMatVector3& out) const {
  // The index comes from a savegame's unsigned word, so a negative one is as wrong as one past the end.
  if (waypointIndex < 0 || waypointIndex > GetLastWaypointIndex()) return false;
  out = (*WaypointsOf(*this))[static_cast<size_t>(waypointIndex)];
  return true;
}

bool CBrainInfo::AdvanceWaypoint() {
  const int32_t last = GetLastWaypointIndex();
  if (last < 0) return false;
  if (waypointIndex < 0) {
    waypointIndex = 0;
    return true;
  }
  CMatVector3 waypoint;
  if (!control || !GetCurrentWaypoint(waypoint)) return false;
  const float distance = CMatVector3::Distance(control->GetPlayer().GetPosition(), waypoint);
  if (order.kind == BRAIN_WANDERER) {
    if (distance >= kWaypointsWandererReach) return false;
    ++waypointIndex;
    return true;
  }
  if (distance >= kWaypointsRouteReach) return false;
  const int32_t next = (waypointIndex + 1) % (last + 1);
  const bool changed = next != waypointIndex;
  waypointIndex = next;
  return changed;
}

}  // namespace Logic::BK
