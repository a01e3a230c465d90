// Heals a soldier.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionHeal : public CPlayerAction {
 public:
  CPlayerActionHeal(CCombat& level, CPlayer& player, int32_t target);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTarget() const { return m_target; }
  uint8_t GetStarted() const { return m_started; }

 private:
  int32_t m_target;
  uint8_t m_started = 0;
};

}  // namespace Logic::BK
