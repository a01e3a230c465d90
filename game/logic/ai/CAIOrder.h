// The order an AI soldier is spawned with (what to attack, hold, follow or do as a civilian) and the route
// its brain was assigned on a path group.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

enum EAIOrderKind : int32_t {
  AIORDER_ATTACK_LOCATION = 0,
  AIORDER_HOLD_LOCATION = 1,
  AIORDER_FOLLOW_SQUAD = 4,
  AIORDER_LOCATION_CIVILIANS = 5,
  AIORDER_CIVILIAN = 6,
  AIORDER_CIVILIAN_WOMAN = 7,
  AIORDER_DEFAULT = 8,
};

struct CAIOrderTarget {
  int32_t id = -1;
  CMatVector3 position;
  void* object = nullptr;
};

// Kind 8 and no targets when new. The first target is the world squad or location the soldier came from,
// the second the location whose paths it takes.
struct CAIOrder {
  int32_t kind = AIORDER_DEFAULT;
  CAIOrderTarget first;
  CAIOrderTarget second;
  std::vector<CMatVector3> points;
  std::vector<CMatVector3> secondPoints;
};

inline CAIOrder InitAIOrder() { return CAIOrder(); }
inline CAIOrderTarget InitAIOrderTarget(int32_t id) {
  CAIOrderTarget target;
  target.id = id;
  return target;
}

// Category 3 is none.
struct CRouteAssignment {
  int32_t category = 3;
  CMatVector3 point;
  float value = 0.0f;
  int32_t routeGroupId = -1;
  int32_t routeIndex = -1;
  int32_t slot = -1;
};

}  // namespace Logic::BK
