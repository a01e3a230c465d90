// Reading the interface's pictures on the GL face.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace InterfacePixels {

// The interface shader doubles texel times colour (0x80 is one): a white element shows its texels twice.
inline uint32_t Doubled(uint32_t rgb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= std::min<uint32_t>(255, ((rgb >> shift) & 0xFF) * 2) << shift;
  return out;
}

// The colour (no alpha) of a pixel of a picture width wide.
inline uint32_t At(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
}

}  // namespace InterfacePixels
