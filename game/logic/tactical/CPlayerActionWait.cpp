/*
 * Keeps the soldier busy for a given duration: the base class does the timing, and listeners are
 * told that he is idle.
 */
#include "game/logic/tactical/CPlayerActionWait.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionWait::CPlayerActionWait(CCombat& level, CPlayer& player, float duration)
    : CPlayerAction(level, player, duration, ACTION_WAIT) {}

int32_t CPlayerActionWait::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionWait::Notify(CPlayerListener& listener) { listener.OnIdle(); }

}  // namespace Logic::BK
