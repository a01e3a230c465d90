#include "game/logic/tactical/CPlayerActionChangeArmament.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionChangeArmament::CPlayerActionChangeArmament(CCombat& level, CPlayer& player, int32_t mode)
    : CPlayerAction(level, player, 1.0f, ACTION_CHANGE_ARMAMENT), m_mode(mode) {}

int32_t CPlayerActionChangeArmament::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionChangeArmament::Notify(CPlayerListener& listener) {
  listener.OnChangeArmament(m_player.GetArmament(), -1, -1, m_mode);
}

}  // namespace Logic::BK
