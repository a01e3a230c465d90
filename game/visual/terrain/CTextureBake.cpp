#include "game/visual/terrain/CTextureBake.h"

#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CPatchInstance.h"

namespace PatchGround {

CTextureBake::CTextureBake(CBakeAtlas* atlas, CBuffer* buffer, float sampleSpacing, float heightRange,
                           uint16_t texelsPerCell)
    : m_atlas(atlas),
      m_buffer(buffer),
      m_sampleSpacing(sampleSpacing),
      m_heightRange(heightRange),
      m_texelsPerCell(texelsPerCell) {}

void CTextureBake::Bake(CLayerMaskManager*, CTextureManager*, CPatternManager*, CDecalManager*, CDynamicDecalList*,
                        const std::vector<CLodLevel>&, const std::vector<CPatchInstance*>&,
                        const std::vector<CPatchInstance*>& hidden, uint8_t, uint8_t) {
  for (CPatchInstance* instance : hidden) {
    if (instance->GetAtlasHandle() < 0) continue;
    m_atlas->Free(instance->GetAtlasHandle());
    instance->SetAtlasHandle(-1);
  }
}

}  // namespace PatchGround
