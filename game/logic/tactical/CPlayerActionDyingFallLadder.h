// Falls off a ladder when the soldier goes down on it.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionDyingFallLadder : public CPlayerAction {
 public:
  CPlayerActionDyingFallLadder(CCombat& level, CPlayer& player);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
};

}  // namespace Logic::BK
