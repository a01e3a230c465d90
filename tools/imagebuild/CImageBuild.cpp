/*
 * Turns a line-based drawing description into an RGBA pixel buffer and encodes such buffers as
 * TGA, DDS or PNG bytes in memory. A size or cube line must come first because it allocates the
 * buffer; later lines paint over it in text order, so the last one to touch a pixel wins. The
 * writers and cutting functions leave their input unchanged and answer a refused image with an
 * empty result, while Parse alone gives a reason in words.
 */
#include "tools/imagebuild/CImageBuild.h"

#include "tools/formats/CFmtDescriptionLines.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ImageBuild {

namespace {

// Guards the writers that index rgba by the dimensions. A cube with edge 2 must hold 2 * 2 * 6 * 4
// = 96 bytes.
bool ImageFilled(const Image& image) {
  return image.width > 0 && image.height > 0 && (image.faces == 1 || image.faces == 6) &&
         image.rgba.size() == size_t(image.width) * size_t(image.height) * size_t(image.faces) * 4;
}

}  // namespace

// Draws into a local image and moves it to out only at the end, so a failed parse leaves out as it
// was. The error pointer must not be null.
bool Parse(const std::string& text, Image* out, std::string* error) {
  Image image;
  CFmtDescriptionLines lines(text, *error);
  std::string key;
  std::istringstream words;
  // The faces the drawing lines reach: all of them until a "face" line picks one.
  int firstFace = 0, lastFace = 0;
  // Faces lie one below the other. With edge 4, face 2, x 1, y 3 is pixel (2 * 4 + 3) * 4 + 1 =
  // 45, byte 180. The buffer must already be allocated, so each drawing line checks that first.
  auto at = [&image](int face, int x, int y) {
    return &image.rgba[((size_t(face) * image.height + size_t(y)) * image.width + size_t(x)) * 4];
  };
  while (lines.Next(key, words)) {
    int v[8] = {};
    bool ok = false;
    if (key == "size") {
      // The empty buffer test rejects a second size or cube line, which would otherwise discard
      // what is already drawn.
      ok = bool(words >> image.width >> image.height) && image.width > 0 && image.height > 0 &&
           image.width <= 4096 && image.height <= 4096 && image.rgba.empty();
      if (ok) image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    } else if (key == "cube") {
      int edge = 0;
      ok = bool(words >> edge) && edge > 0 && edge <= 1024 && image.rgba.empty();
      if (ok) {
        image.width = image.height = edge;
        image.faces = 6;
        // Drawing now reaches all six faces. After a face line there is no way back to this range.
        lastFace = 5;
        image.rgba.assign(size_t(edge) * size_t(edge) * 6 * 4, 0);
      }
    } else if (key == "face") {
      ok = image.faces == 6 && !image.rgba.empty() && bool(words >> v[0]) && v[0] >= 0 && v[0] <= 5;
      if (ok) firstFace = lastFace = v[0];
    } else if (key == "fill" || key == "rect") {
      // The colour is always the last four numbers, and only those are limited to 0 to 255. The
      // edges of a rect may lie outside the image.
      const int count = key == "fill" ? 4 : 8;
      ok = !image.rgba.empty();
      for (int i = 0; i < count && ok; ++i) ok = bool(words >> v[i]);
      for (int i = count - 4; i < count && ok; ++i) ok = v[i] >= 0 && v[i] <= 255;
      if (ok) {
        int x0 = 0, y0 = 0, x1 = image.width, y1 = image.height;
        const int* c = v;
        if (key == "rect") {
          // The right and bottom edges are exclusive. On an image 8 wide, "rect -5 0 3 2" paints
          // columns 0 to 2 of rows 0 and 1; reversed edges paint nothing and are no error.
          x0 = std::clamp(v[0], 0, image.width), y0 = std::clamp(v[1], 0, image.height);
          x1 = std::clamp(v[2], 0, image.width), y1 = std::clamp(v[3], 0, image.height);
          c = v + 4;
        }
        for (int f = firstFace; f <= lastFace; ++f)
          for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
              for (int k = 0; k < 4; ++k) at(f, x, y)[k] = uint8_t(c[k]);
      }
    } else if (key == "disc") {
      float centre[2] = {}, r0 = 0.0f, r1 = 0.0f;
      ok = !image.rgba.empty() && bool(words >> centre[0] >> centre[1] >> r0 >> r1) && r0 >= 0.0f &&
           r1 >= r0 && r1 <= 8192.0f;
      for (int i = 0; i < 4 && ok; ++i) ok = bool(words >> v[i]) && v[i] >= 0 && v[i] <= 255;
      if (ok) {
        for (int f = firstFace; f <= lastFace; ++f)
          for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
              // Distance is measured from the pixel's centre, hence the half.
              const float d = std::hypot(float(x) + 0.5f - centre[0], float(y) + 0.5f - centre[1]);
              // The second test keeps a pixel exactly on the edge when both radii are equal. It
              // also means the division below runs only with r0 < d < r1, so it never divides by
              // zero.
              if (d >= r1 && !(d <= r0)) continue;
              const float fall = d <= r0 ? 1.0f : (r1 - d) / (r1 - r0);
              uint8_t* p = at(f, x, y);
              for (int k = 0; k < 3; ++k) p[k] = uint8_t(v[k]);
              // Alpha is replaced, not blended with what was there. With radii 2 and 6, distance 5
              // and alpha 200, fall is 0.25 and 50 is stored.
              p[3] = uint8_t(std::lround(float(v[3]) * fall));
            }
      }
    } else if (key == "ramp") {
      ok = !image.rgba.empty();
      for (int i = 0; i < 8 && ok; ++i) ok = bool(words >> v[i]) && v[i] >= 0 && v[i] <= 255;
      if (ok) {
        for (int x = 0; x < image.width; ++x) {
          // Dividing by width - 1 lets the last column reach the second colour exactly; a single
          // column takes the first. At width 5, column 1 has t = 0.25, so 0 to 200 gives 50.
          const float t = image.width > 1 ? float(x) / float(image.width - 1) : 0.0f;
          uint8_t c[4];
          for (int k = 0; k < 4; ++k)
            c[k] = uint8_t(std::lround(float(v[k]) + (float(v[4 + k]) - float(v[k])) * t));
          for (int f = firstFace; f <= lastFace; ++f)
            for (int y = 0; y < image.height; ++y) std::copy(c, c + 4, at(f, x, y));
        }
      }
    }
    std::string rest;
    // An unknown key never sets ok and so fails here too, as does a surplus word after a complete
    // line.
    if (!ok || (words >> rest)) {
      return lines.Fail("cannot read '" + lines.Line() + "'");
    }
  }
  // Drawing lines fail without a buffer, so only a text with neither size nor cube gets here
  // empty.
  if (image.rgba.empty()) {
    *error = "no size";
    return false;
  }
  *out = std::move(image);
  return true;
}

std::vector<uint8_t> WriteTga(const Image& image) {
  if (image.faces != 1) return {};
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  // Dimensions are stored low byte first: a width of 300 becomes 44, 1.
  out[12] = uint8_t(image.width), out[13] = uint8_t(image.width >> 8);
  out[14] = uint8_t(image.height), out[15] = uint8_t(image.height >> 8);
  out[16] = 32;
  out[17] = 0x28;  // 8 alpha bits, top row first
  out.reserve(out.size() + image.rgba.size());
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const uint8_t* p = &image.rgba[i];
    out.insert(out.end(), {p[2], p[1], p[0], p[3]});
  }
  return out;
}

std::vector<uint8_t> WriteDds(const Image& image) {
  if (!ImageFilled(image)) return {};
  const bool cube = image.faces == 6;
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  auto word = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  word(124);           // header size
  word(0x1007 | 0x8);  // caps, height, width, pixel format, pitch
  word(uint32_t(image.height));
  word(uint32_t(image.width));
  word(uint32_t(image.width) * 4);  // pitch
  word(0);                          // depth
  word(1);                          // one level
  for (int i = 0; i < 11; ++i) word(0);
  word(32);    // pixel format size
  word(0x41);  // RGB with alpha
  word(0);     // no four-character code
  word(32);
  // The masks apply to a little-endian word, which matches the blue, green, red, alpha bytes
  // written below.
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) word(mask);
  word(cube ? 0x1008 : 0x1000);  // a texture; a cube map is a complex one
  word(cube ? 0xFE00 : 0);       // a cube map with all six faces
  for (int i = 0; i < 3; ++i) word(0);
  out.reserve(out.size() + image.rgba.size());
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const uint8_t* p = &image.rgba[i];
    out.insert(out.end(), {p[2], p[1], p[0], p[3]});
  }
  return out;
}

std::vector<uint8_t> WritePng(const Image& image) {
  if (!ImageFilled(image) || image.faces != 1) return {};
  std::vector<uint8_t> raw;
  raw.reserve(size_t(image.height) * (size_t(image.width) * 4 + 1));
  for (int y = 0; y < image.height; ++y) {
    // Each PNG row starts with a filter byte; 0 means its bytes are stored as they are.
    raw.push_back(0);
    const uint8_t* row = &image.rgba[size_t(y) * image.width * 4];
    raw.insert(raw.end(), row, row + size_t(image.width) * 4);
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
  // compress2 replaces the worst-case bound in packedSize with the real length.
  packed.resize(packedSize);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.insert(v.end(), {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)});
  };
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    be32(out, uint32_t(data.size()));
    // The length counts the data alone, but the checksum covers type and data, so its start is
    // taken after the length is written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
  };
  std::vector<uint8_t> header;
  be32(header, uint32_t(image.width));
  be32(header, uint32_t(image.height));
  // Eight bits per channel, colour type 6 for RGBA, then default compression and filtering without
  // interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

Image Crop(const Image& image, int x, int y, int width, int height) {
  Image out;
  // Subtracting rather than adding x + width avoids integer overflow. A crop wider than the image
  // makes the difference negative, so it is refused for every x.
  if (image.faces != 1 || x < 0 || y < 0 || width <= 0 || height <= 0 || x > image.width - width ||
      y > image.height - height)
    return out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t(width) * size_t(height) * 4);
  for (int row = 0; row < height; ++row) {
    const size_t from = (size_t(y + row) * size_t(image.width) + size_t(x)) * 4;
    std::copy_n(image.rgba.begin() + std::ptrdiff_t(from), size_t(width) * 4,
                out.rgba.begin() + std::ptrdiff_t(size_t(row) * size_t(width) * 4));
  }
  return out;
}

std::vector<Image> CutTiles(const Image& image, int count) {
  std::vector<Image> tiles;
  if (image.faces != 1 || count < 1 || count > 16 || image.width % count != 0 || image.height % count != 0)
    return tiles;
  const int w = image.width / count, h = image.height / count;
  // Tiles run down each column first: an 8 by 4 image with count 2 gives tiles at (0,0), (0,2),
  // (4,0), (4,2).
  for (int column = 0; column < count; ++column)
    for (int row = 0; row < count; ++row) tiles.push_back(Crop(image, column * w, row * h, w, h));
  return tiles;
}

}  // namespace ImageBuild
