/*
 * Holds the render-state handling and the geometry helpers that the planning previews share. A
 * derived Render calls BeginPass, binds its geometry, shaders and texture, draws, and then calls
 * EndPass. BeginPass compares the view's current pass with the preview's flags and notes in
 * m_marking whether it set up a stencil mark; EndPass reads that note to know what to restore, so
 * the two belong together on the same view.
 */
#include "game/game/tactical/CPlayerPreview.h"

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"

namespace Game::BK {

namespace {

// Render-state cache codes.
constexpr int kPreviewBlendOff = 0;
constexpr int kPreviewBlendAlpha = 5;  // source alpha, inverse source alpha, added
constexpr int kPreviewAlphaTestOff = 0, kPreviewAlphaTestGreater = 1;
constexpr int kPreviewDepthLessEqualNoWrite = 8;
constexpr int kPreviewStencilReplace = 2, kPreviewStencilKeep = 0;
constexpr int kPreviewStencilAlways = 7;
constexpr int kPreviewCullCounterClockwise = 2;
constexpr int kPreviewFilterLinear = 0;
constexpr int kPreviewAddressClamp = 1;
// The cache sets floor(reference × 255): half a step above keeps the reference at 64 exactly.
constexpr float kPreviewMarkReference = (float(CPlayerPreview::kMarkAlphaReference) + 0.5f) / 255.0f;

}  // namespace

// Segment 1 writes 2, 3, 5, 2, 5, 4. Indices are 16 bits wide and n segments reach vertex 2n + 1,
// so callers must keep n at 32767 or below.
bool CPlayerPreview::WriteRibbonIndices(CDspStdIndices& indices, uint32_t segments) {
  if (indices.GetCount() < segments * 6) return false;
  void* data = nullptr;
  if (!indices.Lock(&data) || !data) return false;
  auto* out = static_cast<uint16_t*>(data);
  for (uint32_t i = 0; i < segments; ++i) {
    const uint16_t a = uint16_t(2 * i);
    const uint16_t next[6] = {a, uint16_t(a + 1), uint16_t(a + 3), a, uint16_t(a + 3), uint16_t(a + 2)};
    for (uint16_t v : next) *out++ = v;
  }
  indices.Unlock();
  return true;
}

// A failed lookup is forced back to -1, so callers have one value to test for.
int CPlayerPreview::DeclarationOf(const CDspVertices& vertices) {
  int handle = -1;
  if (CDspMain* display = CDspMain::Get())
    if (!display->GetVertexDeclarationForFormat(vertices.GetFormat(), vertices.GetFormat(), &handle))
      handle = -1;
  return handle;
}

// The identity transform means that the vertices must already hold world positions. Without
// indices, the index buffer bound before stays in place.
void CPlayerPreview::BindGeometry(CDspView& view, int declaration, const CDspVertices& vertices,
                                  const CDspIndices* indices) {
  view.SetWorldTransform(CMatMatrix43());
  view.SetVertexDeclaration(declaration);
  view.SetVertexBuffer(0, vertices.GetHandle(), 0, vertices.GetStride());
  if (indices) view.SetIndexBuffer(indices->GetHandle());
}

// A negative entry in the row also falls back to sampler 0.
int CPlayerPreview::SamplerOf(const CDspGeneratedPixelShader& shader) {
  const int32_t* row = shader.GetCurrentRow();
  return row && row[1] >= 0 ? row[1] : 0;
}

void CPlayerPreview::BindTexture(const CDspGeneratedPixelShader& shader, CDspTexture* texture, bool clamp) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  const int stage = SamplerOf(shader);
  rs->SetTexture(stage, texture);
  rs->SetFilter(stage, kPreviewFilterLinear);
  if (clamp)
    rs->SetAddressMode(stage, kPreviewAddressClamp);
  else
    rs->ResetStage(stage);
}

// Leads from the world view's call to the preview's own override; a pass without a view draws
// nothing.
void CPlayerPreview::Render(const Game::CWorldViewPass& pass) {
  if (pass.view) Render(*pass.view, pass.context);
}

// Both false returns come before any state is set. Without a render-state cache the answer is the
// same, but no states are set.
bool CPlayerPreview::BeginPass(CDspView& view) {
  m_marking = false;
  if (!m_visible) return false;
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  const int pass = view.GetPass();
  if (pass != kStencilPass) {
    if (pass != (m_overlay ? kOverlayPass : kBlendedPass)) return false;
    if (rs) rs->SetBlendMode(kPreviewBlendAlpha, kPreviewAlphaTestOff, 0.0f);
  } else if (m_stencilMark) {
    // Noted for EndPass, which must bring the colour writes back.
    m_marking = true;
    if (rs) {
      rs->SetBlendMode(kPreviewBlendOff, kPreviewAlphaTestGreater, kPreviewMarkReference);
      rs->SetStencilOps(kPreviewStencilReplace, kPreviewStencilKeep, kPreviewStencilKeep);
      rs->SetStencilFunc(0, kPreviewStencilAlways);
      rs->SetColorWriteMask(0);
    }
  }
  if (rs) {
    rs->SetCullMode(m_cullMode);
    rs->SetDepthMode(kPreviewDepthLessEqualNoWrite);
  }
  return true;
}

void CPlayerPreview::EndPass(CDspView& view) {
  // The pass's own states bring its colour writes back.
  if (m_marking) view.SetPass(kStencilPass, true);
  m_marking = false;
  // Previews that cull counter-clockwise left this state as the pass had it, so the call is
  // skipped for them.
  if (m_cullMode != kPreviewCullCounterClockwise)
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetCullMode(kPreviewCullCounterClockwise);
}

}  // namespace Game::BK
