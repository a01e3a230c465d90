/*
 * Runs one entity's frame: the front action of the queue changes m_offset, the offset is combined
 * with the placement m_transform, and the result goes to the instances, which are then updated
 * themselves. Drawing, hit and part calls are passed on to the instances. The entity owns its
 * instances and its queued actions and deletes both.
 */
#include "game/visual/CEntity.h"

#include "code_shared/base/CMatMatrix33.h"
#include "game/visual/CEntityAction.h"
#include "game/visual/CEntityHit.h"
#include "game/visual/CTemplateInstance.h"

namespace Visual {

CEntity::CEntity(bool changeable, const CMatMatrix43& transform, uint32_t id, uint32_t ownerValue)
    : CBaseReferenceable(1),
      m_ownerValue(ownerValue),
      m_transform(transform),
      m_id(id),
      m_flags(changeable ? kChangeable : 0) {}

CEntity::~CEntity() {
  for (CTemplateInstance* i : m_instances) delete i;
  m_instances.clear();
  ClearActions();
}

bool CEntity::Update(float seconds) {
  if (!m_actions.empty()) {
    // One action runs per frame. A finished one is deleted after writing its last offset, and the
    // next starts from there a frame later, so leftover time is not carried over.
    if (!m_actions.front()->Update(seconds, m_offset)) {
      delete m_actions.front();
      m_actions.pop_front();
    }
    // The offset acts in the entity's own space: p goes to (p x O) x B.
    const CMatMatrix43 offset(
        CMatMatrix33::FromEulerAngles(m_offset.rotation[0], m_offset.rotation[1], m_offset.rotation[2]),
        CMatVector3(m_offset.move[0], m_offset.move[1], m_offset.move[2]));
    const CMatMatrix43 placed = m_transform * offset;
    m_flags |= kMoved;
    for (CTemplateInstance* i : m_instances) i->SetTransform(placed);
  }
  // Tested after the pop, so kMoving drops in the frame that ends the last action. ClearActions
  // leaves the bit set until this line runs.
  if (m_actions.empty()) m_flags &= ~kMoving;
  for (CTemplateInstance* i : m_instances) i->Update(seconds);
  return !(m_flags & kRemove);
}

void CEntity::AddToRenderList(CScnList& list, bool reflection, CDspContext* context) {
  if ((m_flags & kHidden) || (reflection && !(m_renderFlags & kRenderReflection))) return;
  for (CTemplateInstance* i : m_instances) i->AddToRenderList(list, reflection, context);
}

void CEntity::AddShadowCasters(CScnList& list, bool reflection) {
  if ((m_flags & kHidden) || (reflection && !(m_renderFlags & kRenderReflection))) return;
  for (CTemplateInstance* i : m_instances) i->AddShadowCasters(list, reflection);
}

void CEntity::ShowOnlyPart(const std::string& part) {
  for (CTemplateInstance* i : m_instances) i->ShowOnlyPart(part);
}

void CEntity::Hit(const CEntityHit& hit) {
  for (CTemplateInstance* i : m_instances) i->Hit(hit);
}

void CEntity::PushAction(CEntityAction* action) {
  m_actions.push_back(action);
  m_flags |= kMoving;
}

void CEntity::ClearActions() {
  while (!m_actions.empty()) {
    delete m_actions.front();
    m_actions.pop_front();
  }
}

}  // namespace Visual
