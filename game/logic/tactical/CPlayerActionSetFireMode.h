// Sets the fire mode of the weapon in hand.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionSetFireMode : public CPlayerAction {
 public:
  CPlayerActionSetFireMode(CCombat& level, CPlayer& player, int32_t mode);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetMode() const { return m_mode; }

 private:
  int32_t m_mode;
};

}  // namespace Logic::BK
