// The immediate-mode renderer of the whole interface: drawing calls append vertices to dynamic buffers
// and extend or start batches; Flush draws everything once a frame over the finished world image, layer
// by layer, with the plugged-in display elements first in each layer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIRect.h"
#include "engine/ui/CUITextColor.h"
#include "engine/ui/CUIVertexStream.h"

class CUIDisplayElement;
class CShdVS_TextureQuad_Standard;
class CShdVS_TextureQuad_MonoColor;
class CShdPS_TextureQuad_Standard;
class CShdPS_TextureQuad_MonoColor;
class CShdVS_Font;
class CShdPS_Font;
class CShdVS_Line;
class CShdPS_Line;

// True when a texture can be drawn: it has a handle and a size (a failed load has neither).
bool UIDrawableTexture(const CDspTexture* texture);
// The sort key of a handle (null or a failed texture count as 0).
inline uint32_t UITextureHandle(const CDspTexture* texture) {
  return texture && texture->GetHandle() > 0 ? uint32_t(texture->GetHandle()) : 0u;
}

struct CUIImageBatch {
  CDspTexture* texture;  // null: untextured
  uint32_t first;
  uint32_t count;
  uint8_t blend;
  uint8_t layer;
};
struct CUIGlyphBatch {
  CDspTexture* texture;  // the font page
  uint32_t first;
  uint32_t count;
  uint8_t blend;
  uint8_t layer;
};
struct CUILineBatch {
  uint32_t first;
  uint32_t count;
  uint8_t layer;
};

// The packed vertex writes below lay fields out in little-endian order.
static_assert(std::endian::native == std::endian::little);

class CUIDisplay {
 public:
  // 10922 quads of four vertices stay below 65536 and their indices fit the 16-bit index buffer.
  static constexpr uint32_t kMaxQuads = 10922;

  // The fourth count is accepted and not used.
  CUIDisplay(uint16_t glyphQuads, uint16_t imageQuads, uint16_t lines, uint16_t unused);
  ~CUIDisplay();
  CUIDisplay(const CUIDisplay&) = delete;
  CUIDisplay& operator=(const CUIDisplay&) = delete;

  // Starts a frame: empty streams and batches, elements cleared, drawing enabled.
  void BeginFrame();
  // Stops drawing and unlocks what this frame filled.
  void EndDrawing();
  // Draws the frame into a target of width x height pixels, then begins the next frame.
  void Flush(float width, float height);

  void SetLayer(uint8_t layer);
  uint8_t GetLayer() const { return m_layer; }
  uint8_t GetHighestLayer() const { return m_highest; }
  void SetAlpha(float alpha) { m_alpha = alpha; }
  float GetAlpha() const { return m_alpha; }
  bool IsEnabled() const { return m_enabled; }
  uint32_t GetBufferIndex() const { return m_bufferIndex; }
  uint32_t GetQuadLimit() const { return m_quadLimit; }
  CDspStdIndices* GetQuadIndices() const { return m_indices.get(); }

  void AddElement(CUIDisplayElement* element);
  void RemoveElement(CUIDisplayElement* element);

  // Rectangles {left, top, right, bottom}; source rectangles in texels; offset added to every position.
  // A run of images of one texture, blend and layer takes the inline path.
  void DrawImage(const CUIRect& dest, CDspTexture* texture, const CUIRect& source, uint32_t colour,
                 uint8_t blend, uint8_t layerOffset, CUIPoint offset = {}) {
    if (m_imageRun.Continues(texture, blend, uint8_t(m_layer + layerOffset)) &&
        int16_t(dest.right - dest.left) > 0 && int16_t(dest.bottom - dest.top) > 0) {
      if (CUITextureVertex* v = m_images->Reserve(4)) {
        const uint32_t c = ScaleAlpha(colour);
        WriteImage(v, dest, source, offset, c, c, c, c);
        m_imageRun.batch->count += 4;
      }
      return;
    }
    DrawImageGradient(dest, texture, source, CUITextColor{0, colour, colour}, blend, layerOffset, offset);
  }
  void DrawImageGradient(const CUIRect& dest, CDspTexture* texture, const CUIRect& source,
                         const CUITextColor& colour, uint8_t blend, uint8_t layerOffset,
                         CUIPoint offset = {});
  // Rotated about the rectangle's centre by angle radians; always blended.
  void DrawImageRotated(const CUIRect& dest, CDspTexture* texture, const CUIRect& source,
                        const CUITextColor& colour, float angle, uint8_t layerOffset, CUIPoint offset = {});
  // corners: top-left, top-right, bottom-left, bottom-right.
  void AddQuad(uint8_t blend, uint8_t layerOffset, CDspTexture* texture, const CUITextureVertex corners[4],
               CUIPoint offset = {});
  // Running text takes the inline path: the page and layer of the glyph before, one colour, full alpha.
  void DrawGlyph(CDspTexture* page, const CUIRect& dest, const CUIRect& source, const CUITextColor& colour,
                 uint32_t channelMask, uint8_t layerOffset) {
    if (m_glyphRun.Continues(page, 1, uint8_t(m_layer + layerOffset)) && colour.type == 0 &&
        m_alpha == 1.0f) {
      if (CUIFontVertex* v = m_glyphs->Reserve(4)) {
        WriteGlyph(v, dest, source, colour.first, colour.first, colour.first, colour.first, channelMask);
        m_glyphRun.batch->count += 4;
      }
      return;
    }
    DrawGlyphStartingRun(page, dest, source, colour, channelMask, layerOffset);
  }
  void DrawLine(const CUILineVertex& a, const CUILineVertex& b, CUIPoint offset, uint8_t layerOffset) {
    if (m_lineRun.Continues(nullptr, 0, uint8_t(m_layer + layerOffset))) {
      if (CUILineVertex* v = m_lines->Reserve(2)) {
        char* out = reinterpret_cast<char*>(v);
        StoreWord(out, PackWord(int16_t(a.x + offset.x), int16_t(a.y + offset.y), ScaleAlpha(a.colour)));
        StoreWord(out + 8, PackWord(int16_t(b.x + offset.x), int16_t(b.y + offset.y), ScaleAlpha(b.colour)));
        m_lineRun.batch->count += 2;
      }
      return;
    }
    DrawLineStartingRun(a, b, offset, layerOffset);
  }

  // The colour of corner 0..3 (top-left, top-right, bottom-left, bottom-right).
  static uint32_t GetGradientColor(const CUITextColor& colour, int corner);
  // The top byte of colour times the display alpha, clamped to 0..255 and truncated; a non-finite
  // product gives 0.
  uint32_t ScaleAlpha(uint32_t colour) const {
    return m_alpha == 1.0f ? colour : ScaleAlphaBy(colour, m_alpha);  // alpha 1 keeps the byte itself
  }
  static uint32_t ScaleAlphaBy(uint32_t colour, float alpha);

  const std::vector<CUIImageBatch>& GetImageBatches() const { return m_imageBatches; }
  const std::vector<CUIGlyphBatch>& GetGlyphBatches() const { return m_glyphBatches; }
  const std::vector<CUILineBatch>& GetLineBatches() const { return m_lineBatches; }
  const CUIVertexStream<CUITextureVertices>& GetImageStream() const { return *m_images; }
  const CUIVertexStream<CUIFontVertices>& GetGlyphStream() const { return *m_glyphs; }
  const CUIVertexStream<CUILineVertices>& GetLineStream() const { return *m_lines; }

 private:
  CUIImageBatch* FindImageBatch(CDspTexture* texture, uint8_t blend, uint8_t layerOffset);
  CUIGlyphBatch* FindGlyphBatch(CDspTexture* texture, uint8_t layerOffset);
  CUILineBatch* FindLineBatch(uint8_t layerOffset);
  // The four corner colours of a gradient with the display alpha applied.
  void CornerColours(const CUITextColor& colour, uint32_t out[4]) const {
    if (colour.type == 0 && m_alpha == 1.0f) {
      out[0] = out[1] = out[2] = out[3] = colour.first;
      return;
    }
    GradientCornerColours(colour, out);
  }
  void GradientCornerColours(const CUITextColor& colour, uint32_t out[4]) const;
  // The last glyph batch when it takes a glyph of this page and layer, else a new one (null when the
  // glyph set cannot be locked).
  CUIGlyphBatch* GlyphBatchFor(CDspTexture* page, uint8_t layerOffset) {
    if (!m_glyphBatches.empty()) {
      CUIGlyphBatch& last = m_glyphBatches.back();
      if (last.layer == uint8_t(m_layer + layerOffset) &&
          (last.texture == page || UITextureHandle(last.texture) == UITextureHandle(page)))
        return &last;
    }
    return FindGlyphBatch(page, layerOffset);
  }
  void DrawGlyphStartingRun(CDspTexture* page, const CUIRect& dest, const CUIRect& source,
                            const CUITextColor& colour, uint32_t channelMask, uint8_t layerOffset);
  void DrawLineStartingRun(const CUILineVertex& a, const CUILineVertex& b, CUIPoint offset,
                           uint8_t layerOffset);

  // Vertices are packed into words in registers and stored as such: fields written one by one and read
  // back whole would stall the stores.
  static uint64_t PackWord(int16_t x, int16_t y, uint32_t high) {
    return uint64_t(uint16_t(x)) | uint64_t(uint16_t(y)) << 16 | uint64_t(high) << 32;
  }
  static void StoreWord(char* at, uint64_t value) { std::memcpy(at, &value, 8); }
  static void StoreHalf(char* at, int16_t u, int16_t v) {
    const uint32_t value = uint32_t(uint16_t(u)) | uint32_t(uint16_t(v)) << 16;
    std::memcpy(at, &value, 4);
  }
  static void WriteImage(CUITextureVertex* v, const CUIRect& d, const CUIRect& s, CUIPoint offset,
                         uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
    const int16_t l = int16_t(d.left + offset.x), r = int16_t(d.right + offset.x);
    const int16_t t = int16_t(d.top + offset.y), b = int16_t(d.bottom + offset.y);
    char* out = reinterpret_cast<char*>(v);
    StoreWord(out, PackWord(l, t, c0));
    StoreHalf(out + 8, s.left, s.top);
    StoreWord(out + 12, PackWord(r, t, c1));
    StoreHalf(out + 20, s.right, s.top);
    StoreWord(out + 24, PackWord(l, b, c2));
    StoreHalf(out + 32, s.left, s.bottom);
    StoreWord(out + 36, PackWord(r, b, c3));
    StoreHalf(out + 44, s.right, s.bottom);
  }
  static void WriteGlyph(CUIFontVertex* v, const CUIRect& d, const CUIRect& s, uint32_t c0, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t mask) {
    char* out = reinterpret_cast<char*>(v);
    const uint64_t m = mask;
    StoreWord(out, PackWord(d.left, d.top, c0));
    StoreWord(out + 8, m | uint64_t(PackWord(s.left, s.top, 0)) << 32);
    StoreWord(out + 16, PackWord(d.right, d.top, c1));
    StoreWord(out + 24, m | uint64_t(PackWord(s.right, s.top, 0)) << 32);
    StoreWord(out + 32, PackWord(d.left, d.bottom, c2));
    StoreWord(out + 40, m | uint64_t(PackWord(s.left, s.bottom, 0)) << 32);
    StoreWord(out + 48, PackWord(d.right, d.bottom, c3));
    StoreWord(out + 56, m | uint64_t(PackWord(s.right, s.bottom, 0)) << 32);
  }
  void RaiseHighest(uint8_t layer) {
    if (layer > m_highest) m_highest = layer;
  }
  void DrawLayerImages(uint8_t layer, size_t& next, const CMatVector4& pixel);
  void DrawLayerGlyphs(uint8_t layer, size_t& next, const CMatVector4& pixel);
  void DrawLayerLines(uint8_t layer, size_t& next, const CMatVector4& lines);

  uint8_t m_layer = 0;
  uint8_t m_highest = 0;
  float m_alpha = 1.0f;
  uint32_t m_quadLimit = 0;
  std::unique_ptr<CUIVertexStream<CUITextureVertices>> m_images;
  std::unique_ptr<CShdVS_TextureQuad_Standard> m_imageVS;
  std::unique_ptr<CShdVS_TextureQuad_MonoColor> m_monoVS;
  std::unique_ptr<CShdPS_TextureQuad_Standard> m_imagePS;
  std::unique_ptr<CShdPS_TextureQuad_MonoColor> m_monoPS;
  std::unique_ptr<CUIVertexStream<CUIFontVertices>> m_glyphs;
  std::unique_ptr<CShdVS_Font> m_fontVS;
  std::unique_ptr<CShdPS_Font> m_fontPS;
  std::unique_ptr<CUIVertexStream<CUILineVertices>> m_lines;
  std::unique_ptr<CShdVS_Line> m_lineVS;
  std::unique_ptr<CShdPS_Line> m_linePS;
  std::vector<CUIImageBatch> m_imageBatches;
  std::vector<CUIGlyphBatch> m_glyphBatches;
  std::vector<CUILineBatch> m_lineBatches;
  std::unique_ptr<CDspStdIndices> m_indices;
  uint32_t m_bufferIndex = 0;
  std::vector<CUIDisplayElement*> m_elements;
  bool m_enabled = true;
  // The last batch of a kind with the texture, blend and layer it was last found for, while drawing is on:
  // a draw of the same key extends it without a search. Set wherever a batch is found or started.
  template <class Batch>
  struct Run {
    bool open = false;
    CDspTexture* texture = nullptr;
    uint8_t blend = 0;
    uint8_t layer = 0;
    Batch* batch = nullptr;
    bool Continues(const CDspTexture* t, uint8_t b, uint8_t l) const {
      return open && t == texture && b == blend && l == layer;
    }
  };
  Run<CUIImageBatch> m_imageRun;
  Run<CUIGlyphBatch> m_glyphRun;
  Run<CUILineBatch> m_lineRun;
};
