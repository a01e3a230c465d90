// The colour bake: each patch's layers chosen texel by texel through its layer mask, then its colour
// decals blended over them.
#pragma once

#include <memory>

#include "game/visual/terrain/CBakePass.h"

class CShdPS_BakeColor;
class CShdPS_BakeSingleLayerColor;
class CShdVS_BakeColor;

namespace PatchGround {

class CBakeColorPass : public CBakePass {
 public:
  CBakeColorPass(CBakeAtlas* atlas, CBakeOverlayShaders* overlays, CBuffer* buffer, float sampleSpacing);
  ~CBakeColorPass() override;

  // 255: every layer; otherwise bit i keeps layer i (a debugging view of the layers).
  void SetLayerSelection(uint8_t selection);
  uint8_t GetLayerSelection() const { return m_layerSelection; }
  bool Run(const std::vector<CBakeRecord*>& records, const CLayerMaskManager* masks,
           const CTextureManager* textures, CBakeEdgeDilation& dilation);

 protected:
  void ApplyShaders() override;
  bool IsNormalPass() const override { return false; }
  void DrawOverlays(const CBakeRecord& record, const float rect[4]) override;

 private:
  uint8_t m_layerSelection = 255;
  std::unique_ptr<CShdVS_BakeColor> m_vertex;
  std::unique_ptr<CShdPS_BakeColor> m_pixel;
  std::unique_ptr<CShdPS_BakeSingleLayerColor> m_singleLayerPixel;
  std::unique_ptr<CDspPixelShaderSelect> m_select;
};

}  // namespace PatchGround
