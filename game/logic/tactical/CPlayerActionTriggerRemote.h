// Sets off the soldier's remote charges.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

// Start fails when no charges are planted; the item charge is spent only when the action's time is
// up, not at its start.
class CPlayerActionTriggerRemote : public CPlayerAction {
 public:
  CPlayerActionTriggerRemote(CCombat& level, CPlayer& player);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
