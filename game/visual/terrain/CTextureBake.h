// The bake scheduler: once per frame it takes the patches that need a texture and the ones that left the
// view, gives and takes atlas rectangles, builds the bake records and runs the colour and normal passes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/visual/terrain/CPatch.h"

namespace PatchGround {

class CBakeAtlas;
class CBakeColorPass;
class CBakeEdgeDilation;
class CBakeNormalPass;
class CBakeOverlayShaders;
class CBuffer;
class CDecalManager;
class CDynamicDecalList;
class CLayerMaskManager;
class CPatchInstance;
class CPatternManager;
class CTextureManager;

class CTextureBake {
 public:
  static constexpr uint32_t kScratchSize = 1024;

  CTextureBake(CBakeAtlas* atlas, CBuffer* buffer, float sampleSpacing, float heightRange,
               uint16_t texelsPerCell);
  virtual ~CTextureBake();
  CTextureBake(const CTextureBake&) = delete;
  CTextureBake& operator=(const CTextureBake&) = delete;

  void SetTexelsPerCell(uint16_t value) { m_texelsPerCell = value; }
  uint16_t GetTexelsPerCell() const { return m_texelsPerCell; }
  // The hidden instances give their rectangles back first: a patch out of view keeps no baked texture.
  // When neither pass can begin (outside a device frame) this frame's rectangles are given back.
  // On a frame that is not drawn the patches get their rectangles as on any other and bake at the next
  // frame that is drawn: a patch under a fading decal would bake anew each frame, for nobody.
  void Bake(CLayerMaskManager* masks, CTextureManager* textures, CPatternManager* patterns,
            CDecalManager* decals, CDynamicDecalList* dynamicDecals, const std::vector<CLodLevel>& lodTable,
            const std::vector<CPatchInstance*>& bakeList, const std::vector<CPatchInstance*>& hidden,
            uint8_t layerSelection, uint8_t variant, bool drawn = true);
  // The pixel size a patch asks for at the level's texture factor: cells x texels per cell, divided by
  // (4 - detail) below detail 3, times the factor, each side within 16 .. 1024.
  static void TextureSize(const CPatch& patch, uint16_t texelsPerCell, float factor, uint32_t& width,
                          uint32_t& height);

  CBakeEdgeDilation& GetEdgeDilation() { return *m_edgeDilation; }
  CBakeColorPass& GetColorPass() { return *m_colourPass; }
  CBakeNormalPass& GetNormalPass() { return *m_normalPass; }
  CBakeOverlayShaders& GetOverlayShaders() { return *m_overlayShaders; }

 private:
  float m_sampleSpacing;
  float m_heightRange;
  uint16_t m_texelsPerCell;
  CBuffer* m_buffer;
  std::unique_ptr<CBakeOverlayShaders> m_overlayShaders;
  std::unique_ptr<CBakeEdgeDilation> m_edgeDilation;
  std::unique_ptr<CBakeColorPass> m_colourPass;
  std::unique_ptr<CBakeNormalPass> m_normalPass;
  CBakeAtlas* m_atlas;
};

}  // namespace PatchGround
