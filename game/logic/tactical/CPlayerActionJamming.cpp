#include "game/logic/tactical/CPlayerActionJamming.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionJamming::CPlayerActionJamming(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3.5f, ACTION_JAMMING) {}

int32_t CPlayerActionJamming::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionJamming::Notify(CPlayerListener& listener) {
  listener.OnWeaponJammed();
}

}  // namespace Logic::BK
