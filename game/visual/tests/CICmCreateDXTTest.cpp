// The DXT block compressor: the block rules, output sizes, both forms byte for byte, and the decoded
// picture close to the source.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "game/visual/CICmCreateDXT.h"
#include "platform/d3d9/d3dx/D3DXPixels.h"

namespace {

// Each test runs over these three flag pairs. The byte-for-byte test takes the first, (false,
// false), as the reference for the other two.
std::vector<std::unique_ptr<CICmCreateDXT>> DxtForms() {
  std::vector<std::unique_ptr<CICmCreateDXT>> forms;
  forms.emplace_back(CreateDxtCompressor(false, false));
  forms.emplace_back(CreateDxtCompressor(true, true));
  forms.emplace_back(CreateDxtCompressor(false, true));
  return forms;
}

// Builds one 4 x 4 block of a single colour: 16 pixels of four bytes, stored in memory as blue,
// green, red, alpha.
std::vector<uint8_t> DxtBlockOf(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::vector<uint8_t> pixels(64);
  for (int i = 0; i < 16; ++i) {
    pixels[4 * i] = b;
    pixels[4 * i + 1] = g;
    pixels[4 * i + 2] = r;
    pixels[4 * i + 3] = a;
  }
  return pixels;
}

// Reads a 565 word low byte first. The shift binds tighter than the OR, so no inner brackets are
// needed.
uint16_t DxtWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

TEST(DxtCompressTest, EqualPixelsGiveEqualEndPointsAndIndexZeroWithAlphaIndexOne) {
  for (auto& form : DxtForms()) {
    const std::vector<uint8_t> block = DxtBlockOf(40, 90, 200, 77);
    uint8_t out[16];
    // With alpha a block takes 16 bytes: two alpha end points, six bytes of 3-bit indices, then at
    // byte 8 two 565 colour words and four bytes of 2-bit indices.
    ASSERT_EQ(form->Compress(block.data(), out, 4, 4, true), 16u);
    EXPECT_EQ(out[0], 77);
    EXPECT_EQ(out[1], 77);
    // Sixteen 3-bit ones: 001 repeated.
    const uint8_t ones[6] = {0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    // Index bits are packed from the lowest bit up. Bits 0, 3 and 6 give 0x49, bits 9, 12 and 15
    // give 0x92, bits 18 and 21 give 0x24, and the same three bytes serve the second eight pixels.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[2 + i], ones[i]) << i;
    EXPECT_EQ(DxtWord(out + 8), DxtWord(out + 10));
    EXPECT_EQ(DxtWord(out + 8), CICmCreateDXT::ColorTo565(block.data()));
    EXPECT_EQ(out[12] | out[13] | out[14] | out[15], 0);
    // Two values within one 565 step quantise alike: one colour, index 0 throughout.
    std::vector<uint8_t> near = block;
    // Blue 40 and 41 both become 5 in five bits, and green 90 and 91 (byte 5 is the second pixel's
    // green) both become 22 in six bits.
    near[0] = 41;
    near[5] = 91;
    // Without alpha only the colour half is written, so its words now start at byte 0 instead of
    // byte 8.
    ASSERT_EQ(form->Compress(near.data(), out, 4, 4, false), 8u);
    EXPECT_EQ(DxtWord(out), DxtWord(out + 2));
    EXPECT_EQ(out[4] | out[5] | out[6] | out[7], 0);
  }
}

TEST(DxtCompressTest, EndPointsAreInsetByAThirtySecond) {
  struct Case {
    int component, high, expectMin, expectMax;
  };
  for (const Case& k : {Case{0, 255, 7, 241}, Case{1, 255, 7, 245}}) {
    std::vector<uint8_t> block = DxtBlockOf(0, 0, 0, 255);
    // Every other pixel is raised and the rest stay 0, so this one channel spans 0 to 255 while
    // the other colours stay flat.
    for (int i = 0; i < 16; i += 2) block[4 * i + k.component] = uint8_t(k.high);
    for (auto& form : DxtForms()) {
      uint8_t out[8];
      ASSERT_EQ(form->Compress(block.data(), out, 4, 4, false), 8u);
      // The larger end point comes first. In a DXT1 block that order selects the palette of four
      // colours; the reverse order would select three colours and black.
      const uint16_t maxWord = DxtWord(out), minWord = DxtWord(out + 2);
      // Only the bits that survive 565 are compared: blue 241 is 30 of 31 and green 245 is 61 of
      // 63, while a low end of 7 becomes 0 in blue and 1 in green.
      if (k.component == 0) {
        EXPECT_EQ(maxWord & 0x1F, k.expectMax >> 3);
        EXPECT_EQ(minWord & 0x1F, k.expectMin >> 3);
      } else {
        EXPECT_EQ((maxWord >> 5) & 0x3F, k.expectMax >> 2);
        EXPECT_EQ((minWord >> 5) & 0x3F, k.expectMin >> 2);
      }
    }
  }
}

TEST(DxtCompressTest, OutputSizesAndRefusedSides) {
  std::vector<uint8_t> pixels(8 * 8 * 4, 100);
  std::vector<uint8_t> out(256, 0xCD);
  for (auto& form : DxtForms()) {
    // 8 x 4 pixels are two blocks, at 8 bytes each without alpha and 16 with it.
    EXPECT_EQ(form->Compress(pixels.data(), out.data(), 8, 4, false), 16u);
    EXPECT_EQ(form->Compress(pixels.data(), out.data(), 8, 4, true), 32u);
    // A side that is zero or not a multiple of 4 is refused with a size of 0, whichever side it
    // is.
    for (auto side : {std::pair<uint32_t, uint32_t>{6, 4}, {4, 6}, {0, 4}, {4, 0}})
      EXPECT_EQ(form->Compress(pixels.data(), out.data(), side.first, side.second, true), 0u);
  }
}

TEST(DxtCompressTest, BothFormsWriteTheSameBytesAndDecodeCloseToTheSource) {
  // The fixed seed gives the same pictures on every run, so a mismatch can be reproduced from the
  // image number printed with it.
  std::mt19937 random(52);
  double squared = 0.0;
  size_t samples = 0;
  for (int image = 0; image < 64; ++image) {
    std::vector<uint8_t> pixels(32 * 32 * 4);
    // Light-map-like pictures: one brightness gradient tinted per channel with a little noise; every
    // eighth image pure noise (compared byte for byte only).
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x)
        for (int c = 0; c < 4; ++c) {
          const int noise = int(random() % 256);
          // The noise adds -4 to 4. The sum can leave the byte range, so it is clamped below: the
          // first blue value of image 1 can reach -4, and the last alpha value of image 63 is
          // about 326. Without the clamp these would wrap round to the other end.
          const int smooth = int(x * 3 + y * 4 + image) * (4 + c) / 6 + (noise % 9) - 4;
          pixels[(y * 32 + x) * 4 + c] = uint8_t(image % 8 == 0 ? noise
                                                                : (smooth < 0     ? 0
                                                                   : smooth > 255 ? 255
                                                                                  : smooth));
        }
    for (bool dxt5 : {false, true}) {
      std::vector<std::vector<uint8_t>> outputs;
      for (auto& form : DxtForms()) {
        // Sized for the 1024 bytes of the alpha format. Without alpha the last 512 stay zero for
        // each form, so comparing whole vectors still holds.
        std::vector<uint8_t> out(32 * 32);
        ASSERT_EQ(form->Compress(pixels.data(), out.data(), 32, 32, dxt5), dxt5 ? 1024u : 512u);
        outputs.push_back(out);
      }
      ASSERT_EQ(outputs[0], outputs[1]) << image;
      ASSERT_EQ(outputs[0], outputs[2]) << image;
      // The error is measured on the alpha format only, so that all four channels count. Pure
      // noise is left out because a block's few palette entries cannot follow it.
      if (!dxt5 || image % 8 == 0) continue;
      std::vector<D3DXPixels::Rgba> decoded;
      // The pitch is one row of blocks: 32 pixels are 8 blocks of 16 bytes.
      ASSERT_TRUE(D3DXPixels::Decode(D3DFMT_DXT5, outputs[0].data(), 8 * 16, 32, 32, &decoded));
      for (size_t i = 0; i < decoded.size(); ++i) {
        // Decoded channels run from 0 to 1 and are put in the source's byte order, so index c
        // means the same channel on both sides.
        const float channels[4] = {decoded[i].b, decoded[i].g, decoded[i].r, decoded[i].a};
        for (int c = 0; c < 4; ++c) {
          const double d = channels[c] * 255.0 - pixels[i * 4 + c];
          squared += d * d;
          ++samples;
        }
      }
    }
  }
  const double rmse = std::sqrt(squared / double(samples));
  // The limit is an average in byte steps over 56 pictures; single pixels may be further off.
  EXPECT_LT(rmse, 4.0);
}
