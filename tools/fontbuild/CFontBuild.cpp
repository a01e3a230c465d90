/*
 * Renders the glyphs of each requested size with stb_truetype and packs them into one coverage
 * buffer, left to right in rows called shelves here. The shelf position carries over from size to
 * size, so all sizes share the page. Metrics and page rectangles gather in a CFmtFontWriter, which
 * makes the font bytes at the end. The font and page outputs are set only once every glyph has
 * found a place; a failure sets just the error.
 */
#include "tools/fontbuild/CFontBuild.h"

#include <cmath>

#include "tools/formats/CFmtFontWriter.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace FontBuild {

namespace {

constexpr int kPageWidth = 1024;
constexpr int kMaxPageHeight = 2048;
constexpr int kFirst = 32, kLast = 255;

int Round(float v) { return int(std::lround(v)); }

}  // namespace

bool Build(const std::vector<uint8_t>& ttf, const std::vector<int>& sizes, const std::string& pageName,
           std::string* jff, ImageBuild::Image* page, std::string* error) {
  stbtt_fontinfo font;
  // The empty test comes first because the stb calls read the data at once. The font info keeps
  // pointing into ttf, which must stay unchanged while glyphs are drawn.
  if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    *error = "not a TrueType font";
    return false;
  }
  std::vector<uint8_t> alpha(size_t(kPageWidth) * kMaxPageHeight, 0);
  // Starting at 1 leaves a blank column and row at the page's edge; each glyph adds one more to
  // its right and below, so neighbours do not bleed into each other when filtered.
  int shelfX = 1, shelfY = 1, shelfHeight = 0, usedHeight = 1;
  CFmtFontWriter writer;
  for (int pixels : sizes) {
    const float scale = stbtt_ScaleForPixelHeight(&font, float(pixels));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    CFmtFontWriter::Size size;
    size.pixelSize = int16_t(pixels);
    // descent is negative below the baseline, so subtracting it adds. With ascent 800, descent
    // -200, no gap and scale 0.02 the line height is 20 and the ascent 16.
    size.lineHeight = int16_t(Round((ascent - descent + lineGap) * scale));
    size.thirdMetric = int16_t(Round(ascent * scale));
    int spaceAdvance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, ' ', &spaceAdvance, &bearing);
    size.spaceWidth = uint16_t(Round(spaceAdvance * scale));
    size.tabWidth = int16_t(size.spaceWidth * 4);
    size.firstCharacter = kFirst;
    size.lastCharacter = kLast;
    for (int c = kFirst; c <= kLast; ++c) {
      const int index = stbtt_FindGlyphIndex(&font, c);
      // Every code unit gets one index entry, so entry c - 32 belongs to c. 0xFFFF stands for no
      // glyph; the space has only its width, kept in spaceWidth.
      if (c == ' ' || index == 0) {
        size.index.push_back(0xFFFF);
        continue;
      }
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0;
      stbtt_GetGlyphBitmapBox(&font, index, scale, scale, &x0, &y0, &x1, &y1);
      stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
      const int w = x1 - x0, h = y1 - y0;
      // At shelfX 1000 a width of 23 still fits (1024), while 24 gives 1025 and opens a new shelf.
      if (shelfX + w + 1 > kPageWidth) {
        shelfX = 1;
        shelfY += shelfHeight + 1;
        shelfHeight = 0;
      }
      // Tested before drawing, so the glyph's rows stay inside the alpha buffer.
      if (shelfY + h + 1 > kMaxPageHeight) {
        *error = "the glyphs do not fit one page";
        return false;
      }
      if (w > 0 && h > 0)
        stbtt_MakeGlyphBitmap(&font, &alpha[size_t(shelfY) * kPageWidth + shelfX], w, h, kPageWidth, scale,
                              scale, index);
      CFmtFontWriter::Glyph glyph;
      glyph.left = int16_t(shelfX);
      glyph.top = int16_t(shelfY);
      glyph.right = int16_t(shelfX + w);
      glyph.bottom = int16_t(shelfY + h);
      glyph.offsetX = int16_t(x0);
      glyph.width = int16_t(w);
      // Counted from the bitmap's right edge: with x0 1, x1 9 and an advance of 10 this is 1, and
      // 1 + 8 + 1 gives the 10 back. It is negative when the glyph overhangs its advance.
      glyph.advanceAfter = int16_t(Round(advance * scale) - x1);
      glyph.height = int16_t(h);
      glyph.offsetY = int16_t(y0);  // the pen stands on the baseline
      glyph.page = 0;
      glyph.channelMask = 0xFF000000u;
      if (c >= 33 && c <= 126) {
        for (int next = 33; next <= 126; ++next) {
          // Pairs whose kerning rounds to zero pixels at this size are left out.
          const int kern = Round(stbtt_GetCodepointKernAdvance(&font, c, next) * scale);
          if (kern != 0) glyph.kerning.push_back({char16_t(next), int16_t(kern)});
        }
      }
      size.index.push_back(uint16_t(size.glyphs.size()));
      size.glyphs.push_back(std::move(glyph));
      shelfX += w + 1;
      if (h > shelfHeight) shelfHeight = h;
      usedHeight = std::max(usedHeight, shelfY + h + 1);
    }
    writer.AddSize(size);
  }
  writer.AddPage(pageName);
  *jff = writer.Write();
  // The smallest power of two from 16 up that holds the used rows: 300 gives 512. usedHeight is at
  // most 2048, so the copy below stays within alpha.
  int height = 16;
  while (height < usedHeight) height *= 2;
  page->width = kPageWidth;
  page->height = height;
  page->rgba.assign(size_t(kPageWidth) * height * 4, 0xFF);
  for (size_t i = 0; i < size_t(kPageWidth) * height; ++i) page->rgba[i * 4 + 3] = alpha[i];
  return true;
}

}  // namespace FontBuild
