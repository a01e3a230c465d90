/*
 * Decides how two sides stand by rules tried in order, the first match winning; swapping the sides
 * gives the same result.
 */
#include "game/logic/strategic/SideRelation.h"

namespace Logic::BK {

int32_t GetSideRelation(int32_t a, int32_t b) {
  if (a == b) return RELATION_ALLIED;
  if ((a == SIDE_PLAYER && b == SIDE_ALLIES) || (a == SIDE_ALLIES && b == SIDE_PLAYER))
    return RELATION_ALLIED;
  if (a == SIDE_CIVILIANS || b == SIDE_CIVILIANS) return RELATION_NEUTRAL;
  // Sides 4 and 2 end here as neutral; without this rule they would fall through to hostile.
  if (a == SIDE_HOSTILE_TO_PLAYER) return b == SIDE_PLAYER ? RELATION_HOSTILE : RELATION_NEUTRAL;
  if (b == SIDE_HOSTILE_TO_PLAYER) return a == SIDE_PLAYER ? RELATION_HOSTILE : RELATION_NEUTRAL;
  if ((a == SIDE_ARMY && b == SIDE_SECOND_ARMY) || (a == SIDE_SECOND_ARMY && b == SIDE_ARMY)) {
    return RELATION_NEUTRAL;
  }
  return RELATION_HOSTILE;
}

}  // namespace Logic::BK
