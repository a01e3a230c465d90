// The visual part of a loaded level: its heightfield, light scene, water scene and entity scene, read
// from the level's visual section, updated and drawn each frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/visual/CEntityScene.h"
#include "game/visual/CHeightfield.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CWaterScene.h"

class CBaseProgress;
class CBaseStreamIn;
class CDspMeshGrids;
class CScnRenderTextures;

namespace PatchGround {
class CMain;
}

namespace Visual {

class CWaterTemplates;

class CLevel {
 public:
  // Both stay the visual system's; either may be null (no water then).
  CLevel(CWaterTemplates* waterTemplates = nullptr, CDspMeshGrids* meshGrids = nullptr);
  virtual ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // The visual section's heightfield, light scene (for variant 0 to 7; its light maps within the sphere
  // are asked for) and water scene, in that order, each in a progress step. workerCount as CLightMaps.
  void Read(CBaseStreamIn& in, const CMatVector3& centre, float radius, uint32_t variant, CBaseProgress* progress,
            int workerCount = 0);

  // seconds: frame time; stamp: the frame's culling stamp; cameras: main view first, reflection second;
  // centre and radius: the sphere whose light maps are wanted; textures: where decoded light maps go.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed,
              const CMatVector3& centre = CMatVector3(), float radius = 0.0f, CScnRenderTextures* textures = nullptr);
  // The lamps, the water unless this is the reflection pass, then the entities.
  void AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list, CDspContext* context);

  CEntityScene& GetEntityScene() { return m_entities; }
  CHeightfield* GetHeightfield() const { return m_heightfield.get(); }
  CLightScene* GetLightScene() const { return m_lightScene.get(); }
  CWaterScene* GetWaterScene() const { return m_waterScene.get(); }
  // The system's terrain, whose world is this level's while the level lives (may be null).
  void SetTerrain(PatchGround::CMain* terrain) { m_terrain = terrain; }
  PatchGround::CMain* GetTerrain() const { return m_terrain; }
  // Visibility, level of detail and bakes of the terrain's patches for the camera, all layers.
  void PrepareTerrainFrame(const CDspViewFrustum& camera);

 private:
  CWaterTemplates* m_waterTemplates;
  CDspMeshGrids* m_meshGrids;
  CEntityScene m_entities;
  std::unique_ptr<CWaterScene> m_waterScene;
  std::unique_ptr<CLightScene> m_lightScene;
  std::unique_ptr<CHeightfield> m_heightfield;
  PatchGround::CMain* m_terrain = nullptr;
};

}  // namespace Visual
