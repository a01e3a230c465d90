/*
 * Gives terrain patches their atlas rectangles and has their colour and normal textures baked.
 * Bake first frees the rectangles of hidden patches, then allocates and insets one for each listed
 * patch, builds a temporary record per patch, and runs both passes over the sorted records. An
 * atlas handle below zero means that a patch holds no rectangle. The atlas and buffer are borrowed
 * and must outlive this object, while the passes, overlay shaders and edge dilation are owned.
 */
#include "game/visual/terrain/CTextureBake.h"

#include <algorithm>

#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBakeColorPass.h"
#include "game/visual/terrain/CBakeEdgeDilation.h"
#include "game/visual/terrain/CBakeNormalPass.h"
#include "game/visual/terrain/CBakeOverlayShaders.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CPatchInstance.h"

namespace PatchGround {

// Both passes are given the overlay shaders' pointer. Members are initialised in the order the
// header declares them, so m_overlayShaders must stay declared before the passes.
CTextureBake::CTextureBake(CBakeAtlas* atlas, CBuffer* buffer, float sampleSpacing, float heightRange,
                           uint16_t texelsPerCell)
    : m_sampleSpacing(sampleSpacing),
      m_heightRange(heightRange),
      m_texelsPerCell(texelsPerCell),
      m_buffer(buffer),
      m_overlayShaders(std::make_unique<CBakeOverlayShaders>()),
      m_edgeDilation(std::make_unique<CBakeEdgeDilation>(kScratchSize)),
      m_colourPass(std::make_unique<CBakeColorPass>(atlas, m_overlayShaders.get(), buffer, sampleSpacing)),
      m_normalPass(std::make_unique<CBakeNormalPass>(atlas, m_overlayShaders.get(), buffer, sampleSpacing)),
      m_atlas(atlas) {}

// The passes go first, since they were handed the overlay shaders that are released last.
CTextureBake::~CTextureBake() {
  m_colourPass.reset();
  m_normalPass.reset();
  m_edgeDilation.reset();
  m_overlayShaders.reset();
}

// 32 cells at 16 texels give 512; detail 2 divides by 2 to 256, and a factor of 0.5 makes it 128.
// The cell product is held in 16 bits, so it must stay below 65536.
void CTextureBake::TextureSize(const CPatch& patch, uint16_t texelsPerCell, float factor, uint32_t& width,
                               uint32_t& height) {
  uint16_t w = uint16_t(uint32_t(patch.GetColumns()) * texelsPerCell);
  uint16_t h = uint16_t(uint32_t(patch.GetRows()) * texelsPerCell);
  if (patch.GetTextureDetail() < 3) {
    const uint16_t d = uint16_t(4 - patch.GetTextureDetail());
    w = uint16_t(w / d);
    h = uint16_t(h / d);
  }
  // A factor that is not a finite positive number asks for the smallest texture.
  const float f = factor > 0.0f && factor < 1e6f ? factor : 0.0f;
  width = uint32_t(std::clamp(float(w) * f, 16.0f, 1024.0f));
  height = uint32_t(std::clamp(float(h) * f, 16.0f, 1024.0f));
}

void CTextureBake::Bake(CLayerMaskManager* masks, CTextureManager* textures, CPatternManager* patterns,
                        CDecalManager* decals, CDynamicDecalList* dynamicDecals,
                        const std::vector<CLodLevel>& lodTable, const std::vector<CPatchInstance*>& bakeList,
                        const std::vector<CPatchInstance*>& hidden, uint8_t layerSelection, uint8_t variant,
                        bool drawn) {
  // Freed before anything is allocated, so this call can already reuse the space.
  for (CPatchInstance* instance : hidden) {
    if (instance->GetAtlasHandle() < 0) continue;
    m_atlas->Free(instance->GetAtlasHandle());
    instance->SetAtlasHandle(-1);
  }
  if (bakeList.empty()) return;
  std::vector<CBakeRecord*> records;
  records.reserve(bakeList.size());
  for (CPatchInstance* instance : bakeList) {
    const CPatch& patch = *instance->GetPatch();
    if (instance->GetAtlasHandle() < 0) {
      const uint32_t level = instance->GetLod();
      // A level beyond the table bakes at full size.
      const float factor = level < lodTable.size() ? lodTable[level].factor : 1.0f;
      uint32_t width = 0, height = 0;
      TextureSize(patch, m_texelsPerCell, factor, width, height);
      instance->SetAtlasHandle(m_atlas->Allocate(width, height));
      // A full atlas: the patch asks again next frame.
      if (instance->GetAtlasHandle() < 0) continue;
    }
    float r[4];
    m_atlas->GetRect(instance->GetAtlasHandle(), r);
    // Insets the rectangle by half a texel of a 1024 texel page on each side (1/2048 at the start,
    // 1/1024 off the size), so that filtering at the border stays within the patch's own texels. A
    // start of 0.25 and size of 0.125 become 0.25049 and 0.12402.
    const float rect[4] = {r[0] + 0.00048828125f, r[1] + 0.00048828125f, r[2] - 0.0009765625f,
                           r[3] - 0.0009765625f};
    instance->SetAtlasRect(rect);
    if (!drawn) {
      instance->SetTextureDirty(true);
      continue;
    }
    // One texel as a fraction of the patch's own texture: a width of 0.125 is 128 texels, so tu is
    // 1/128. It uses the full rectangle, not the inset one.
    const float tu = r[2] > 0.0f ? 1.0f / (r[2] * 1024.0f) : 0.0f;
    const float tv = r[3] > 0.0f ? 1.0f / (r[3] * 1024.0f) : 0.0f;
    auto* record = new CBakeRecord(instance, patterns, m_sampleSpacing, textures, tu, tv);
    if (decals != nullptr) record->CollectDecals(*decals, variant);
    if (dynamicDecals != nullptr) record->CollectDynamicDecals(*dynamicDecals);
    records.push_back(record);
    instance->SetTextureDirty(false);
  }
  // Puts records in atlas handle order, whatever order the patches were listed in.
  std::stable_sort(records.begin(), records.end(), [](const CBakeRecord* a, const CBakeRecord* b) {
    return a->GetInstance()->GetAtlasHandle() < b->GetInstance()->GetAtlasHandle();
  });
  bool ok = false;
  if (!records.empty()) {
    m_colourPass->SetLayerSelection(layerSelection);
    ok = m_colourPass->Run(records, masks, textures, *m_edgeDilation);
    // The call stands left of the ||, so the normal pass also runs when the colour pass succeeded;
    // swapped, it would be skipped.
    ok = m_normalPass->Run(records, masks, textures, m_heightRange, *m_edgeDilation) || ok;
  }
  // The vector keeps its size after the deletes, so empty() below still tells whether there was
  // anything to bake. The pointers themselves must not be used any more.
  for (CBakeRecord* record : records) delete record;
  if (ok || records.empty()) return;
  // Neither pass could begin: this frame's patches are allocated and baked again next frame.
  for (CPatchInstance* instance : bakeList) {
    // This also takes the rectangle from patches that already held one before this call.
    if (instance->GetAtlasHandle() < 0) continue;
    m_atlas->Free(instance->GetAtlasHandle());
    instance->SetAtlasHandle(-1);
  }
}

}  // namespace PatchGround
