// Begs for its life for a while.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionBeg : public CPlayerAction {
 public:
  CPlayerActionBeg(CCombat& level, CPlayer& player, float duration);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
