// Changes the stance one step up or down; the duration by stance comes with the stance rules.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionChangeStance : public CPlayerAction {
 public:
  CPlayerActionChangeStance(CCombat& level, CPlayer& player, bool upward);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  bool GetUpward() const { return m_upward; }

 private:
  bool m_upward;
};

}  // namespace Logic::BK
