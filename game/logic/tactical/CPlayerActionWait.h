// Waits for a while.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

// The duration goes straight to the base class; Update does not read dt itself, and listeners hear
// of idling.
class CPlayerActionWait : public CPlayerAction {
 public:
  CPlayerActionWait(CCombat& level, CPlayer& player, float duration);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
