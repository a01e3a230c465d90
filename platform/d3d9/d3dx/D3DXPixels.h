// Pixel conversion of the D3DX stand-in: every format the layer stores decodes to and encodes from
// floating-point RGBA, DXT blocks included. Internal to the stand-in.
#pragma once

#include <vector>

#include "platform/d3d9/D3D9Types.h"

namespace D3DXPixels {

struct Rgba {
  float r, g, b, a;
};

// Decodes a plane of width x height pixels stored at pitch bytes a row (a row of blocks for DXT).
// False for a format the layer cannot read.
bool Decode(D3DFORMAT format, const uint8_t* bits, uint32_t pitch, uint32_t width, uint32_t height,
            std::vector<Rgba>* out);
// Encodes into a plane of the format; bits must hold D3DRowCount x pitch bytes.
bool Encode(D3DFORMAT format, const std::vector<Rgba>& pixels, uint32_t width, uint32_t height, uint8_t* bits,
            uint32_t pitch);
// Halves an image with a box filter (odd edges repeat their last pixel).
std::vector<Rgba> Halve(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height, uint32_t* newWidth,
                        uint32_t* newHeight);
// Point resampling to another size.
std::vector<Rgba> Resample(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height,
                           uint32_t newWidth, uint32_t newHeight);

}  // namespace D3DXPixels
