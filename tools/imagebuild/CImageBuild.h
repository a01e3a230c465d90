// Image descriptions turned into 32-bit TGA, RGBA PNG or uncompressed 32-bit DDS. Lines ('#' starts a
// comment):
//   size W H                   pixels (1..4096)
//   fill R G B A               the whole picture
//   rect X0 Y0 X1 Y1 R G B A   a rectangle, right and bottom exclusive
//   disc CX CY R0 R1 R G B A   a soft disc: the colour at full alpha within R0 of the centre, its alpha
//                              falling evenly to 0 at R1 (distances to pixel centres; R0 <= R1)
//   ramp R G B A R G B A       the whole picture, from the first colour in the left column to the second
//                              in the right one
// A cube map of six square faces starts with "cube N" (N pixels a side, 1..1024) in place of the size;
//   face F                     the lines below draw on face F only (0..5: +X, -X, +Y, -Y, +Z, -Z); before
//                              the first one they draw on all six
// A cube map is written as DDS only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ImageBuild {

struct Image {
  int width = 0, height = 0;
  int faces = 1;              // 6 for a cube map
  std::vector<uint8_t> rgba;  // top row first; a cube map's faces one after the other
};

bool Parse(const std::string& text, Image* out, std::string* error);
// An uncompressed 32-bit TGA, top row first; empty for a cube map.
std::vector<uint8_t> WriteTga(const Image& image);
// An uncompressed DDS of one level, 8 bits a channel (A8R8G8B8), a cube map with its six faces; empty when
// the image is empty.
std::vector<uint8_t> WriteDds(const Image& image);
// The part of a flat picture from (x, y), width by height pixels; empty when it does not lie wholly inside.
Image Crop(const Image& image, int x, int y, int width, int height);
// A flat picture cut into count x count equal tiles, column by column (the tile of column c, row r at
// c * count + r); empty when the count is not 1 to 16 or does not divide both sides.
std::vector<Image> CutTiles(const Image& image, int count);
// An 8-bit RGBA PNG (one IDAT, filter none); empty when the image is empty, a cube map, or compression
// fails.
std::vector<uint8_t> WritePng(const Image& image);

}  // namespace ImageBuild
