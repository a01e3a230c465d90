// A squad on the world map, of the player or of a computer-controlled side: its index and state.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

class CWorldObjectSquad : public CWorldObject {
 public:
  CWorldObjectSquad(int32_t kind, int32_t index) : CWorldObject(kind, index), index(index) {}

  virtual int32_t GetMemberCount() const = 0;
  // A squad without members has disbanded.
  bool IsActive() const { return GetMemberCount() != 0; }

  int32_t index;
  int32_t state = 0;  // 3 in battle
};

}  // namespace Logic::BK
