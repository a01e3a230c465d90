// Reloads the weapon in hand; a mercenary without rounds is told so and does not.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionReload : public CPlayerAction {
 public:
  CPlayerActionReload(CCombat& level, CPlayer& player);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
};

}  // namespace Logic::BK
