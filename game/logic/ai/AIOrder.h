// What an AI soldier is told to do when it enters a level: attack or hold a location, follow a squad,
// behave as the civilians of a location, or the default.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

enum EAIOrderKind : int32_t {
  AIORDER_ATTACK_LOCATION = 0,
  AIORDER_HOLD_LOCATION = 1,
  AIORDER_FOLLOW_SQUAD = 4,
  AIORDER_CIVILIANS = 5,
  AIORDER_DEFAULT = 8,
};

struct SAIOrder {
  int32_t kind = AIORDER_DEFAULT;
  int32_t firstTarget = -1;   // a squad index
  int32_t secondTarget = -1;  // a location id
  std::vector<CMatVector3> points;
  std::vector<CMatVector3> secondPoints;
};

}  // namespace Logic::BK
