#include "game/logic/tactical/CPlayerActionGuard.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionGuard::CPlayerActionGuard(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3600.0f, ACTION_GUARD) {}

int32_t CPlayerActionGuard::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionGuard::Notify(CPlayerListener& listener) {
  listener.OnGuard(0);
}

}  // namespace Logic::BK
