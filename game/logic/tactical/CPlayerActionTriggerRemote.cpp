/*
 * Sets off the charges the soldier has planted, once the action's time is up. Start fails if there
 * are none; Update then spends one item charge and passes the detonation state to each planted
 * item.
 */
#include "game/logic/tactical/CPlayerActionTriggerRemote.h"

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
constexpr int32_t kTriggerRemoteDetonate = 5;
}  // namespace

CPlayerActionTriggerRemote::CPlayerActionTriggerRemote(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 1.0f, ACTION_TRIGGER_REMOTE) {}

int32_t CPlayerActionTriggerRemote::Start(CCharacterEventQueue&) {
  return m_player.GetPlantedCharges().empty() ? ACTION_FAILED : ACTION_RUNNING;
}

int32_t CPlayerActionTriggerRemote::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  NotifyListeners(listeners);
  if (!m_done) return ACTION_RUNNING;
  // Without a charge to spend nothing goes off.
  if (!m_player.GetCharacter().inventory.UseItemCharge()) return ACTION_FAILED;
  // An id whose item no longer exists is skipped, and the others still detonate.
  for (int32_t id : m_player.GetPlantedCharges())
    if (CCombatItem* spot = m_level.GetCombatItem(id))
      spot->SetState(kTriggerRemoteDetonate, m_player.GetId());
  return ACTION_FINISHED;
}

void CPlayerActionTriggerRemote::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
