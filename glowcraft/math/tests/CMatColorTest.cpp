/*
 * Checks colours held as three floats and their conversions to bytes and YUV, along with
 * channel-wise arithmetic and the stretching of raw colour bytes. Packed colours are stored blue
 * first, while the float fields go red, green, blue. Many cases sit at the edges, such as NaN,
 * infinities, negative channels and zero sums, where the order of a comparison decides the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "glowcraft/math/CMatColor.h"

namespace glowcraft {
namespace {

// Copying the array into a vector lets EXPECT_EQ compare contents rather than pointers and print
// the bytes on failure.
std::vector<uint8_t> Bytes(const uint8_t (&b)[4]) { return {b[0], b[1], b[2], b[3]}; }

TEST(CMatColorTest, DefaultAndByteConversions) {
  const CMatColor magenta;
  EXPECT_EQ(magenta.r, 1.0f);
  EXPECT_EQ(magenta.g, 0.0f);
  EXPECT_EQ(magenta.b, 1.0f);
  // Red comes from the third byte, 30 / 255 = 0.1176, and the fourth byte is not used.
  const uint8_t packed[4] = {10, 20, 30, 99};
  const CMatColor c(packed);
  EXPECT_FLOAT_EQ(c.r, 0.11764706f);
  EXPECT_FLOAT_EQ(c.g, 0.07843138f);
  EXPECT_FLOAT_EQ(c.b, 0.03921569f);
}

TEST(CMatColorTest, ToBGRAKeepsTheLowBitsOfTheTruncatedProduct) {
  struct Case {
    CMatColor color;
    uint8_t alpha;
    std::vector<uint8_t> bytes;  // blue, green, red, alpha
  };
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // The limits are uneven. 1.5 gives 255, not the low byte of 382, and NaN gives 255 too. Negative
  // values are not held at 0: -0.5 * 255 truncates to -127, whose low byte is 129.
  const Case cases[] = {
      {{0.5f, 1.5f, -0.5f}, 128, {129, 255, 127, 128}},
      {{nan, 0.0f, 1.0f}, 7, {255, 0, 255, 7}},
      {{-1e20f, -inf, inf}, 0, {255, 0, 0, 0}},  // held at INT32_MIN: low byte 0
      {{-1.0f, -2.0f, 0.999f}, 1, {254, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    EXPECT_EQ(c.color.ToBGRA(out, c.alpha), out);
    EXPECT_EQ(Bytes(out), c.bytes) << c.color.r << " " << c.color.g << " " << c.color.b;
  }
}

TEST(CMatColorTest, YuvRoundTrip) {
  CMatColor yuv;
  // The result keeps Y in r and the two chroma values in g and b. Grey lands near 128 but not on
  // it, so the round trip below needs a loose tolerance.
  CMatColor(100, 100, 100).ToYUV(yuv);
  EXPECT_NEAR(yuv.r, 100.0f, 1e-4f);
  EXPECT_NEAR(yuv.g, 127.9f, 1e-4f);
  EXPECT_NEAR(yuv.b, 127.97f, 1e-4f);
  const CMatColor rgb(100, 150, 200);
  CMatColor back;
  back.FromYUV(rgb.ToYUV(yuv));
  EXPECT_NEAR(back.r, 100.0f, 0.3f);
  EXPECT_NEAR(back.g, 150.0f, 0.3f);
  EXPECT_NEAR(back.b, 200.0f, 0.3f);
}

TEST(CMatColorTest, MinMaxAverageAndNormalizeSum) {
  const float nan = std::nanf("");
  const CMatColor a(1, nan, 3), b(2, 5, 0);
  CMatColor out;
  a.Max(out, b);
  EXPECT_EQ(out.r, 2.0f);
  EXPECT_EQ(out.g, 5.0f) << "a failed comparison takes the other channel";
  EXPECT_EQ(out.b, 3.0f);
  a.Min(out, b);
  EXPECT_EQ(out.r, 1.0f);
  EXPECT_EQ(out.g, 5.0f);
  EXPECT_EQ(out.b, 0.0f);
  CMatColor inPlace(1, 9, 3);
  inPlace.MaxWith(b);
  EXPECT_EQ(inPlace.g, 9.0f);
  inPlace.MinWith(b);
  EXPECT_EQ(inPlace.b, 0.0f);

  CMatColor average(2, 4, 6);
  average.Average({10, 10, 10});
  EXPECT_EQ(average.r, 6.0f);
  EXPECT_EQ(average.g, 7.0f);
  EXPECT_EQ(average.b, 8.0f);

  struct Case {
    CMatColor in, out;
  };
  // Only a positive sum is divided out: 2 + 2 + 4 = 8 gives 0.25, 0.25, 0.5. With a sum of -1 or 0
  // the colour stays as it is.
  const Case cases[] = {
      {{2, 2, 4}, {0.25f, 0.25f, 0.5f}}, {{1, -3, 1}, {1, -3, 1}}, {{1, -1, 0}, {1, -1, 0}}};
  for (const Case& c : cases) {
    CMatColor n = c.in;
    n.NormalizeSum();
    EXPECT_EQ(n.r, c.out.r);
    EXPECT_EQ(n.g, c.out.g);
    EXPECT_EQ(n.b, c.out.b);
  }
}

TEST(CMatColorTest, NormalizeColorBytesStretchesTheLargestTo255) {
  struct Case {
    std::vector<uint8_t> in;
    bool withAlpha;
    std::vector<uint8_t> out;
    uint8_t largest;
  };
  // Each byte becomes byte * 255 / largest, rounded down: 10 * 255 / 40 = 63.75 gives 63. Without
  // the flag, alpha neither counts towards the largest nor changes. The return value is the
  // largest before scaling, and 0 means that nothing was scaled.
  const Case cases[] = {
      {{10, 20, 40, 200}, false, {63, 127, 255, 200}, 40},
      {{10, 20, 40, 200}, true, {12, 25, 51, 255}, 200},
      {{0, 0, 0, 9}, false, {0, 0, 0, 9}, 0},
      {{255, 1, 0, 0}, false, {255, 1, 0, 0}, 255},
      {{0, 0, 0, 0}, true, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.in;
    EXPECT_EQ(NormalizeColorBytes(bytes.data(), c.withAlpha), c.largest);
    EXPECT_EQ(bytes, c.out);
  }
}

}  // namespace
}  // namespace glowcraft
