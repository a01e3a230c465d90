// Falls forward when the soldier goes down: lying at once, the fall told once, over after 1.17 s.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionDyingFallForward : public CPlayerAction {
 public:
  CPlayerActionDyingFallForward(CCombat& level, CPlayer& player);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
