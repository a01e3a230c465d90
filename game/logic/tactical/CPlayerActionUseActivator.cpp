/*
 * Switches an activator by setting its state in the soldier's name. Start accepts only an existing
 * item of the activator kind that can be approached.
 */
#include "game/logic/tactical/CPlayerActionUseActivator.h"

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionUseActivator::CPlayerActionUseActivator(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 1.0f, ACTION_USE_ACTIVATOR), m_target(target) {}

int32_t CPlayerActionUseActivator::Start(CCharacterEventQueue&) {
  CCombatItem* item = m_level.GetCombatItem(m_target);
  if (!item || item->GetKind() != ITEMKIND_ACTIVATOR) return ACTION_FAILED;
  return QueueItemApproach(*item) ? ACTION_RUNNING : ACTION_FAILED;
}

int32_t CPlayerActionUseActivator::Update(float, CCharacterEventQueue&, const CListeners&) {
  // Looked up again by id because the item may have gone during the approach; the kind was checked
  // in Start and is not tested again.
  CCombatItem* item = m_level.GetCombatItem(m_target);
  if (!item) return ACTION_FAILED;
  item->SetState(4, m_player.GetId());
  return ACTION_FINISHED;
}

void CPlayerActionUseActivator::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
