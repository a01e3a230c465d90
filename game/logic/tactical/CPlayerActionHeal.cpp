#include "game/logic/tactical/CPlayerActionHeal.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionHeal::CPlayerActionHeal(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 5.0f, ACTION_HEAL), m_target(target) {}

int32_t CPlayerActionHeal::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionHeal::Notify(CPlayerListener& listener) {
  listener.OnHeal(m_duration, m_target == m_player.GetId());
}

}  // namespace Logic::BK
