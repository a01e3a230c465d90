// Uses an activator: walks to its nearest access point, turns and crouches as it needs, and switches
// it on the first update after arriving.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionUseActivator : public CPlayerAction {
 public:
  CPlayerActionUseActivator(CCombat& level, CPlayer& player, int32_t target);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetId() override { return m_target; }
  int32_t GetTarget() const { return m_target; }

 private:
  int32_t m_target;
};

}  // namespace Logic::BK
