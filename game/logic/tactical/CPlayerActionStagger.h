// Staggers for 0.5 s (scaled by the action speed) after a hit; orders cannot cancel it.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionStagger : public CPlayerAction {
 public:
  CPlayerActionStagger(CCombat& level, CPlayer& player);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
};

}  // namespace Logic::BK
