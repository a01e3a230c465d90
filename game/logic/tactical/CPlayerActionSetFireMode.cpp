/*
 * Switches the fire mode of the soldier's character. The change is made at once in Start, so
 * cancelling later does not undo it here; the first Update finishes without waiting for the
 * duration, and listeners are told nothing.
 */
#include "game/logic/tactical/CPlayerActionSetFireMode.h"

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionSetFireMode::CPlayerActionSetFireMode(CCombat& level, CPlayer& player, int32_t mode)
    : CPlayerAction(level, player, 0.1f, ACTION_SET_FIRE_MODE), m_mode(mode) {}

int32_t CPlayerActionSetFireMode::Start(CCharacterEventQueue&) {
  m_player.GetCharacter().fireMode = m_mode;
  return ACTION_RUNNING;
}

int32_t CPlayerActionSetFireMode::Update(float, CCharacterEventQueue&, const CListeners&) {
  return ACTION_FINISHED;
}

void CPlayerActionSetFireMode::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
