/*
 * Changes what the soldier has in hand, drawing in mode 0 and emptying the hands in mode 1. Start
 * queues a stance change where the weapon needs one, or finishes at once if there is nothing to
 * do. Update announces the holstering, waits out m_timer, sets the new armament value and then
 * tells the listeners, whose Notify reads that value back.
 */
#include "game/logic/tactical/CPlayerActionChangeArmament.h"

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionChangeArmament::CPlayerActionChangeArmament(CCombat& level, CPlayer& player, int32_t mode)
    : CPlayerAction(level, player, 1.0f, ACTION_CHANGE_ARMAMENT), m_mode(mode) {}

int32_t CPlayerActionChangeArmament::Start(CCharacterEventQueue&) {
  const int32_t weapon = m_player.GetArmament();
  if (m_mode == 0 && weapon != CPlayer::kArmamentNone) {
    // Armament 0 is never held upright without aiming, nor lying.
    if (weapon == 0 && m_player.GetStance() == STANCE_UPRIGHT)
      PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_AIMING));
    else if (weapon == 0 && m_player.GetStance() == STANCE_LYING)
      PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_CROUCHING));
    return ACTION_RUNNING;
  }
  // Reached when putting away, or when drawing without a weapon; hands that are already empty need
  // no work.
  return m_player.GetArmamentValue() == CPlayer::kArmamentNone ? ACTION_FINISHED : ACTION_RUNNING;
}

int32_t CPlayerActionChangeArmament::Update(float dt, CCharacterEventQueue&, const CListeners& listeners) {
  if (!m_started) {
    m_started = 1;
    for (CPlayerListener* l : listeners)
      if (l) l->OnHolsterWeapon();
  }
  // The hands take real time, whatever the soldier's action speed.
  m_timer -= dt;
  // With updates of 0.2 s the timer goes 0.3, 0.1, -0.1, so the hands change on the third.
  if (m_timer >= 0.0f) return ACTION_RUNNING;
  if (!m_notified) {
    // Must come before NotifyListeners, since Notify reports the armament value set here.
    m_player.SetArmamentValue(m_mode == 1 ? CPlayer::kArmamentNone : m_player.GetArmament());
    NotifyListeners(listeners);
  }
  return m_done ? ACTION_FINISHED : ACTION_RUNNING;
}

void CPlayerActionChangeArmament::Reset(CCharacterEventQueue& queue) {
  // Once the hands have changed, a reset does not replay the change but counts the action's time
  // as used up. Before that point everything starts over, including the holster message and the
  // full wait.
  if (m_timer < 0.0f) {
    m_elapsed = m_duration;
    return;
  }
  CPlayerAction::Reset(queue);
  m_started = 0;
  m_timer = kHolsterTime;
}

void CPlayerActionChangeArmament::Notify(CPlayerListener& listener) {
  // The presentation builds what is in hand from the item ids of the weapon and its attachment; nothing
  // once put away.
  int32_t weapon = -1, attachment = -1;
  if (m_mode != 1) {
    const CWorldCharacterInventory& inventory = m_player.GetCharacter().inventory;
    if (const CItemDescription* w = inventory.GetItemInSlot(SLOT_WEAPON, 0)) weapon = w->GetId();
    if (const CItemDescription* a = inventory.GetItemInSlot(SLOT_ATTACHMENT, 0)) attachment = a->GetId();
  }
  listener.OnChangeArmament(m_player.GetArmamentValue(), weapon, attachment, m_mode);
}

}  // namespace Logic::BK
