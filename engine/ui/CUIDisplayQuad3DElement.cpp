/*
 * Gathers quads into batches over one vertex stream and draws them layer by layer. AddQuad locks
 * the stream when a batch needs it and appends the corners; CollectLayers then sorts the batches
 * and unlocks the stream, RenderLayer draws those of one layer, and ClearBatches empties list and
 * stream for the next round. A batch knows its vertices by first and count, so sorting moves no
 * vertex data.
 */
#include "engine/ui/CUIDisplayQuad3DElement.h"

#include <algorithm>

#include "code_shared/base/CMatMatrix22.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/ui/CUIDisplay.h"

CUIDisplayQuad3DElement::CUIDisplayQuad3DElement(CUIDisplay* display)
    : CUIDisplayElement(display),
      m_vs(std::make_unique<CShdVS_TextureQuad3D_Standard>()),
      m_monoVS(std::make_unique<CShdVS_TextureQuad3D_MonoColor>()),
      m_ps(std::make_unique<CShdPS_TextureQuad3D_Standard>()),
      m_monoPS(std::make_unique<CShdPS_TextureQuad3D_MonoColor>()) {}

CUIDisplayQuad3DElement::~CUIDisplayQuad3DElement() = default;

void CUIDisplayQuad3DElement::AddQuad(CDspTexture* texture, const CUITextureVertex3D corners[4],
                                      uint8_t blend, uint8_t layerOffset) {
  // The sum wraps at 8 bits: layer 250 with offset 10 becomes layer 4.
  const uint8_t layer = uint8_t(GetLayer() + layerOffset);
  CUIQuad3DBatch* batch = nullptr;
  if (!m_batches.empty()) {
    CUIQuad3DBatch& last = m_batches.back();
    // Only the latest batch may grow, because a batch's vertices must be contiguous in the stream.
    if (last.texture == texture && (!texture || UITextureHandle(last.texture) == UITextureHandle(texture)) &&
        last.blend == blend && last.layer == layer)
      batch = &last;
  }
  if (!batch) {
    // If the lock fails, the quad is dropped before a batch is recorded for it.
    if (!m_stream.IsLocked() && !m_stream.Lock(GetBufferIndex())) return;
    m_batches.push_back({texture, m_stream.GetCount(), 0, blend, layer});
    batch = &m_batches.back();
  }
  // A quad that would join an existing batch after the stream was unlocked ends here and adds
  // nothing.
  if (!m_stream.IsLocked()) return;
  for (int i = 0; i < 4; ++i)
    if (m_stream.Append(corners[i])) ++batch->count;
}

void CUIDisplayQuad3DElement::AddScreenQuad(CDspTexture* texture, const CUIFloatRect& p, const CUIRect& t,
                                            uint32_t colour, uint8_t blend, uint8_t layerOffset,
                                            CUIPoint pivot, float angle) {
  const CMatMatrix22 rotation = CMatMatrix22::FromRotation(angle);
  const float px = pivot.x, py = pivot.y;
  const float xs[4] = {p.left, p.right, p.left, p.right}, ys[4] = {p.top, p.top, p.bottom, p.bottom};
  const float us[4] = {float(t.left), float(t.right), float(t.left), float(t.right)};
  const float vs[4] = {float(t.top), float(t.top), float(t.bottom), float(t.bottom)};
  CUITextureVertex3D corners[4];
  for (int i = 0; i < 4; ++i) {
    // The texture window turns, not the quad: each texel corner is taken relative to the pivot,
    // rotated and moved back. With pivot (32, 32), corner (0, 0) is rotated as (-32, -32).
    const CMatVector2 turned = TransformVector2(rotation, {us[i] - px, vs[i] - py});
    corners[i] = {xs[i], ys[i], 1.0f, colour, colour, turned.x + px, turned.y + py};
  }
  AddQuad(texture, corners, blend, layerOffset);
}

uint8_t CUIDisplayQuad3DElement::CollectLayers(bool used[256]) {
  // The stable sort keeps the order of adding only among batches equal in layer, texture and
  // blend. Quads of different textures in one layer may change order, so an overlap that matters
  // needs separate layers.
  std::stable_sort(m_batches.begin(), m_batches.end(), [](const CUIQuad3DBatch& a, const CUIQuad3DBatch& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (UITextureHandle(a.texture) != UITextureHandle(b.texture))
      return UITextureHandle(a.texture) < UITextureHandle(b.texture);
    return a.blend < b.blend;
  });
  m_stream.Unlock();
  uint8_t highest = 0;
  for (const CUIQuad3DBatch& batch : m_batches) {
    used[batch.layer] = true;
    highest = std::max(highest, batch.layer);
  }
  return highest;
}

void CUIDisplayQuad3DElement::RenderLayer(uint8_t layer, const CMatVector4&, const CMatVector4& unit) {
  CDspMain* display = CDspMain::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vertexState = CDspVertexStateDX9::Get();
  if (!display || !rs || !vertexState) return;
  bool first = true;
  for (const CUIQuad3DBatch& batch : m_batches) {
    if (batch.layer != layer) continue;
    if (first) display->SetVertexDeclaration(m_stream.GetDeclaration());
    first = false;
    // A texture that failed to load has no size to scale by: its batch draws nothing.
    if (batch.count < 4 || (batch.texture && !UIDrawableTexture(batch.texture))) continue;
    // Any nonzero blend selects the same state here, though AddQuad and the sort still keep
    // different values apart.
    rs->SetColorWriteMask(batch.blend ? 0xE : 0xF);
    rs->SetBlendMode(batch.blend ? 5 : 0, 0, 0.0f);
    if (batch.texture) {
      m_vs->Select(0);
      vertexState->SetConstants(&unit.x, 0, 1);
      const CDspTextureDescription& d = batch.texture->GetDescription();
      // Corners carry texels, so the shader is given the reciprocal size: 1/512 and 1/256 for a
      // 512 by 256 texture.
      const float scale[4] = {1.0f / float(d.width), 1.0f / float(d.height), 0.0f, 0.0f};
      vertexState->SetConstants(scale, 1, 1);
      m_ps->Apply(0, nullptr);
      rs->SetFilter(0, 0);
      rs->SetAddressMode(0, 1);
      rs->SetTexture(0, batch.texture);
    } else {
      m_monoVS->Select(0);
      vertexState->SetConstants(&unit.x, 0, 1);
      m_monoPS->Apply(0, nullptr);
    }
    DrawQuads(m_stream.GetSet(GetBufferIndex())->GetHandle(), batch.first, batch.count, 28);
  }
}

void CUIDisplayQuad3DElement::UnlockBuffers() { m_stream.Unlock(); }

void CUIDisplayQuad3DElement::ClearBatches() {
  m_batches.clear();
  m_stream.Reset();
}
