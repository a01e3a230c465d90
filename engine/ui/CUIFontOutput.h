// Draws wide text of one font and size into the interface renderer's glyph batches: inline colour codes
// "|cN|", a shadow or outline, alignment in a rectangle. With the text tools that lay text out: word
// wrapping, line counting and number formatting.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFontOutputBase.h"

class CUIFontOutput : public CUIFontOutputBase {
 public:
  // Glyphs are drawn white until a style sets the colours.
  CUIFontOutput(const CUIFont* font, int16_t pixelSize, CUIDisplay* display, char16_t fallback);
  ~CUIFontOutput() override;

  // vertical: 0 top, 1 centre, 2 bottom; horizontal: 0 left, 1 right, 2 centre. Other values are not
  // positioned (vertical) or not drawn (horizontal).
  void DrawText(int vertical, std::u16string_view text, const CUIRect& rect, int horizontal);
  // The effect copies (mode 1 one, mode 2 four) and then the text, from pen (x, y).
  void DrawTextWithEffect(int16_t x, int16_t y, std::u16string_view text);
  // Every byte widened to the code unit of the same value.
  void DrawNarrowText(const std::string& text, const CUIRect& rect, int horizontal, int vertical);

  CUIDisplay* GetDisplay() const { return m_display; }

 private:
  // True when the character ended a line.
  bool DrawGlyph(char16_t c, const CUITextColor& colour, char16_t next, int& penX, int& penY);
  void DrawString(std::u16string_view text, int x, int y);
  void DrawStringEffect(std::u16string_view text, int x, int y);

  CUIDisplay* m_display = nullptr;
  std::u16string m_line;
};

// Lays text out in lines no wider than width (in pixels, as output measures), breaking after spaces,
// punctuation and control characters; numbers such as "1,000" and "3.5" are kept whole. Japanese
// (language 1) may break after any character. Returns the widest line placed.
int WrapText(const CUIFontOutputBase& output, int width, std::u16string_view text, std::u16string& out);
// 0 for an empty text, else 1 plus the newlines that are not its last character.
int CountTextLines(std::u16string_view text);
// Appends value with the language's thousands separator ("," "." or a space).
void FormatThousands(int32_t value, std::u16string& out);
