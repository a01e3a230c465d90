// Takes a stance through its steps; finished once they have run.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionTakeStance : public CPlayerAction {
 public:
  CPlayerActionTakeStance(CCombat& level, CPlayer& player, int32_t stance);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetStance() const { return m_stance; }

 private:
  int32_t m_stance;
};

}  // namespace Logic::BK
