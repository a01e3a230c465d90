// The visual part of a loaded level: its heightfield, light scene, water scene, ambient sounds and entity
// scene, read from the level's sections, updated and drawn each frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/visual/CEntityScene.h"
#include "game/visual/CHeightfield.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CWaterScene.h"
#include "engine/sound/CSndAmbientScene.h"

class CBaseProgress;
class CBaseStreamIn;
class CDspMeshGrids;
class CScnRenderTextures;

namespace PatchGround {
class CMain;
}

namespace Visual {

namespace VolumeFX {
class CMaterialFactory;
class CScene;
}  // namespace VolumeFX
class CWaterTemplates;

class CLevel {
 public:
  // All stay the visual system's; any may be null (no water, or no volume effects, then).
  CLevel(CWaterTemplates* waterTemplates = nullptr, CDspMeshGrids* meshGrids = nullptr,
         VolumeFX::CMaterialFactory* volumeMaterialFactory = nullptr);
  virtual ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // The visual section's heightfield, light scene (for variant 0 to 7; its light maps within the sphere
  // are asked for) and water scene, in that order, each in a progress step. workerCount as CLightMaps.
  void Read(CBaseStreamIn& in, const CMatVector3& centre, float radius, uint32_t variant, CBaseProgress* progress,
            int workerCount = 0);

  // The "VolumeFX" step: a new volume-effect scene read from the stream for the variant, replacing the
  // last. False (the scene empty) when the section does not read.
  bool ReadVolumeEffects(CBaseStreamIn& in, uint32_t variant, CBaseProgress* progress);

  // The ambient sounds from the file at path (the level's ".ambient" beside its visual section), after the
  // water, in a progress step. No file: no ambient sounds. False when the file does not read whole.
  bool ReadAmbientSounds(const std::string& path, uint32_t variant, CBaseProgress* progress);

  // seconds: the real frame time; stamp: the frame's culling stamp; cameras: main view first, reflection second;
  // centre and radius: the sphere whose light maps are wanted; textures: where decoded light maps go.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed,
              const CMatVector3& centre = CMatVector3(), float radius = 0.0f, CScnRenderTextures* textures = nullptr);
  // The lamps, the water and the volume effects unless this is the reflection pass, then the entities.
  void AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list, CDspContext* context);

  CEntityScene& GetEntityScene() { return m_entities; }
  CHeightfield* GetHeightfield() const { return m_heightfield.get(); }
  CLightScene* GetLightScene() const { return m_lightScene.get(); }
  CWaterScene* GetWaterScene() const { return m_waterScene.get(); }
  VolumeFX::CScene* GetVolumeScene() const { return m_volumeScene.get(); }
  CSndAmbientScene* GetAmbientScene() const { return m_ambientScene.get(); }
  // The system's terrain, whose world is this level's while the level lives (may be null).
  void SetTerrain(PatchGround::CMain* terrain) { m_terrain = terrain; }
  PatchGround::CMain* GetTerrain() const { return m_terrain; }
  // Visibility, level of detail and bakes of the terrain's patches for the camera, all layers.
  void PrepareTerrainFrame(const CDspViewFrustum& camera);

 private:
  CWaterTemplates* m_waterTemplates;
  CDspMeshGrids* m_meshGrids;
  VolumeFX::CMaterialFactory* m_volumeMaterialFactory;
  CEntityScene m_entities;
  std::unique_ptr<CWaterScene> m_waterScene;
  std::unique_ptr<CSndAmbientScene> m_ambientScene;
  std::unique_ptr<CLightScene> m_lightScene;
  std::unique_ptr<VolumeFX::CScene> m_volumeScene;
  std::unique_ptr<CHeightfield> m_heightfield;
  PatchGround::CMain* m_terrain = nullptr;
};

}  // namespace Visual
