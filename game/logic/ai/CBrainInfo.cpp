#include "game/logic/ai/CBrainInfo.h"

namespace Logic::BK {

// The full record comes with the brain rules; until then a plan with steps is refused.
bool CBrainInfo::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t steps = 0;
  in >> steps;
  if (in.HasFailed() || steps != 0) return false;
  plan.commands.clear();
  return true;
}

bool CBrainInfo::Save(CBaseStreamOut& out) {
  out << uint32_t(0);
  return true;
}

}  // namespace Logic::BK
