#include "engine/physics/nx/CPskNxRayCallback.h"

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"

CPskNxRayCallback::CPskNxRayCallback(bool expectedMatch, const NxScene* scene, float length, uint32_t bits,
                                     uint32_t mask, CPskRayFilter* filter)
    : m_expectedMatch(expectedMatch), m_scene(scene), m_bits(bits & mask), m_mask(mask), m_filter(filter) {
  m_best.distance = length;
}

bool CPskNxRayCallback::onHit(const NxRaycastHit& hit) {
  // Surfaces without a material of ours (the scene's default one) never stop a filtered ray.
  const NxMaterial* nx = m_scene->getMaterialFromIndex(hit.materialIndex);
  const auto* material = nx ? static_cast<const CPskMaterial*>(nx->userData) : nullptr;
  if (!material) return true;
  const bool match = (material->m_surfaceFlags & m_mask) == m_bits;
  if (match != m_expectedMatch) return true;
  if (!(hit.distance < m_best.distance)) return true;  // of equal distances the first reported stays
  if (m_filter && hit.shape) {
    // Bodies without an actor (infinite planes) are world geometry: no filter is asked about them.
    const auto* actor = static_cast<const CPskActor*>(hit.shape->getActor().userData);
    if (actor && !m_filter->Accept(hit.shape->getActor().getGroup(), actor->m_userId)) return true;
  }
  m_materialId = material->m_userId;
  m_best = hit;
  return !m_stopAtFirst;
}
