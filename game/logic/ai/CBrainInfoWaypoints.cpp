#include "game/logic/ai/CBrainInfo.h"

namespace Logic::BK {

// Filled in with the movement blocks.
int32_t CBrainInfo::GetLastWaypointIndex() const { return -1; }
bool CBrainInfo::GetCurrentWaypoint(CMatVector3&) const { return false; }
bool CBrainInfo::AdvanceWaypoint() { return false; }

}  // namespace Logic::BK
