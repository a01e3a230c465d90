// The terrain decals the game places at run time, by 1-based handle; the last freed handle is reused
// first. Changes free the baked textures under the decal.
#pragma once

#include <cstdint>
#include <vector>

#include "game/visual/terrain/CDynamicDecal.h"

namespace PatchGround {

class CGroundMaterials;
class CWorld;

class CDynamicDecalList {
 public:
  CDynamicDecalList(CWorld* world, const CGroundMaterials* materials)
      : m_world(world), m_materials(materials) {}
  ~CDynamicDecalList() { Clear(); }
  CDynamicDecalList(const CDynamicDecalList&) = delete;
  CDynamicDecalList& operator=(const CDynamicDecalList&) = delete;

  // The new decal's handle; 0, with nothing made, for a material index the table does not hold.
  uint32_t Add(uint32_t materialIndex, float x, float z, float angle, float scaleX, float scaleZ,
               float heightMin, float heightMax, float opacity, int32_t order, uint32_t subOrder,
               float threshold, float thresholdWidth, bool flag);
  void Remove(uint32_t handle);
  // Ignores unknown handles and changes within 2^-23.
  void SetOpacity(uint32_t handle, float opacity);
  // The boxes of the decals changed since the last call lose their baked textures.
  void Update();
  void QueryInBox(const CMatBox& box, std::vector<CDynamicDecal*>& out) const;
  void Clear();

  CDynamicDecal* Get(uint32_t handle) const;
  size_t GetSlotCount() const { return m_slots.size(); }

 private:
  CWorld* m_world;
  const CGroundMaterials* m_materials;
  std::vector<CDynamicDecal*> m_slots;
  std::vector<uint32_t> m_free;
};

}  // namespace PatchGround
