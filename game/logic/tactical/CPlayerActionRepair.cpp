#include "game/logic/tactical/CPlayerActionRepair.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionRepair::CPlayerActionRepair(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 5.0f, ACTION_REPAIR), m_target(target) {}

int32_t CPlayerActionRepair::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionRepair::Notify(CPlayerListener& listener) {
  listener.OnRepair(m_duration, m_target == m_player.GetId());
}

}  // namespace Logic::BK
