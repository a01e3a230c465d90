/*
 * Builds a mesh and an effect instance for each table entry whose templates the manager finds,
 * then a tracer effect and a list of decal templates looked up by name. The constructor creates
 * the instances, and Load activates their parts afterwards. A missing manager, template or decal
 * leaves a null in its place, which Load and the getters allow for.
 */
#include "game/game/tactical/CCombatResources.h"

#include "game/game/CDynamicDecalTemplates.h"
#include "game/visual/CEffect.h"
#include "game/visual/CResource.h"
#include "game/visual/CTemplateManager.h"

namespace Game::BK {

// Only kNone skips a lookup; 0 is an id like the others, so the last entry asks for resource
// template 0 and effect template 0.
const std::array<CCombatResources::Ids, CCombatResources::kEntryCount> CCombatResources::kIds = {{
    {kNone, kNone},
    {kNone, 4768},
    {kNone, kNone},
    {kNone, kNone},
    {kNone, kNone},
    {kNone, kNone},
    {534, kNone},
    {1476, 2592},
    {3923, 3924},
    {kNone, kNone},
    {kNone, kNone},
    {3904, kNone},
    {0, 0},
}};

const char* const CCombatResources::kDecalNames[3] = {"GrenadeExplosion", "BloodDeath", "BloodPreDeath"};

CCombatResources::CCombatResources(Visual::CTemplateManager* templates,
                                   const CDynamicDecalTemplates* decals) {
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    Entry& e = m_entries[i];
    if (templates == nullptr) break;
    if (kIds[i].resource != kNone) e.resourceTemplate = templates->GetResourceTemplate(kIds[i].resource);
    if (e.resourceTemplate != nullptr)
      e.resource = std::make_unique<Visual::CResource>(e.resourceTemplate, 0);
    if (kIds[i].effect != kNone) e.effectTemplate = templates->GetEffectTemplate(kIds[i].effect);
    if (e.effectTemplate != nullptr) e.effect = std::make_unique<Visual::CEffect>(e.effectTemplate, 0);
  }
  if (templates != nullptr) m_tracerTemplate = templates->GetEffectTemplate(kTracerTemplate);
  if (m_tracerTemplate != nullptr) m_tracer = std::make_unique<Visual::CEffect>(m_tracerTemplate, 0);
  // A name that is not found still pushes a null, so the later decals keep the positions that
  // GetDecalTemplate is indexed by.
  for (const char* name : kDecalNames)
    m_decals.push_back(decals != nullptr ? decals->FindTemplate(name) : nullptr);
}

CCombatResources::~CCombatResources() = default;

void CCombatResources::Load() {
  if (m_tracer) m_tracer->ActivatePart("default");
  for (Entry& e : m_entries) {
    if (e.resource) e.resource->ActivatePart("default");
    if (e.effect) {
      for (const char* part : {"default", "open", "closed", "damaged", "active"})
        e.effect->ActivatePart(part);
    }
  }
}

}  // namespace Game::BK
