#include "game/visual/CSystem.h"

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsFileInput.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CLevel.h"
#include "game/visual/CTemplateManager.h"

namespace Visual::BK {

CSystem::CSystem(const std::string& basePath, bool keepAll, CPskMain* physics)
    : m_basePath(basePath),
      // Effects join when the effects bridge is made here; until then effect assets fail.
      m_assets(std::make_unique<Visual::CAssetManager>(basePath, physics)),
      m_templates(std::make_unique<Visual::CTemplateManager>(keepAll, physics)) {}

CSystem::~CSystem() {
  // Entities hold template instances.
  m_level.reset();
  // Templates refer to cached assets: they go first.
  m_templates.reset();
  m_assets.reset();
}

bool CSystem::LoadGameConfig(const std::string& name, CBaseProgress* progress) {
  CFsFileInput in(m_basePath + name + ".vtp", 0);
  if (!in.IsOpen()) return false;
  CBaseProgress unseen;
  return m_templates->LoadTemplates(in, progress ? *progress : unseen);
}

void CSystem::Update() {
  m_templates->ResolvePending(*m_assets);
  m_updateProgress.Reset();
  m_assets->LoadRequested(m_updateProgress);
}

void CSystem::Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras,
                     bool rebuildAllowed) {
  if (m_level) m_level->Update(seconds, stamp, cameras, rebuildAllowed);
  Update();
}

CLevel* CSystem::CreateLevel() {
  m_level.reset();
  m_level = std::make_unique<CLevel>();
  return m_level.get();
}

void CSystem::ReleaseLevel() {
  m_level.reset();
  m_templates->ReleaseUnused(*m_assets);
}

void CSystem::SaveState(CBaseStreamOut& out) {
  out << uint8_t(1);
  ++saves;
}

void CSystem::LoadState(CBaseStreamIn& in) {
  uint8_t ignored = 0;
  in >> ignored;
  ++loads;
}

}  // namespace Visual::BK
