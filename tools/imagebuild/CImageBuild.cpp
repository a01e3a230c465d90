#include "tools/imagebuild/CImageBuild.h"

#include "tools/formats/CFmtDescriptionLines.h"

#include <algorithm>
#include <sstream>

namespace ImageBuild {

bool Parse(const std::string& text, Image* out, std::string* error) {
  Image image;
  CFmtDescriptionLines lines(text, *error);
  std::string key;
  std::istringstream words;
  while (lines.Next(key, words)) {
    int v[8] = {};
    bool ok = false;
    if (key == "size") {
      ok = bool(words >> image.width >> image.height) && image.width > 0 && image.height > 0 &&
           image.width <= 4096 && image.height <= 4096 && image.rgba.empty();
      if (ok) image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    } else if (key == "fill" || key == "rect") {
      const int count = key == "fill" ? 4 : 8;
      ok = !image.rgba.empty();
      for (int i = 0; i < count && ok; ++i) ok = bool(words >> v[i]);
      for (int i = count - 4; i < count && ok; ++i) ok = v[i] >= 0 && v[i] <= 255;
      if (ok) {
        int x0 = 0, y0 = 0, x1 = image.width, y1 = image.height;
        const int* c = v;
        if (key == "rect") {
          x0 = std::clamp(v[0], 0, image.width), y0 = std::clamp(v[1], 0, image.height);
          x1 = std::clamp(v[2], 0, image.width), y1 = std::clamp(v[3], 0, image.height);
          c = v + 4;
        }
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 4; ++k) image.rgba[(size_t(y) * image.width + x) * 4 + k] = uint8_t(c[k]);
      }
    }
    std::string rest;
    if (!ok || (words >> rest)) {
      return lines.Fail("cannot read '" + lines.Line() + "'");
    }
  }
  if (image.rgba.empty()) {
    *error = "no size";
    return false;
  }
  *out = std::move(image);
  return true;
}

std::vector<uint8_t> WriteTga(const Image& image) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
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

}  // namespace ImageBuild
