/*
 * Hands out a plan's queued commands one at a time, front first.
 */
#include "game/logic/ai/CBrainPlan.h"

namespace Logic::BK {

bool CBrainPlan::PopFront(CPlayerCommand& out) {
  if (commands.empty()) return false;
  out = commands.front();
  commands.pop_front();
  return true;
}

}  // namespace Logic::BK
