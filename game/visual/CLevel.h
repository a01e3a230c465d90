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

  // seconds: frame time; stamp: the frame's culling stamp; cameras: main view first, reflection second;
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

 private:
  CWaterTemplates* m_waterTemplates;
  CDspMeshGrids* m_meshGrids;
  VolumeFX::CMaterialFactory* m_volumeMaterialFactory;
  CEntityScene m_entities;
  std::unique_ptr<CWaterScene> m_waterScene;
  std::unique_ptr<CLightScene> m_lightScene;
  std::unique_ptr<VolumeFX::CScene> m_volumeScene;
  std::unique_ptr<CHeightfield> m_heightfield;
};

}  // namespace Visual
