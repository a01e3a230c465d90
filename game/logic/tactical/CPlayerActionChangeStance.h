// One stance step up or down: the stance changes at the start, the timed part plays the move out.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionChangeStance : public CPlayerAction {
 public:
  CPlayerActionChangeStance(CCombat& level, CPlayer& player, bool upward);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  bool IsUpward() const { return m_upward != 0; }

 private:
  uint8_t m_upward;
};

}  // namespace Logic::BK
