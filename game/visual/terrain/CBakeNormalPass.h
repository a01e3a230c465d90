// The normal bake: each patch's layer normals turned into the patch's own frame (from its heights), then
// its decals' normals blended in and the direct-light scale of its decals written into alpha.
#pragma once

#include <memory>

#include "game/visual/terrain/CBakePass.h"

class CShdPS_BakeNormal;
class CShdVS_BakeNormal;

namespace PatchGround {

class CBakeNormalPass : public CBakePass {
 public:
  CBakeNormalPass(CBakeAtlas* atlas, CBakeOverlayShaders* overlays, CBuffer* buffer, float sampleSpacing);
  ~CBakeNormalPass() override;

  bool Run(const std::vector<CBakeRecord*>& records, const CLayerMaskManager* masks,
           const CTextureManager* textures, float heightRange, CBakeEdgeDilation& dilation);

 protected:
  void ApplyShaders() override;
  bool IsNormalPass() const override { return true; }
  void DrawOverlays(const CBakeRecord& record, const float rect[4]) override;

 private:
  bool m_samplersRead = false;
  std::unique_ptr<CShdVS_BakeNormal> m_vertex;
  std::unique_ptr<CShdPS_BakeNormal> m_pixel;
  std::unique_ptr<CDspPixelShaderSelect> m_select;
};

}  // namespace PatchGround
