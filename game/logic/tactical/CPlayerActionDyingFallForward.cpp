/*
 * Drops a dying soldier to the ground: Start sets the lying stance directly, whatever stance he
 * had, without going through the single stance steps, and the timed update then lets the fall play
 * out for the listeners.
 */
#include "game/logic/tactical/CPlayerActionDyingFallForward.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionDyingFallForward::CPlayerActionDyingFallForward(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 1.17f, ACTION_DYING_FALL_FORWARD) {}

int32_t CPlayerActionDyingFallForward::Start(CCharacterEventQueue&) {
  m_player.SetStance(STANCE_LYING);
  return ACTION_RUNNING;
}

int32_t CPlayerActionDyingFallForward::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionDyingFallForward::Notify(CPlayerListener& listener) { listener.OnDyingFallForward(); }

}  // namespace Logic::BK
