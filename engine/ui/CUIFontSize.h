// One pixel size of a font: its metrics, its glyphs and the index from UTF-16 code units to glyphs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/CUIFontGlyph.h"

class CUIFontSize {
 public:
  // The glyph of a code unit, or null: outside the range, marked 0xFFFF, or an entry or page the font
  // does not have.
  const CUIFontGlyph* FindGlyph(char16_t code) const;

  int16_t m_pixelSize = 0;
  int16_t m_lineHeight = 0;
  int16_t m_thirdMetric = 0;
  int16_t m_tabWidth = 0;
  uint16_t m_spaceWidth = 0;
  uint16_t m_firstCharacter = 0;
  uint16_t m_lastCharacter = 0;
  std::vector<CUIFontGlyph> m_glyphs;
  std::vector<uint16_t> m_index;  // last - first + 1 entries
  uint32_t m_pageCount = 0;       // pages of the font, set once they are read
};
