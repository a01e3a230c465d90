// Falls forward when the soldier goes down.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionDyingFallForward : public CPlayerAction {
 public:
  CPlayerActionDyingFallForward(CCombat& level, CPlayer& player);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
