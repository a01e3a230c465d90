/*
 * Bakes terrain normals by running the shared record loop of CBakePass with its own shader pair
 * and blending each record's decals over the freshly drawn patch. The loop calls ApplyShaders
 * before the first record and again after a baked one, and DrawOverlays when a record has
 * overlays. DrawOverlays changes shaders, blend mode and write mask, so it puts the pass's own
 * back before returning.
 */
#include "game/visual/terrain/CBakeNormalPass.h"

#include "engine/display/CDspShaders.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "game/visual/terrain/CBakeOverlay.h"
#include "game/visual/terrain/CBakeOverlayShaders.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CPatchInstance.h"

namespace PatchGround {

CBakeNormalPass::CBakeNormalPass(CBakeAtlas* atlas, CBakeOverlayShaders* overlays, CBuffer* buffer, float s)
    : CBakePass(atlas, overlays, buffer, s),
      m_vertex(std::make_unique<CShdVS_BakeNormal>()),
      m_pixel(std::make_unique<CShdPS_BakeNormal>()) {
  m_vertexShader = m_vertex.get();
}

// m_select was built on m_pixel's raw pointer, so it is released while that shader still exists.
CBakeNormalPass::~CBakeNormalPass() { m_select.reset(); }

bool CBakeNormalPass::Run(const std::vector<CBakeRecord*>& records, const CLayerMaskManager* masks,
                          const CTextureManager* textures, float heightRange, CBakeEdgeDilation& dilation) {
  return RunRecords(records, masks, textures, dilation, heightRange);
}

void CBakeNormalPass::ApplyShaders() {
  m_vertex->Select(0);
  if (!m_select)
    m_select = std::make_unique<CDspPixelShaderSelect>(m_pixel.get(), 0, nullptr);
  else
    m_select->Reapply(0, nullptr);
  // The stages are read once; a null row leaves the flag false, so the next call tries again.
  if (!m_samplersRead) {
    const int32_t* row = m_pixel->GetCurrentRow();
    ReadSamplers(row, 4, 0, 1);
    m_samplersRead = row != nullptr;
  }
  SetSamplerStates();
}

void CBakeNormalPass::DrawOverlays(const CBakeRecord& record, const float rect[4]) {
  const CPatch& patch = *record.GetInstance()->GetPatch();
  const float ex = 1.0f / (float(patch.GetColumns()) * m_sampleSpacing);
  const float ez = 1.0f / (float(patch.GetRows()) * m_sampleSpacing);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  m_overlays->SetMode(CBakeOverlayShaders::kNormal);
  if (rs != nullptr) {
    rs->SetBlendMode(5, 0, 0.5f);
    rs->SetColorWriteMask(14);
  }
  bool second = false;
  for (const CBakeOverlay& o : record.GetOverlays()) {
    // Only kind 0 with a normal texture is painted in this loop. Anything else sets the flag, and
    // the second loop then picks out kind 1.
    if (o.normalTexture == nullptr || o.kind != 0) {
      second = true;
      continue;
    }
    m_overlays->Apply(o, rect, ex, ez);
    m_buffer->GetScreenQuad().Draw(true);
  }
  if (second) {
    m_overlays->SetMode(CBakeOverlayShaders::kDirectLightScale);
    // Masks 14 and 1 share no bit, so this loop leaves the normals blended above untouched.
    if (rs != nullptr) rs->SetColorWriteMask(1);
    for (const CBakeOverlay& o : record.GetOverlays()) {
      if (o.kind != 1) continue;
      m_overlays->Apply(o, rect, ex, ez);
      m_buffer->GetScreenQuad().Draw(true);
    }
  }
  ApplyShaders();
  if (rs != nullptr) {
    rs->SetColorWriteMask(15);
    rs->SetBlendMode(0, 0, 0.5f);
  }
}

}  // namespace PatchGround
