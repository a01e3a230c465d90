#include "game/logic/tactical/CPlayerActionReload.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionReload::CPlayerActionReload(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3.5f, ACTION_RELOAD) {}

int32_t CPlayerActionReload::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionReload::Notify(CPlayerListener& listener) {
  listener.OnReload();
}

}  // namespace Logic::BK
