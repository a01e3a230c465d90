// The visual system of the game's levels: the template package of the game configuration with its
// templates and asset caches, resolved and loaded every frame. A savegame carries its part between the
// client byte and the rules' record: one byte, value 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseProgress.h"

#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspMeshGrids.h"

class CBaseStreamIn;
class CBaseStreamOut;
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

namespace Visual::BK {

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
  // basePath: the data root every file name is formed from. keepAll: templates never give their assets
  // back. physics: what physic templates and cooked meshes are made with (may be null).
  CSystem(const std::string& basePath, bool keepAll, CPskMain* physics);
  ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Reads basePath + name + ".vtp" (a missing file is fatal). False when the package does not read in
  // full; the templates read before the fault stay.
  bool LoadGameConfig(const std::string& name, CBaseProgress* progress);
  // Every frame: resolves pending templates, then loads what they requested, unseen.
  void Update();
  // The level's frame first (seconds: frame time; stamp: the frame's culling stamp; cameras: main view
  // first), then the templates as above.
  // centre and radius: the sphere whose light maps the level wants; textures: where they are registered.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed,
              const CMatVector3& centre = CMatVector3(), float radius = 0.0f, CScnRenderTextures* textures = nullptr);
  // A new visual level replacing any earlier one; the system owns it.
  CLevel* CreateLevel();
  CLevel* GetLevel() const { return m_level.get(); }
  // The level goes, then templates without instances give their assets back.
  void ReleaseLevel();

  void SaveState(CBaseStreamOut& out);
  // The byte is read and not checked.
  void LoadState(CBaseStreamIn& in);

  const std::string& GetBasePath() const { return m_basePath; }
  Visual::CAssetManager& GetAssetManager() { return *m_assets; }
  Visual::CTemplateManager& GetTemplateManager() { return *m_templates; }
  Visual::CWaterTemplates& GetWaterTemplates() { return *m_waterTemplates; }
  CDspMeshGrids* GetMeshGrids();
  // The volume materials' factory: made on the first call, kept until the system goes.
  Visual::VolumeFX::CMaterialFactory* CreateMaterialFactory();

  uint32_t saves = 0;
  uint32_t loads = 0;

 private:
  std::string m_basePath;
  std::unique_ptr<Visual::CAssetManager> m_assets;
  std::unique_ptr<Visual::CTemplateManager> m_templates;
  std::unique_ptr<Visual::CWaterTemplates> m_waterTemplates;
  std::unique_ptr<CDspMeshGrids> m_meshGrids;
  std::unique_ptr<Visual::VolumeFX::CMaterialFactory> m_materialFactory;
  std::unique_ptr<Visual::CLevel> m_level;
  CBaseProgress m_updateProgress;  // nobody shows it
};

}  // namespace Visual::BK
