/*
 * Holds the block arithmetic that the scalar and SSE2 compressors share, so that both round alike,
 * and picks between the two. The inset corners of a block's colour box feed both the palette and,
 * for DXT5, the alpha thresholds. Emitted bytes go through m_out, which Compress sets before the
 * first one.
 */
#include "game/visual/CICmCreateDXT.h"

#include <cstring>

#include "game/visual/CICmCreateDXTC.h"
#include "game/visual/CICmCreateDXTSS2.h"

void CICmCreateDXT::ExtractBlock(const uint8_t* source, uint32_t rowBytes, uint8_t* block) {
  for (int row = 0; row < 4; ++row) std::memcpy(block + 16 * row, source + size_t(rowBytes) * row, 16);
  for (int i = 0; i < 16; ++i) {
    block[4 * i] &= 0xF8;
    block[4 * i + 1] &= 0xFC;
    block[4 * i + 2] &= 0xF8;
  }
}

// A spread below 32 leaves the end points as they are; 0 and 248 become 7 and 241.
void CICmCreateDXT::Inset(uint8_t* minColor, uint8_t* maxColor, int components) {
  for (int c = 0; c < components; ++c) {
    const int inset = (maxColor[c] - minColor[c]) >> 5;
    const int lo = minColor[c] + inset;
    const int hi = maxColor[c] - inset;
    minColor[c] = uint8_t(lo > 255 ? 255 : lo);
    maxColor[c] = uint8_t(hi < 0 ? 0 : hi);
  }
}

void CICmCreateDXT::Palette(const uint8_t* minColor, const uint8_t* maxColor, uint8_t palette[4][4]) {
  // Repeats the top bits in the low ones, as a decoder widens 565 colours: 248 becomes 255.
  auto e5 = [](int v) { return (v & 0xF8) | (v >> 5); };
  auto e6 = [](int v) { return (v & 0xFC) | (v >> 6); };
  const int c0[3] = {e5(maxColor[0]), e6(maxColor[1]), e5(maxColor[2])};
  const int c1[3] = {e5(minColor[0]), e6(minColor[1]), e5(minColor[2])};
  for (int c = 0; c < 3; ++c) {
    palette[0][c] = uint8_t(c0[c]);
    palette[1][c] = uint8_t(c1[c]);
    palette[2][c] = uint8_t((2 * c0[c] + c1[c]) / 3);
    palette[3][c] = uint8_t((c0[c] + 2 * c1[c]) / 3);
  }
  for (int k = 0; k < 4; ++k) palette[k][3] = 0;
}

void CICmCreateDXT::AlphaThresholds(int minAlpha, int maxAlpha, int* t) {
  const int mid = (maxAlpha - minAlpha) / 14;
  t[0] = minAlpha + mid;
  t[1] = (6 * maxAlpha + 1 * minAlpha) / 7 + mid;
  t[2] = (5 * maxAlpha + 2 * minAlpha) / 7 + mid;
  t[3] = (4 * maxAlpha + 3 * minAlpha) / 7 + mid;
  t[4] = (3 * maxAlpha + 4 * minAlpha) / 7 + mid;
  t[5] = (2 * maxAlpha + 5 * minAlpha) / 7 + mid;
  t[6] = (1 * maxAlpha + 6 * minAlpha) / 7 + mid;
}

uint8_t CICmCreateDXT::AlphaIndex(int a, const int* t) {
  int n = 1;
  // With end points 0 and 255, alpha 255 lies above all seven thresholds, so n is 1 and the index
  // 0, the maximum. Alpha 0 counts all seven; 8 wraps to 0 and the index is 1, the minimum.
  for (int k = 0; k < 7; ++k) n += t[k] >= a ? 1 : 0;
  n &= 7;
  return uint8_t(n < 2 ? n ^ 1 : n);
}

void CICmCreateDXT::EmitAlphaIndexBytes(const uint8_t* i) {
  // Eight 3-bit indices fill three bytes, lowest bits first; the third and sixth straddle two
  // bytes.
  for (int half = 0; half < 2; ++half, i += 8) {
    EmitByte(uint8_t(i[0] | i[1] << 3 | i[2] << 6));
    EmitByte(uint8_t(i[2] >> 2 | i[3] << 1 | i[4] << 4 | i[5] << 7));
    EmitByte(uint8_t(i[5] >> 1 | i[6] << 2 | i[7] << 5));
  }
}

CICmCreateDXT* CreateDxtCompressor(bool useSse2, bool) {
  if (useSse2) return new CICmCreateDXTSS2();
  return new CICmCreateDXTC();
}
