// Puts on the changed clothing.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionChangeOutfit : public CPlayerAction {
 public:
  CPlayerActionChangeOutfit(CCombat& level, CPlayer& player);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  // Sends the item ids worn at this moment, with -1 for an empty place, so the inventory must
  // already hold the new clothing.
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
