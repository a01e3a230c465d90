/*
 * Draws text glyph by glyph, and measures, wraps and formats it for the interface. DrawText places
 * text in a rectangle, DrawTextWithEffect adds the effect copies, and DrawString and
 * DrawStringEffect walk the characters while DrawGlyph moves the pen. Text between two '|'
 * characters is a code and is not drawn. WrapText and FormatThousands only build strings, by rules
 * that depend on the language index.
 */
#include "engine/ui/CUIFontOutput.h"

#include <algorithm>

#include "code_shared/base/CBaseSystemInfo.h"

namespace {

int LanguageIndex() {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  return info ? info->GetLanguageIndex() : 0;
}

}  // namespace

CUIFontOutput::CUIFontOutput(const CUIFont* font, int16_t pixelSize, CUIDisplay* display, char16_t fallback)
    : CUIFontOutputBase(font, 0xFFFFFFFFu, pixelSize, fallback), m_display(display) {}

CUIFontOutput::~CUIFontOutput() = default;

// True means a line feed: penY has moved, and the caller must put penX back at the start of the
// line. Characters without a glyph leave the pen where it is.
bool CUIFontOutput::DrawGlyph(char16_t c, const CUITextColor& colour, char16_t next, int& penX, int& penY) {
  if (c == u'\t') {
    penX += m_tabWidth;
    return false;
  }
  if (c == u'\n') {
    penY += m_lineHeight;
    return true;
  }
  if (c == u' ') {
    penX += m_spaceWidth;
    return false;
  }
  if (c <= 32) return false;
  const CUIFontGlyph* glyph = FindGlyph(c);
  if (!glyph) return false;
  CUIRect quad;
  quad.left = int16_t(penX + glyph->offsetX);
  quad.right = int16_t(quad.left + glyph->width);
  quad.top = int16_t(penY + glyph->offsetY);
  quad.bottom = int16_t(quad.top + glyph->height);
  if (m_display)
    m_display->DrawGlyph(m_font->GetPage(glyph->page), quad, glyph->source, colour, glyph->channelMask,
                         m_layerOffset);
  // The pen goes on from the quad's right edge, so offsetX counts too: pen 100, offsetX 1, width
  // 8, advanceAfter 1 and kerning -1 give 109.
  penX = quad.right + glyph->advanceAfter + glyph->GetKerning(next);
  return false;
}

void CUIFontOutput::DrawString(std::u16string_view text, int x, int y) {
  int penX = x, penY = y;
  int entry = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'|') {
      const size_t close = text.find(u'|', i + 1);
      // A code that is never closed ends the drawing, dropping the rest of the text.
      if (close == std::u16string_view::npos) return;
      // At least one character must follow the c: |c1| picks the entry of '1', while || and |c|
      // keep the colour.
      if (close > i + 2 && (text[i + 1] == u'c' || text[i + 1] == u'C'))
        entry = UIColourCodeEntry(text[i + 2]);
      i = close;
      continue;
    }
    const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
    if (DrawGlyph(text[i], m_colours[entry], next, penX, penY)) penX = x;
  }
}

void CUIFontOutput::DrawStringEffect(std::u16string_view text, int x, int y) {
  int penX = x, penY = y;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'|') {
      const size_t close = text.find(u'|', i + 1);
      if (close == std::u16string_view::npos) return;
      // Colour codes are skipped unread, so the effect keeps its single colour.
      i = close;
      continue;
    }
    const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
    if (DrawGlyph(text[i], m_effectColour, next, penX, penY)) penX = x;
  }
}

void CUIFontOutput::DrawTextWithEffect(int16_t x, int16_t y, std::u16string_view text) {
  const int dx = m_effectOffsetX, dy = m_effectOffsetY;
  if (m_effectMode == 1) {
    DrawStringEffect(text, x + dx, y + dy);
  } else if (m_effectMode == 2) {
    DrawStringEffect(text, x + dx, y + dy);
    DrawStringEffect(text, x - dx, y - dy);
    DrawStringEffect(text, x + dx, y - dy);
    DrawStringEffect(text, x - dx, y + dy);
  }
  DrawString(text, x, y);
}

void CUIFontOutput::DrawText(int vertical, std::u16string_view text, const CUIRect& rect, int horizontal) {
  const int s = m_pixelSize, h = m_lineHeight;
  const int n = CountTextLines(text);
  const int16_t block = int16_t(h * n);  // the layout's products are 16-bit
  // With s 16, h 20, two lines and a rectangle from 0 to 100, the first line's pen lands at 8, 44
  // or 76 for vertical 0, 1 or 2.
  int16_t penY = 0;
  if (vertical == 0)
    penY = int16_t(rect.top + s / 2);
  else if (vertical == 1)
    penY = int16_t((rect.top + rect.bottom) / 2 + s / 4 - int16_t(block - h) / 2);
  else if (vertical == 2)
    penY = int16_t(rect.bottom + s - block);
  // Left-aligned text can go out whole, as DrawGlyph handles its line feeds; the other alignments
  // need the width of each line.
  if (horizontal == 0) {
    DrawTextWithEffect(rect.left, penY, text);
    return;
  }
  if (horizontal != 1 && horizontal != 2) return;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    m_line.assign(text.substr(start, end - start));
    if (!m_line.empty()) {
      const int width = GetLineWidth(m_line);
      const int x = horizontal == 1 ? rect.right - width : (rect.left + rect.right) / 2 - width / 2;
      DrawTextWithEffect(int16_t(x), penY, m_line);
    }
    penY = int16_t(penY + h);
    if (end == text.size()) break;
    start = end + 1;
  }
}

void CUIFontOutput::DrawNarrowText(const std::string& text, const CUIRect& rect, int horizontal,
                                   int vertical) {
  std::u16string wide;
  wide.reserve(text.size());
  // Going through uint8_t avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : text) wide += char16_t(uint8_t(c));
  DrawText(vertical, wide, rect, horizontal);
}

int CountTextLines(std::u16string_view text) {
  if (text.empty()) return 0;
  int lines = 1;
  // The last character is not looked at, so a closing line feed opens no further line: "a\nb\n"
  // counts 2, like "a\nb".
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'\n') ++lines;
  return lines;
}

int WrapText(const CUIFontOutputBase& output, int width, std::u16string_view text, std::u16string& out) {
  out.clear();
  int remaining = width;
  int widest = 0;
  std::u16string word;
  const bool perCharacter = LanguageIndex() == 1;
  auto placeWord = [&]() {
    if (word.empty()) return;
    const int w = output.GetLineWidth(word);
    remaining -= w;
    // The second test holds when the line was still empty: a word wider than the whole width then
    // stays there instead of leaving a blank line above it.
    if (remaining >= 0 || remaining + w == width) {
      widest = std::max(widest, width - remaining);
    } else {
      out += u'\n';
      remaining = width - w;
    }
    out += word;
    word.clear();
  };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool hasNext = i + 1 < text.size();
    const char16_t next = hasNext ? text[i + 1] : 0;
    bool brk = perCharacter && word.size() > 1;
    // Two digits in a row are never parted, even where language index 1 would break.
    if (isDigit(c) && hasNext && isDigit(next)) brk = false;
    if (c > u'/') {
      brk = brk || c == u':' || c == u';' || c == u'<' || c == u'=' || c == u'>' || c == u'?';
    } else {
      brk = !(c == u'"' || c == u'(' || c == u')' || c == u'\'');
      // A comma or point between digits stays in its word, so 1,000 is kept whole, while the comma
      // in "5, 6" ends the word.
      if ((c == u',' || c == u'.') && !word.empty() && hasNext && isDigit(word.back()))
        brk = brk && !isDigit(next);
    }
    if (brk) {
      placeWord();
      out += c;
      remaining -= output.GetLineWidth(std::u16string_view(&text[i], 1));
    } else {
      word += c;
    }
    // Comes after the width was taken off above, so a line feed leaves the full width for the next
    // line.
    if (c == u'\n') remaining = width;
  }
  placeWord();
  return widest;
}

void FormatThousands(int32_t value, std::u16string& out) {
  const std::string digits = std::to_string(value);
  char16_t separator = u'.';
  switch (LanguageIndex()) {
    case 0:
    case 1:
    case 11:
      separator = u',';
      break;
    case 3:
    case 4:
    case 7:
    case 12:
      separator = u' ';
      break;
    default:
      break;
  }
  const size_t first = digits[0] == '-' ? 1 : 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where a multiple of three digits is left, but not before the first
    // digit: -123456 becomes -123,456. Output is appended to out, which is not cleared.
    if (i > first && (digits.size() - i) % 3 == 0) out += separator;
    out += char16_t(digits[i]);
  }
}
