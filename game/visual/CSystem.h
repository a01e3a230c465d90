// The visual system of the game's levels: the template package of the game configuration with its
// templates and asset caches, resolved and loaded every frame. A savegame carries its part between the
// client byte and the rules' record: one byte, value 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/CBaseProgress.h"

class CBaseStreamIn;
class CBaseStreamOut;
class CPskMain;

namespace Visual {
class CAssetManager;
class CTemplateManager;
}  // namespace Visual

namespace Visual::BK {

class CSystem {
 public:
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
  // Templates without instances give their assets back.
  void ReleaseLevel();

  void SaveState(CBaseStreamOut& out);
  // The byte is read and not checked.
  void LoadState(CBaseStreamIn& in);

  const std::string& GetBasePath() const { return m_basePath; }
  Visual::CAssetManager& GetAssetManager() { return *m_assets; }
  Visual::CTemplateManager& GetTemplateManager() { return *m_templates; }

  uint32_t saves = 0;
  uint32_t loads = 0;

 private:
  std::string m_basePath;
  std::unique_ptr<Visual::CAssetManager> m_assets;
  std::unique_ptr<Visual::CTemplateManager> m_templates;
  CBaseProgress m_updateProgress;  // nobody shows it
};

}  // namespace Visual::BK
