/*
 * Turns five ids from a stream into borrowed template pointers and makes new instances from them.
 * Read comes first, since it fills the pointers that the Create methods test. Effects are made
 * through a function that SetEffectMaker stores once for all sets.
 */
#include "game/visual/CTemplateSet.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAnimation.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CResource.h"
#include "game/visual/CTemplateManager.h"

namespace Visual {

namespace {
CTemplateSet::EffectMaker g_effectMaker = nullptr;
}  // namespace

void CTemplateSet::SetEffectMaker(EffectMaker maker) { g_effectMaker = maker; }

bool CTemplateSet::Read(const CTemplateManager& templates, CBaseStreamIn& in) {
  // Cleared before anything is read, so that a failed second Read leaves no template of the first.
  // m_ids is written only after a full read and keeps its old values on failure.
  m_resource = m_secondResource = nullptr;
  m_effect = nullptr;
  m_animation = nullptr;
  m_physic = nullptr;
  uint32_t ids[5] = {kNone, kNone, kNone, kNone, kNone};
  for (uint32_t& id : ids) in >> id;
  if (in.HasFailed()) return false;
  for (int i = 0; i < 5; ++i) m_ids[i] = ids[i];
  // Only decides whether to look up; m_ids keeps an id even when the manager has no template for
  // it.
  auto known = [](uint32_t id) { return id != kNone; };
  if (known(ids[kResourceId])) m_resource = templates.GetResourceTemplate(ids[kResourceId]);
  if (known(ids[kAnimationId])) m_animation = templates.GetAnimationTemplate(ids[kAnimationId]);
  if (known(ids[kEffectId])) m_effect = templates.GetEffectTemplate(ids[kEffectId]);
  if (known(ids[kPhysicId])) m_physic = templates.GetPhysicTemplate(ids[kPhysicId]);
  if (known(ids[kSecondResourceId])) m_secondResource = templates.GetResourceTemplate(ids[kSecondResourceId]);
  return true;
}

CResource* CTemplateSet::CreateResource(uint32_t ownerValue) const {
  return m_resource ? new CResource(m_resource, ownerValue) : nullptr;
}

CResource* CTemplateSet::CreateSecondResource(uint32_t ownerValue) const {
  return m_secondResource ? new CResource(m_secondResource, ownerValue) : nullptr;
}

CAnimation* CTemplateSet::CreateAnimation(uint32_t /*ownerValue*/) const {
  return m_animation ? new CAnimation(m_animation) : nullptr;
}

CTemplateInstance* CTemplateSet::CreateEffect(uint32_t ownerValue) const {
  return m_effect && g_effectMaker ? g_effectMaker(m_effect, ownerValue) : nullptr;
}

CPhysic* CTemplateSet::CreatePhysic(uint32_t /*ownerValue*/) const {
  return m_physic ? new CPhysic(m_physic) : nullptr;
}

}  // namespace Visual
