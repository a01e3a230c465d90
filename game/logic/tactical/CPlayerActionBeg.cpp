/*
 * Plays the begging as a purely timed action: UpdateTimed runs it for the duration given by the
 * creator, and Notify passes it on as OnBeg.
 */
#include "game/logic/tactical/CPlayerActionBeg.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionBeg::CPlayerActionBeg(CCombat& level, CPlayer& player, float duration)
    : CPlayerAction(level, player, duration, ACTION_BEG) {}

int32_t CPlayerActionBeg::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionBeg::Notify(CPlayerListener& listener) { listener.OnBeg(); }

}  // namespace Logic::BK
