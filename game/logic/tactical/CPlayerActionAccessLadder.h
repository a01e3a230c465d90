// Gets onto or off a ladder: phase 0 mount at the top, 1 at the bottom, 2 dismount at the top, 3 at the bottom.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionAccessLadder : public CPlayerAction {
 public:
  CPlayerActionAccessLadder(CCombat& level, CPlayer& player, int32_t ladderId, int32_t phase);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
  int32_t GetLadderId() const { return m_ladderId; }
  int32_t GetPhase() const { return m_phase; }
  int32_t GetState() const { return m_state; }

 private:
  int32_t m_ladderId;
  int32_t m_phase;
  int32_t m_state = 0;
};

}  // namespace Logic::BK
