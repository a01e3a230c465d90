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

class CBrain;
class CPlayerControlAI;

// The brain an info lives in. Set by the brain on its own copy; copying or assigning an info never carries
// it, so an info keeps the brain it belongs to.
struct CBrainInfoOwner {
  CBrain* brain = nullptr;

  CBrainInfoOwner() = default;
  CBrainInfoOwner(const CBrainInfoOwner&) {}
  CBrainInfoOwner& operator=(const CBrainInfoOwner&) { return *this; }
};

class CBrainInfo : public CFileObject {
 public:
  CBrainInfo() : CFileObject(kTagBrainInfo, GetFileObjectVersion(kTagBrainInfo)) {}

  // A cut record, a command count beyond the bytes left or a command of another tag fails and changes
  // nothing. Within a brain the saved alert level comes back as 1 (below 4) or 4.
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
  // Not saved.
  CBrainInfoOwner owner;
};

}  // namespace Logic::BK
