/*
 * Forwards most material calls to the wrapped material and lays its own render states over the
 * result. Apply saves the current states, lets the wrapped material set its own, then applies the
 * overrides; EndPasses lets the wrapped material finish and then restores the saved values. There
 * is a single set of saved states, so an Apply must be followed by its EndPasses before the next
 * Apply on the same modifier. A null wrapped material is allowed and gives neutral answers.
 */
#include "engine/display/mtl/CMtlMaterialModifier.h"

#include "engine/display/dx9/CDspRenderStateDX9.h"

CMtlMaterialModifier::CMtlMaterialModifier(CDspMaterial* wrapped)
    : CMtlMaterialModifier(wrapped, CMtlMaterialModifierParams()) {}

CMtlMaterialModifier::CMtlMaterialModifier(CDspMaterial* wrapped, const CMtlMaterialModifierParams& params)
    : m_wrapped(wrapped), m_params(params) {
  if (m_wrapped) m_wrapped->CopyParameters(this);
}

bool CMtlMaterialModifier::NextPass(CDspView* view, const CDspContext* context, int pass) {
  return m_wrapped ? m_wrapped->NextPass(view, context, pass) : false;
}

void CMtlMaterialModifier::EndPasses(int viewPass, bool hadExtraPasses) {
  // The wrapped material goes first because its EndPasses may set states too, as
  // CMtlMultiFunctional does with the depth mode; restoring earlier would let it overwrite the
  // saved value.
  if (m_wrapped) m_wrapped->EndPasses(viewPass, hadExtraPasses);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  // The flags are read again here, so they must be the same as at Apply. A group whose flag was
  // cleared in between by SetParams would keep its override.
  const uint32_t flags = m_params.flags;
  using P = CMtlMaterialModifierParams;
  if (flags & P::kDepthMode) rs->SetDepthMode(m_saved.depthMode);
  if (flags & P::kColorWriteMask) rs->SetColorWriteMask(m_saved.colorWriteMask);
  if (flags & P::kBlendAndAlphaTest)
    rs->SetBlendMode(m_saved.blendMode, m_saved.alphaTest, m_saved.alphaReference);
  if (flags & P::kBlendFactor) rs->SetBlendFactor(m_saved.blendFactor);
  if (flags & P::kCullMode) rs->SetCullMode(m_saved.cullMode);
  if (flags & P::kDepthBias) {
    rs->SetDepthBias(m_saved.depthBias);
    rs->SetSlopeBias(m_saved.slopeDepthBias);
  }
}

uint32_t CMtlMaterialModifier::PassThrough(uint32_t value) {
  return m_wrapped ? m_wrapped->PassThrough(value) : value;
}

uint16_t CMtlMaterialModifier::GetTypeCode() const { return m_wrapped ? m_wrapped->GetTypeCode() : 0; }

uint32_t CMtlMaterialModifier::GetBlendMode() const {
  const uint32_t wrapped = m_wrapped ? m_wrapped->GetBlendMode() : m_blendMode;
  if (!(m_params.flags & CMtlMaterialModifierParams::kRenderList)) return wrapped;
  // With raiseOnly, a list mode of 2 over a wrapped 3 gives 3, and over a wrapped 0 gives 2.
  // Without it the list mode is taken even when it is smaller.
  if (m_params.raiseOnly && m_params.listBlendMode < wrapped) return wrapped;
  return m_params.listBlendMode;
}

uint32_t CMtlMaterialModifier::GetRenderLayers() const {
  return m_wrapped ? m_wrapped->GetRenderLayers() : 1;
}

// Hides the wrapped material's textures, so a CMtlMaterialShowMip placed around a modifier gets
// null here and turns to the texture parameter instead.
CDspTexture* CMtlMaterialModifier::GetTexture(uint32_t) const { return nullptr; }

void CMtlMaterialModifier::Describe(CDspMaterialDescription& description) const {
  if (m_wrapped) m_wrapped->Describe(description);
}

uint32_t CMtlMaterialModifier::Apply(CDspView* view, const CDspContext* context,
                                     const CDspMaterialDynamicData* data) {
  // Must come before the wrapped Apply, or the wrapped material's own states would be saved as the
  // ones to restore.
  SaveStates();
  const uint32_t bits = m_wrapped ? m_wrapped->Apply(view, context, data) : 0;
  ApplyOverrides();
  return bits;
}

void CMtlMaterialModifier::SaveStates() {
  const CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  // All groups are saved whatever the flags say; the flags matter when restoring.
  m_saved.depthMode = rs->GetDepthMode();
  m_saved.colorWriteMask = rs->GetColorWriteMask();
  m_saved.blendMode = rs->GetBlendMode();
  m_saved.alphaTest = rs->GetAlphaTestMode();
  m_saved.alphaReference = rs->GetAlphaReference();
  m_saved.blendFactor = rs->GetBlendFactor();
  m_saved.cullMode = rs->GetCullMode();
  m_saved.depthBias = rs->GetDepthBias();
  m_saved.slopeDepthBias = rs->GetSlopeBias();
}

void CMtlMaterialModifier::ApplyOverrides() {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  const CMtlMaterialModifierParams& p = m_params;
  using P = CMtlMaterialModifierParams;
  if (p.flags & P::kDepthMode) rs->SetDepthMode(int(p.depthMode));
  if (p.flags & P::kColorWriteMask) rs->SetColorWriteMask(p.colorWriteMask);
  if (p.flags & P::kBlendAndAlphaTest) rs->SetBlendMode(int(p.blendMode), int(p.alphaTest), p.alphaReference);
  if (p.flags & P::kBlendFactor) rs->SetBlendFactor(p.blendFactor);
  if (p.flags & P::kCullMode) rs->SetCullMode(int(p.cullMode));
  if (p.flags & P::kDepthBias) {
    // Added to what the wrapped material left in force: 0.25 there and 0.5 in the parameters give
    // 0.75. EndPasses sets the saved bias outright, so repeated draws do not add up.
    rs->SetDepthBias(rs->GetDepthBias() + p.depthBias);
    rs->SetSlopeBias(rs->GetSlopeBias() + p.slopeDepthBias);
  }
}
