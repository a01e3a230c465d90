// The PGF codec over the packaged library: round trips, the header it writes, its buffer, channel order
// and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/visual/CPgfCodec.h"

namespace {

std::vector<uint8_t> PgfGradient(uint32_t width, uint32_t height, uint32_t channels) {
  std::vector<uint8_t> pixels(size_t(width) * height * channels);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < channels; ++c)
        pixels[(size_t(y) * width + x) * channels + c] = uint8_t(x * 8 + y * 3 + c * 50);
  return pixels;
}

std::vector<uint8_t> PgfEncoded(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, uint32_t c) {
  CPgfCodec codec(false);
  EXPECT_TRUE(codec.Encode(pixels.data(), uint32_t(pixels.size()), w, h, c, 0, true));
  return std::vector<uint8_t>(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
}

}  // namespace

TEST(PgfCodecTest, LosslessRoundTripsWriteTheHeaderOfTheirChannelCount) {
  struct Case {
    uint32_t channels, bpp, mode;
  };
  for (const Case& k : {Case{3, 24, 3}, Case{4, 32, 17}}) {
    SCOPED_TRACE(k.channels);
    const std::vector<uint8_t> pixels = PgfGradient(20, 12, k.channels);
    const std::vector<uint8_t> file = PgfEncoded(pixels, 20, 12, k.channels);
    CPgfCodec::Header header{};
    ASSERT_TRUE(CPgfCodec::ReadHeader(file.data(), uint32_t(file.size()), &header));
    EXPECT_EQ(header.bpp, k.bpp);
    EXPECT_EQ(header.mode, k.mode);
    EXPECT_EQ(header.channels, k.channels);
    // Levels 0 asks the library to choose; it stores its choice, and fills in the bits and version.
    EXPECT_GT(header.levels, 0);
    CPgfCodec codec(false);
    ASSERT_TRUE(codec.Decode(file.data(), uint32_t(file.size()), true));
    EXPECT_EQ(codec.GetWidth(), 20u);
    EXPECT_EQ(codec.GetHeight(), 12u);
    EXPECT_EQ(codec.GetChannels(), k.channels);
    EXPECT_EQ(codec.GetQuality(), 0u);
    ASSERT_EQ(codec.GetSize(), pixels.size());
    EXPECT_EQ(std::memcmp(codec.GetBuffer(), pixels.data(), pixels.size()), 0);
  }
}

TEST(PgfCodecTest, ImagesLargerThanTheFirstOutputBlockEncode) {
  // Noise does not compress: 272 x 504 pixels outgrow the encoder's first 204800 bytes (a fuzzing find:
  // the library's own growing stream mixed its allocators).
  std::vector<uint8_t> pixels(272 * 504 * 4);
  uint32_t x = 52;
  for (uint8_t& p : pixels) p = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  CPgfCodec codec(false);
  ASSERT_TRUE(codec.Encode(pixels.data(), 0, 272, 504, 4, 0, true));
  EXPECT_GT(codec.GetSize(), 204800u);
  const std::vector<uint8_t> file(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  ASSERT_TRUE(codec.Decode(file.data(), uint32_t(file.size()), true));
  EXPECT_EQ(std::memcmp(codec.GetBuffer(), pixels.data(), pixels.size()), 0);
}

TEST(PgfCodecTest, ASmallerImageKeepsTheCapacity) {
  const std::vector<uint8_t> big = PgfEncoded(PgfGradient(32, 32, 4), 32, 32, 4);
  const std::vector<uint8_t> small = PgfEncoded(PgfGradient(8, 4, 4), 8, 4, 4);
  CPgfCodec codec(false);
  ASSERT_TRUE(codec.Decode(big.data(), uint32_t(big.size()), true));
  EXPECT_EQ(codec.GetCapacity(), 32u * 32u * 4u);
  ASSERT_TRUE(codec.Decode(small.data(), uint32_t(small.size()), true));
  EXPECT_EQ(codec.GetCapacity(), 32u * 32u * 4u);
  EXPECT_EQ(codec.GetSize(), 8u * 4u * 4u);
  codec.EnsureBuffer(100000);
  EXPECT_EQ(codec.GetCapacity(), 100000u);
}

TEST(PgfCodecTest, ReorderingReversesTheChannelsUnlessTheOrderIsKept) {
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 10;
    pixels[i + 1] = 60;
    pixels[i + 2] = 120;
    pixels[i + 3] = 250;
  }
  const std::vector<uint8_t> file = PgfEncoded(pixels, 4, 4, 4);
  CPgfCodec codec(true);
  ASSERT_TRUE(codec.Decode(file.data(), uint32_t(file.size()), false));
  EXPECT_EQ(std::vector<uint8_t>(codec.GetBuffer(), codec.GetBuffer() + 4),
            (std::vector<uint8_t>{250, 120, 60, 10}));
  ASSERT_TRUE(codec.Decode(file.data(), uint32_t(file.size()), true));
  EXPECT_EQ(std::vector<uint8_t>(codec.GetBuffer(), codec.GetBuffer() + 4),
            (std::vector<uint8_t>{10, 60, 120, 250}));
  // Encoding reverses the same way: reversed in, reversed back on a plain decode.
  ASSERT_TRUE(codec.Encode(pixels.data(), 0, 4, 4, 4, 0, false));
  const std::vector<uint8_t> swapped(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  CPgfCodec plain(false);
  ASSERT_TRUE(plain.Decode(swapped.data(), uint32_t(swapped.size()), true));
  EXPECT_EQ(std::vector<uint8_t>(plain.GetBuffer(), plain.GetBuffer() + 4),
            (std::vector<uint8_t>{250, 120, 60, 10}));
}

TEST(PgfCodecTest, DamagedStreamsAnswerFalse) {
  const std::vector<uint8_t> file = PgfEncoded(PgfGradient(16, 16, 4), 16, 16, 4);
  CPgfCodec encoder(false);
  EXPECT_FALSE(encoder.Encode(PgfGradient(4, 4, 4).data(), 0, 4, 4, 4, 16, true));
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back({});
  bad.emplace_back(file.begin(), file.begin() + 10);
  bad.emplace_back(file.begin(), file.begin() + file.size() / 2);
  std::vector<uint8_t> garbage(file.size());
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  bad.push_back(garbage);
  std::vector<uint8_t> huge = file;
  huge[8] = huge[9] = huge[10] = 0xFF;  // width about 16 million
  bad.push_back(huge);
  // A stream of the older layout, with a 16-bit header size, whose fields would be read shifted (a fuzzing
  // find: the library freed memory it did not own).
  bad.push_back({0x50, 0x47, 0x46, 0x50, 0x47, 0x47, 0x46, 0x00, 0x03, 0x03, 0x00, 0x00, 0x01,
                 0x06, 0x00, 0x00, 0x01, 0x46, 0x18, 0x03, 0x03, 0x03, 0xeb, 0x03, 0x03, 0x00});
  std::vector<uint8_t> hugeHeader = file;
  hugeHeader[4] = hugeHeader[5] = hugeHeader[6] = 0xFF;
  bad.push_back(hugeHeader);
  // 504 x 10 pixels claiming four wavelet levels: the short side halves to nothing (a fuzzing find).
  std::vector<uint8_t> flat = file;
  flat[8] = 0xF8;
  flat[9] = 0x01;
  flat[12] = 10;
  flat[16] = 4;
  bad.push_back(flat);
  std::vector<uint8_t> regions = file;
  regions[3] |= 0x08;  // coded by regions of interest (a fuzzing find: the library crashed exporting one)
  bad.push_back(regions);
  std::vector<uint8_t> coarse = file;
  coarse[8 + 9] = 130;  // a quality past the library's bit planes
  bad.push_back(coarse);
  std::vector<uint8_t> fourChannelsAsThree = file;
  fourChannelsAsThree[8 + 11] = 3;
  bad.push_back(fourChannelsAsThree);
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    CPgfCodec codec(false);
    // A cut stream may still decode what it holds; it must not read past it or claim more than it has.
    const bool ok = codec.Decode(bad[i].data(), uint32_t(bad[i].size()), true);
    if (i != 2) {
      EXPECT_FALSE(ok);
    }
    if (i == 2 && ok) {
      EXPECT_EQ(codec.GetSize(), 16u * 16u * 4u);
    }
  }
}
