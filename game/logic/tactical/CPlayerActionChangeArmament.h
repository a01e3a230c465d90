// Draws the weapon (mode 0) or puts it away (mode 1); the hands change once the holster time is out.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionChangeArmament : public CPlayerAction {
 public:
  static constexpr float kHolsterTime = 0.5f;

  CPlayerActionChangeArmament(CCombat& level, CPlayer& player, int32_t mode);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetMode() const { return m_mode; }
  float GetHolsterTimer() const { return m_timer; }

 private:
  int32_t m_mode;
  uint8_t m_started = 0;
  float m_timer = kHolsterTime;
};

}  // namespace Logic::BK
