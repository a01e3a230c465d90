/*
 * Owns a level's terrain: its patches, their visible instances, and the pattern, texture, mask,
 * light-map and decal managers. Read clears the world and loads the parts in stream order, and a
 * failure leaves it empty. UpdateVisibility then sorts patches by the camera into those to show
 * and those whose atlas space can be given back, creating instances when first seen. m_patches and
 * m_instances run in parallel by index, with null for a patch that has no instance. Changes to
 * decals or layer blends drop the affected baked textures so that they are made again.
 */
#include "game/visual/terrain/CWorld.h"

#include <algorithm>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/physics/CPskMain.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CLayerMaskManager.h"
#include "game/visual/terrain/CLightMapManager.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CPatternManager.h"
#include "game/visual/terrain/CTextureManager.h"

namespace PatchGround {

namespace {
// Bounds of a world without patches: a unit cube about the origin.
const CMatBox kDefaultBounds(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
// The smallest patch record: flags, size, origin, mask index, no light-map index, base and reserved
// values, box, patterns and one sample.
constexpr uint64_t kSmallestPatch = 1 + 2 + 12 + 4 + 1 + 6 + 24 + 8 + 2;
}  // namespace

CWorld::CWorld(float sampleSpacing, float heightRange, CPskMaterial* physicsMaterial, CBakeAtlas* atlas,
               const CGroundMaterials* groundMaterials, CPskMain* physics)
    : m_sampleSpacing(sampleSpacing),
      m_heightRange(heightRange),
      m_physicsMaterial(physicsMaterial),
      m_atlas(atlas),
      m_physics(physics),
      m_bounds(kDefaultBounds),
      m_dynamicDecals(std::make_unique<CDynamicDecalList>(this, groundMaterials)) {}

// Clear calls into m_dynamicDecals, so that object may only go afterwards.
CWorld::~CWorld() {
  Clear();
  m_dynamicDecals.reset();
}

// The Create functions return a new object that the caller owns; ReadParts takes it over.
CPatternManager* CWorld::CreatePatternManager(CBaseStreamIn& in, CBaseProgress&) {
  return new CPatternManager(in, m_physics);
}
CLayerMaskManager* CWorld::CreateLayerMaskManager(CBaseStreamIn& in, CBaseProgress& progress) {
  return new CLayerMaskManager(in, progress);
}
CLightMapManager* CWorld::CreateLightMapManager(CBaseStreamIn& in, CBaseProgress& progress) {
  return new CLightMapManager(in, progress);
}
CTextureManager* CWorld::CreateTextureManager(CBaseStreamIn& in, const std::string& colourName,
                                              const std::string& normalName, const std::string& maskName,
                                              CBaseProgress& progress) {
  return new CTextureManager(in, colourName, normalName, maskName, progress);
}
CPatch* CWorld::CreatePatch(CBaseStreamIn& in) {
  return new CPatch(this, in, m_physicsMaterial, m_sampleSpacing, m_heightRange);
}
CDecalManager* CWorld::CreateDecalManager(CBaseStreamIn& in, uint32_t variant) {
  return new CDecalManager(this, in, variant);
}

void CWorld::Clear() {
  m_layerMasks.reset();
  m_textures.reset();
  m_patterns.reset();
  m_lightMaps.reset();
  m_decals.reset();
  m_dynamicDecals->Clear();
  // Instances go before the patches they were created from. m_patchesById holds the same pointers
  // as m_patches and deletes nothing.
  for (CPatchInstance* i : m_instances) delete i;
  m_instances.clear();
  for (CPatch* p : m_patches) delete p;
  m_patches.clear();
  m_patchesById.clear();
  m_blendable.clear();
  m_bounds = kDefaultBounds;
}

bool CWorld::Read(CBaseStreamIn& in, const std::string& colourName, const std::string& normalName,
                  const std::string& maskName, CBaseProgress* progress, uint8_t variant) {
  m_variant = variant;
  Clear();
  // Stands in for a missing progress object, so the parts can report without null checks.
  CBaseProgress unseen;
  CBaseProgress& p = progress != nullptr ? *progress : unseen;
  const uint32_t depth = p.GetDepth();
  if (ReadParts(in, colourName, normalName, maskName, p) && !in.HasFailed()) return true;
  // A stage a failed part left open is closed.
  while (p.GetDepth() > depth) p.EndStep();
  Clear();
  return false;
}

// The parts follow one another in a single stream, so their order here is the file format. A false
// return may leave a progress step open and parts half filled; Read cleans up both.
bool CWorld::ReadParts(CBaseStreamIn& in, const std::string& colourName, const std::string& normalName,
                       const std::string& maskName, CBaseProgress& p) {
  p.BeginStep(0.02f, "Pattern");
  m_patterns.reset(CreatePatternManager(in, p));
  if (!m_patterns->IsValid()) return false;
  p.EndStep();
  // Each pattern starts fully blended in. SetLayerBlend accepts only the layers listed here.
  for (uint32_t i = 0; i < m_patterns->GetCount(); ++i) m_blendable.emplace_back(i, 1.0f);

  p.BeginStep(0.3f, "Pattern Textures");
  m_textures.reset(CreateTextureManager(in, colourName, normalName, maskName, p));
  if (!m_textures->IsValid()) return false;
  p.EndStep();

  p.BeginStep(0.1f, "Layer Mask Textures");
  m_layerMasks.reset(CreateLayerMaskManager(in, p));
  if (!m_layerMasks->IsValid()) return false;
  p.EndStep();

  p.BeginStep(0.3f, "Lightmaps");
  m_lightMaps.reset(CreateLightMapManager(in, p));
  if (!m_lightMaps->IsValid()) return false;
  p.EndStep();

  p.BeginStep(0.28f, "Patches");
  uint32_t count = 0;
  in >> count;
  // Checked before reserving, so a corrupt count cannot ask for huge amounts of memory. The
  // product is taken in 64 bits: at 60 bytes each, 71582789 patches would wrap to 44 in 32 bits
  // and pass.
  if (in.HasFailed() || uint64_t(count) * kSmallestPatch > in.Remaining()) return false;
  m_patches.reserve(count);
  m_instances.reserve(count);
  int countdown = 0;
  for (uint32_t i = 0; i < count; ++i) {
    CPatch* patch = CreatePatch(in);
    if (patch == nullptr || !patch->IsValid()) {
      // Not yet in m_patches, so Clear would not find it.
      delete patch;
      return false;
    }
    // If two patches share an id, the later one is found by it; both remain in m_patches.
    m_patchesById[patch->GetId()] = patch;
    // The first patch replaces the default cube instead of extending it, or the bounds would
    // always include the origin. This must run before the patch is added below.
    if (m_patches.empty()) {
      m_bounds = patch->GetBox();
    } else {
      m_bounds.Extend(patch->GetBox().min);
      m_bounds.Extend(patch->GetBox().max);
    }
    m_patches.push_back(patch);
    // Keeps both vectors the same length; UpdateVisibility fills the slot when the patch first
    // comes into view.
    m_instances.push_back(nullptr);
    // Asks for a redraw at patches 0, 11, 22 and so on.
    const bool redraw = countdown <= 0;
    if (--countdown < 0) countdown = 10;
    p.Advance(1.0f / float(count + 1), redraw);
  }
  p.EndStep();

  p.BeginStep(0.1f, "Decals");
  m_decals.reset(CreateDecalManager(in, m_variant));
  if (!m_decals->IsValid()) return false;
  p.EndStep();
  return true;
}

// Appends to both lists without clearing them. Dirty flags of a patch out of view stay set until
// it is seen again, so edits to hidden terrain cost nothing until then.
void CWorld::UpdateVisibility(const CDspViewFrustum& camera, std::vector<CPatchInstance*>& visible,
                              std::vector<CPatchInstance*>& hidden) {
  for (size_t i = 0; i < m_patches.size(); ++i) {
    CPatch* patch = m_patches[i];
    // A reference into m_instances, so the instance created below is stored there.
    CPatchInstance*& instance = m_instances[i];
    if (patch->IsDrawable() && ClassifyBoxFrustum(patch->GetBox(), camera) != kMatOutside) {
      if (instance != nullptr) {
        if ((patch->GetFlags() & CPatch::kGeometryDirty) != 0) {
          instance->UpdateVertices();
          patch->SetFlag(CPatch::kGeometryDirty, false);
        }
        if ((patch->GetFlags() & CPatch::kTextureDirty) != 0) {
          instance->SetTextureDirty(true);
          patch->SetFlag(CPatch::kTextureDirty, false);
        }
      } else {
        instance = new CPatchInstance(patch, this);
        // Only the geometry flag is cleared; a pending texture flag reaches the instance at the
        // next call that sees the patch.
        patch->SetFlag(CPatch::kGeometryDirty, false);
      }
      visible.push_back(instance);
    } else if (instance != nullptr && instance->GetAtlasHandle() >= 0) {
      // Reported on each call until its handle has been freed, which is the job of whoever takes
      // the list.
      hidden.push_back(instance);
    }
  }
}

// Deletes the instances themselves, so pointers handed out earlier by UpdateVisibility must not be
// used after this call.
void CWorld::InvalidateTextures() {
  for (CPatchInstance*& i : m_instances) {
    delete i;
    i = nullptr;
  }
  if (m_atlas != nullptr) m_atlas->ResetAll();
}

// The handle is reset even without an atlas, and the dirty mark asks for a new bake.
void CWorld::DropTexture(CPatchInstance& instance) {
  if (instance.GetAtlasHandle() >= 0 && m_atlas != nullptr) m_atlas->Free(instance.GetAtlasHandle());
  instance.SetAtlasHandle(-1);
  instance.SetTextureDirty(true);
}

void CWorld::InvalidateTexturesInBox(const CMatBox& box) {
  for (size_t i = 0; i < m_patches.size(); ++i) {
    CPatchInstance* instance = m_instances[i];
    if (instance == nullptr || (m_patches[i]->GetFlags() & CPatch::kShown) == 0) continue;
    if (m_patches[i]->GetBox().Classify(box) == kMatOutside) continue;
    DropTexture(*instance);
  }
}

void CWorld::SetDecalThreshold(CDecal* decal, float value) {
  if (decal == nullptr) return;
  // The new threshold is in place before the patches touching the decal's box lose their textures.
  decal->m_threshold = value;
  InvalidateTexturesInBox(decal->GetWorldBox());
}

void CWorld::QueryPatches(const CMatBox& box, std::vector<CPatch*>& out) const {
  for (CPatch* p : m_patches)
    if ((p->GetFlags() & CPatch::kShown) != 0 && p->GetBox().Classify(box) != kMatOutside) out.push_back(p);
}

CPatch* CWorld::FindPatchById(uint32_t id) const {
  const auto it = m_patchesById.find(id);
  return it != m_patchesById.end() ? it->second : nullptr;
}

void CWorld::SetActorTags(uint8_t tag) {
  for (CPatch* p : m_patches) p->SetActorTag(tag);
}

// Rows are written last to first, so cell (c, r) lands at (rows - 1 - r) * columns + c. With 4
// columns and 3 rows, cell (1, 0) is at index 9.
void CWorld::GetLayerMap(const CPatch& patch, std::vector<uint8_t>& out) const {
  out.clear();
  out.reserve(size_t(patch.GetColumns()) * patch.GetRows());
  for (uint32_t r = patch.GetRows(); r-- > 0;)
    for (uint32_t c = 0; c < patch.GetColumns(); ++c) out.push_back(patch.GetCellLayer(c, r));
}

// Falls back to the world's own material when the pattern is unknown or names none, when there is
// no physics, or when the lookup finds nothing.
CPskMaterial* CWorld::GetLayerPhysicsMaterial(uint32_t layer) const {
  const CPattern* pattern = m_patterns ? m_patterns->GetPattern(layer) : nullptr;
  CPskMaterial* material = nullptr;
  if (pattern != nullptr && m_physics != nullptr && !pattern->physicsMaterial.empty())
    material = m_physics->GetMaterial(pattern->physicsMaterial);
  return material != nullptr ? material : m_physicsMaterial;
}

// Drops the texture of each instance whose patch uses the layer in one of its four slots, even
// when the value has not changed, so call it only for real changes.
void CWorld::SetLayerBlend(uint32_t layer, float value) {
  auto it =
      std::find_if(m_blendable.begin(), m_blendable.end(), [&](const auto& e) { return e.first == layer; });
  if (it == m_blendable.end()) return;
  // Not a number counts as none of the layer.
  it->second = value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
  for (size_t i = 0; i < m_patches.size(); ++i) {
    const CPatch& p = *m_patches[i];
    bool uses = false;
    for (int l = 0; l < 4; ++l) uses = uses || p.GetLayerPattern(l) == layer;
    if (uses && m_instances[i] != nullptr) DropTexture(*m_instances[i]);
  }
}

}  // namespace PatchGround
