/*
 * Holds the soldier in a half-second action that ends on the base class's timing and reports
 * itself to listeners as a stagger, with an interrupt protection of 2.
 */
#include "game/logic/tactical/CPlayerActionStagger.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionStagger::CPlayerActionStagger(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 0.5f, ACTION_STAGGER) {}

int32_t CPlayerActionStagger::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionStagger::Notify(CPlayerListener& listener) { listener.OnStagger(); }

int32_t CPlayerActionStagger::GetInterruptProtection() { return 2; }

}  // namespace Logic::BK
