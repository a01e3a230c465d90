/*
 * Reads a package of templates grouped by kind, then moves templates between lists as their
 * instances come and go. OnFirstInstance makes a template pending, ResolvePending moves it to the
 * resolved list once its Resolve succeeds, and ReleaseUnused takes those without instances off
 * both lists. m_allTemplates owns the objects; the id maps and the other two lists only borrow
 * them.
 */
#include "game/visual/CTemplateManager.h"

#include <algorithm>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAnimationTemplate.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResourceTemplate.h"

namespace Visual {

const char* CTemplateManager::KindLabel(uint8_t kind) {
  static const char* const kLabels[5] = {"Resource", "Animation", "Effect", "Physic", "Shadow"};
  return kind < 5 ? kLabels[kind] : "Unknown";
}

CTemplateManager::CTemplateManager(bool keepAll, CPskMain* physics)
    : m_keepAll(keepAll), m_physics(physics) {}

CTemplateManager::~CTemplateManager() {
  for (CTemplate* t : m_allTemplates) delete t;
}

bool CTemplateManager::Contains(const std::list<CTemplate*>& list, const CTemplate* t) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

void CTemplateManager::OnFirstInstance(CTemplate* t) {
  // A template that lost its last instance stays resolved until ReleaseUnused, so a new first
  // instance may find it still listed; adding it again would list it twice.
  if (Contains(m_resolved, t) || Contains(m_pending, t)) return;
  m_pending.push_back(t);
}

// Only the pending list is touched: a resolved template keeps its place and its assets until
// ReleaseUnused.
void CTemplateManager::OnLastInstance(CTemplate* t) { m_pending.remove(t); }

bool CTemplateManager::LoadTemplates(CBaseStreamIn& in, CBaseProgress& progress) {
  uint8_t ignored = 0, groups = 0;
  in >> ignored >> groups;
  if (in.HasFailed()) return false;
  progress.BeginStep(0.5f, "Templates");
  bool ok = true;
  for (uint32_t g = 0; g < groups && ok; ++g) {
    uint8_t kind = 0;
    uint16_t count = 0;
    in >> kind >> count;
    if (in.HasFailed()) {
      ok = false;
      break;
    }
    progress.BeginStep(1.0f / float(groups), KindLabel(kind));
    for (uint32_t i = 0; i < count; ++i) {
      if (!ReadTemplate(in, kind)) {
        ok = false;
        break;
      }
      // A group of 200 advances by 0.005 a template, with the flag set at 0, 50, 100 and 150. A
      // count of 0 never reaches the division.
      progress.Advance(1.0f / float(count), i % 50 == 0);
    }
    // Also runs after a failed record, so that each BeginStep gets its EndStep.
    progress.EndStep();
    if (ok) progress.Advance(1.0f / float(groups), true);
  }
  progress.EndStep();
  return ok;
}

bool CTemplateManager::ReadTemplate(CBaseStreamIn& in, uint8_t kind) {
  uint32_t id = 0;
  in >> id;
  if (in.HasFailed()) return false;
  if (kind > kTemplateShadow) return true;
  CTemplate* made = nullptr;
  switch (kind) {
    case kTemplateResource:
    case kTemplateShadow: {
      auto* t = new CResourceTemplate(this, in, kind == kTemplateShadow);
      // Only a complete template enters its map, because an incomplete one is deleted below.
      // Resource and shadow templates share this map; a repeated id finds the newer one, while the
      // older stays in m_allTemplates.
      if (t->IsComplete()) m_resourceTemplates[id] = t;
      made = t;
      break;
    }
    case kTemplateAnimation: {
      auto* t = new CAnimationTemplate(this, in);
      if (t->IsComplete()) m_animationTemplates[id] = t;
      made = t;
      break;
    }
    case kTemplateEffect: {
      auto* t = new CEffectTemplate(this, in);
      if (t->IsComplete()) m_effectTemplates[id] = t;
      made = t;
      break;
    }
    default: {
      auto* t = new CPhysicTemplate(this, in, m_physics);
      if (t->IsComplete()) m_physicTemplates[id] = t;
      made = t;
      break;
    }
  }
  if (!made->IsComplete()) {
    delete made;
    return false;
  }
  m_allTemplates.push_back(made);
  return true;
}

void CTemplateManager::ResolvePending(CAssetManager& assets) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    CTemplate* t = *it;
    // One that cannot resolve yet stays pending and is tried again on the next call.
    if (t->Resolve(assets)) {
      it = m_pending.erase(it);
      m_resolved.push_back(t);
    } else {
      ++it;
    }
  }
}

void CTemplateManager::ReleaseUnused(CAssetManager& assets) {
  if (m_keepAll) return;
  for (std::list<CTemplate*>* list : {&m_pending, &m_resolved}) {
    for (auto it = list->begin(); it != list->end();) {
      if ((*it)->GetInstanceCount() > 0) {
        ++it;
        continue;
      }
      (*it)->Unresolve(assets);
      it = list->erase(it);
    }
  }
  // A template whose last instance went while it was pending left the lists with what it had obtained;
  // every template without instances is out of the lists by now, and giving back nothing costs nothing.
  for (CTemplate* t : m_allTemplates)
    if (t->GetInstanceCount() <= 0) t->Unresolve(assets);
}

}  // namespace Visual
