/*
 * Checks colour conversion between floats and bytes, and the helpers that work on bytes directly.
 * Bytes are listed in the order blue, green, red, alpha, while the float colour starts with red.
 */
#include "code_shared/base/CMatColor.h"

#include <gtest/gtest.h>

namespace {

TEST(CMatColorTest, DefaultsAreMagenta) {
  EXPECT_EQ(CMatColor(), CMatColor(1, 0, 1));
  EXPECT_EQ(CMatColorBGRA(), (CMatColorBGRA{255, 0, 255, 255}));
}

// Scaling by 255 drops the fraction: 0.5 gives 127.5 and so 127, and 0.1 gives 25.
TEST(CMatColorTest, ToBGRATruncatesAndSaturates) {
  struct Case {
    CMatColor c;
    uint8_t alpha;
    CMatColorBGRA bytes;
  } cases[] = {
      {{2, 0.5f, 0}, 128, {0, 127, 255, 128}},
      {{1, 1, 1}, 255, {255, 255, 255, 255}},
      // Negative channels are held at 0 instead of wrapping.
      {{-0.5f, -3, 0.1f}, 0, {25, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.c.ToBGRA(c.alpha), c.bytes) << c.c.r << " " << c.c.g << " " << c.c.b;
}

TEST(CMatColorTest, FromBGRAAndAverage) {
  const CMatColor c = CMatColor::FromBGRA({255, 51, 0, 7});
  EXPECT_FLOAT_EQ(c.r, 0.0f);
  EXPECT_FLOAT_EQ(c.g, 0.2f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_FLOAT_EQ(CMatColor(0.3f, 0.6f, 0.9f).GetAverage(), 0.6f);
  // A round trip keeps every byte value.
  for (int v = 0; v < 256; ++v) {
    const uint8_t b = static_cast<uint8_t>(v);
    ASSERT_EQ(CMatColor::FromBGRA({b, b, b, 0}).ToBGRA(0).g, b) << v;
  }
}

// The largest channel is raised to 255 and the others scale with it. For 10, 50, 25 the factor is
// 5.1, giving 51, 255 and 127, with alpha untouched. When alpha takes part, 100 is the largest and
// 50 becomes 127.
TEST(CMatColorTest, ByteHelpers) {
  uint8_t rgb[4] = {10, 50, 25, 200};
  NormalizeColorBytes(rgb, false);
  EXPECT_EQ(rgb[0], 51);
  EXPECT_EQ(rgb[1], 255);
  EXPECT_EQ(rgb[2], 127);
  EXPECT_EQ(rgb[3], 200);
  uint8_t rgba[4] = {10, 50, 25, 100};
  NormalizeColorBytes(rgba, true);
  EXPECT_EQ(rgba[3], 255);
  EXPECT_EQ(rgba[1], 127);
  // With no channel above zero there is nothing to scale by, so the bytes stay as they are.
  uint8_t zero[4] = {0, 0, 0, 9};
  NormalizeColorBytes(zero, false);
  EXPECT_EQ(zero[0], 0);
  EXPECT_EQ(zero[3], 9);

  EXPECT_EQ(AddColorSaturated({200, 10, 0, 255}, {100, 20, 0, 1}), (CMatColorBGRA{255, 30, 0, 255}));
}

}  // namespace
