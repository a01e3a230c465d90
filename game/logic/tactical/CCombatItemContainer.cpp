/*
 * Keeps a container's state in step with what it holds. Create settles the position, registers the
 * container with the level, shares it with the human side's knowledge if asked and sets the
 * starting state last. From then on Update looks at the stacks on each call and picks the state,
 * or ends a pile. GetAccessPoints offers the place from which it can be reached.
 */
#include "game/logic/tactical/CCombatItemContainer.h"

#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

CCombatItemContainer::CCombatItemContainer(CCombat& level, const CMatVector3& position,
                                           const Logic::CObject* layout, int32_t containerType,
                                           int32_t number, int32_t lock)
    : CCombatItem(level, ITEMKIND_CONTAINER, position, layout, -1, 6, 0.1f, 0.0f),
      m_container(containerType, level.GetConfigDatabase()),
      m_number(number),
      m_lock(lock) {}

CCombatItemContainer* CCombatItemContainer::Create(CCombat& level, const CMatVector3& position,
                                                   const Logic::CObject* layout, int32_t containerType,
                                                   int32_t linkedId, bool tellHuman, int32_t initialState) {
  CMatVector3 at = position;
  // The ray runs from 5 above the position to 100 below it, so a pile that starts slightly under
  // the floor still finds it. When nothing is hit, the given position goes on to the mesh search.
  if (containerType == 0) {
    CMatVector3 ground;
    if (CRaycast::RaycastSegmentPoint(position + CMatVector3(0, 5, 0), position - CMatVector3(0, 100, 0), 1,
                                      ground, -1, CRaycast::kSenderNone))
      at = ground;
    uint32_t polygon = 0;
    if (Navigation::CNavMesh* mesh = level.GetNavMesh())
      Navigation::FindNearestPoint(9, *mesh, at, polygon, 4);
  }
  auto* container = new CCombatItemContainer(level, at, layout, containerType, linkedId, -1);
  level.AddCombatItem(container);
  if (tellHuman)
    level.GetHumanKnowledge().UpdateItem(CKnowledgeItem(-1, *container, {100.0f, PERCEIVED_SEEN}));
  container->SetState(initialState, -1);
  return container;
}

bool CCombatItemContainer::Update(float dt) {
  CCombatItem::Update(dt);
  const bool empty = m_container.IsEmpty();
  // A pile never changes state here; false tells the level that it is finished.
  if (GetContainerType() == 0) return !empty;
  // Only state 2 gives way to 4, so a filled container in state 1 keeps state 1 until it is
  // emptied.
  if (m_state == 2 && !empty)
    SetState(4, -1);
  else if (m_state != 2 && empty)
    SetState(2, -1);
  return true;
}

void CCombatItemContainer::GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) {
  if (GetContainerType() == 0) {
    out.push_back({m_pose.translation, m_pose.translation});
    return;
  }
  if (GetContainerType() != 1 || !m_layout) return;
  const CMatMatrix33& r = m_layout->m_rotation;
  const CMatVector3& half = m_layout->m_halfExtent;
  // The position is a bottom corner, hence the half extents in x and z. Unrotated with half (10,
  // 8, 5), the middle lies at +10, +5, the standing point 4 further towards -z and the target 16
  // above the middle.
  const CMatVector3 middle = m_layout->m_position + r.Transform(CMatVector3(half.x, 0.0f, half.z));
  CMatVector3 front = r.Transform(CMatVector3(0.0f, 0.0f, -half.z));
  if (front.Length() > 0.0f) front = front.Normalized() * 4.0f;
  CMatVector3 point = middle + front;
  if (SnapAccessPoint(m_level, point))
    out.push_back({point, middle + CMatVector3(0.0f, 2.0f * half.y, 0.0f)});
}

}  // namespace Logic::BK
