/*
 * Leaves the walking, turning and crouching to the steps that Start queues; the action's own part
 * is a single Update that posts the event and finishes.
 */
#include "game/logic/tactical/CPlayerActionAccessContainer.h"

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAccessContainer::CPlayerActionAccessContainer(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 1.0f, ACTION_ACCESS_CONTAINER), m_target(target) {}

int32_t CPlayerActionAccessContainer::Start(CCharacterEventQueue&) {
  CCombatItem* item = m_level.GetCombatItem(m_target);
  if (!item || item->GetKind() != ITEMKIND_CONTAINER) return ACTION_FAILED;
  return QueueItemApproach(*item) ? ACTION_RUNNING : ACTION_FAILED;
}

int32_t CPlayerActionAccessContainer::Update(float, CCharacterEventQueue& queue, const CListeners&) {
  // Looked up again because the item may have gone during the walk. Finishing at once means the
  // duration of 1.0 is not waited out.
  if (!m_level.GetCombatItem(m_target)) return ACTION_FAILED;
  PostEvent(queue, CHAREVENT_CONTAINER_OPENED, m_target);
  return ACTION_FINISHED;
}

void CPlayerActionAccessContainer::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
