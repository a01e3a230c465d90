#include "game/visual/CLevel.h"

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStream.h"
#include "game/visual/volumefx/CScene.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/visual/terrain/CMain.h"

namespace Visual {

CLevel::CLevel(CWaterTemplates* waterTemplates, CDspMeshGrids* meshGrids,
               VolumeFX::CMaterialFactory* volumeMaterialFactory)
    : m_waterTemplates(waterTemplates), m_meshGrids(meshGrids), m_volumeMaterialFactory(volumeMaterialFactory) {}

CLevel::~CLevel() {
  m_ambientScene.reset();
  // The terrain's world is the level's.
  if (m_terrain != nullptr) m_terrain->ReleaseWorld();
  m_waterScene.reset();
  m_lightScene.reset();
  m_volumeScene.reset();
  m_heightfield.reset();
}

void CLevel::Read(CBaseStreamIn& in, const CMatVector3& centre, float radius, uint32_t variant,
                  CBaseProgress* progress, int workerCount) {
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  m_lightScene.reset();
  p.BeginStep(0.1f, "Heightfield");
  m_heightfield = std::make_unique<CHeightfield>(in);
  p.EndStep();
  p.BeginStep(0.3f, "Light Scene");
  m_lightScene = std::make_unique<CLightScene>(in, variant, workerCount);
  m_lightScene->GetCurrentLightMaps().RequestInSphere(centre, radius);
  p.EndStep();
  p.BeginStep(0.1f, "Water Scene");
  m_waterScene.reset();
  m_waterScene = std::make_unique<CWaterScene>(m_waterTemplates, m_meshGrids, in, variant);
  p.EndStep();
}

bool CLevel::ReadVolumeEffects(CBaseStreamIn& in, uint32_t variant, CBaseProgress* progress) {
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  p.BeginStep(0.05f, "VolumeFX");
  m_volumeScene.reset();
  m_volumeScene = std::make_unique<VolumeFX::CScene>(m_volumeMaterialFactory);
  const bool ok = m_volumeScene->Read(in, variant);
  p.EndStep();
  return ok;
}

bool CLevel::ReadAmbientSounds(const std::string& path, uint32_t variant, CBaseProgress* progress) {
  m_ambientScene.reset();
  if (!CFsFileSystem::Instance().FileExists(path)) return true;
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  p.BeginStep(0.1f, "Ambient sounds");
  CFsFileInput in(path, 1);
  bool ok = in.IsOpen();
  if (ok) {
    m_ambientScene = std::make_unique<CSndAmbientScene>(in, variant);
    ok = !in.HasFailed();
  }
  p.EndStep();
  return ok;
}

void CLevel::Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed,
                    const CMatVector3& centre, float radius, CScnRenderTextures* textures) {
  m_entities.Update(seconds, stamp, cameras, rebuildAllowed);
  if (m_waterScene) m_waterScene->Update(seconds, cameras, stamp);
  if (m_ambientScene) m_ambientScene->Update(seconds);
  if (m_lightScene) m_lightScene->GetCurrentLightMaps().Update(centre, radius, textures);
  if (m_volumeScene) m_volumeScene->Update(seconds);
}

void CLevel::PrepareTerrainFrame(const CDspViewFrustum& camera) {
  if (m_terrain != nullptr) m_terrain->PrepareFrame(camera, 255);
}

void CLevel::AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list, CDspContext* context) {
  if (m_lightScene) m_lightScene->AddLights(&camera, list);
  if (!reflection && m_waterScene) m_waterScene->AddToRenderList(false, list, context);
  if (!reflection && m_volumeScene) m_volumeScene->AddToRenderList(&camera, list);
  m_entities.AddToRenderList(camera, reflection, list, context);
}

}  // namespace Visual
