/*
 * Records one batch per video quad, with its textures, colour factors and blend mode, and draws
 * the batches of a layer on request. AddQuad copies the shifted corners into the vertex stream,
 * RenderLayer draws them from there, and ClearBatches empties list and stream together.
 * CollectLayers does not sort, so quads of one layer are drawn in the order they were added, and
 * the stream is unlocked through UnlockBuffers.
 */
#include "engine/ui/CUIDisplayVideoElement.h"

#include <algorithm>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/ui/CUIDisplay.h"

CUIDisplayVideoElement::CUIDisplayVideoElement(CUIDisplay* display)
    : CUIDisplayElement(display),
      m_vs(std::make_unique<CShdVS_RGBQuad>()),
      m_ps(std::make_unique<CShdPS_RGBQuad>()) {}

CUIDisplayVideoElement::~CUIDisplayVideoElement() = default;

void CUIDisplayVideoElement::AddQuad(CDspTexture* frame, CDspTexture* second, const CUIVideoVertex corners[4],
                                     const CMatVector4& add, const CMatVector4& multiply, uint32_t blendMode,
                                     uint8_t layerOffset, CUIPoint offset) {
  const uint8_t layer = uint8_t(GetLayer() + layerOffset);
  if (!m_stream.IsLocked()) m_stream.Lock(GetBufferIndex());
  // The batch is recorded even when the stream could not be locked. Its count then stays 0: it
  // still marks its layer in CollectLayers, but RenderLayer passes over it.
  m_batches.push_back({frame, second, add, multiply, blendMode, m_stream.GetCount(), 0, layer});
  if (!m_stream.IsLocked()) return;
  for (int i = 0; i < 4; ++i) {
    CUIVideoVertex v = corners[i];
    v.x += float(offset.x);
    v.y += float(offset.y);
    if (m_stream.Append(v)) ++m_batches.back().count;
  }
}

uint8_t CUIDisplayVideoElement::CollectLayers(bool used[256]) {
  uint8_t highest = 0;
  for (const CUIVideoQuadBatch& batch : m_batches) {
    used[batch.layer] = true;
    highest = std::max(highest, batch.layer);
  }
  return highest;
}

void CUIDisplayVideoElement::RenderLayer(uint8_t layer, const CMatVector4&, const CMatVector4& unit) {
  CDspMain* display = CDspMain::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vertexState = CDspVertexStateDX9::Get();
  if (!display || !rs || !vertexState) return;
  bool first = true;
  for (const CUIVideoQuadBatch& batch : m_batches) {
    if (batch.layer != layer) continue;
    if (first) display->SetVertexDeclaration(m_stream.GetDeclaration());
    first = false;
    // Quads past the stream's room stored no corners and draw nothing.
    if (batch.count < 4) continue;
    // A texture that failed to load counts as a missing one.
    CDspTexture* frame = batch.frame && UIDrawableTexture(batch.frame) ? batch.frame : nullptr;
    CDspTexture* second = batch.second && UIDrawableTexture(batch.second) ? batch.second : nullptr;
    rs->SetColorWriteMask(0xF);
    m_vs->Select(0);
    m_ps->Apply(0, nullptr);
    rs->SetBlendMode(int(batch.blendMode), 0, 0.5f);
    // Without a second texture each component of add is raised by 1, so (0, 0, 0, 0) is sent as
    // (1, 1, 1, 1).
    const CMatVector4 add =
        second ? batch.add : CMatVector4{batch.add.x + 1, batch.add.y + 1, batch.add.z + 1, batch.add.w + 1};
    // A missing frame is signalled by 10 in the first three components; the fourth stays 0 either
    // way.
    const CMatVector4 white = frame ? CMatVector4{0, 0, 0, 0} : CMatVector4{10, 10, 10, 0};
    rs->SetPixelConstants(&add.x, 0, 1);
    rs->SetPixelConstants(&batch.multiply.x, 1, 1);
    rs->SetPixelConstants(&white.x, 2, 1);
    vertexState->SetConstants(&unit.x, 0, 1);
    // Both stages are set for each batch, null included, so that no texture of an earlier draw
    // stays bound.
    for (int stage = 0; stage < 2; ++stage) {
      rs->SetFilter(stage, 0);
      rs->SetAddressMode(stage, 1);
      rs->SetTexture(stage, stage == 0 ? frame : second);
    }
    // The buffer index must still be the one AddQuad locked with, since it picks the set to draw
    // from.
    DrawQuads(m_stream.GetSet(GetBufferIndex())->GetHandle(), batch.first, batch.count, 20);
  }
}

void CUIDisplayVideoElement::UnlockBuffers() { m_stream.Unlock(); }

void CUIDisplayVideoElement::ClearBatches() {
  m_batches.clear();
  m_stream.Reset();
}
