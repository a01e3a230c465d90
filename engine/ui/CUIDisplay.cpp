/*
 * Collects the interface's rectangles, glyphs and lines as vertices during a frame and draws them
 * in one go at its end. Draw calls look up the last batch of their kind, reserve vertices in that
 * kind's stream and raise the batch's count; a change of key starts a new batch. Flush then closes
 * the streams, sorts the batches by layer and texture, draws layer by layer, resets the per-frame
 * state and switches to the other buffer set. Layer, alpha and the open runs are shared by all
 * draw calls, so their effect depends on call order within the frame.
 */
#include "engine/ui/CUIDisplay.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CMatMatrix22.h"
#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/ui/CUIDisplayElement.h"

namespace {

constexpr int kBlendAlpha = 5;  // add, source alpha, inverse source alpha
constexpr int kDepthAlwaysNoWrite = 6;
// The lowest bit is alpha: 0xE leaves the target's alpha as it was, 0xF overwrites it too.
constexpr uint32_t kWriteRGB = 0xE, kWriteRGBA = 0xF;

void SetVertexConstant(uint32_t reg, const CMatVector4& value) {
  if (CDspVertexStateDX9* state = CDspVertexStateDX9::Get()) state->SetConstants(&value.x, reg, 1);
}

// Blend flag set: alpha blending without alpha writes; clear: opaque with alpha writes.
void SetQuadBlend(CDspRenderStateDX9* rs, uint8_t blend) {
  rs->SetColorWriteMask(blend ? kWriteRGB : kWriteRGBA);
  rs->SetBlendMode(blend ? kBlendAlpha : 0, 0, 0.0f);
}

// Source rectangles are stored as 16-bit texel counts. For a coordinate read as a fraction of
// 32767.5, this factor gives texel / size: texel 64 of a 256 wide texture becomes 64 / 32767.5 *
// 32767.5 / 256 = 0.25. Width and height must not be zero, so callers test UIDrawableTexture
// first.
CMatVector4 TexelScale(const CDspTexture* texture) {
  const CDspTextureDescription& d = texture->GetDescription();
  return {32767.5f / float(d.width), 32767.5f / float(d.height), 0.0f, 0.0f};
}

}  // namespace

// The size test keeps TexelScale from dividing by zero; null is accepted and gives false.
bool UIDrawableTexture(const CDspTexture* texture) {
  return texture && texture->GetHandle() >= 0 && texture->GetDescription().width > 0 &&
         texture->GetDescription().height > 0;
}

CUIDisplay::CUIDisplay(uint16_t glyphQuads, uint16_t imageQuads, uint16_t lines, uint16_t /*unused*/) {
  // One index buffer serves images and glyphs, so it is sized for the larger of the two and capped
  // at kMaxQuads. With 20000 glyph quads and 3000 image quads the limit is 10922: the glyph stream
  // gets 43688 vertices, the image stream 12000.
  m_quadLimit = std::min<uint32_t>(std::max(glyphQuads, imageQuads), kMaxQuads);
  m_images =
      std::make_unique<CUIVertexStream<CUITextureVertices>>(4 * std::min<uint32_t>(imageQuads, m_quadLimit));
  m_imageVS = std::make_unique<CShdVS_TextureQuad_Standard>();
  m_monoVS = std::make_unique<CShdVS_TextureQuad_MonoColor>();
  m_imagePS = std::make_unique<CShdPS_TextureQuad_Standard>();
  m_monoPS = std::make_unique<CShdPS_TextureQuad_MonoColor>();
  m_glyphs =
      std::make_unique<CUIVertexStream<CUIFontVertices>>(4 * std::min<uint32_t>(glyphQuads, m_quadLimit));
  m_fontVS = std::make_unique<CShdVS_Font>();
  m_fontPS = std::make_unique<CShdPS_Font>();
  // Lines are drawn without indices, so the quad limit does not apply to them; each takes two
  // vertices.
  m_lines = std::make_unique<CUIVertexStream<CUILineVertices>>(2u * lines);
  m_lineVS = std::make_unique<CShdVS_Line>();
  m_linePS = std::make_unique<CShdPS_Line>();
  // The indices are written once here and never change. Batches reuse them from the start by
  // moving the stream offset instead.
  m_indices = std::make_unique<CDspStdIndices>(m_quadLimit * 6, 0);
  void* data = nullptr;
  if (m_quadLimit > 0 && m_indices->Lock(&data) && data) {
    uint16_t* out = static_cast<uint16_t*>(data);
    for (uint32_t k = 0; k < m_quadLimit; ++k) {
      const uint16_t base = uint16_t(4 * k);
      // Corners come as top-left, top-right, bottom-left, bottom-right, and the two triangles
      // share the top-right to bottom-left diagonal. Quad 2 has base 8 and gets 8, 9, 10 and 9,
      // 11, 10. Code that fills quads must keep this corner order.
      const uint16_t quad[6] = {base,
                                uint16_t(base + 1),
                                uint16_t(base + 2),
                                uint16_t(base + 1),
                                uint16_t(base + 3),
                                uint16_t(base + 2)};
      std::copy(quad, quad + 6, out + 6 * k);
    }
    m_indices->Unlock();
  }
}

CUIDisplay::~CUIDisplay() {
  // Elements are held by plain pointer and not owned, so they are told to detach rather than
  // deleted.
  for (CUIDisplayElement* element : m_elements) element->Detach();
}

void CUIDisplay::BeginFrame() {
  m_images->Reset();
  m_glyphs->Reset();
  m_lines->Reset();
  m_imageBatches.clear();
  m_glyphBatches.clear();
  m_lineBatches.clear();
  // The runs point into the batch vectors just cleared and must be closed with them, or the next
  // inline draw would write through a stale pointer.
  m_imageRun = {};
  m_glyphRun = {};
  m_lineRun = {};
  for (CUIDisplayElement* element : m_elements) element->ClearBatches();
  m_enabled = true;
}

// The batches and their counts stay intact for Flush; just the means of adding to them are taken
// away.
void CUIDisplay::EndDrawing() {
  m_enabled = false;
  // Clearing m_enabled alone would not stop drawing: the inline paths of DrawImage, DrawGlyph and
  // DrawLine test the run and not the flag. Closing the runs sends them to the slower functions,
  // which do check it.
  m_imageRun = {};
  m_glyphRun = {};
  m_lineRun = {};
  m_images->Unlock();
  m_glyphs->Unlock();
  m_lines->Unlock();
  for (CUIDisplayElement* element : m_elements) element->UnlockBuffers();
}

// Open runs need no closing here, since their key holds the layer with the offset added and a draw
// on another layer no longer matches.
void CUIDisplay::SetLayer(uint8_t layer) {
  m_layer = layer;
  for (CUIDisplayElement* element : m_elements) element->SetLayer(layer);
}

// Null and an element already present are ignored. The order of adding is the order in which
// elements draw within a layer.
void CUIDisplay::AddElement(CUIDisplayElement* element) {
  if (element && std::find(m_elements.begin(), m_elements.end(), element) == m_elements.end())
    m_elements.push_back(element);
}

void CUIDisplay::RemoveElement(CUIDisplayElement* element) {
  m_elements.erase(std::remove(m_elements.begin(), m_elements.end(), element), m_elements.end());
}

// Type 1 runs from top to bottom, type 2 from left to right, type 3 gives the second colour to the
// top-right and bottom-left corners, and type 4 blends from top-left to bottom-right. Other types
// are plain. The display alpha is not applied here.
uint32_t CUIDisplay::GetGradientColor(const CUITextColor& colour, int corner) {
  switch (colour.type) {
    case 0:
      return colour.first;
    case 1:
      return corner < 2 ? colour.first : colour.second;
    case 2:
      return (corner & 1) ? colour.second : colour.first;
    case 3:
      return (corner == 1 || corner == 2) ? colour.second : colour.first;
    case 4: {
      // The two weights of a channel add up to 255, so a result never carries into the next byte.
      // At the top-right corner, channel values 100 and 200 give (100 * 127 + 200 * 128) / 255 =
      // 150.
      static constexpr uint32_t kWeights[4] = {0, 128, 128, 255};
      const uint32_t w = kWeights[corner & 3];
      uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (colour.first >> shift) & 0xFF, b = (colour.second >> shift) & 0xFF;
        result |= ((a * (255 - w) + b * w) / 255) << shift;
      }
      return result;
    }
    default:
      return colour.first;
  }
}

void CUIDisplay::GradientCornerColours(const CUITextColor& colour, uint32_t out[4]) const {
  // Types outside 1 to 4 have one colour at all corners, so the alpha is scaled once.
  if (colour.type == 0 || colour.type > 4 || colour.type < 0) {
    out[0] = out[1] = out[2] = out[3] = ScaleAlpha(colour.first);
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = ScaleAlpha(GetGradientColor(colour, i));
}

uint32_t CUIDisplay::ScaleAlphaBy(uint32_t colour, float factor) {
  const float alpha = float(colour >> 24) * factor;
  // Converting a non-finite or out-of-range float to an integer is undefined, hence the test and
  // clamp before the cast. Top byte 255 at factor 0.5 is 127.5 and becomes 127.
  const uint32_t scaled = std::isfinite(alpha) ? uint32_t(std::clamp(alpha, 0.0f, 255.0f)) : 0u;
  return (colour & 0x00FFFFFFu) | scaled << 24;
}

// Looks at the last batch alone, because a batch must be one unbroken stretch of the stream and
// the last is the one that can still grow. Textures drawn in the order A, B, A thus make three
// batches. Null means the stream could not be locked, and then no batch is added.
CUIImageBatch* CUIDisplay::FindImageBatch(CDspTexture* texture, uint8_t blend, uint8_t layerOffset) {
  // The sum wraps at 256: layer 250 with offset 10 lands on layer 4.
  const uint8_t layer = uint8_t(m_layer + layerOffset);
  if (!m_imageBatches.empty()) {
    CUIImageBatch& last = m_imageBatches.back();
    if (last.texture == texture && (!texture || UITextureHandle(last.texture) == UITextureHandle(texture)) &&
        last.blend == blend && last.layer == layer) {
      m_imageRun = {true, texture, blend, layer, &last};
      return &last;
    }
  }
  if (!m_images->IsLocked() && !m_images->Lock(m_bufferIndex)) return nullptr;
  m_imageBatches.push_back({texture, m_images->GetCount(), 0, blend, layer});
  RaiseHighest(layer);
  // Adding to the vector may move its batches, so the run is pointed at the new one at once. A
  // batch pointer must not be kept across a later push.
  m_imageRun = {true, texture, blend, layer, &m_imageBatches.back()};
  return &m_imageBatches.back();
}

CUIGlyphBatch* CUIDisplay::FindGlyphBatch(CDspTexture* texture, uint8_t layerOffset) {
  const uint8_t layer = uint8_t(m_layer + layerOffset);
  if (!m_glyphBatches.empty()) {
    CUIGlyphBatch& last = m_glyphBatches.back();
    // Handles are compared, not pointers, so different texture objects with the same handle share
    // a batch. The run is left to the caller, DrawGlyphStartingRun.
    if (UITextureHandle(last.texture) == UITextureHandle(texture) && last.layer == layer) return &last;
  }
  if (!m_glyphs->IsLocked() && !m_glyphs->Lock(m_bufferIndex)) return nullptr;
  m_glyphBatches.push_back({texture, m_glyphs->GetCount(), 0, 1, layer});
  RaiseHighest(layer);
  return &m_glyphBatches.back();
}

CUILineBatch* CUIDisplay::FindLineBatch(uint8_t layerOffset) {
  const uint8_t layer = uint8_t(m_layer + layerOffset);
  if (m_lineBatches.empty() || m_lineBatches.back().layer != layer) {
    if (!m_lines->IsLocked() && !m_lines->Lock(m_bufferIndex)) return nullptr;
    m_lineBatches.push_back({m_lines->GetCount(), 0, layer});
    RaiseHighest(layer);
  }
  // Null texture and blend 0 are the fixed key DrawLine asks for; other values here would keep
  // lines off the inline path.
  m_lineRun = {true, nullptr, 0, layer, &m_lineBatches.back()};
  return &m_lineBatches.back();
}

// Takes corners as they are, without a size test, so rotated quads pass. Offset and display alpha
// are applied here, and callers must hand over colours not yet scaled.
void CUIDisplay::AddQuad(uint8_t blend, uint8_t layerOffset, CDspTexture* texture,
                         const CUITextureVertex corners[4], CUIPoint offset) {
  if (!m_enabled) return;
  CUIImageBatch* batch = FindImageBatch(texture, blend, layerOffset);
  if (!batch) return;
  CUITextureVertex* v = m_images->Reserve(4);
  if (!v) return;  // the stream is full: the rest of the frame is dropped
  for (int i = 0; i < 4; ++i) {
    v[i] = corners[i];
    v[i].x = int16_t(v[i].x + offset.x);
    v[i].y = int16_t(v[i].y + offset.y);
    v[i].colour = ScaleAlpha(v[i].colour);
  }
  // Counted after the reservation succeeded. If the stream was full, a newly started batch stays
  // at zero and is skipped when drawing.
  batch->count += 4;
}

void CUIDisplay::DrawImageGradient(const CUIRect& d, CDspTexture* texture, const CUIRect& s,
                                   const CUITextColor& colour, uint8_t blend, uint8_t layerOffset,
                                   CUIPoint offset) {
  // Sizes are judged as 16-bit values: empty and inverted rectangles draw nothing, and neither
  // does one spanning -20000 to 20000, whose width of 40000 wraps to -25536. DrawImage makes the
  // same test inline.
  if (!m_enabled || int16_t(d.right - d.left) <= 0 || int16_t(d.bottom - d.top) <= 0) return;
  CUIImageBatch* batch = FindImageBatch(texture, blend, layerOffset);
  if (!batch) return;
  CUITextureVertex* v = m_images->Reserve(4);
  if (!v) return;
  uint32_t c[4];
  CornerColours(colour, c);
  WriteImage(v, d, s, offset, c[0], c[1], c[2], c[3]);
  batch->count += 4;
}

void CUIDisplay::DrawImageRotated(const CUIRect& dest, CDspTexture* texture, const CUIRect& s,
                                  const CUITextColor& colour, float angle, uint8_t layerOffset,
                                  CUIPoint offset) {
  if (!m_enabled) return;
  // The offset goes in before the centre is taken, which is why AddQuad receives an empty one
  // below.
  const int left = dest.left + offset.x, right = dest.right + offset.x;
  const int top = dest.top + offset.y, bottom = dest.bottom + offset.y;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  const float hw = float(right - left) * 0.5f, hh = float(bottom - top) * 0.5f;
  const CMatMatrix22 rotation = CMatMatrix22::FromRotation(angle);
  const CMatVector2 offsets[4] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
  const int16_t us[4] = {s.left, s.right, s.left, s.right}, vs[4] = {s.top, s.top, s.bottom, s.bottom};
  CUITextureVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    const CMatVector2 r = TransformVector2(rotation, offsets[i]);
    // A non-finite angle gives no usable corner: the quad collapses onto its centre.
    const int dx = std::isfinite(r.x) ? int(std::clamp(r.x, -32768.0f, 32767.0f)) : 0;
    const int dy = std::isfinite(r.y) ? int(std::clamp(r.y, -32768.0f, 32767.0f)) : 0;
    // The raw gradient colour is used because AddQuad scales the alpha; scaling here as well would
    // fade the quad twice.
    corners[i] = {int16_t(cx + dx), int16_t(cy + dy), GetGradientColor(colour, i), us[i], vs[i]};
  }
  AddQuad(1, layerOffset, texture, corners, {});
}

// Besides the first glyph of a run, gradient glyphs and those drawn with a display alpha other
// than 1 come through here each time. They still extend the last batch when page and layer match.
void CUIDisplay::DrawGlyphStartingRun(CDspTexture* page, const CUIRect& d, const CUIRect& s,
                                      const CUITextColor& colour, uint32_t mask, uint8_t layerOffset) {
  if (!m_enabled) return;
  CUIGlyphBatch* batch = GlyphBatchFor(page, layerOffset);
  if (!batch) return;
  // Blend 1 matches the key DrawGlyph tests with. FindGlyphBatch is not called when the last batch
  // fits, so the run has to be set here.
  m_glyphRun = {true, page, 1, uint8_t(m_layer + layerOffset), batch};
  CUIFontVertex* v = m_glyphs->Reserve(4);
  if (!v) return;  // the stream is full: the rest of the frame is dropped
  uint32_t c[4];
  CornerColours(colour, c);
  WriteGlyph(v, d, s, c[0], c[1], c[2], c[3], mask);
  batch->count += 4;
}

void CUIDisplay::DrawLineStartingRun(const CUILineVertex& a, const CUILineVertex& b, CUIPoint offset,
                                     uint8_t layerOffset) {
  if (!m_enabled) return;
  CUILineBatch* batch = FindLineBatch(layerOffset);
  if (!batch) return;
  CUILineVertex* v = m_lines->Reserve(2);
  if (!v) return;
  v[0] = {int16_t(a.x + offset.x), int16_t(a.y + offset.y), ScaleAlpha(a.colour)};
  v[1] = {int16_t(b.x + offset.x), int16_t(b.y + offset.y), ScaleAlpha(b.colour)};
  batch->count += 2;
}

// The cursor next carries over from layer to layer. It works because the batches are sorted by
// layer and Flush visits each used layer in rising order; a skipped layer would leave the cursor
// stuck in front of its batches.
void CUIDisplay::DrawLayerImages(uint8_t layer, size_t& next, const CMatVector4& pixel) {
  CDspMain* display = CDspMain::Get();
  CDspBuffer* buffers = CDspBuffer::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  bool first = true;
  for (; next < m_imageBatches.size() && m_imageBatches[next].layer == layer; ++next) {
    const CUIImageBatch& batch = m_imageBatches[next];
    // Set again for each layer, since the glyphs and lines of the layer before bind their own
    // declarations.
    if (first) display->SetVertexDeclaration(m_images->GetDeclaration());
    first = false;
    // A texture that failed to load has no size to scale by: its batch draws nothing.
    if (batch.count < 4 || (batch.texture && !UIDrawableTexture(batch.texture))) continue;
    SetQuadBlend(rs, batch.blend);
    // An image vertex takes 12 bytes. Moving the stream start to the batch lets the shared indices
    // begin at 0 for every batch.
    buffers->SetStreamSource(m_images->GetSet(m_bufferIndex)->GetHandle(), 0, batch.first * 12, 0);
    if (batch.texture) {
      m_imagePS->Apply(0, nullptr);
      m_imageVS->Select(0);
      SetVertexConstant(0, pixel);
      rs->SetFilter(0, 0);
      rs->SetAddressMode(0, 1);
      SetVertexConstant(1, TexelScale(batch.texture));
      rs->SetTexture(0, batch.texture);
    } else {
      m_monoVS->Select(0);
      SetVertexConstant(0, pixel);
      m_monoPS->Apply(0, nullptr);
    }
    // Four vertices make two triangles, so the triangle count is half the vertex count: 3 quads
    // are 12 vertices and 6 triangles.
    display->DrawIndexed(batch.count, batch.count / 2, 0, 0, 0, 0);
  }
}

void CUIDisplay::DrawLayerGlyphs(uint8_t layer, size_t& next, const CMatVector4& pixel) {
  if (m_glyphBatches.empty()) return;
  CDspMain* display = CDspMain::Get();
  CDspBuffer* buffers = CDspBuffer::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  bool first = true;
  for (; next < m_glyphBatches.size() && m_glyphBatches[next].layer == layer; ++next) {
    const CUIGlyphBatch& batch = m_glyphBatches[next];
    // State common to glyphs is set once per layer, as images and lines in between change it; page
    // and texel scale vary by batch.
    if (first) {
      m_fontPS->Apply(0, nullptr);
      rs->SetBlendMode(kBlendAlpha, 1, 0.0f);
      display->SetVertexDeclaration(m_glyphs->GetDeclaration());
      m_fontVS->Select(0);
      SetVertexConstant(0, pixel);
      rs->SetFilter(0, 1);
      rs->SetAddressMode(0, 1);
      first = false;
    }
    if (batch.count < 4 || !UIDrawableTexture(batch.texture)) continue;
    // A glyph vertex takes 16 bytes, as it also carries the channel mask.
    buffers->SetStreamSource(m_glyphs->GetSet(m_bufferIndex)->GetHandle(), 0, batch.first * 16, 0);
    rs->SetTexture(0, batch.texture);
    SetVertexConstant(1, TexelScale(batch.texture));
    display->DrawIndexed(batch.count, batch.count / 2, 0, 0, 0, 0);
  }
}

void CUIDisplay::DrawLayerLines(uint8_t layer, size_t& next, const CMatVector4& lines) {
  CDspMain* display = CDspMain::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  bool first = true;
  for (; next < m_lineBatches.size() && m_lineBatches[next].layer == layer; ++next) {
    const CUILineBatch& batch = m_lineBatches[next];
    if (first) {
      display->SetVertexDeclaration(m_lines->GetDeclaration());
      m_lineVS->Select(0);
      SetVertexConstant(0, lines);
      rs->SetBlendMode(kBlendAlpha, 0, 0.0f);
      m_linePS->Apply(0, nullptr);
      CDspBuffer::Get()->SetStreamSource(m_lines->GetSet(m_bufferIndex)->GetHandle(), 0, 0, 0);
      first = false;
    }
    // Lines keep the stream at offset 0 and pass the batch's first vertex to the draw instead, so
    // one stream binding serves the whole layer.
    if (batch.count >= 2) display->Draw(batch.count / 2, batch.first, 2);
  }
}

void CUIDisplay::Flush(float width, float height) {
  CDspMain* display = CDspMain::Get();
  CDspBuffer* buffers = CDspBuffer::Get();
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  // Must come first: the buffers have to be unlocked before they are drawn from, and the runs
  // closed before sorting moves the batches they point to.
  EndDrawing();
  // A minimised window has no target to draw into: the frame is dropped, the protocol goes on.
  const bool drawable = display && buffers && rs && width > 0.0f && height > 0.0f;
  if (drawable) {
    buffers->SetIndices(m_indices->GetHandle());
    rs->SetCullMode(0);
    rs->SetColorWriteMask(kWriteRGB);
    rs->SetDepthMode(kDepthAlwaysNoWrite);
    // The scale is 2 * 32767.5 / size, so a position read as a fraction of 32767.5 ends up in
    // -1..1 with y pointing down. The extra 1 / width and 1 / height shift quads by half a pixel,
    // which lines up texels with pixels in Direct3D 9. Lines go without the shift.
    const CMatVector4 pixel{65535.0f / width, -65535.0f / height, -1.0f - 1.0f / width, 1.0f + 1.0f / height};
    const CMatVector4 lines{65535.0f / width, -65535.0f / height, -1.0f, 1.0f};
    // Maps 0..1 across the target instead of pixels, for the elements.
    const CMatVector4 unit{2.0f, -2.0f, -1.0f, 1.0f};

    bool used[256] = {};
    uint8_t highest = m_highest;
    for (CUIDisplayElement* element : m_elements) highest = std::max(highest, element->CollectLayers(used));
    auto key = [](CDspTexture* texture, uint8_t layer, uint8_t blend) {
      // Layer in the top byte, handle above the lowest byte, blend in the lowest bit: layer 2,
      // handle 5, blended is 0x0200000000000501. Within a layer images are therefore drawn in
      // order of texture, not of calls, and overlapping images of different textures need separate
      // layers for a fixed order. The stable sort keeps call order for equal keys.
      return uint64_t(layer) << 56 | uint64_t(UITextureHandle(texture)) << 8 | uint64_t(blend != 0);
    };
    std::stable_sort(m_imageBatches.begin(), m_imageBatches.end(),
                     [&](const CUIImageBatch& a, const CUIImageBatch& b) {
                       return key(a.texture, a.layer, a.blend) < key(b.texture, b.layer, b.blend);
                     });
    std::stable_sort(m_glyphBatches.begin(), m_glyphBatches.end(),
                     [&](const CUIGlyphBatch& a, const CUIGlyphBatch& b) {
                       return key(a.texture, a.layer, a.blend) < key(b.texture, b.layer, b.blend);
                     });
    std::stable_sort(m_lineBatches.begin(), m_lineBatches.end(),
                     [](const CUILineBatch& a, const CUILineBatch& b) { return a.layer < b.layer; });
    for (const CUIImageBatch& b : m_imageBatches) used[b.layer] = true;
    for (const CUIGlyphBatch& b : m_glyphBatches) used[b.layer] = true;
    for (const CUILineBatch& b : m_lineBatches) used[b.layer] = true;

    size_t nextImage = 0, nextGlyph = 0, nextLine = 0;
    // The counter is an int because highest can be 255, which a uint8_t counter could never
    // exceed.
    for (int layer = 0; layer <= highest; ++layer) {
      if (!used[layer]) continue;
      // Within a layer, elements lie at the bottom, followed by images, glyphs and lines on top.
      for (CUIDisplayElement* element : m_elements) element->RenderLayer(uint8_t(layer), pixel, unit);
      DrawLayerImages(uint8_t(layer), nextImage, pixel);
      DrawLayerGlyphs(uint8_t(layer), nextGlyph, pixel);
      DrawLayerLines(uint8_t(layer), nextLine, lines);
    }
  }
  // Runs for a dropped frame too, otherwise its vertices would stay in the streams and add to the
  // next frame's.
  BeginFrame();
  if (drawable) {
    buffers->ClearIndices();
    buffers->ClearStreamSource(0);
    display->ClearVertexShader();
    display->ClearPixelShader();
    // The caches must not believe the cleared shaders and textures are still bound.
    if (CDspVertexStateDX9* vertexState = CDspVertexStateDX9::Get()) vertexState->Reset();
    rs->ForgetPixelShaderAndTextures(4);
    if (CDspTextures* textures = CDspTextures::Get())
      for (int stage = 0; stage < 4; ++stage) textures->SetTexture(stage, -1);
  }
  // Switches between sets 0 and 1, so the next frame does not fill the buffers just drawn from. It
  // has to follow the drawing, which binds the set by this index, and elements must be given the
  // same index.
  m_bufferIndex = 1 - m_bufferIndex;
  // Layer and alpha start afresh, so what the last caller left set does not reach the next frame.
  m_layer = m_highest = 0;
  m_alpha = 1.0f;
  for (CUIDisplayElement* element : m_elements) {
    element->SetBufferIndex(m_bufferIndex);
    element->SetLayer(0);
  }
}
