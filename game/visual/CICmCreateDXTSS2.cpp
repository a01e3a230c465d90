/*
 * Compresses the same blocks as the scalar form, holding each row of four pixels in one register.
 * The end points are reduced to plain bytes, so that the inset, palette and thresholds come from
 * the shared base code; only the searches over pixels are done in parallel. Comparisons yield
 * masks of all ones or zeros, which are counted or combined into indices instead of branching. A
 * change to a rounding or tie rule here has to be made in the scalar form too, or their output
 * parts.
 */
#include "game/visual/CICmCreateDXTSS2.h"

#include <emmintrin.h>

#include <cstring>

namespace {

// Saturating subtraction stops at 0, so one of the two differences is always 0 and the OR is the
// distance: for 10 and 250 they are 0 and 240.
inline __m128i DxtAbsDiff(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

// The sum of the three low bytes of every 32-bit lane.
inline __m128i DxtSumRgb(__m128i v) {
  const __m128i low = _mm_set1_epi32(0xFF);
  return _mm_add_epi32(_mm_add_epi32(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi32(v, 8), low)),
                       _mm_and_si128(_mm_srli_epi32(v, 16), low));
}

}  // namespace

uint32_t CICmCreateDXTSS2::Compress(const uint8_t* source, uint8_t* destination, uint32_t width,
                                    uint32_t height, bool dxt5) {
  if (!IsCompressible(width, height)) return 0;
  m_out = destination;
  const uint32_t rowBytes = width * 4;
  // The lowest byte of a lane is blue, so blue and red lose three bits, green two, and alpha keeps
  // all eight, as in ExtractBlock.
  const __m128i quantise = _mm_set1_epi32(int32_t(0xFFF8FCF8u));
  for (uint32_t y = 0; y < height; y += 4) {
    for (uint32_t x = 0; x < width; x += 4) {
      const uint8_t* s = source + size_t(y) * rowBytes + x * 4;
      __m128i rows[4];
      for (int r = 0; r < 4; ++r)
        rows[r] = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(rowBytes) * r)),
                                quantise);
      __m128i lo = _mm_min_epu8(_mm_min_epu8(rows[0], rows[1]), _mm_min_epu8(rows[2], rows[3]));
      __m128i hi = _mm_max_epu8(_mm_max_epu8(rows[0], rows[1]), _mm_max_epu8(rows[2], rows[3]));
      // Swapping the halves and then the neighbouring lanes folds four pixels into one, so that
      // lane 0 ends up with the extremes of all sixteen.
      lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2)));
      hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 0, 3, 2)));
      lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1)));
      hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1)));
      uint8_t minColor[4], maxColor[4];
      const int32_t loBits = _mm_cvtsi128_si32(lo), hiBits = _mm_cvtsi128_si32(hi);
      std::memcpy(minColor, &loBits, 4);
      std::memcpy(maxColor, &hiBits, 4);
      // Alpha is inset for DXT1 as well, but it is only read when dxt5 is set, so the output still
      // matches the scalar form.
      Inset(minColor, maxColor, 4);

      if (dxt5) {
        EmitByte(maxColor[3]);
        EmitByte(minColor[3]);
        int t[7];
        AlphaThresholds(minColor[3], maxColor[3], t);
        // The shift leaves alpha alone in each lane as 0 to 255, which the signed pack keeps
        // unchanged, with the pixels in order.
        const __m128i a01 = _mm_packs_epi32(_mm_srli_epi32(rows[0], 24), _mm_srli_epi32(rows[1], 24));
        const __m128i a23 = _mm_packs_epi32(_mm_srli_epi32(rows[2], 24), _mm_srli_epi32(rows[3], 24));
        // n = 1 + the thresholds at or above the alpha = 8 - the thresholds below it.
        __m128i below01 = _mm_setzero_si128(), below23 = _mm_setzero_si128();
        for (int k = 0; k < 7; ++k) {
          const __m128i tk = _mm_set1_epi16(int16_t(t[k]));
          // A true comparison is -1 in its lane, so subtracting it adds one to the count.
          below01 = _mm_sub_epi16(below01, _mm_cmpgt_epi16(a01, tk));
          below23 = _mm_sub_epi16(below23, _mm_cmpgt_epi16(a23, tk));
        }
        const __m128i eight = _mm_set1_epi16(8), seven = _mm_set1_epi16(7), one = _mm_set1_epi16(1);
        // An alpha above all seven thresholds gives 8 - 7 = 1; one above none gives 8, which the
        // mask wraps to 0.
        __m128i n01 = _mm_and_si128(_mm_sub_epi16(eight, below01), seven);
        __m128i n23 = _mm_and_si128(_mm_sub_epi16(eight, below23), seven);
        // n < 2 swaps 0 and 1.
        n01 = _mm_xor_si128(n01, _mm_and_si128(_mm_cmplt_epi16(n01, _mm_set1_epi16(2)), one));
        n23 = _mm_xor_si128(n23, _mm_and_si128(_mm_cmplt_epi16(n23, _mm_set1_epi16(2)), one));
        alignas(16) uint8_t indices[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(indices), _mm_packus_epi16(n01, n23));
        EmitAlphaIndexBytes(indices);
      }
      EmitWord(ColorTo565(maxColor));
      EmitWord(ColorTo565(minColor));

      uint8_t palette[4][4];
      Palette(minColor, maxColor, palette);
      __m128i colours[4];
      for (int k = 0; k < 4; ++k) {
        int32_t bits;
        std::memcpy(&bits, palette[k], 4);
        colours[k] = _mm_set1_epi32(bits);
      }
      const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
      uint32_t result = 0;
      for (int r = 0; r < 4; ++r) {
        const __m128i p = _mm_and_si128(rows[r], rgb);
        const __m128i d0 = DxtSumRgb(DxtAbsDiff(colours[0], p)), d1 = DxtSumRgb(DxtAbsDiff(colours[1], p));
        const __m128i d2 = DxtSumRgb(DxtAbsDiff(colours[2], p)), d3 = DxtSumRgb(DxtAbsDiff(colours[3], p));
        // The same five tests as the scalar EmitColorIndices, strict comparisons included, so that
        // ties choose the same index.
        const __m128i b0 = _mm_cmpgt_epi32(d0, d3), b1 = _mm_cmpgt_epi32(d1, d2),
                      b2 = _mm_cmpgt_epi32(d0, d2);
        const __m128i b3 = _mm_cmpgt_epi32(d1, d3), b4 = _mm_cmpgt_epi32(d2, d3);
        const __m128i x0 = _mm_and_si128(b1, b2), x1 = _mm_and_si128(b0, b3), x2 = _mm_and_si128(b0, b4);
        const __m128i index = _mm_or_si128(_mm_and_si128(x2, _mm_set1_epi32(1)),
                                           _mm_and_si128(_mm_or_si128(x0, x1), _mm_set1_epi32(2)));
        // Four 2-bit indices of this row, pixel 0 lowest.
        const __m128i shifted = _mm_or_si128(index, _mm_srli_epi64(index, 30));
        // The shift by 30 moves the second pixel's index from bit 32 to bit 2 of its half: indices
        // 1 and 2 become 1 | 2 << 2 = 9. The mask keeps that pair.
        const uint32_t lowPair = uint32_t(_mm_cvtsi128_si32(shifted)) & 0xF;
        const uint32_t highPair = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(shifted, 8))) & 0xF;
        // Each row fills one byte of the result, the top row the lowest.
        result |= (lowPair | highPair << 4) << (8 * r);
      }
      EmitDoubleWord(result);
    }
  }
  return uint32_t(m_out - destination);
}
