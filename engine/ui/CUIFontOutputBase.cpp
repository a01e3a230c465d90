/*
 * Picks one size record of a font and answers glyph and width queries from it. The constructor and
 * SetFontSize select the record, and CopyMetrics mirrors its metrics into members; with no record
 * those stay zero.
 */
#include "engine/ui/CUIFontOutputBase.h"

CUIFontOutputBase::CUIFontOutputBase(const CUIFont* font, uint32_t colour, int16_t pixelSize,
                                     char16_t fallback)
    : m_font(font), m_fallback(fallback) {
  for (CUITextColor& entry : m_colours) entry = {0, colour, 0xFFFFFFFFu};
  m_size = font ? font->FindNearestSize(pixelSize) : nullptr;
  CopyMetrics();
}

void CUIFontOutputBase::CopyMetrics() {
  if (!m_size) return;
  m_pixelSize = m_size->m_pixelSize;
  m_lineHeight = m_size->m_lineHeight;
  m_thirdMetric = m_size->m_thirdMetric;
  m_tabWidth = m_size->m_tabWidth;
  m_spaceWidth = m_size->m_spaceWidth;
}

// The comparison uses the record's own size: if 15 resolved to 14, asking for 15 searches again
// and CopyMetrics overwrites a line height set by hand.
void CUIFontOutputBase::SetFontSize(int16_t pixelSize) {
  if (pixelSize == m_pixelSize || !m_font) return;
  const CUIFontSize* size = m_font->FindNearestSize(pixelSize);
  if (!size) return;
  m_size = size;
  CopyMetrics();
}

const CUIFontGlyph* CUIFontOutputBase::FindGlyph(char16_t code) const {
  if (!m_size) return nullptr;
  if (const CUIFontGlyph* glyph = m_size->FindGlyph(code)) return glyph;
  return m_fallback != 0 ? m_size->FindGlyph(m_fallback) : nullptr;
}

int16_t CUIFontOutputBase::GetLineWidth(std::u16string_view text) const {
  int width = 0;
  for (size_t i = 0; i < text.size() && text[i] != u'\n'; ++i) {
    const char16_t c = text[i];
    if (c == u'\t') {
      width += m_tabWidth;
    } else if (c == u' ') {
      width += m_spaceWidth;
    } else if (c == u'|') {
      // Jumping to the closing bar leaves "|c1|" unmeasured; an unclosed bar ends the measurement,
      // keeping the width so far.
      const size_t close = text.find(u'|', i + 1);
      if (close == std::u16string_view::npos) break;
      i = close;
    } else if (const CUIFontGlyph* glyph = FindGlyph(c)) {
      width += glyph->offsetX + glyph->width + glyph->advanceAfter;
      // Kerning depends on the following code unit, so the last character adds none.
      if (i + 1 < text.size()) width += glyph->GetKerning(text[i + 1]);
    }
  }
  return int16_t(width);
}
