// Draws or puts away the weapon.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionChangeArmament : public CPlayerAction {
 public:
  CPlayerActionChangeArmament(CCombat& level, CPlayer& player, int32_t mode);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetMode() const { return m_mode; }

 private:
  int32_t m_mode;
};

}  // namespace Logic::BK
