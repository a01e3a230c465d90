/*
 * Owns the run-time decals in a slot vector and turns their changes into invalidated terrain
 * textures. Add and SetOpacity leave a decal marked as changed, and the next Update invalidates
 * the textures under its box; Remove does so at once, because the decal is gone by then. Freed
 * slots stay in the vector as null, so the other handles keep their meaning.
 */
#include "game/visual/terrain/CDynamicDecalList.h"

#include <cmath>

#include "game/visual/terrain/CGroundMaterials.h"
#include "game/visual/terrain/CWorld.h"

namespace PatchGround {

uint32_t CDynamicDecalList::Add(uint32_t materialIndex, float x, float z, float angle, float scaleX,
                                float scaleZ, float heightMin, float heightMax, float opacity, int32_t order,
                                uint32_t subOrder, float threshold, float thresholdWidth, bool flag) {
  const CGroundMaterial* material = m_materials != nullptr ? m_materials->GetByIndex(materialIndex) : nullptr;
  // Without its material a decal has no size.
  if (material == nullptr) return 0;
  uint32_t handle;
  if (!m_free.empty()) {
    handle = m_free.back();
    m_free.pop_back();
  } else {
    m_slots.push_back(nullptr);
    // Taken after the push, the size is the 1-based handle: the first decal gets 1 and sits in
    // slot 0, leaving 0 to mean none.
    handle = uint32_t(m_slots.size());
  }
  auto* d = new CDynamicDecal(material, handle, flag);
  d->SetPosition(x, z);
  d->SetAngle(angle);
  d->SetScale(scaleX, scaleZ);
  d->SetHeightRange(heightMin, heightMax);
  d->SetOpacity(opacity);
  d->SetOrder(order);
  d->SetSubOrder(subOrder);
  d->SetThreshold(threshold);
  d->SetThresholdWidth(thresholdWidth);
  d->UpdateBoxIfDirty();
  m_slots[handle - 1] = d;
  return handle;
}

CDynamicDecal* CDynamicDecalList::Get(uint32_t handle) const {
  if (handle == 0 || handle > m_slots.size()) return nullptr;
  return m_slots[handle - 1];
}

void CDynamicDecalList::Remove(uint32_t handle) {
  CDynamicDecal* d = Get(handle);
  // Also stops a second removal, which would put the handle on the free list twice and let two
  // decals share a slot.
  if (d == nullptr) return;
  if (m_world != nullptr) m_world->InvalidateTexturesInBox(d->GetWorldBox());
  delete d;
  m_slots[handle - 1] = nullptr;
  m_free.push_back(handle);
}

void CDynamicDecalList::SetOpacity(uint32_t handle, float opacity) {
  CDynamicDecal* d = Get(handle);
  // The negated comparison also rejects NaN, for which every ordering test is false.
  if (d == nullptr || !(std::fabs(d->m_opacity - opacity) > 1.1920929e-7f)) return;
  d->SetOpacity(opacity);
  d->UpdateBoxIfDirty();
}

void CDynamicDecalList::Update() {
  for (CDynamicDecal* d : m_slots) {
    if (d == nullptr || !d->IsChanged()) continue;
    d->ClearChanged();
    if (m_world != nullptr) m_world->InvalidateTexturesInBox(d->GetWorldBox());
  }
}

void CDynamicDecalList::QueryInBox(const CMatBox& box, std::vector<CDynamicDecal*>& out) const {
  for (CDynamicDecal* d : m_slots)
    if (d != nullptr && d->GetWorldBox().Intersects(box)) out.push_back(d);
}

void CDynamicDecalList::Clear() {
  for (CDynamicDecal* d : m_slots) delete d;
  // Numbering starts again at 1, so handles from before the call must not be kept.
  m_slots.clear();
  m_free.clear();
}

}  // namespace PatchGround
