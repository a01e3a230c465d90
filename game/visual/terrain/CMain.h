// The root of the patch terrain: what outlives a level (the ground materials, the level-of-detail table,
// the bake atlas, the bake scheduler and renderer, the physics material "ground") and the current
// level's terrain world. Prepared each frame with the camera, drawn inside the world view's passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/visual/terrain/CGroundMaterials.h"
#include "game/visual/terrain/CPatch.h"

class CBaseProgress;
class CBaseStreamIn;
class CDspContext;
class CDspMeshGrids;
class CDspView;
class CPskMain;
class CPskMaterial;
class CScnList;
struct CDspViewFrustum;

namespace PatchGround {

class CBakeAtlas;
class CBuffer;
class CPatchInstance;
class CRender;
class CTextureBake;
class CWorld;

class CMain {
 public:
  // physics: where the material "ground" and the patches' bodies are made (may be null: no bodies).
  CMain(CDspMeshGrids* grids, const std::string& colourTextureName, const std::string& normalTextureName,
        const std::string& maskTextureName, uint8_t physicsMaterialTag, float sampleSpacing,
        float heightRange, const CBakeSettings& settings, CPskMain* physics);
  virtual ~CMain();
  CMain(const CMain&) = delete;
  CMain& operator=(const CMain&) = delete;

  virtual CWorld* CreateWorld();
  // The level's terrain section replaces the current world. False, with no world, when the section does
  // not read in full.
  bool LoadFromLevel(CBaseStreamIn& in, CBaseProgress* progress, uint8_t variant);
  void ReleaseWorld();
  // Visibility, level of detail and the bake of the frame's patches for the camera.
  void PrepareFrame(const CDspViewFrustum& camera, uint8_t layerSelection);
  void Render(CDspView* view, CDspContext* context, CScnList* list);
  // Appends the records of a ".deg" stream; see CGroundMaterials::Read.
  bool LoadGroundMaterials(CBaseStreamIn& in);
  void InvalidateBakedTextures();
  // New bake settings: the atlas remade with their page count, then, when it got them all, 32 more pages'
  // worth of render targets made and freed to see that video memory holds them; the texel density and
  // level-of-detail table taken; every patch bakes again. False when a page or a probe target could not
  // be made (the settings stay).
  bool SetTextureQuality(const CBakeSettings& settings);
  // The display's grids, when they are made after the terrain.
  void SetGrids(CDspMeshGrids* grids);

  CWorld* GetWorld() const { return m_world.get(); }
  CGroundMaterials& GetGroundMaterials() { return m_groundMaterials; }
  const std::vector<CLodLevel>& GetLodTable() const { return m_lodTable; }
  CBakeAtlas& GetAtlas() { return *m_atlas; }
  CRender& GetRender() { return *m_render; }
  CTextureBake& GetTextureBake() { return *m_textureBake; }
  CBuffer& GetBuffer() { return *m_buffer; }
  CPskMaterial* GetPhysicsMaterial() const { return m_groundPhysicsMaterial; }
  uint8_t GetLayerSelection() const { return m_layerSelection; }
  const std::vector<CPatchInstance*>& GetVisible() const { return m_visible; }

 private:
  CDspMeshGrids* m_grids;
  CGroundMaterials m_groundMaterials;
  std::vector<CLodLevel> m_lodTable;
  float m_sampleSpacing;
  float m_heightRange;
  std::string m_colourTextureName, m_normalTextureName, m_maskTextureName;
  CPskMain* m_physics;
  std::unique_ptr<CWorld> m_world;
  std::unique_ptr<CBuffer> m_buffer;
  std::unique_ptr<CBakeAtlas> m_atlas;
  std::unique_ptr<CTextureBake> m_textureBake;
  std::unique_ptr<CRender> m_render;
  CPskMaterial* m_groundPhysicsMaterial = nullptr;
  uint8_t m_layerSelection = 255;
  // Kept between frames: a frame allocates nothing once they have grown.
  std::vector<CPatchInstance*> m_visible, m_hidden, m_bake;
};

}  // namespace PatchGround
