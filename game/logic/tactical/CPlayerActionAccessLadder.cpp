#include "game/logic/tactical/CPlayerActionAccessLadder.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAccessLadder::CPlayerActionAccessLadder(CCombat& level, CPlayer& player, int32_t ladderId, int32_t phase)
    : CPlayerAction(level, player, 3600.0f, ACTION_ACCESS_LADDER), m_ladderId(ladderId), m_phase(phase) {}

int32_t CPlayerActionAccessLadder::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAccessLadder::Notify(CPlayerListener& listener) {
  listener.OnAccessLadder(true);
}

int32_t CPlayerActionAccessLadder::GetInterruptProtection() { return (m_phase == 2 || m_phase == 3 || m_state != 0) ? 4 : 0; }

}  // namespace Logic::BK
