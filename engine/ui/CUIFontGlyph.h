// One glyph of a font size: where it sits on its page, how it is placed against the pen, and how the pen
// moves on (with its kerning pairs against the next character).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/CUIRect.h"

struct CUIFontKerningPair {
  char16_t next = 0;
  int16_t adjustment = 0;
};

struct CUIFontGlyph {
  CUIRect source;            // texels of the page
  int16_t offsetX = 0;       // pen to the quad's left edge
  int16_t width = 0;         // quad width in pixels
  int16_t advanceAfter = 0;  // added after the width to reach the next pen position
  int16_t height = 0;        // quad height
  int16_t offsetY = 0;       // pen to the quad's top edge
  uint32_t page = 0;
  uint32_t channelMask = 0;
  std::vector<CUIFontKerningPair> kerning;

  // The pen adjustment when next follows this glyph; 0 without a pair.
  int16_t GetKerning(char16_t next) const {
    for (const CUIFontKerningPair& pair : kerning)
      if (pair.next == next) return pair.adjustment;
    return 0;
  }
};
