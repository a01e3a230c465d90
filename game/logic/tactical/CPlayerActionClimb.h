// Climbs a ladder as steps: stand, mount, climb, dismount.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionClimb : public CPlayerAction {
 public:
  CPlayerActionClimb(CCombat& level, CPlayer& player, int32_t ladderId);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
  int32_t GetLadderId() const { return m_ladderId; }

 private:
  int32_t m_ladderId;
};

}  // namespace Logic::BK
