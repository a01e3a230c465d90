/*
 * Keeps a template's instance count in step with the lives of its instances, and tells the
 * listener when the first arrives and the last goes.
 */
#include "game/visual/CTemplateInstance.h"

#include "game/visual/CEntityHit.h"
#include "game/visual/CTemplate.h"
#include "game/visual/CTemplateListener.h"

namespace Visual {

CTemplateInstance::CTemplateInstance(CTemplate* t) : m_template(t) {
  // Read before AddInstance, since afterwards the count is no longer zero.
  const bool first = t->GetInstanceCount() == 0;
  t->AddInstance();
  if (first && t->GetListener()) t->GetListener()->OnFirstInstance(t);
}

CTemplateInstance::~CTemplateInstance() {
  m_template->RemoveInstance();
  if (m_template->GetInstanceCount() <= 0 && m_template->GetListener())
    m_template->GetListener()->OnLastInstance(m_template);
}

void CTemplateInstance::Hit(const CEntityHit& hit) {
  if (m_template->FindPartIndex(hit.state) != CTemplate::kNoPart) ShowOnlyPart(hit.state);
}

}  // namespace Visual
