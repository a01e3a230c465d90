/*
 * Loads a level's visual parts from one stream and then drives them frame by frame. Read builds
 * the parts in the fixed order of the stream and stops at the first failure, so a level may be
 * left with only some of them; Update and AddToRenderList therefore test each optional part for
 * null. The groups refer across the other parts, so they are read last, resolved from Update once
 * the rest exists, and released first.
 */
#include "game/visual/CLevel.h"

#include <cmath>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStream.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/volumefx/CScene.h"

namespace Visual {

namespace {

// Read turns the level away on a value that is not finite even when the stream itself reports no
// failure.
bool HeightfieldIsFinite(const CHeightfield& field) {
  for (float v : {field.origin[0], field.origin[1], field.extent[0], field.extent[1]})
    if (!std::isfinite(v)) return false;
  for (float h : field.heights)
    if (!std::isfinite(h)) return false;
  return true;
}

}  // namespace

CLevel::CLevel(CWaterTemplates* waterTemplates, CDspMeshGrids* meshGrids, PatchGround::CMain* terrain,
               VolumeFX::CMaterialFactory* volumeMaterialFactory)
    : m_waterTemplates(waterTemplates),
      m_meshGrids(meshGrids),
      m_terrain(terrain),
      m_volumeMaterialFactory(volumeMaterialFactory) {}

CLevel::~CLevel() {
  // The groups were resolved against the water, terrain world and light scene, so they go before
  // any of these.
  m_groups.reset();
  // The terrain's world is the level's.
  if (m_terrain != nullptr) m_terrain->ReleaseWorld();
  m_waterScene.reset();
  m_lightScene.reset();
  m_ambientScene.reset();
  m_volumeScene.reset();
  m_heightfield.reset();
}

bool CLevel::Read(CBaseStreamIn& in, const CMatVector3& centre, float radius, uint32_t variant,
                  CBaseProgress* progress, int workerCount, uint32_t ambientSeed) {
  // Takes the steps when the caller passes no progress, so the code below needs no null tests.
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  // Only these two go at once. The other parts of an earlier read stay until their own step
  // replaces them, and so outlast a failure before it.
  m_groups.reset();
  m_lightScene.reset();
  // The parts carry no sizes: once one fails, every later one would start at the wrong byte.
  if (in.HasFailed()) return false;

  p.BeginStep(kHeightfieldWeight, "Heightfield");
  m_heightfield = std::make_unique<CHeightfield>(in);
  // The step is closed before the result is tested, so that a failed read leaves no step open.
  p.EndStep();
  if (in.HasFailed() || !HeightfieldIsFinite(*m_heightfield)) return false;

  p.BeginStep(kLightSceneWeight, "Light Scene");
  m_lightScene = std::make_unique<CLightScene>(in, variant, workerCount);
  if (!in.HasFailed()) m_lightScene->GetCurrentLightMaps().RequestInSphere(centre, radius);
  p.EndStep();
  if (in.HasFailed()) return false;

  p.BeginStep(kWaterWeight, "Water Scene");
  // Without this reset the new scene would be built while the old one still exists, since the
  // assignment frees the old one last. The ambient and volume scenes do the same.
  m_waterScene.reset();
  m_waterScene = std::make_unique<CWaterScene>(m_waterTemplates, m_meshGrids, in, variant);
  p.EndStep();
  if (in.HasFailed()) return false;

  p.BeginStep(kAmbientWeight, "Ambient sounds");
  m_ambientScene.reset();
  m_ambientScene = std::make_unique<CSndAmbientScene>(in, variant, nullptr, ambientSeed);
  p.EndStep();
  if (in.HasFailed()) return false;

  p.BeginStep(kTerrainWeight, "Terrain");
  // Without a terrain object the read ends here with false, as nothing would take the terrain's
  // bytes off the stream before the next part.
  const bool terrain = m_terrain != nullptr && m_terrain->LoadFromLevel(in, &p, uint8_t(variant));
  p.EndStep();
  if (!terrain || in.HasFailed()) return false;

  if (!ReadVolumeEffects(in, variant, &p) || in.HasFailed()) return false;

  p.BeginStep(kGroupsWeight, "Groups");
  m_groups = std::make_unique<CGroups>(in);
  p.EndStep();
  return !in.HasFailed();
}

bool CLevel::ReadVolumeEffects(CBaseStreamIn& in, uint32_t variant, CBaseProgress* progress) {
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  p.BeginStep(kVolumeWeight, "VolumeFX");
  m_volumeScene.reset();
  // The new scene stays in place even if its part then fails to read, so GetVolumeScene is not
  // null afterwards.
  m_volumeScene = std::make_unique<VolumeFX::CScene>(m_volumeMaterialFactory);
  const bool ok = m_volumeScene->Read(in, variant);
  p.EndStep();
  return ok;
}

void CLevel::Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras,
                    bool rebuildAllowed, const CMatVector3& centre, float radius,
                    CScnRenderTextures* textures) {
  m_entities.Update(seconds, stamp, cameras, rebuildAllowed);
  if (m_ambientScene) m_ambientScene->Update(seconds);
  if (m_waterScene) m_waterScene->Update(seconds, cameras, stamp);
  if (m_lightScene) m_lightScene->GetCurrentLightMaps().Update(centre, radius, textures);
  if (m_volumeScene) m_volumeScene->Update(seconds);
  // Tried after the other updates, and again each frame until the groups report themselves
  // resolved.
  if (m_groups && !m_groups->IsResolved())
    m_groups->Resolve(m_entities, m_waterScene.get(), m_terrain ? m_terrain->GetWorld() : nullptr,
                      m_lightScene.get());
}

void CLevel::PrepareTerrainFrame(const CDspViewFrustum& camera) {
  if (m_terrain != nullptr) m_terrain->PrepareFrame(camera, 255);
}

void CLevel::AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list,
                             CDspContext* context) {
  // The lamps join both passes; only the water and the volume effects are left out of the
  // reflection.
  if (m_lightScene) m_lightScene->AddLights(&camera, list);
  if (!reflection && m_waterScene) m_waterScene->AddToRenderList(false, list, context);
  if (!reflection && m_volumeScene) m_volumeScene->AddToRenderList(&camera, list);
  m_entities.AddToRenderList(camera, reflection, list, context);
}

}  // namespace Visual
