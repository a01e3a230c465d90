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

  // Drops the participants the answer names as gone (a squad without members).
  template <typename IsGone>
  void RemoveInactiveParticipants(IsGone isGone) {
    for (auto& side : sides) std::erase_if(side, [&](const std::pair<int32_t, int32_t>& p) { return isGone(p); });
  }
  // The battle was fought out in the level; the automatic resolution comes with the battle rules.
  void Resolve() { resolved = true; }

  bool resolved = false;
};

}  // namespace Logic::BK
