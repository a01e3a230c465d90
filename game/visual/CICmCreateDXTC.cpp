/*
 * Compresses an image in 4 x 4 blocks, left to right and top to bottom. The inset bounding box of
 * a block's quantised pixels gives its two end points, and every pixel is then matched to the
 * palette between them. A DXT5 block takes 16 bytes, the alpha half first; a DXT1 block is the 8
 * colour bytes alone.
 */
#include "game/visual/CICmCreateDXTC.h"

#include <cstdlib>

uint32_t CICmCreateDXTC::Compress(const uint8_t* source, uint8_t* destination, uint32_t width,
                                  uint32_t height, bool dxt5) {
  if (!IsCompressible(width, height)) return 0;
  // The write position lives in the object, so one compressor can run only one Compress at a time.
  m_out = destination;
  const uint32_t rowBytes = width * 4;
  uint8_t block[64];
  for (uint32_t y = 0; y < height; y += 4) {
    for (uint32_t x = 0; x < width; x += 4) {
      ExtractBlock(source + size_t(y) * rowBytes + x * 4, rowBytes, block);
      uint8_t minColor[4] = {255, 255, 255, 255};
      uint8_t maxColor[4] = {0, 0, 0, 0};
      const int components = dxt5 ? 4 : 3;
      for (int i = 0; i < 16; ++i)
        for (int c = 0; c < components; ++c) {
          if (block[4 * i + c] < minColor[c]) minColor[c] = block[4 * i + c];
          if (block[4 * i + c] > maxColor[c]) maxColor[c] = block[4 * i + c];
        }
      Inset(minColor, maxColor, components);
      if (dxt5) {
        EmitByte(maxColor[3]);
        EmitByte(minColor[3]);
        EmitAlphaIndices(block, minColor[3], maxColor[3]);
      }
      // The maximum goes first: in DXT1 a first word above the second selects the four-colour mode
      // these indices assume.
      EmitWord(ColorTo565(maxColor));
      EmitWord(ColorTo565(minColor));
      EmitColorIndices(block, minColor, maxColor);
    }
  }
  return uint32_t(m_out - destination);
}

void CICmCreateDXTC::EmitColorIndices(const uint8_t* block, const uint8_t* minColor,
                                      const uint8_t* maxColor) {
  uint8_t palette[4][4];
  Palette(minColor, maxColor, palette);
  uint32_t result = 0;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    int d[4];
    for (int k = 0; k < 4; ++k)
      d[k] = std::abs(palette[k][0] - p[0]) + std::abs(palette[k][1] - p[1]) + std::abs(palette[k][2] - p[2]);
    const bool b0 = d[0] > d[3], b1 = d[1] > d[2], b2 = d[0] > d[2], b3 = d[1] > d[3], b4 = d[2] > d[3];
    // With palette blues 255, 0, 170 and 85, a pixel blue of 88 has distances 167, 88, 82 and 3;
    // all five tests hold and the index is 3. In a block of one colour the distances tie and the
    // index is 0.
    const uint32_t x0 = b1 && b2, x1 = b0 && b3, x2 = b0 && b4;
    result |= (x2 | (x0 | x1) << 1) << (2 * i);
  }
  EmitDoubleWord(result);
}

void CICmCreateDXTC::EmitAlphaIndices(const uint8_t* block, int minAlpha, int maxAlpha) {
  int t[7];
  AlphaThresholds(minAlpha, maxAlpha, t);
  uint8_t indices[16];
  for (int i = 0; i < 16; ++i) indices[i] = AlphaIndex(block[4 * i + 3], t);
  EmitAlphaIndexBytes(indices);
}
