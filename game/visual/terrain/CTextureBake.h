// The bake scheduler: once per frame it takes the patches that need a texture and the ones that left the
// view, and gives and takes atlas rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "game/visual/terrain/CPatch.h"

namespace PatchGround {

class CBakeAtlas;
class CBuffer;
class CDecalManager;
class CDynamicDecalList;
class CLayerMaskManager;
class CPatchInstance;
class CPatternManager;
class CTextureManager;

class CTextureBake {
 public:
  CTextureBake(CBakeAtlas* atlas, CBuffer* buffer, float sampleSpacing, float heightRange, uint16_t texelsPerCell);
  virtual ~CTextureBake() = default;

  void SetTexelsPerCell(uint16_t value) { m_texelsPerCell = value; }
  uint16_t GetTexelsPerCell() const { return m_texelsPerCell; }
  // The hidden instances give their rectangles back first: a patch out of view keeps no baked texture.
  void Bake(CLayerMaskManager* masks, CTextureManager* textures, CPatternManager* patterns, CDecalManager* decals,
            CDynamicDecalList* dynamicDecals, const std::vector<CLodLevel>& lodTable,
            const std::vector<CPatchInstance*>& bakeList, const std::vector<CPatchInstance*>& hidden,
            uint8_t layerSelection, uint8_t variant);

 private:
  CBakeAtlas* m_atlas;
  CBuffer* m_buffer;
  float m_sampleSpacing;
  float m_heightRange;
  uint16_t m_texelsPerCell;
};

}  // namespace PatchGround
