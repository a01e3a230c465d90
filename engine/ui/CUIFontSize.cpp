#include "engine/ui/CUIFontSize.h"

const CUIFontGlyph* CUIFontSize::FindGlyph(char16_t code) const {
  if (code < m_firstCharacter || code > m_lastCharacter) return nullptr;
  const uint32_t slot = uint32_t(code) - m_firstCharacter;
  if (slot >= m_index.size()) return nullptr;
  const uint16_t entry = m_index[slot];
  if (entry == 0xFFFF || entry >= m_glyphs.size()) return nullptr;
  const CUIFontGlyph& glyph = m_glyphs[entry];
  // A glyph on a page the font lacks could never be drawn from a texture.
  if (glyph.page >= m_pageCount) return nullptr;
  return &glyph;
}
