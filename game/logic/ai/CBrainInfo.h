// What a brain knows of its soldier: the order and the path it holds, its plan, where it is on its
// waypoints, the call for help it follows and the timers around calls for help. Only the waypoint index,
// the alert level and the plan go into savegames; the rest comes from brain set-up.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CBrainPlan.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CPlayerControlAI;

class CBrainInfo : public CFileObject {
 public:
  CBrainInfo() : CFileObject(kTagBrainInfo, GetFileObjectVersion(kTagBrainInfo)) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // The waypoints are the order's points for a wanderer and the held route's points for every other brain.
  // -1 when there are none.
  int32_t GetLastWaypointIndex() const;
  // False unless 0 <= index <= last.
  bool GetCurrentWaypoint(CMatVector3& out) const;
  // Moves on when the soldier is near the current waypoint; true when the index changed.
  bool AdvanceWaypoint();

  // Not owned, not saved.
  CPlayerControlAI* control = nullptr;
  int32_t waypointIndex = 0;
  CBrainPlan plan;
  CAIOrder order;
  CAIOrderTarget target;
  uint8_t grenadeUsed = 0;
  CSharedCommand sharedCommand;
  float helpTimer = 0.0f;
};

}  // namespace Logic::BK
