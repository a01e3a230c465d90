/*
 * Supplies the colour-specific steps of a bake whose loop over the records is in the base class.
 * ApplyShaders picks the pixel shader from the layer selection and sets samplers, constants and
 * render state. DrawOverlays draws the decals with other shaders and so must call ApplyShaders
 * again at its end.
 */
#include "game/visual/terrain/CBakeColorPass.h"

#include "engine/display/CDspShaders.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "game/visual/terrain/CBakeOverlay.h"
#include "game/visual/terrain/CBakeOverlayShaders.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CPatchInstance.h"

namespace PatchGround {

CBakeColorPass::CBakeColorPass(CBakeAtlas* atlas, CBakeOverlayShaders* overlays, CBuffer* buffer, float s)
    : CBakePass(atlas, overlays, buffer, s),
      m_vertex(std::make_unique<CShdVS_BakeColor>()),
      m_pixel(std::make_unique<CShdPS_BakeColor>()),
      m_singleLayerPixel(std::make_unique<CShdPS_BakeSingleLayerColor>()) {
  m_vertexShader = m_vertex.get();
}

// The selection was made from one of the pixel shaders, so it goes before them.
CBakeColorPass::~CBakeColorPass() { m_select.reset(); }

void CBakeColorPass::SetLayerSelection(uint8_t selection) {
  // The selection is tied to the shader it was made with; dropping it lets ApplyShaders make one
  // for the shader now needed.
  if (selection != m_layerSelection) m_select.reset();
  m_layerSelection = selection;
}

bool CBakeColorPass::Run(const std::vector<CBakeRecord*>& records, const CLayerMaskManager* masks,
                         const CTextureManager* textures, CBakeEdgeDilation& dilation) {
  return RunRecords(records, masks, textures, dilation, 0.0f);
}

void CBakeColorPass::ApplyShaders() {
  m_vertex->Select(0);
  // Only 255 takes the full shader: 15 also turns on all four layers, but through the flags of the
  // other one.
  const bool all = m_layerSelection == 255;
  CDspGeneratedPixelShader* shader =
      all ? static_cast<CDspGeneratedPixelShader*>(m_pixel.get()) : m_singleLayerPixel.get();
  if (!m_select)
    m_select = std::make_unique<CDspPixelShaderSelect>(shader, 0, nullptr);
  else
    m_select->Reapply(0, nullptr);
  const int32_t* row = shader->GetCurrentRow();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (all) {
    ReadSamplers(row, 0, 4, 5);
  } else {
    // Entry 0 of this shader's row is the register of the flags, so its samplers start one entry
    // later.
    ReadSamplers(row, 1, 5, 6);
    // Selection 5 gives the flags 1, 0, 1, 0; bits 4 to 7 have no effect here.
    const float flags[4] = {(m_layerSelection & 1) ? 1.0f : 0.0f, (m_layerSelection & 2) ? 1.0f : 0.0f,
                            (m_layerSelection & 4) ? 1.0f : 0.0f, (m_layerSelection & 8) ? 1.0f : 0.0f};
    if (rs != nullptr && row != nullptr && row[0] >= 0) rs->SetPixelConstants(flags, uint32_t(row[0]), 1);
  }
  SetSamplerStates();
  if (rs != nullptr) {
    rs->SetColorWriteMask(15);
    rs->SetCullMode(0);
    rs->SetDepthMode(6);
    rs->SetBlendMode(0, 0, 0.5f);
  }
}

void CBakeColorPass::DrawOverlays(const CBakeRecord& record, const float rect[4]) {
  const CPatch& patch = *record.GetInstance()->GetPatch();
  // One over the patch's side lengths: 16 columns at a spacing of 2 give 1 / 32. Neither count may
  // be zero.
  const float ex = 1.0f / (float(patch.GetColumns()) * m_sampleSpacing);
  const float ez = 1.0f / (float(patch.GetRows()) * m_sampleSpacing);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  m_overlays->SetMode(CBakeOverlayShaders::kColour);
  if (rs != nullptr) rs->SetBlendMode(5, 0, 0.5f);
  for (const CBakeOverlay& o : record.GetOverlays()) {
    // A record can hold decals of other kinds, which this pass skips. The rest are drawn in list
    // order, so later ones blend over earlier ones.
    if (o.kind != 0) continue;
    m_overlays->Apply(o, rect, ex, ez);
    m_buffer->GetScreenQuad().Draw(true);
  }
  // Puts back the patch shaders and samplers, so that what is drawn next does not use the decal
  // shaders.
  ApplyShaders();
  if (rs != nullptr) rs->SetBlendMode(0, 0, 0.5f);
}

}  // namespace PatchGround
