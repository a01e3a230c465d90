// Opens a container: walks to its nearest access point, turns and crouches as it needs, and tells
// the interface to show the contents (event 21 with the container id).
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionAccessContainer : public CPlayerAction {
 public:
  CPlayerActionAccessContainer(CCombat& level, CPlayer& player, int32_t target);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetId() override { return m_target; }
  int32_t GetTarget() const { return m_target; }

 private:
  int32_t m_target;
};

}  // namespace Logic::BK
