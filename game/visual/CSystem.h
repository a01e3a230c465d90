// The root of the level visuals: what belongs to a game configuration rather than to a level (the visual
// templates with their asset caches, the water templates, the patch terrain with its ground materials,
// the grid meshes, the effects bridge and the volume-effect material factory), and the one current visual
// level, made empty for every level load and filled by the game's level reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspMeshGrids.h"

class CPskMain;
class CScnRenderTextures;
struct CDspViewFrustum;

namespace Visual {
namespace VolumeFX {
class CMaterialFactory;
}
class CAssetManager;
class CLevel;
class CWaterTemplates;
class CTemplateManager;
}  // namespace Visual

namespace PatchGround {
class CMain;
struct CBakeSettings;
}  // namespace PatchGround

namespace Visual {

class CSystem {
 public:
  // How far small level entities stay visible: an entity at least sizeThreshold large always, a smaller
  // one out to nearDistance + (farDistance - nearDistance) x size / sizeThreshold (world units).
  struct DrawDistances {
    uint32_t enabled = 0;
    float sizeThreshold = 1.0f;
    float nearDistance = 20.0f;
    float farDistance = 50.0f;
  };
  // Fade of the effects' render elements with distance.
  static constexpr float kEffectFadeStart = 2500.0f, kEffectFadeEnd = 6000.0f, kEffectFadeIntensity = 1.0f;

  // basePath: the data root every file name is formed from. keepAll: templates never give their assets
  // back. physics: what physic templates, cooked meshes and terrain bodies are made with (may be null).
  CSystem(const std::string& basePath, bool keepAll, CPskMain* physics);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  virtual void ReservedHook1(void*) {}
  virtual void ReservedHook2(void*) {}
  // A new factory for the volume effects' materials, the caller's; null when none can be made.
  virtual VolumeFX::CMaterialFactory* CreateMaterialFactory();

  // The configuration's ground materials ("configs\" + name + ".deg"), water templates
  // ("configs\water\" + name + ".txt") and template package (name + ".vtp"), in that order. A missing
  // ".deg" or ".vtp" is fatal. False when one of them does not read in full.
  bool LoadGameConfig(const std::string& name, CBaseProgress* progress);
  // Kept for every later level; the current level's entities take it at once.
  void SetDrawDistances(const DrawDistances& distances);
  const DrawDistances& GetDrawDistances() const { return m_drawDistances; }
  // The terrain's bake settings. False when the atlas did not get every page or the video memory probe
  // failed; the settings stay either way, so the caller tries a smaller set next.
  bool SetTerrainTextureQuality(const PatchGround::CBakeSettings& settings);
  // A new empty level replacing any earlier one (whose templates left without instances give their
  // assets back first); the system owns it.
  CLevel* CreateLevel(CBaseProgress* progress = nullptr);
  // Every frame and while a level loads: the level's frame, then pending templates resolve and what
  // they asked for loads in this same frame. seconds: the frame time; stamp: the frame's culling stamp;
  // cameras: main view first; centre and radius: the sphere whose light maps are wanted; textures: where
  // decoded light maps go.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed,
              const CMatVector3& centre = CMatVector3(), float radius = 0.0f,
              CScnRenderTextures* textures = nullptr);
  // The templates' part of Update alone.
  void Update();
  // The level goes, then templates without instances give their assets back (unless keep-all).
  void ReleaseLevel();
  // After the display was reset: every terrain patch bakes again.
  void OnDeviceReset();

  CLevel* GetLevel() const { return m_level.get(); }
  const std::string& GetBasePath() const { return m_basePath; }
  CAssetManager& GetAssetManager() { return *m_assets; }
  CTemplateManager& GetTemplateManager() { return *m_templates; }
  CWaterTemplates& GetWaterTemplates() { return *m_waterTemplates; }
  PatchGround::CMain& GetTerrain() { return *m_terrain; }
  // Made on first use once a display exists (their shared vertices live on the device).
  CDspMeshGrids* GetMeshGrids();
  // Null until the first level is made.
  VolumeFX::CMaterialFactory* GetMaterialFactory() const { return m_materialFactory.get(); }

 private:
  std::string m_basePath;
  std::unique_ptr<CDspMeshGrids> m_meshGrids;
  std::unique_ptr<CAssetManager> m_assets;
  std::unique_ptr<CTemplateManager> m_templates;
  std::unique_ptr<CWaterTemplates> m_waterTemplates;
  std::unique_ptr<PatchGround::CMain> m_terrain;
  std::unique_ptr<CLevel> m_level;
  DrawDistances m_drawDistances;
  std::unique_ptr<VolumeFX::CMaterialFactory> m_materialFactory;
  bool m_ownsBridge = false;       // the bridge is one per process: only the system that made it ends it
  CBaseProgress m_updateProgress;  // the per-frame asset loads' own; nobody shows it
};

}  // namespace Visual
