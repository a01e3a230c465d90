/*
 * Creates the long-lived visual services in dependency order, loads a game configuration into them
 * and runs one level at a time on top. Templates ask the asset manager for files when they
 * resolve, so resolving is followed by loading both when a level is made and on each update.
 * Levels borrow the terrain, water templates, grids and material factory, which is why the level
 * is the first thing to go on destruction.
 */
#include "game/visual/CSystem.h"

#include <new>

#include "code_shared/fs/CFsFileInput.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTextures.h"
#include "engine/scene/CEftManager.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CLevel.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/volumefx/CDefaultMaterialFactory.h"

namespace Visual {

CSystem::CSystem(const std::string& basePath, bool keepAll, CPskMain* physics) : m_basePath(basePath) {
  if (CDspTextures* textures = CDspTextures::Get()) {
    const std::string root = basePath + "textures\\";
    textures->SetSearchDirectory(root.c_str(), 0);
    textures->SetSearchDirectory((root + "characters\\").c_str(), 1);
    textures->SetSearchDirectory((root + "items\\").c_str(), 2);
    textures->SetSearchDirectory((root + "interface\\").c_str(), 15);
  }
  // Must be asked before Create, since afterwards a bridge made here could not be told from one
  // that already existed.
  m_ownsBridge = CEftManager::Get() == nullptr;
  CEftManager::Create(false, 10.0f);
  if (CEftManager* bridge = CEftManager::Get()) {
    // Template sets make effect instances only once the bridge is there to play them.
    CTemplateSet::SetEffectMaker(&CEffect::Make);
    bridge->AddSearchPath(basePath);
    if (GcxManager* effects = bridge->GetEffectsManager())
      effects->SetFadeDistances(kEffectFadeStart, kEffectFadeEnd, kEffectFadeIntensity);
  }
  // The grids' shared vertex stream lives on the device: without a display it waits for the first level.
  if (CDspMain::Get() != nullptr) m_meshGrids = std::make_unique<CDspMeshGrids>(4096, 8);
  m_waterTemplates = std::make_unique<CWaterTemplates>(basePath + "configs\\water\\", 50.0f);
  m_assets = std::make_unique<CAssetManager>(basePath, physics);
  if (CEftManager* bridge = CEftManager::Get()) m_assets->GetEffectCache().SetBridge(bridge);
  m_templates = std::make_unique<CTemplateManager>(keepAll, physics);
  // The grids may still be null here when there is no display; GetMeshGrids hands them to the
  // terrain once they are made.
  m_terrain = std::make_unique<PatchGround::CMain>(m_meshGrids.get(), "terrain_test_color",
                                                   "terrain_test_normal", "terrain_test_mask", 1, 5.0f,
                                                   819.175f, PatchGround::CBakeSettings(20, 25), physics);
}

CSystem::~CSystem() {
  // Entities hold template instances; water instances hold grids and materials.
  m_level.reset();
  m_terrain.reset();
  // Templates refer to cached assets: they go first.
  m_templates.reset();
  m_assets.reset();
  m_waterTemplates.reset();
  m_meshGrids.reset();
  if (m_ownsBridge) {
    CTemplateSet::SetEffectMaker(nullptr);
    CEftManager::Destroy();
  }
  // Goes after the level, which was given a plain pointer to the factory.
  m_materialFactory.reset();
}

VolumeFX::CMaterialFactory* CSystem::CreateMaterialFactory() {
  return new (std::nothrow) VolumeFX::CDefaultMaterialFactory();
}

// The terrain exists by the time this can be called, and it must get the late grids too, as it was
// built with a null pointer.
CDspMeshGrids* CSystem::GetMeshGrids() {
  if (!m_meshGrids && CDspMain::Get() != nullptr) {
    m_meshGrids = std::make_unique<CDspMeshGrids>(4096, 8);
    m_terrain->SetGrids(m_meshGrids.get());
  }
  return m_meshGrids.get();
}

bool CSystem::LoadGameConfig(const std::string& name, CBaseProgress* progress) {
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  bool ok = true;
  {
    CFsFileInput in(m_basePath + "configs\\" + name + ".deg", 0);
    // The load stands before ok in the condition, so a failure elsewhere does not skip it; the
    // package below follows the same pattern, and any failure makes the result false.
    ok = in.IsOpen() && m_terrain->LoadGroundMaterials(in) && ok;
  }
  m_waterTemplates->Load(name + ".txt", &p);
  CFsFileInput in(m_basePath + name + ".vtp", 0);
  ok = in.IsOpen() && m_templates->LoadTemplates(in, p) && ok;
  return ok;
}

// The copy is kept even without a level, and CreateLevel applies it to the next one.
void CSystem::SetDrawDistances(const DrawDistances& distances) {
  m_drawDistances = distances;
  if (m_level) m_level->GetEntityScene().SetDrawDistances(m_drawDistances);
}

bool CSystem::SetTerrainTextureQuality(const PatchGround::CBakeSettings& settings) {
  return m_terrain->SetTextureQuality(settings);
}

// The old level goes first so that its instances no longer hold templates when unused ones are
// released. Pending templates then resolve and their requested files load before the new level is
// built. The material factory is made once, on the first call, and serves every later level;
// making it here rather than in the constructor lets a derived class's override be reached.
CLevel* CSystem::CreateLevel(CBaseProgress* progress) {
  if (m_level) {
    m_level.reset();
    m_templates->ReleaseUnused(*m_assets);
  }
  m_templates->ResolvePending(*m_assets);
  CBaseProgress unseen;
  m_assets->LoadRequested(progress ? *progress : unseen);
  if (!m_materialFactory) m_materialFactory.reset(CreateMaterialFactory());
  m_level = std::make_unique<CLevel>(m_waterTemplates.get(), GetMeshGrids(), m_terrain.get(),
                                     m_materialFactory.get());
  m_level->GetEntityScene().SetDrawDistances(m_drawDistances);
  return m_level.get();
}

void CSystem::Update() {
  m_templates->ResolvePending(*m_assets);
  m_updateProgress.Reset();
  m_assets->LoadRequested(m_updateProgress);
}

// The level runs first, so templates that its frame leaves pending are resolved and loaded before
// the call returns.
void CSystem::Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras,
                     bool rebuildAllowed, const CMatVector3& centre, float radius,
                     CScnRenderTextures* textures) {
  if (m_level) m_level->Update(seconds, stamp, cameras, rebuildAllowed, centre, radius, textures);
  Update();
}

// Reversing these steps would find the level's templates still in use and keep their assets.
void CSystem::ReleaseLevel() {
  m_level.reset();
  m_templates->ReleaseUnused(*m_assets);
}

void CSystem::OnDeviceReset() { m_terrain->InvalidateBakedTextures(); }

}  // namespace Visual
