/*
 * Keeps a soldier busy with a jammed weapon for a duration of 3.5: Start posts event 42, Update
 * leaves progress and result to UpdateTimed, and Notify passes the jam on to a listener as
 * OnWeaponJammed.
 */
#include "game/logic/tactical/CPlayerActionJamming.h"

#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionJamming::CPlayerActionJamming(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3.5f, ACTION_JAMMING) {}

int32_t CPlayerActionJamming::Start(CCharacterEventQueue& queue) {
  CCharacterEvent e;
  InitCharacterEventAtOrigin(e, 42, 0.2f);
  queue.Post(e);
  return ACTION_RUNNING;
}

int32_t CPlayerActionJamming::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionJamming::Notify(CPlayerListener& listener) { listener.OnWeaponJammed(); }

}  // namespace Logic::BK
