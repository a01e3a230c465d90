// The visual part of a loaded level: its heightfield, light scene, water scene, ambient sounds, volume
// effects, groups and entity scene, read from the level file's visual section, updated and drawn each
// frame. The terrain world it reads belongs to the system's terrain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/CSndAmbientScene.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CGroups.h"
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

namespace VolumeFX {
class CMaterialFactory;
class CScene;
}  // namespace VolumeFX
class CWaterTemplates;

class CLevel {
 public:
  // Progress weights of the seven parts of the visual section, in their order.
  static constexpr float kHeightfieldWeight = 0.1f, kLightSceneWeight = 0.3f, kWaterWeight = 0.1f,
                         kAmbientWeight = 0.1f, kTerrainWeight = 0.5f, kVolumeWeight = 0.05f,
                         kGroupsWeight = 0.01f;

  // All stay the visual system's; any may be null (no water, terrain or volume effects then).
  CLevel(CWaterTemplates* waterTemplates = nullptr, CDspMeshGrids* meshGrids = nullptr,
         PatchGround::CMain* terrain = nullptr, VolumeFX::CMaterialFactory* volumeMaterialFactory = nullptr);
  virtual ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // The visual section, its seven parts back to back from the stream, each in a progress step:
  // heightfield, light scene (variant 0 to 7; its light maps within the sphere are asked for), water,
  // ambient sounds, terrain, volume effects and groups. The groups and light scene of an earlier read go
  // first. False as soon as a part does not read in full (cut, a count beyond the bytes left, a value that
  // is not finite) or the stream fails: nothing is read on from a shifted position. workerCount as
  // CLightMaps. ambientSeed: the seed of the ambient sounds' own generator, one per level.
  bool Read(CBaseStreamIn& in, const CMatVector3& centre, float radius, uint32_t variant,
            CBaseProgress* progress, int workerCount = 0, uint32_t ambientSeed = 1);
  // The "VolumeFX" step alone: a new volume-effect scene read from the stream for the variant, replacing
  // the last. False (the scene empty) when the part does not read.
  bool ReadVolumeEffects(CBaseStreamIn& in, uint32_t variant, CBaseProgress* progress);

  // seconds: the frame time; stamp: the frame's culling stamp; cameras: main view first, reflection second;
  // centre and radius: the sphere whose light maps are wanted; textures: where decoded light maps go.
  // The first update after a read resolves the groups.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed,
              const CMatVector3& centre = CMatVector3(), float radius = 0.0f,
              CScnRenderTextures* textures = nullptr);
  // The lamps, the water and the volume effects unless this is the reflection pass, then the entities.
  void AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list, CDspContext* context);

  CEntityScene& GetEntityScene() { return m_entities; }
  CHeightfield* GetHeightfield() const { return m_heightfield.get(); }
  CLightScene* GetLightScene() const { return m_lightScene.get(); }
  CWaterScene* GetWaterScene() const { return m_waterScene.get(); }
  VolumeFX::CScene* GetVolumeScene() const { return m_volumeScene.get(); }
  CSndAmbientScene* GetAmbientScene() const { return m_ambientScene.get(); }
  CGroups* GetGroups() const { return m_groups.get(); }
  // The system's terrain, whose world is this level's while the level lives (may be null).
  void SetTerrain(PatchGround::CMain* terrain) { m_terrain = terrain; }
  PatchGround::CMain* GetTerrain() const { return m_terrain; }
  // Visibility, level of detail and bakes of the terrain's patches for the camera, all layers.
  void PrepareTerrainFrame(const CDspViewFrustum& camera);

 private:
  CWaterTemplates* m_waterTemplates;
  CDspMeshGrids* m_meshGrids;
  PatchGround::CMain* m_terrain;
  VolumeFX::CMaterialFactory* m_volumeMaterialFactory;
  CEntityScene m_entities;
  std::unique_ptr<CWaterScene> m_waterScene;
  std::unique_ptr<CSndAmbientScene> m_ambientScene;
  std::unique_ptr<CLightScene> m_lightScene;
  std::unique_ptr<VolumeFX::CScene> m_volumeScene;
  std::unique_ptr<CHeightfield> m_heightfield;
  std::unique_ptr<CGroups> m_groups;
};

}  // namespace Visual
