// How two sides stand to each other; every hostility, friendship and neutrality test of the strategic map
// and the tactical level asks this one rule.
#pragma once

#include <cstdint>

namespace Logic::BK {

enum ESide : int32_t {
  SIDE_PLAYER = 0,
  SIDE_ALLIES = 1,
  SIDE_ARMY = 2,
  SIDE_SECOND_ARMY = 3,
  SIDE_HOSTILE_TO_PLAYER = 4,
  SIDE_CIVILIANS = 5,
  SIDE_NONE = 6,  // unchanged side in arguments, any side in queries
};

enum ERelation : int32_t {
  RELATION_ALLIED = 0,
  RELATION_NEUTRAL = 1,
  RELATION_HOSTILE = 2,
};

// Also answers for sides above 5: such a side is hostile to 0..3 and to other such sides, neutral to 4 and 5.
int32_t GetSideRelation(int32_t sideA, int32_t sideB);

}  // namespace Logic::BK
