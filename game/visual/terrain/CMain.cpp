/*
 * Holds the terrain parts that outlive a level, plus the one loaded world, and drives them through
 * a frame. PrepareFrame gathers the visible patch instances, settles their level of detail, gives
 * back atlas places of a level just left, bakes what lacks a current texture and hands the list to
 * the renderer; Render then draws from it for a view. The list points at instances of the world,
 * so a load or release empties it, and the renderer's, before the world is dropped.
 */
#include "game/visual/terrain/CMain.h"

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CRender.h"
#include "game/visual/terrain/CTextureBake.h"
#include "game/visual/terrain/CWorld.h"

namespace PatchGround {

CMain::CMain(CDspMeshGrids* grids, const std::string& colourTextureName, const std::string& normalTextureName,
             const std::string& maskTextureName, uint8_t physicsMaterialTag, float sampleSpacing,
             float heightRange, const CBakeSettings& settings, CPskMain* physics)
    : m_grids(grids),
      m_lodTable(CreateDefaultLodTable()),
      m_sampleSpacing(sampleSpacing),
      m_heightRange(heightRange),
      m_colourTextureName(colourTextureName),
      m_normalTextureName(normalTextureName),
      m_maskTextureName(maskTextureName),
      m_physics(physics) {
  // Buffer and atlas come first because the bake scheduler and the renderer take raw pointers to
  // them.
  m_buffer = std::make_unique<CBuffer>(grids);
  // A negative page count becomes 0; cast directly, -1 would ask for 4294967295 pages.
  m_atlas = std::make_unique<CBakeAtlas>(settings.pageCount > 0 ? uint32_t(settings.pageCount) : 0u);
  m_textureBake = std::make_unique<CTextureBake>(m_atlas.get(), m_buffer.get(), sampleSpacing, heightRange,
                                                 uint16_t(settings.texelsPerCell));
  m_render = std::make_unique<CRender>(m_buffer.get(), m_atlas.get(), sampleSpacing, heightRange);
  if (m_physics != nullptr) {
    m_groundPhysicsMaterial = m_physics->CreateMaterial("ground");
    if (m_groundPhysicsMaterial != nullptr) {
      m_groundPhysicsMaterial->SetStaticFriction(0.5f, -1.0f);
      m_groundPhysicsMaterial->SetDynamicFriction(0.5f, -1.0f);
      m_groundPhysicsMaterial->SetRestitution(0.0f);
      // CPattern::Read copies this value into surfaceValue for patterns that resolve to the
      // material "ground".
      m_groundPhysicsMaterial->m_userId = physicsMaterialTag;
    }
  }
}

CMain::~CMain() {
  // The patches' bodies use "ground": the world goes before the reference.
  m_world.reset();
  if (m_groundPhysicsMaterial != nullptr) m_groundPhysicsMaterial->Release();
  m_groundPhysicsMaterial = nullptr;
  m_render.reset();
  m_buffer.reset();
  m_textureBake.reset();
  m_atlas.reset();
}

// The caller owns the returned world. The atlas and the ground materials are only lent to it, so
// they must outlive it.
CWorld* CMain::CreateWorld() {
  return new CWorld(m_sampleSpacing, m_heightRange, m_groundPhysicsMaterial, m_atlas.get(),
                    &m_groundMaterials, m_physics);
}

bool CMain::LoadFromLevel(CBaseStreamIn& in, CBaseProgress* progress, uint8_t variant) {
  m_visible.clear();
  m_render->SetVisible(m_visible);
  // Dropping the old world first keeps two from existing at once; reset(CreateWorld()) alone would
  // build the new one before deleting the old.
  m_world.reset();
  m_world.reset(CreateWorld());
  const bool ok =
      m_world->Read(in, m_colourTextureName, m_normalTextureName, m_maskTextureName, progress, variant);
  if (!ok) m_world.reset();
  // Done on failure too: the patches of the old world that held places are gone either way.
  m_atlas->ResetAll();
  return ok;
}

void CMain::ReleaseWorld() {
  m_visible.clear();
  m_render->SetVisible(m_visible);
  m_world.reset();
  m_atlas->ResetAll();
}

void CMain::PrepareFrame(const CDspViewFrustum& camera, uint8_t layerSelection) {
  // Baked textures show the old selection, so a change invalidates them. The new value is kept
  // even without a world, for the next one loaded.
  if (layerSelection != m_layerSelection) {
    m_layerSelection = layerSelection;
    if (m_world) {
      m_render->SetVisible({});
      m_world->InvalidateTextures();
    }
  }
  if (!m_world) return;
  m_world->GetDynamicDecals().Update();
  m_visible.clear();
  m_hidden.clear();
  m_world->UpdateVisibility(camera, m_visible, m_hidden);
  for (CPatchInstance* instance : m_visible) {
    uint32_t level = 0;
    if (!instance->SelectLod(m_lodTable, camera, level)) continue;
    // The place belonged to the old level. It goes back before Bake runs, and the handle of -1
    // puts the instance in the bake list below.
    if (instance->GetAtlasHandle() >= 0) {
      m_atlas->Free(instance->GetAtlasHandle());
      instance->SetAtlasHandle(-1);
    }
    instance->SetLod(level);
  }
  m_bake.clear();
  for (CPatchInstance* instance : m_visible) {
    // A new instance is not marked dirty but has handle -1, so the handle must be tested as well
    // as the flag.
    if (instance->GetAtlasHandle() >= 0 && !instance->IsTextureDirty()) continue;
    // A patch whose grid the mesh grids refuse is neither baked nor drawn.
    if (!m_buffer->RequireGrid(instance->GetPatch()->GetColumns(), instance->GetPatch()->GetRows())) continue;
    m_bake.push_back(instance);
  }
  CDspMain* display = CDspMain::Get();
  m_textureBake->Bake(m_world->GetLayerMasks(), m_world->GetTextures(),
                      const_cast<CPatternManager*>(m_world->GetPatterns()), m_world->GetDecals(),
                      &m_world->GetDynamicDecals(), m_lodTable, m_bake, m_hidden, m_layerSelection,
                      m_world->GetVariant(), display == nullptr || display->IsFrameDrawn());
  m_render->SetVisible(m_visible);
}

void CMain::Render(CDspView* view, CDspContext* context, CScnList* list) {
  if (m_world) m_render->Render(view, context, m_world->GetLightMaps(), list);
}

bool CMain::LoadGroundMaterials(CBaseStreamIn& in) { return m_groundMaterials.Read(in); }

void CMain::InvalidateBakedTextures() {
  if (!m_world) return;
  m_render->SetVisible({});
  m_world->InvalidateTextures();
}

void CMain::SetGrids(CDspMeshGrids* grids) {
  m_grids = grids;
  m_buffer->SetGrids(grids);
}

bool CMain::SetTextureQuality(const CBakeSettings& settings) {
  // A creation that fails for lack of video memory is an answer here, not an error to show.
  CDspTextures* textures = CDspTextures::Get();
  const bool quiet = textures != nullptr && textures->GetQuietOutOfMemory();
  if (textures != nullptr) textures->SetQuietOutOfMemory(true);
  const uint32_t pages = settings.pageCount > 0 ? uint32_t(settings.pageCount) : 0u;
  m_atlas->Recreate(pages);
  bool ok = m_atlas->GetPageCount() == pages;
  if (ok) {
    // All 32 targets stay alive together until the block ends; made and freed one by one, they
    // would only show that there is room for one.
    constexpr int kProbeTargets = 32;
    std::vector<std::unique_ptr<CDspRendertargetTexture>> probes;
    probes.reserve(kProbeTargets);
    for (int i = 0; i < kProbeTargets; ++i) {
      probes.push_back(std::make_unique<CDspRendertargetTexture>(1024, 1024, 0, false, false));
      if (probes.back()->HasFailed()) ok = false;
    }
  }
  if (textures != nullptr) textures->SetQuietOutOfMemory(quiet);
  // Taken even when ok is false. An instance whose level lies past the end of a shorter table gets
  // a new one through SelectLod.
  m_textureBake->SetTexelsPerCell(uint16_t(settings.texelsPerCell));
  m_lodTable = settings.lodTable;
  // Nothing may keep a place on the pages just replaced.
  InvalidateBakedTextures();
  return ok;
}

}  // namespace PatchGround
