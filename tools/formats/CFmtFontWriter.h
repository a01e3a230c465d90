// Builds a bitmap font file (".jff"): sizes with their glyphs, index ranges and kerning pairs, and the
// names of the texture pages they share.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFmtFontWriter {
 public:
  struct Glyph {
    int16_t left = 0, top = 0, right = 0, bottom = 0;  // texels of the page
    int16_t offsetX = 0, width = 0, advanceAfter = 0, height = 0, offsetY = 0;
    uint32_t page = 0;
    uint32_t channelMask = 0xFF000000u;
    std::vector<std::pair<char16_t, int16_t>> kerning;  // next character, pen adjustment
  };
  struct Size {
    int16_t pixelSize = 0, lineHeight = 0, thirdMetric = 0, tabWidth = 0;
    uint16_t spaceWidth = 0, firstCharacter = 0, lastCharacter = 0;
    std::vector<Glyph> glyphs;
    // Glyph number per code unit from firstCharacter on; missing entries are written 0xFFFF.
    std::vector<uint16_t> index;
  };

  // A size whose every character first..last is a cell of 6 x 10 texels at the page's corner, 8 above
  // the pen and 1 apart.
  static Size CellSize(int16_t pixelSize, int16_t lineHeight, char16_t first, char16_t last) {
    Size size;
    size.pixelSize = pixelSize;
    size.lineHeight = lineHeight;
    size.spaceWidth = 4;
    size.firstCharacter = first;
    size.lastCharacter = last;
    for (uint32_t c = first; c <= last; ++c) {
      Glyph g;
      g.right = g.width = 6;
      g.bottom = g.height = 10;
      g.offsetY = -8;
      g.advanceAfter = 1;
      size.index.push_back(uint16_t(size.glyphs.size()));
      size.glyphs.push_back(g);
    }
    return size;
  }

  void AddSize(const Size& size) { m_sizes.push_back(size); }
  void AddPage(const std::string& name) { m_pages.push_back(name); }
  std::string Write() const;

 private:
  std::vector<Size> m_sizes;
  std::vector<std::string> m_pages;
};
