/*
 * Moves a squad over the world map along a route of segments, each a list of points. RouteTo and
 * SetTarget snap the goal to the navigation mesh, find a path and store it as a segment; Update
 * then runs the states idle, travelling and at target, and MoveAlongRoute uses up the points from
 * the front. A target belongs to the last segment, so changes to the route's end drop or replace
 * it. Positions pass through SetPosition, which also gives up a garrisoned location when the squad
 * leaves it.
 */
#include "game/logic/strategic/CWorldObjectSquad.h"

#include <cmath>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"

namespace Logic::BK {

namespace {

constexpr float kSquadMoveEpsilon = 1.1920929e-7f;
constexpr float kSquadMinuteFactor = 0.016666668f;
// Movement classes of the world map: positions, terrain samples; path classes by mode.
constexpr int32_t kSquadPositionClass = 1;
constexpr int32_t kSquadSampleClass = 0;
constexpr int32_t kSquadMeshFilter = 6;
constexpr int32_t kSquadTerrainPathClass = 6;
constexpr int32_t kSquadShortPathClass = 7;
// A record never holds more points than its bytes allow; this bounds one segment's reservation.
constexpr uint64_t kSquadPointBytes = 8;

float SquadPointDistance(const CMatVector2& a, const CMatVector2& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

float CWorldObjectSquad::GetAreaCost(int32_t area) {
  // Areas outside 1 to 6 are charged like area 1, which also keeps the index inside the table.
  if (area <= 0 || area >= 7) return kAreaCosts[1];
  return kAreaCosts[area];
}

bool CWorldObjectSquad::SnapToMesh(CMatVector2& point, int32_t extentsClass, uint32_t* polygon) const {
  if (!navMesh) return false;
  // The map is flat: its y is the z of the mesh, and the height goes in as 0. The point is
  // overwritten only when the search succeeds.
  CMatVector3 p(point.x, 0.0f, point.y);
  uint32_t ref = 0;
  if (!Navigation::FindNearestPoint(extentsClass, *navMesh, p, ref, kSquadMeshFilter)) return false;
  point = {p.x, p.z};
  if (polygon) *polygon = ref;
  return true;
}

int32_t CWorldObjectSquad::GetAreaAt(const CMatVector2& point) const {
  CMatVector2 p = point;
  uint32_t ref = 0;
  if (!SnapToMesh(p, kSquadSampleClass, &ref)) return Navigation::kNavUnknownArea;
  return navMesh->GetPolyArea(ref);
}

void CWorldObjectSquad::SetPosition(float x, float y) {
  CMatVector2 p{x, y};
  // A world without a navigation mesh takes points as they are.
  if (navMesh && !SnapToMesh(p, kSquadPositionClass)) return;
  // Asked while the old position still stands, as the test depends on it. A point that found no
  // place on the mesh has already returned, so it neither moves the squad nor costs it the
  // garrison.
  if (IsAtOwnLocation()) ReleaseOwnLocation();
  position = p;
}

bool CWorldObjectSquad::FindPath(std::vector<CMatVector2>& out, const CMatVector2& destination, int32_t mode,
                                 bool fromRouteEnd) const {
  if (!navMesh) return false;
  // An appended path begins where the present route ends, any other at the squad itself.
  const CMatVector2 start = fromRouteEnd ? GetRouteEnd() : position;
  std::vector<Navigation::CNavPathPoint> path = Navigation::MakeStraightPath(
      CMatVector3(start.x, 0.0f, start.y), CMatVector3(destination.x, 0.0f, destination.y));
  const int32_t filterClass = mode == 1 ? kSquadTerrainPathClass : kSquadShortPathClass;
  // The points are added to out only after the search succeeded, so a failure leaves it as it was.
  if (!navMesh->FindPathBetween(path, filterClass)) return false;
  // Paths of mode 1 stay as found; those of the other modes are smoothed on the mesh.
  if (filterClass == kSquadShortPathClass) Navigation::SmoothPath(path, *navMesh);
  for (const Navigation::CNavPathPoint& p : path) out.push_back({p.position.x, p.position.z});
  return true;
}

bool CWorldObjectSquad::RouteTo(const CMatVector2& point, int32_t mode, bool append) {
  CMatVector2 destination = point;
  if (!SnapToMesh(destination, kSquadPositionClass)) return false;
  std::vector<CMatVector2> path;
  // Searched before the old route is cleared, so a failed search leaves route and target in force.
  if (!FindPath(path, destination, mode, append)) return false;
  if (!append) {
    target = nullptr;
    route.clear();
  }
  route.emplace_back(path.begin(), path.end());
  return true;
}

bool CWorldObjectSquad::SetTarget(CWorldObject* newTarget, int32_t mode, bool append) {
  if (newTarget) {
    if (newTarget->kind == WOBJ_MERCENARY || newTarget->kind == WOBJ_BATTLE) return false;
    if (!RouteTo(newTarget->position, mode, append)) return false;
  } else if (!append) {
    ClearRoute();
  }
  // Set after RouteTo, which clears the target when it replaces the route. A null target with
  // append keeps the route and drops only the pursuit.
  target = newTarget;
  routeMode = mode;
  routeAppend = append;
  return true;
}

void CWorldObjectSquad::AppendRouteSegment(const std::vector<CMatVector2>& path, bool append) {
  if (!append) ClearRoute();
  route.emplace_back(path.begin(), path.end());
}

CMatVector2 CWorldObjectSquad::GetRouteEnd() const {
  // Without a last point the squad's own position is the end, so appending to an empty route
  // starts at the squad.
  if (route.empty() || route.back().empty()) return position;
  return route.back().back();
}

void CWorldObjectSquad::RemoveLastSegment() {
  if (route.empty()) return;
  // The target goes with the segment that led to it; a caller that still needs it must save it
  // first.
  target = nullptr;
  route.pop_back();
}

void CWorldObjectSquad::GetRoutePoints(std::vector<CMatVector2>& out) const {
  for (const Segment& segment : route) out.insert(out.end(), segment.begin(), segment.end());
}

void CWorldObjectSquad::ClearRoute() {
  target = nullptr;
  route.clear();
}

void CWorldObjectSquad::MoveAlongRoute(float d) {
  if (!route.empty() && !route.front().empty()) {
    std::vector<CMatVector2> path;
    // The way to the next point is searched again from the present position. More than two points
    // mean it is no longer a straight line, and the found path then takes the place of that point.
    if (FindPath(path, route.front().front(), 0, false) && path.size() > 2) {
      Segment& segment = route.front();
      segment.pop_front();
      segment.insert(segment.begin(), path.begin(), path.end());
    }
  }
  while (d > kSquadMoveEpsilon && !route.empty()) {
    Segment& segment = route.front();
    // Empty segments are skipped without using up distance.
    if (segment.empty()) {
      route.pop_front();
      continue;
    }
    const CMatVector2 p = segment.front();
    const float e = SquadPointDistance(position, p);
    // The point is out of reach in this step, so the squad goes part of the way: 3 of 12 gives f =
    // 0.25. As d is above the epsilon here, e cannot be 0 in the division.
    if (e >= d) {
      const float f = d / e;
      SetPosition(position.x + (p.x - position.x) * f, position.y + (p.y - position.y) * f);
      return;
    }
    SetPosition(p.x, p.y);
    // What is left carries on to the next point: 5 less a way of 2 leaves 3. A point at the
    // squad's own position costs nothing.
    d -= e;
    segment.pop_front();
    if (!segment.empty()) continue;
    route.pop_front();
    if (!route.empty()) continue;
    // Reached only when the last point of the last segment is used up. Only side 0 gets the event.
    state = SQUAD_IDLE;
    if (side == 0 && eventLog) eventLog->Add({eventLog->GetDate(), 1, index});
  }
}

int32_t CWorldObjectSquad::GetTravelMinutes(const std::vector<CMatVector2>& path) const {
  // A resting squad has no speed; its way is counted at the base speed.
  const float pace = speed > 0.0f ? speed : kBaseSpeed;
  float cost = 0.0f;
  for (size_t i = 1; i < path.size(); ++i) {
    const CMatVector2& a = path[i - 1];
    const CMatVector2& b = path[i];
    const float length = SquadPointDistance(a, b);
    const int32_t n = static_cast<int32_t>(length);
    // The way is sampled once per whole unit: a length of 10.7 gives 10 samples, and a piece
    // shorter than 1 adds nothing.
    if (n <= 0) continue;
    const float ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t area = GetAreaAt({a.x + ux * float(k), a.y + uy * float(k)});
      // Mirrors Update, where the distance is speed / cost * seconds, so one unit takes cost /
      // pace seconds. 600 units at cost 1 and pace 0.5 make 1200 seconds, or 20 minutes.
      cost += GetAreaCost(area == Navigation::kNavUnknownArea ? 1 : area) / pace;
    }
  }
  return static_cast<int32_t>(cost * kSquadMinuteFactor);
}

int32_t CWorldObjectSquad::GetTerrainArea() const {
  // The position and a cross of 12 points around it, up to 1.5 units away on both axes.
  std::vector<CMatVector2> samples{position};
  for (int32_t axis = 0; axis < 2; ++axis) {
    for (const float sign : {1.0f, -1.0f}) {
      for (const float step : {0.5f, 1.0f, 1.5f}) {
        CMatVector2 p = position;
        (axis == 0 ? p.x : p.y) += sign * step;
        samples.push_back(p);
      }
    }
  }
  int32_t best = -1;
  for (const CMatVector2& sample : samples) {
    const int32_t area = GetAreaAt(sample);
    if (area == Navigation::kNavUnknownArea) continue;
    // The cheapest area nearby wins, so a squad beside easier ground moves at that ground's cost.
    // On equal cost the earlier sample stays, and the position itself comes first.
    if (best < 0 || GetAreaCost(area) < GetAreaCost(best)) best = area;
  }
  // With no known area in any sample, area 5 is taken.
  return best < 0 ? 5 : best;
}

void CWorldObjectSquad::MoveOutOfSector(float x0, float y0, float x1, float y1) {
  const auto inside = [&] {
    // The upper bounds are outside, so a squad standing exactly on x1 or y1 has left the sector.
    return x0 <= position.x && position.x < x1 && y0 <= position.y && position.y < y1;
  };
  while (inside() && !route.empty()) MoveAlongRoute(1.0f);
  // Run even if no step was needed: it snaps the position again and gives up a location the squad
  // holds and stands at.
  SetPosition(position.x, position.y);
}

float CWorldObjectSquad::GetReach() const {
  const auto* npc =
      target && target->kind == WOBJ_NPC_SQUAD ? static_cast<const CWorldObjectNPCSquad*>(target) : nullptr;
  return npc && npc->side == 2 ? 81.0f : 1.0f;
}

void CWorldObjectSquad::Update(float seconds) {
  if (!IsActive()) return;
  // A new route starts an idle squad in the same call.
  if (state == SQUAD_IDLE && !route.empty()) state = SQUAD_TRAVELLING;
  if (state == SQUAD_TRAVELLING) {
    if (route.empty()) {
      state = SQUAD_IDLE;
      return;
    }
    if (target) {
      if (target->IsActive()) {
        if (DistanceBetween(*this, *target) < GetReach()) {
          state = SQUAD_AT_TARGET;
          return;
        }
        const CMatVector2 end = GetRouteEnd();
        if (target->position.x != end.x || target->position.y != end.y) {
          // RemoveLastSegment clears the target, so the pointer is saved for SetTarget, which
          // repeats the mode and append of the original order. If no new path is found, the target
          // stays dropped and the squad follows what is left of the route.
          CWorldObject* pursued = target;
          RemoveLastSegment();
          SetTarget(pursued, routeMode, routeAppend);
        }
      } else {
        // The target is gone, so only the way to it is dropped; earlier segments are still
        // travelled.
        RemoveLastSegment();
      }
    }
    const int32_t area = GetTerrainArea();
    // Speed 0.5 on an area of cost 2 covers 15 units in 60 seconds.
    MoveAlongRoute(speed / GetAreaCost(area) * seconds);
    const int32_t hiding = kHidingProperties[area >= 0 && area < 7 ? area : 1];
    // An average of 25 in the hiding property of this area gives 0.75 * 80 = 60.
    visibility = (1.0f - float(GetEquipmentAverage(hiding)) * 0.01f) * 80.0f;
    return;
  }
  if (state == SQUAD_AT_TARGET) {
    // The route was kept on reaching the target, so the squad can take up the pursuit if the
    // target has moved off. Otherwise the state ends here, one Update after it began.
    if (target && target->IsActive() && DistanceBetween(*this, *target) > GetReach()) {
      state = SQUAD_TRAVELLING;
      return;
    }
    ClearRoute();
    state = SQUAD_IDLE;
  }
}

bool CWorldObjectSquad::Save(CBaseStreamOut& out) {
  CWorldObject::Save(out);
  // Counts come before their contents, for the segments and again for the points of each, and Load
  // reads in the same order.
  out << static_cast<uint32_t>(route.size());
  for (const Segment& segment : route) {
    out << static_cast<uint32_t>(segment.size());
    for (const CMatVector2& p : segment) out << p.x << p.y;
  }
  out << static_cast<uint32_t>(state);
  return WriteObject(out, perception);
}

bool CWorldObjectSquad::Load(CBaseStreamIn& in, uint16_t version) {
  if (!CWorldObject::Load(in, version)) return false;
  route.clear();
  uint32_t segments = 0;
  in >> segments;
  // Every segment takes at least its count: more than the bytes left is a damaged record.
  if (!in.CanHold(segments, 4)) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t s = 0; s < segments; ++s) {
    uint32_t points = 0;
    in >> points;
    // Tested before the loop, so a damaged count cannot make it read and store points the record
    // does not hold.
    if (!in.CanHold(points, kSquadPointBytes)) {
      in.MarkFailed();
      return false;
    }
    Segment segment;
    for (uint32_t i = 0; i < points; ++i) {
      CMatVector2 p;
      in >> p.x >> p.y;
      segment.push_back(p);
    }
    route.push_back(std::move(segment));
  }
  uint32_t stored = 0;
  in >> stored;
  state = static_cast<int32_t>(stored);
  // Emptied before reading, so percepts from before the load do not remain.
  perception.percepts.clear();
  if (in.HasFailed() || !ReadObject(in, perception)) {
    in.MarkFailed();
    return false;
  }
  return !in.HasFailed();
}

}  // namespace Logic::BK
