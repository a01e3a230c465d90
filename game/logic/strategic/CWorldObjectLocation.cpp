#include "game/logic/strategic/CWorldObjectLocation.h"

namespace Logic::BK {

void CWorldObjectLocation::UpdateHour(uint32_t) { ++hoursUpdated; }

}  // namespace Logic::BK
