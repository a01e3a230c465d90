/*
 * Acts as a switch that works on other items: setting its state, whatever the value, puts the
 * items linked to its marker into state 1. The links are level object ids, looked up through the
 * level on each call.
 */
#include "game/logic/tactical/CCombatItemActivator.h"

#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"

namespace Logic::BK {

namespace ActivatorDetail {
constexpr int kSwitchedList = 5;
}  // namespace ActivatorDetail

// Zero camouflage lets the first update spawn it.
CCombatItemActivator::CCombatItemActivator(CCombat& level, const Logic::CObject* layout)
    : CCombatItem(level, ITEMKIND_ACTIVATOR, layout ? layout->GetAnchorPoint(1) : CMatVector3(), layout, -1,
                  6, 0.0f, 0.0f) {}

CCombatItemActivator* CCombatItemActivator::Create(CCombat& level, const Logic::CObject* layout) {
  auto* activator = new CCombatItemActivator(level, layout);
  level.AddCombatItem(activator);
  return activator;
}

std::vector<CCombatItem*> CCombatItemActivator::GetLinkedItems() const {
  std::vector<CCombatItem*> out;
  if (!m_layout) return out;
  // An id that matches no item is skipped, so the result can be shorter than the list.
  for (uint32_t id : m_layout->m_idLists[ActivatorDetail::kSwitchedList])
    if (CCombatItem* item = m_level.FindCombatItemByLevelObject(id)) out.push_back(item);
  return out;
}

void CCombatItemActivator::SetState(int32_t, int32_t) {
  for (CCombatItem* item : GetLinkedItems()) item->SetState(1, 0);
}

void CCombatItemActivator::GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) {
  if (!m_layout) return;
  CMatVector3 point = m_layout->GetAnchorPoint(2);
  // No access point is offered when the snap fails.
  if (SnapAccessPoint(m_level, point)) out.push_back({point, m_layout->GetAnchorPoint(0)});
}

}  // namespace Logic::BK
