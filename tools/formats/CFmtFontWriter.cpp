/*
 * Lays out the sizes one after another, each with its glyphs, their kerning pairs and then its
 * index table, and puts the page names last. The counts and the character range stand ahead of the
 * data they measure.
 */
#include "tools/formats/CFmtFontWriter.h"

#include "tools/formats/CFmtBytes.h"

namespace {

// Low byte first, to match the default order of CFmtBytes, which has no 16-bit call.
void U16(CFmtBytes& out, uint16_t v) {
  out.U8(uint8_t(v & 0xFF));
  out.U8(uint8_t(v >> 8));
}

}  // namespace

std::string CFmtFontWriter::Write() const {
  CFmtBytes out;
  out.U32(0);
  out.U32(0);
  out.U32(uint32_t(m_sizes.size()));
  out.U32(uint32_t(m_pages.size()));
  for (const Size& size : m_sizes) {
    U16(out, 0);
    U16(out, uint16_t(size.pixelSize));
    U16(out, uint16_t(size.lineHeight));
    U16(out, uint16_t(size.thirdMetric));
    U16(out, uint16_t(size.tabWidth));
    U16(out, size.spaceWidth);
    U16(out, size.firstCharacter);
    U16(out, size.lastCharacter);
    U16(out, uint16_t(size.glyphs.size()));
    for (const Glyph& g : size.glyphs) {
      for (int16_t v :
           {g.left, g.top, g.right, g.bottom, g.offsetX, g.width, g.advanceAfter, g.height, g.offsetY})
        U16(out, uint16_t(v));
      U16(out, 0);
      out.U32(g.page);
      out.U32(g.channelMask);
      U16(out, uint16_t(g.kerning.size()));
      U16(out, 0);
      out.U32(0);
      for (const auto& [next, adjustment] : g.kerning) {
        U16(out, uint16_t(next));
        U16(out, uint16_t(adjustment));
      }
    }
    if (size.lastCharacter >= size.firstCharacter) {
      // Held in 32 bits because the range 0 to 65535 has 65536 entries. Characters 65 to 67 give
      // 3; with two index numbers, the third is written 0xFFFF.
      const uint32_t entries = uint32_t(size.lastCharacter) - size.firstCharacter + 1;
      for (uint32_t i = 0; i < entries; ++i) U16(out, i < size.index.size() ? size.index[i] : 0xFFFF);
    }
  }
  for (const std::string& page : m_pages) out.String(page);
  return out.Bytes();
}
