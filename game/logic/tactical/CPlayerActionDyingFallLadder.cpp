#include "game/logic/tactical/CPlayerActionDyingFallLadder.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionDyingFallLadder::CPlayerActionDyingFallLadder(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3600.0f, ACTION_DYING_FALL_LADDER) {}

int32_t CPlayerActionDyingFallLadder::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionDyingFallLadder::Notify(CPlayerListener& listener) {
  listener.OnChangeStance(m_player.GetStance(), true);
  listener.OnDyingFallLadder(0);
}

int32_t CPlayerActionDyingFallLadder::GetInterruptProtection() { return 4; }

}  // namespace Logic::BK
