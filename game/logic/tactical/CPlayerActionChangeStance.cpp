#include "game/logic/tactical/CPlayerActionChangeStance.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionChangeStance::CPlayerActionChangeStance(CCombat& level, CPlayer& player, bool upward)
    : CPlayerAction(level, player, 0.63f, ACTION_CHANGE_STANCE), m_upward(upward) {}

int32_t CPlayerActionChangeStance::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionChangeStance::Notify(CPlayerListener& listener) {
  listener.OnChangeStance(m_player.GetStance(), m_upward);
}

}  // namespace Logic::BK
