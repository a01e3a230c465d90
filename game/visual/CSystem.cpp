#include "game/visual/CSystem.h"

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsFileInput.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CLevel.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/volumefx/CDefaultMaterialFactory.h"
#include "engine/display/CDspMain.h"
#include "code_shared/fs/CFsFileSystem.h"

namespace Visual::BK {

CSystem::CSystem(const std::string& basePath, bool keepAll, CPskMain* physics)
    : m_basePath(basePath),
      // Effects join when the effects bridge is made here; until then effect assets fail.
      m_assets(std::make_unique<Visual::CAssetManager>(basePath, physics)),
      m_templates(std::make_unique<Visual::CTemplateManager>(keepAll, physics)),
      m_waterTemplates(std::make_unique<Visual::CWaterTemplates>(basePath + "configs\\water\\", 50.0f)) {
  // The grids' shared vertex stream lives on the device: without a display it waits for the first level.
  if (CDspMain::Get() != nullptr) GetMeshGrids();
}

CDspMeshGrids* CSystem::GetMeshGrids() {
  if (!m_meshGrids) m_meshGrids = std::make_unique<CDspMeshGrids>(4096, 8);
  return m_meshGrids.get();
}

Visual::VolumeFX::CMaterialFactory* CSystem::CreateMaterialFactory() {
  if (!m_materialFactory) m_materialFactory = std::make_unique<Visual::VolumeFX::CDefaultMaterialFactory>();
  return m_materialFactory.get();
}

CSystem::~CSystem() {
  // Entities hold template instances; water instances hold grids and materials.
  m_level.reset();
  m_materialFactory.reset();
  m_waterTemplates.reset();
  m_meshGrids.reset();
  // Templates refer to cached assets: they go first.
  m_templates.reset();
  m_assets.reset();
}

bool CSystem::LoadGameConfig(const std::string& name, CBaseProgress* progress) {
  CFsFileInput in(m_basePath + name + ".vtp", 0);
  if (!in.IsOpen()) return false;
  CBaseProgress unseen;
  const bool ok = m_templates->LoadTemplates(in, progress ? *progress : unseen);
  // The configuration's water templates, where it has a list.
  const std::string water = name + ".txt";
  if (CFsFileSystem::Instance().FileExists(m_waterTemplates->GetFolder() + water)) m_waterTemplates->Load(water, progress);
  return ok;
}

void CSystem::Update() {
  m_templates->ResolvePending(*m_assets);
  m_updateProgress.Reset();
  m_assets->LoadRequested(m_updateProgress);
}

void CSystem::Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras,
                     bool rebuildAllowed, const CMatVector3& centre, float radius, CScnRenderTextures* textures) {
  if (m_level) m_level->Update(seconds, stamp, cameras, rebuildAllowed, centre, radius, textures);
  Update();
}

CLevel* CSystem::CreateLevel() {
  m_level.reset();
  m_level = std::make_unique<CLevel>(m_waterTemplates.get(), GetMeshGrids(), CreateMaterialFactory());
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
