// What a screen hears of the moves between its item sources: a veto before a drop, and the stacks that
// arrived somewhere.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CItemStack.h"

namespace Client::Interface {

class CPlayerItemAccessCallbacks {
 public:
  virtual ~CPlayerItemAccessCallbacks() = default;
  // Asked on the target access's callbacks before a drop.
  virtual bool CanMove(uint32_t targetTag, uint32_t sourceTag, const Logic::BK::CItemStack& stack,
                       int32_t targetKind, int32_t targetIndex) = 0;
  // The stack has arrived at the place of the access tagged to; told on the source access's callbacks.
  virtual void OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack& stack) = 0;
};

}  // namespace Client::Interface
