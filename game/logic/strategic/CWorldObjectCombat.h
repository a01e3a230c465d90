// A battle on the world map between the squads of two sides.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

class CWorldObjectCombat : public CWorldObject {
 public:
  explicit CWorldObjectCombat(int32_t id) : CWorldObject(WOBJ_BATTLE, id, nullptr) {}

  // Per side the participating squads as {kind, index}.
  std::vector<std::pair<int32_t, int32_t>> sides[2];
};

}  // namespace Logic::BK
