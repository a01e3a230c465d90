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

  void AddSize(const Size& size) { m_sizes.push_back(size); }
  void AddPage(const std::string& name) { m_pages.push_back(name); }
  std::string Write() const;

 private:
  std::vector<Size> m_sizes;
  std::vector<std::string> m_pages;
};
