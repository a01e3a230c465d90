// The fonts the interface tests write: letters and digits in cells of known size and placement.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUIFont.h"
#include "tools/formats/CFmtFontWriter.h"

// A font whose letters A..Z and digits are 6 wide with 1 after (7 a letter), 10 high from 8 above the
// pen; A before V kerns by -2; control character 0x01 has a glyph. Space 3, tab 20.
inline std::string TestFont(int16_t pixels = 16, int16_t lineHeight = 18) {
  CFmtFontWriter::Size size;
  size.pixelSize = pixels;
  size.lineHeight = lineHeight;
  size.tabWidth = 20;
  size.spaceWidth = 3;
  size.firstCharacter = 1;
  size.lastCharacter = u'z';
  for (char16_t c = 1; c <= u'z'; ++c) {
    const bool drawn = c == 1 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'a' && c <= u'z') || c == u',' || c == u'.';
    if (!drawn) {
      size.index.push_back(0xFFFF);
      continue;
    }
    CFmtFontWriter::Glyph g;
    g.left = int16_t(c);
    g.right = int16_t(c + 6);
    g.bottom = 10;
    g.width = 6;
    g.height = 10;
    g.advanceAfter = 1;
    g.offsetY = -8;
    if (c == u'A') g.kerning = {{u'V', -2}};
    size.index.push_back(uint16_t(size.glyphs.size()));
    size.glyphs.push_back(g);
  }
  CFmtFontWriter writer;
  writer.AddSize(size);
  writer.AddPage("interface\\test_font_0.tga");
  return writer.Write();
}

inline void LoadFont(CUIFont& font, const std::string& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  ASSERT_TRUE(font.Load(in));
}
