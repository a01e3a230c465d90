// Picture descriptions: the soft disc's alpha against its falloff, the ramp's colours column by column, and
// lines that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tools/imagebuild/CImageBuild.h"

namespace {

const uint8_t* Pixel(const ImageBuild::Image& image, int x, int y) {
  return &image.rgba[(size_t(y) * image.width + x) * 4];
}

}  // namespace

TEST(ImageBuild, ASoftDiscFallsOffEvenlyFromItsInnerToItsOuterRadius) {
  ImageBuild::Image image;
  std::string error;
  ASSERT_TRUE(
      ImageBuild::Parse("size 32 32\nfill 0 0 0 0\ndisc 16 16 4 12 255 200 100 240\n", &image, &error))
      << error;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f);
      const float f = d <= 4.0f ? 1.0f : d >= 12.0f ? 0.0f : (12.0f - d) / 8.0f;
      const uint8_t* p = Pixel(image, x, y);
      ASSERT_EQ(p[3], uint8_t(std::lround(240.0f * f))) << x << "," << y;
      if (f > 0.0f) ASSERT_EQ(p[0], 255) << x << "," << y;
      if (f == 0.0f) ASSERT_EQ(p[0], 0) << "outside the disc the picture stays " << x << "," << y;
    }
  // Inner and outer radius alike: a hard disc.
  ASSERT_TRUE(ImageBuild::Parse("size 8 8\ndisc 4 4 2 2 9 9 9 255\n", &image, &error)) << error;
  EXPECT_EQ(Pixel(image, 4, 4)[3], 255);
  EXPECT_EQ(Pixel(image, 0, 0)[3], 0);
}

TEST(ImageBuild, ARampRunsFromTheLeftColumnToTheRightOne) {
  ImageBuild::Image image;
  std::string error;
  ASSERT_TRUE(ImageBuild::Parse("size 5 2\nramp 0 100 255 0 200 100 55 255\n", &image, &error)) << error;
  const int red[5] = {0, 50, 100, 150, 200}, blue[5] = {255, 205, 155, 105, 55},
            alpha[5] = {0, 64, 128, 191, 255};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint8_t* p = Pixel(image, x, y);
      EXPECT_EQ(p[0], red[x]) << x;
      EXPECT_EQ(p[1], 100) << x;
      EXPECT_EQ(p[2], blue[x]) << x;
      EXPECT_EQ(p[3], alpha[x]) << x;
    }
  ASSERT_TRUE(ImageBuild::Parse("size 1 1\nramp 7 7 7 7 9 9 9 9\n", &image, &error)) << error;
  EXPECT_EQ(Pixel(image, 0, 0)[0], 7) << "one column takes the first colour";
}

TEST(ImageBuild, UnreadableLinesAreRefused) {
  const char* bad[] = {
      "disc 4 4 1 2 0 0 0 0\n",               // before the size
      "size 8 8\ndisc 4 4 3 2 0 0 0 0\n",     // outer radius inside the inner one
      "size 8 8\ndisc 4 4 -1 2 0 0 0 0\n",    // negative radius
      "size 8 8\ndisc 4 4 1 2 0 0 0 256\n",   // channel past 255
      "size 8 8\ndisc 4 4 1 2 0 0 0\n",       // a channel missing
      "size 8 8\ndisc 4 4 1 nan 0 0 0 0\n",   // not a number
      "size 8 8\ndisc 4 4 1 1e30 0 0 0 0\n",  // a radius no picture needs
      "size 8 8\nramp 0 0 0 0 0 0 0\n",       // a channel missing
      "size 8 8\nramp 0 0 0 0 0 0 0 0 0\n",   // one too many
      "size 8 8\nramp 0 0 0 -1 0 0 0 0\n",    // below 0
  };
  for (const char* text : bad) {
    ImageBuild::Image image;
    std::string error;
    EXPECT_FALSE(ImageBuild::Parse(text, &image, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// A cube map: the lines before the first "face" paint all six faces, a "face" line one; the DDS holds the
// six faces in order after a header that marks the texture as a cube map of all six, which flat
// pictures' formats cannot hold.
TEST(ImageBuild, ACubeMapIsWrittenAsADdsOfSixFacesInOrder) {
  ImageBuild::Image image;
  std::string error;
  ASSERT_TRUE(
      ImageBuild::Parse("cube 4\nfill 10 20 30 255\nface 2\nfill 200 210 220 255\nface 5\n"
                        "rect 0 0 2 1 1 2 3 4\n",
                        &image, &error))
      << error;
  ASSERT_EQ(image.faces, 6);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 4);
  const std::vector<uint8_t> dds = ImageBuild::WriteDds(image);
  const size_t header = 128, face = 4 * 4 * 4;
  ASSERT_EQ(dds.size(), header + 6 * face);
  auto word = [&dds](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &dds[at], 4);
    return v;
  };
  EXPECT_EQ(std::memcmp(dds.data(), "DDS ", 4), 0);
  EXPECT_EQ(word(4 + 104), 0x1008u) << "complex texture";
  EXPECT_EQ(word(4 + 108), 0xFE00u) << "a cube map with every face";
  EXPECT_EQ(word(4 + 84), 32u);
  // Each face's first pixel, stored blue, green, red, alpha.
  const uint8_t expected[6][4] = {{30, 20, 10, 255}, {30, 20, 10, 255}, {220, 210, 200, 255},
                                  {30, 20, 10, 255}, {30, 20, 10, 255}, {3, 2, 1, 4}};
  for (size_t f = 0; f < 6; ++f)
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(dds[header + f * face + k], expected[f][k]) << f << " " << k;
  // Past the rectangle the last face keeps its fill.
  EXPECT_EQ(dds[header + 5 * face + 2 * 4 + 2], 10);
  EXPECT_TRUE(ImageBuild::WriteTga(image).empty());
  EXPECT_TRUE(ImageBuild::WritePng(image).empty());
  // A flat picture stays a plain texture.
  ASSERT_TRUE(ImageBuild::Parse("size 2 2\nfill 1 1 1 1\n", &image, &error)) << error;
  const std::vector<uint8_t> flat = ImageBuild::WriteDds(image);
  ASSERT_EQ(flat.size(), header + 16);
  uint32_t caps2 = 1;
  std::memcpy(&caps2, &flat[4 + 108], 4);
  EXPECT_EQ(caps2, 0u);
}

// Cutting a picture into tiles: each part keeps its own pixels, and a part that would reach outside the
// picture is refused rather than read past the end.
TEST(ImageBuild, ACropKeepsItsPixelsAndStaysInsideThePicture) {
  ImageBuild::Image image;
  std::string error;
  ASSERT_TRUE(ImageBuild::Parse("size 8 4\nfill 0 0 0 255\nrect 4 2 8 4 10 20 30 255\n", &image, &error))
      << error;
  const ImageBuild::Image part = ImageBuild::Crop(image, 4, 2, 4, 2);
  ASSERT_EQ(part.width, 4);
  ASSERT_EQ(part.height, 2);
  for (size_t i = 0; i < part.rgba.size(); i += 4) EXPECT_EQ(part.rgba[i], 10);
  const ImageBuild::Image corner = ImageBuild::Crop(image, 3, 1, 2, 2);
  EXPECT_EQ(corner.rgba[0], 0);                     // (3, 1): outside the rectangle
  EXPECT_EQ(corner.rgba[(1 * 2 + 1) * 4 + 1], 20);  // (4, 2): its first pixel
  EXPECT_TRUE(ImageBuild::Crop(image, 5, 0, 4, 2).rgba.empty());
  EXPECT_TRUE(ImageBuild::Crop(image, -1, 0, 2, 2).rgba.empty());
  EXPECT_TRUE(ImageBuild::Crop(image, 0, 3, 2, 2).rgba.empty());
}

// Tiles: column by column, each the part of the picture it covers; a count that does not divide both sides,
// or lies outside 1 to 16, gives none.
TEST(ImageBuild, TilesCutThePictureColumnByColumnOrNotAtAll) {
  ImageBuild::Image image;
  image.width = 4;
  image.height = 2;
  image.rgba.resize(4 * 2 * 4);
  for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = uint8_t(i);
  const std::vector<ImageBuild::Image> tiles = ImageBuild::CutTiles(image, 2);
  ASSERT_EQ(tiles.size(), 4u);
  for (int column = 0; column < 2; ++column)
    for (int row = 0; row < 2; ++row) {
      const ImageBuild::Image& tile = tiles[size_t(column * 2 + row)];
      EXPECT_EQ(tile.rgba, ImageBuild::Crop(image, column * 2, row, 2, 1).rgba) << column << "," << row;
    }
  for (int count : {0, 3, 17}) EXPECT_TRUE(ImageBuild::CutTiles(image, count).empty()) << count;
}
