// Decoding and encoding of the pixel formats, with our own DXT decoder and stb's DXT encoder.
#include "platform/d3d9/d3dx/D3DXPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/D3DX9.h"

#include <stb/stb_dxt.h>

namespace D3DXPixels {

namespace {

// Converts stored pixels to floating-point RGBA and back, and resizes images in that form. Decode
// and Encode look the format up with D3DGetFormatInfo, send compressed formats to the DXT block
// functions and handle the others pixel by pixel in a switch. The two switches mirror each other,
// so a change to a format's bit layout belongs in both. Halve and Resample see only decoded
// pixels, and no state is kept between calls.
float Unit(uint32_t value, uint32_t max) { return float(value) / float(max); }
uint32_t Quantize(float value, uint32_t max) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  return uint32_t(clamped * float(max) + 0.5f);
}

// Goes through the array conversion with a count of one, so that pixels and callers' arrays share
// the same half-float rules.
float Half(uint16_t h) {
  D3DXFLOAT16 in{h};
  float out;
  D3DXFloat16To32Array(&out, &in, 1);
  return out;
}
uint16_t ToHalf(float f) {
  D3DXFLOAT16 out;
  D3DXFloat32To16Array(&out, &f, 1);
  return out.value;
}

// Five bits red, six green, five blue from the top, hence the different maximum for green: 0xF800
// is pure red.
Rgba From565(uint16_t c) { return {Unit(c >> 11, 31), Unit((c >> 5) & 63, 63), Unit(c & 31, 31), 1.0f}; }

// Decodes the eight colour bytes of a 4x4 block: two 565 endpoints, then sixteen 2-bit indices.
// alphaBlock forces the four-colour palette, as colour blocks that follow separate alpha data have
// no transparent entry.
void DecodeColorBlock(const uint8_t* block, bool alphaBlock, Rgba out[16]) {
  const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
  Rgba colors[4] = {From565(c0), From565(c1), {}, {}};
  // The order of the raw 16-bit endpoints selects the palette, so they must be compared before
  // decoding.
  if (c0 > c1 || alphaBlock) {
    for (int k = 0; k < 3; ++k) {
      // Indexing from r relies on r, g and b lying next to each other in Rgba.
      const float a = (&colors[0].r)[k], b = (&colors[1].r)[k];
      (&colors[2].r)[k] = (2 * a + b) / 3;
      (&colors[3].r)[k] = (a + 2 * b) / 3;
    }
    colors[2].a = colors[3].a = 1.0f;
  } else {
    for (int k = 0; k < 3; ++k) (&colors[2].r)[k] = ((&colors[0].r)[k] + (&colors[1].r)[k]) / 2;
    colors[2].a = 1.0f;
    // In the three-colour palette, index 3 means transparent black.
    colors[3] = {0, 0, 0, 0};
  }
  // Pixel 0 sits in the lowest two bits. The last byte is widened first, since shifting it by 24
  // as an int could reach the sign bit.
  const uint32_t indices = uint32_t(block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24);
  for (int i = 0; i < 16; ++i) out[i] = colors[(indices >> (2 * i)) & 3];
}

// Two endpoint bytes are followed by sixteen 3-bit indices into an eight-entry alpha palette.
void DecodeAlphaBlock5(const uint8_t* block, float out[16]) {
  const float a0 = block[0] / 255.0f, a1 = block[1] / 255.0f;
  float alphas[8] = {a0, a1};
  if (block[0] > block[1]) {
    // Fills entries 2 to 7 in sevenths. With endpoints 255 and 0, entry 2 is 6/7 and entry 7 is
    // 1/7.
    for (int i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    // Only entries 2 to 5 are blended, in fifths; the last two are fixed at fully transparent and
    // fully opaque.
    for (int i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    alphas[6] = 0;
    alphas[7] = 1;
  }
  uint64_t bits = 0;
  // The six bytes are joined into 48 bits because indices cross byte borders: pixel 5 uses bits 15
  // to 17.
  for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i] = alphas[(bits >> (3 * i)) & 7];
}

// Here pitch is the distance between rows of blocks, not rows of pixels.
bool DecodeDxt(D3DFORMAT format, const uint8_t* bits, uint32_t pitch, uint32_t width, uint32_t height,
               std::vector<Rgba>* out) {
  const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  // Partial blocks count as whole ones: a width of 5 needs 2 columns.
  const uint32_t columns = std::max(1u, (width + 3) / 4), rows = std::max(1u, (height + 3) / 4);
  out->assign(size_t(width) * height, Rgba{0, 0, 0, 1});
  for (uint32_t by = 0; by < rows; ++by) {
    for (uint32_t bx = 0; bx < columns; ++bx) {
      const uint8_t* block = bits + size_t(by) * pitch + size_t(bx) * blockBytes;
      Rgba pixels[16];
      float alpha[16];
      // DXT1 carries its alpha in the colour palette. The other formats put eight alpha bytes
      // first and the colour block after them.
      if (format == D3DFMT_DXT1) {
        DecodeColorBlock(block, false, pixels);
      } else {
        DecodeColorBlock(block + 8, true, pixels);
        if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
          // Four bits a pixel, two pixels a byte, low half first. DXT2 is read like DXT3, so its
          // colours are not divided by alpha.
          for (int i = 0; i < 16; ++i) alpha[i] = ((block[i / 2] >> (4 * (i & 1))) & 15) / 15.0f;
        } else {
          DecodeAlphaBlock5(block, alpha);
        }
        for (int i = 0; i < 16; ++i) pixels[i].a = alpha[i];
      }
      for (int i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + uint32_t(i % 4), y = by * 4 + uint32_t(i / 4);
        // Drops the pixels of an edge block that lie outside the image.
        if (x < width && y < height) (*out)[size_t(y) * width + x] = pixels[i];
      }
    }
  }
  return true;
}

// Gathers each 4x4 block as 8-bit RGBA for stb. Width and height must be at least one, because the
// edge clamps subtract one from them.
bool EncodeDxt(D3DFORMAT format, const std::vector<Rgba>& pixels, uint32_t width, uint32_t height,
               uint8_t* bits, uint32_t pitch) {
  // DXT1 is written without alpha, so the pixels' alpha is lost.
  const bool alpha = format != D3DFMT_DXT1;
  const uint32_t columns = std::max(1u, (width + 3) / 4), rows = std::max(1u, (height + 3) / 4);
  const uint32_t blockBytes = alpha ? 16 : 8;
  for (uint32_t by = 0; by < rows; ++by) {
    for (uint32_t bx = 0; bx < columns; ++bx) {
      unsigned char rgba[64];
      for (int i = 0; i < 16; ++i) {
        // Repeats the last column and row to fill edge blocks: at width 5, the second block's
        // columns 4 to 7 all read column 4.
        const uint32_t x = std::min(bx * 4 + uint32_t(i % 4), width - 1);
        const uint32_t y = std::min(by * 4 + uint32_t(i / 4), height - 1);
        const Rgba& p = pixels[size_t(y) * width + x];
        rgba[i * 4 + 0] = uint8_t(Quantize(p.r, 255));
        rgba[i * 4 + 1] = uint8_t(Quantize(p.g, 255));
        rgba[i * 4 + 2] = uint8_t(Quantize(p.b, 255));
        rgba[i * 4 + 3] = uint8_t(Quantize(p.a, 255));
      }
      uint8_t* block = bits + size_t(by) * pitch + size_t(bx) * blockBytes;
      if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // Explicit 4-bit alpha, then the colour block.
        std::memset(block, 0, 8);
        // The bytes are combined with OR, so they must start at zero. Adding 127 rounds 8-bit
        // alpha to four bits: 128 gives (1920 + 127) / 255 = 8.
        for (int i = 0; i < 16; ++i)
          block[i / 2] |= uint8_t((rgba[i * 4 + 3] * 15 + 127) / 255 << (4 * (i & 1)));
        // With the alpha argument 0, stb writes just the eight colour bytes, which fill the second
        // half of the block.
        stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_HIGHQUAL);
      } else {
        // With alpha, stb writes all 16 bytes in the order that DecodeDxt reads.
        stb_compress_dxt_block(block, rgba, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
      }
    }
  }
  return true;
}

}  // namespace

// Channels that a format lacks read as 1, except that A8 gives black. Float formats pass through
// without clamping.
bool Decode(D3DFORMAT format, const uint8_t* bits, uint32_t pitch, uint32_t width, uint32_t height,
            std::vector<Rgba>* out) {
  const D3DFormatInfo info = D3DGetFormatInfo(format);
  if (!info.known || info.depth || !bits || !out) return false;
  if (info.compressed) return DecodeDxt(format, bits, pitch, width, height, out);
  // The vector is resized before the switch can refuse the format, so its contents mean nothing
  // after a false.
  out->resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + size_t(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + size_t(x) * info.blockBytes;
      Rgba& c = (*out)[size_t(y) * width + x];
      uint32_t v32 = 0;
      uint16_t v16 = 0;
      // The size tests keep the copy from reading past the last pixel of a narrow format, and
      // memcpy allows unaligned rows.
      if (info.blockBytes >= 4) std::memcpy(&v32, p, 4);
      if (info.blockBytes >= 2) std::memcpy(&v16, p, 2);
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          // The top byte of X8R8G8B8 is ignored and the pixel counts as opaque.
          c = {Unit((v32 >> 16) & 255, 255), Unit((v32 >> 8) & 255, 255), Unit(v32 & 255, 255),
               format == D3DFMT_A8R8G8B8 ? Unit(v32 >> 24, 255) : 1.0f};
          break;
        case D3DFMT_A8B8G8R8:
          c = {Unit(v32 & 255, 255), Unit((v32 >> 8) & 255, 255), Unit((v32 >> 16) & 255, 255),
               Unit(v32 >> 24, 255)};
          break;
        case D3DFMT_R8G8B8:
          // The bytes are stored blue first.
          c = {Unit(p[2], 255), Unit(p[1], 255), Unit(p[0], 255), 1.0f};
          break;
        case D3DFMT_R5G6B5:
          c = From565(v16);
          break;
        case D3DFMT_A1R5G5B5:
          c = {Unit((v16 >> 10) & 31, 31), Unit((v16 >> 5) & 31, 31), Unit(v16 & 31, 31), float(v16 >> 15)};
          break;
        case D3DFMT_A4R4G4B4:
          c = {Unit((v16 >> 8) & 15, 15), Unit((v16 >> 4) & 15, 15), Unit(v16 & 15, 15), Unit(v16 >> 12, 15)};
          break;
        case D3DFMT_L8:
          c = {Unit(p[0], 255), Unit(p[0], 255), Unit(p[0], 255), 1.0f};
          break;
        case D3DFMT_A8:
          c = {0, 0, 0, Unit(p[0], 255)};
          break;
        case D3DFMT_A8L8:
          c = {Unit(p[0], 255), Unit(p[0], 255), Unit(p[0], 255), Unit(p[1], 255)};
          break;
        case D3DFMT_L16:
          c = {Unit(v16, 65535), Unit(v16, 65535), Unit(v16, 65535), 1.0f};
          break;
        case D3DFMT_V8U8:
          // Signed bytes are divided by 127, so 127 and -127 give 1 and -1, while -128 comes out
          // slightly below -1.
          c = {int8_t(p[0]) / 127.0f, int8_t(p[1]) / 127.0f, 1.0f, 1.0f};
          break;
        case D3DFMT_G16R16:
          c = {Unit(v32 & 0xFFFF, 65535), Unit(v32 >> 16, 65535), 1.0f, 1.0f};
          break;
        case D3DFMT_R16F:
          c = {Half(v16), 1.0f, 1.0f, 1.0f};
          break;
        case D3DFMT_G16R16F: {
          uint16_t h[2];
          std::memcpy(h, p, 4);
          c = {Half(h[0]), Half(h[1]), 1.0f, 1.0f};
          break;
        }
        case D3DFMT_A16B16G16R16F: {
          uint16_t h[4];
          std::memcpy(h, p, 8);
          c = {Half(h[0]), Half(h[1]), Half(h[2]), Half(h[3])};
          break;
        }
        case D3DFMT_R32F: {
          float f;
          std::memcpy(&f, p, 4);
          c = {f, 1.0f, 1.0f, 1.0f};
          break;
        }
        case D3DFMT_G32R32F: {
          float f[2];
          std::memcpy(f, p, 8);
          c = {f[0], f[1], 1.0f, 1.0f};
          break;
        }
        case D3DFMT_A32B32G32R32F:
          // Copies straight into the struct, which works because Rgba is four packed floats in the
          // stored order.
          std::memcpy(&c, p, 16);
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

// Needs at least width * height pixels, row after row without gaps; extra ones are ignored.
// Integer formats clamp through Quantize, float formats do not.
bool Encode(D3DFORMAT format, const std::vector<Rgba>& pixels, uint32_t width, uint32_t height, uint8_t* bits,
            uint32_t pitch) {
  const D3DFormatInfo info = D3DGetFormatInfo(format);
  if (!info.known || info.depth || !bits || pixels.size() < size_t(width) * height) return false;
  if (info.compressed) return EncodeDxt(format, pixels, width, height, bits, pitch);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bits + size_t(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      const Rgba& c = pixels[size_t(y) * width + x];
      uint8_t* p = row + size_t(x) * info.blockBytes;
      uint32_t v32 = 0;
      uint16_t v16 = 0;
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          // X8R8G8B8 gets 255 in its unused byte, so the data also reads as opaque A8R8G8B8.
          v32 = (format == D3DFMT_A8R8G8B8 ? Quantize(c.a, 255) : 255u) << 24 | Quantize(c.r, 255) << 16 |
                Quantize(c.g, 255) << 8 | Quantize(c.b, 255);
          std::memcpy(p, &v32, 4);
          break;
        case D3DFMT_A8B8G8R8:
          v32 = Quantize(c.a, 255) << 24 | Quantize(c.b, 255) << 16 | Quantize(c.g, 255) << 8 |
                Quantize(c.r, 255);
          std::memcpy(p, &v32, 4);
          break;
        case D3DFMT_R8G8B8:
          p[0] = uint8_t(Quantize(c.b, 255));
          p[1] = uint8_t(Quantize(c.g, 255));
          p[2] = uint8_t(Quantize(c.r, 255));
          break;
        case D3DFMT_R5G6B5:
          v16 = uint16_t(Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31));
          std::memcpy(p, &v16, 2);
          break;
        case D3DFMT_A1R5G5B5:
          // One bit of alpha: 0.5 and above is opaque.
          v16 = uint16_t((c.a >= 0.5f ? 0x8000 : 0) | Quantize(c.r, 31) << 10 | Quantize(c.g, 31) << 5 |
                         Quantize(c.b, 31));
          std::memcpy(p, &v16, 2);
          break;
        case D3DFMT_A4R4G4B4:
          v16 = uint16_t(Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 |
                         Quantize(c.b, 15));
          std::memcpy(p, &v16, 2);
          break;
        case D3DFMT_L8:
          // The weights add up to 1, so a grey pixel, as Decode makes from L8, keeps its level.
          p[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255));
          break;
        case D3DFMT_A8:
          p[0] = uint8_t(Quantize(c.a, 255));
          break;
        case D3DFMT_A8L8:
          p[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255));
          p[1] = uint8_t(Quantize(c.a, 255));
          break;
        case D3DFMT_L16:
          v16 = uint16_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 65535));
          std::memcpy(p, &v16, 2);
          break;
        case D3DFMT_V8U8:
          // Rounds to the nearest step of 1/127, halves away from zero: -0.5 gives -63.5 and is
          // stored as -64. The byte -128 is never written.
          p[0] = uint8_t(int8_t(std::lround(std::clamp(c.r, -1.0f, 1.0f) * 127)));
          p[1] = uint8_t(int8_t(std::lround(std::clamp(c.g, -1.0f, 1.0f) * 127)));
          break;
        case D3DFMT_G16R16:
          v32 = Quantize(c.g, 65535) << 16 | Quantize(c.r, 65535);
          std::memcpy(p, &v32, 4);
          break;
        case D3DFMT_R16F:
          // Values beyond the half range become infinity instead of clamping.
          v16 = ToHalf(c.r);
          std::memcpy(p, &v16, 2);
          break;
        case D3DFMT_G16R16F: {
          const uint16_t h[2] = {ToHalf(c.r), ToHalf(c.g)};
          std::memcpy(p, h, 4);
          break;
        }
        case D3DFMT_A16B16G16R16F: {
          const uint16_t h[4] = {ToHalf(c.r), ToHalf(c.g), ToHalf(c.b), ToHalf(c.a)};
          std::memcpy(p, h, 8);
          break;
        }
        case D3DFMT_R32F:
          std::memcpy(p, &c.r, 4);
          break;
        case D3DFMT_G32R32F:
          // Eight bytes from r take in g as well, since g follows it in Rgba.
          std::memcpy(p, &c.r, 8);
          break;
        case D3DFMT_A32B32G32R32F:
          std::memcpy(p, &c, 16);
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

// Averages 2x2 source pixels for each new one. Sides are halved rounding down but not below one,
// so 5 becomes 2 and 1 stays 1.
std::vector<Rgba> Halve(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height, uint32_t* newWidth,
                        uint32_t* newHeight) {
  const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
  std::vector<Rgba> out(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
          // The clamp matters for a side of one pixel, where the same pixel is read twice.
          const Rgba& p =
              pixels[size_t(std::min(y * 2 + dy, height - 1)) * width + std::min(x * 2 + dx, width - 1)];
          sum.r += p.r;
          sum.g += p.g;
          sum.b += p.b;
          sum.a += p.a;
        }
      // Four samples are summed even when the clamp repeats some, so the divisor is constant.
      out[size_t(y) * w + x] = {sum.r / 4, sum.g / 4, sum.b / 4, sum.a / 4};
    }
  }
  *newWidth = w;
  *newHeight = h;
  return out;
}

// Maps each new coordinate back, rounding down: from width 4 to 8, x = 5 reads 5 * 4 / 8 = 2. The
// result stays below the old size, so no clamp is needed. The 64-bit product cannot wrap.
std::vector<Rgba> Resample(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height,
                           uint32_t newWidth, uint32_t newHeight) {
  std::vector<Rgba> out(size_t(newWidth) * newHeight);
  for (uint32_t y = 0; y < newHeight; ++y)
    for (uint32_t x = 0; x < newWidth; ++x)
      out[size_t(y) * newWidth + x] =
          pixels[size_t(uint64_t(y) * height / newHeight) * width + size_t(uint64_t(x) * width / newWidth)];
  return out;
}

}  // namespace D3DXPixels
