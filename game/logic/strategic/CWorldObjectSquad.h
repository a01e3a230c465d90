// A squad on the world map, of the player or of a computer-controlled side: its route over the world
// navigation mesh, its target, the movement state machine and what it perceives.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/strategic/CWorldObject.h"

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CWorldLocations;

enum ESquadState : int32_t {
  SQUAD_IDLE = 0,
  SQUAD_TRAVELLING = 2,
  SQUAD_IN_BATTLE = 3,
  SQUAD_AT_TARGET = 4,
  SQUAD_RESTING = 5,
};

class CWorldObjectSquad : public CWorldObject {
 public:
  using Segment = std::deque<CMatVector2>;

  static constexpr float kBaseSpeed = 0.05f;
  // Cost of each navigation area and the clothing property that hides a squad on it.
  static constexpr float kAreaCosts[7] = {0.0f, 2.5f, 1.0f, 3.0f, 1.5f, 2.0f, 4.0f};
  static constexpr int32_t kHidingProperties[7] = {4, 2, 1, 3, 1, 3, 2};
  // The cost of an area; area 0 (cost 0) and areas outside the table count as area 1.
  static float GetAreaCost(int32_t area);

  CWorldObjectSquad(int32_t kind, int32_t index) : CWorldObject(kind, index, nullptr), index(index) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  // Snaps onto the mesh; without a mesh point the squad stays where it is.
  void SetPosition(float x, float y) override;
  // A squad without members has disbanded.
  bool IsActive() const override { return GetMemberCount() != 0; }
  CWorldPerception* GetPerception() override { return &perception; }
  const CWorldPerception* GetPerception() const override { return &perception; }

  virtual int32_t GetMemberCount() const = 0;
  virtual bool IsAtOwnLocation() const { return false; }
  virtual int32_t GetEquipmentAverage(int32_t) const { return 0; }
  virtual void Update(float seconds);

  // Refused for a mercenary or a battle, or when no way leads to the target; the old route then stays.
  bool SetTarget(CWorldObject* newTarget, int32_t mode, bool append);
  bool RouteTo(const CMatVector2& point, int32_t mode, bool append);
  // Mode 1 weighs the terrain; other modes take the shortest way, thinned out by straight rays.
  bool FindPath(std::vector<CMatVector2>& out, const CMatVector2& destination, int32_t mode,
                bool fromRouteEnd) const;
  void AppendRouteSegment(const std::vector<CMatVector2>& path, bool append);
  CMatVector2 GetRouteEnd() const;
  void RemoveLastSegment();
  void GetRoutePoints(std::vector<CMatVector2>& out) const;
  void ClearRoute();
  void MoveAlongRoute(float distance);
  int32_t GetTravelMinutes(const std::vector<CMatVector2>& path) const;
  int32_t GetTerrainArea() const;
  // Walks the route on while the squad stands inside the rectangle, then snaps where it arrived.
  void MoveOutOfSector(float x0, float y0, float x1, float y1);
  // The reach within which the target counts as reached.
  float GetReach() const;

  int32_t index;
  int32_t state = SQUAD_IDLE;
  CWorldPerception perception;
  Navigation::CNavMesh* navMesh = nullptr;
  CWorldLocations* locations = nullptr;
  float speed = kBaseSpeed;
  std::deque<Segment> route;
  bool routeAppend = false;
  int32_t routeMode = 1;
  CWorldObject* target = nullptr;

 protected:
  // Snaps (x, 0, y) onto the mesh with the search extents of the class; false without a mesh point.
  bool SnapToMesh(CMatVector2& point, int32_t extentsClass, uint32_t* polygon = nullptr) const;
  int32_t GetAreaAt(const CMatVector2& point) const;
  // Called before a squad standing at its own location moves.
  virtual void ReleaseOwnLocation() {}
};

}  // namespace Logic::BK
