// Measures wide text for one font at one pixel size: glyph lookup with a fallback character, line widths
// with kerning, tab and space widths, and the colour table of the inline colour codes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUIFont.h"
#include "engine/ui/CUITextColor.h"

class CUIFontOutputBase {
 public:
  // font may be null (nothing is measured or drawn); colour fills the first colour of every table entry.
  CUIFontOutputBase(const CUIFont* font, uint32_t colour, int16_t pixelSize, char16_t fallback);
  virtual ~CUIFontOutputBase() = default;

  // Switches to the font's nearest size when pixelSize differs from the current one; a font without
  // sizes keeps the current record.
  void SetFontSize(int16_t pixelSize);
  void SetLineHeight(int16_t lineHeight) { m_lineHeight = lineHeight; }
  // The current size's glyph of code, else the fallback's, else null.
  const CUIFontGlyph* FindGlyph(char16_t code) const;
  // Width in pixels of the text's first line; colour codes add nothing, control characters are measured
  // as glyphs.
  int16_t GetLineWidth(std::u16string_view text) const;

  const CUIFont* GetFont() const { return m_font; }
  const CUIFontSize* GetCurrentSize() const { return m_size; }
  int16_t GetPixelSize() const { return m_pixelSize; }
  int16_t GetLineHeight() const { return m_lineHeight; }
  int16_t GetTabWidth() const { return m_tabWidth; }
  uint16_t GetSpaceWidth() const { return m_spaceWidth; }

  // Entry 0 the current colour, 1..3 the inline colours.
  CUITextColor m_colours[4];
  uint8_t m_layerOffset = 0;
  uint32_t m_effectMode = 0;  // 0 none, 1 shadow, 2 outline
  CUITextColor m_effectColour;
  int16_t m_effectOffsetX = 1, m_effectOffsetY = 1;

 protected:
  void CopyMetrics();

  const CUIFont* m_font = nullptr;
  int16_t m_pixelSize = 0;
  int16_t m_lineHeight = 0;
  int16_t m_thirdMetric = 0;
  int16_t m_tabWidth = 0;
  uint16_t m_spaceWidth = 0;
  char16_t m_fallback = 0;
  const CUIFontSize* m_size = nullptr;
};

// The colour-table entry a code's selector character picks: its value above "0", at most 3.
inline int UIColourCodeEntry(char16_t selector) {
  const uint32_t entry = uint32_t(selector) - u'0';
  return entry > 3 ? 3 : int(entry);
}
