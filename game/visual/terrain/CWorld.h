// The terrain of one level: its patterns, layer textures, layer masks, light-map records, patches with
// their instances, static decals and the decals placed at run time. Decides each frame which patches the
// camera sees, answers box queries of the game's ground effects and drops baked textures under changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "game/visual/terrain/CPatch.h"

class CBaseProgress;
class CBaseStreamIn;
class CPskMain;
class CPskMaterial;
struct CDspViewFrustum;

namespace PatchGround {

class CBakeAtlas;
class CDecal;
class CDecalManager;
class CDynamicDecalList;
class CGroundMaterials;
class CLayerMaskManager;
class CLightMapManager;
class CPatchInstance;
class CPatternManager;
class CTextureManager;

class CWorld {
 public:
  // physics makes the patches' bodies and resolves material names; may be null (no bodies then).
  CWorld(float sampleSpacing, float heightRange, CPskMaterial* physicsMaterial, CBakeAtlas* atlas,
         const CGroundMaterials* groundMaterials, CPskMain* physics);
  virtual ~CWorld();
  CWorld(const CWorld&) = delete;
  CWorld& operator=(const CWorld&) = delete;

  virtual CPatternManager* CreatePatternManager(CBaseStreamIn& in, CBaseProgress& progress);
  virtual CLayerMaskManager* CreateLayerMaskManager(CBaseStreamIn& in, CBaseProgress& progress);
  virtual CLightMapManager* CreateLightMapManager(CBaseStreamIn& in, CBaseProgress& progress);
  virtual CTextureManager* CreateTextureManager(CBaseStreamIn& in, const std::string& colourName,
                                                const std::string& normalName, const std::string& maskName,
                                                CBaseProgress& progress);
  virtual CPatch* CreatePatch(CBaseStreamIn& in);
  virtual CDecalManager* CreateDecalManager(CBaseStreamIn& in, uint32_t variant);

  // The terrain section. False, with the world cleared, when any part of it does not read in full, a
  // count does not fit the bytes left or a placement is not finite.
  bool Read(CBaseStreamIn& in, const std::string& colourName, const std::string& normalName,
            const std::string& maskName, CBaseProgress* progress, uint8_t variant);
  void Clear();
  // visible: the shown patches in the frustum, in file order; hidden: instances out of view that still
  // hold an atlas rectangle.
  void UpdateVisibility(const CDspViewFrustum& camera, std::vector<CPatchInstance*>& visible,
                        std::vector<CPatchInstance*>& hidden);
  void InvalidateTextures();
  void InvalidateTexturesInBox(const CMatBox& box);
  void SetDecalThreshold(CDecal* decal, float value);
  void QueryPatches(const CMatBox& box, std::vector<CPatch*>& out) const;
  CPatch* FindPatchById(uint32_t id) const;
  void SetActorTags(uint8_t tag);
  const CMatBox& GetBounds() const { return m_bounds; }

  // What the game's ground effects read. The layer map of a patch holds one layer per cell, its rows from
  // the last to the first.
  float GetCellSize() const { return m_sampleSpacing; }
  void GetLayerMap(const CPatch& patch, std::vector<uint8_t>& out) const;
  // The physics material of a layer id: its pattern's material by name, else "ground".
  CPskMaterial* GetLayerPhysicsMaterial(uint32_t layer) const;
  // Every pattern id, at 1.0.
  const std::vector<std::pair<uint32_t, float>>& GetBlendableLayers() const { return m_blendable; }
  // Clamped to [0, 1]; the patches using the layer lose their baked textures. Unknown ids do nothing.
  void SetLayerBlend(uint32_t layer, float value);

  float GetSampleSpacing() const { return m_sampleSpacing; }
  float GetHeightRange() const { return m_heightRange; }
  CPskMaterial* GetPhysicsMaterial() const { return m_physicsMaterial; }
  CPskMain* GetPhysics() const { return m_physics; }
  CBakeAtlas* GetAtlas() const { return m_atlas; }
  const CPatternManager* GetPatterns() const { return m_patterns.get(); }
  CTextureManager* GetTextures() const { return m_textures.get(); }
  CLayerMaskManager* GetLayerMasks() const { return m_layerMasks.get(); }
  CLightMapManager* GetLightMaps() const { return m_lightMaps.get(); }
  CDecalManager* GetDecals() const { return m_decals.get(); }
  CDynamicDecalList& GetDynamicDecals() { return *m_dynamicDecals; }
  const std::vector<CPatch*>& GetPatches() const { return m_patches; }
  CPatchInstance* GetInstance(size_t index) const {
    return index < m_instances.size() ? m_instances[index] : nullptr;
  }
  uint8_t GetVariant() const { return m_variant; }

 private:
  bool ReadParts(CBaseStreamIn& in, const std::string& colourName, const std::string& normalName,
                 const std::string& maskName, CBaseProgress& progress);
  void DropTexture(CPatchInstance& instance);

  float m_sampleSpacing;
  float m_heightRange;
  CPskMaterial* m_physicsMaterial;
  CBakeAtlas* m_atlas;
  CPskMain* m_physics;
  CMatBox m_bounds;
  std::unique_ptr<CLayerMaskManager> m_layerMasks;
  std::unique_ptr<CPatternManager> m_patterns;
  std::unique_ptr<CTextureManager> m_textures;
  std::unique_ptr<CLightMapManager> m_lightMaps;
  std::unique_ptr<CDecalManager> m_decals;
  std::unique_ptr<CDynamicDecalList> m_dynamicDecals;
  std::vector<CPatch*> m_patches;
  std::vector<CPatchInstance*> m_instances;
  std::map<uint32_t, CPatch*> m_patchesById;
  std::vector<std::pair<uint32_t, float>> m_blendable;
  uint8_t m_variant = 0;
};

}  // namespace PatchGround
