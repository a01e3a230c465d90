// The records of a generated shader class: one variant per feature mask and model, its text stored as a
// compressed block (unpacked size with the final zero byte, packed size, zlib stream), and the literal
// constants the text reads.
#pragma once

#include <cstdint>

namespace glowcraft {

// Shader model codes.
constexpr uint16_t kGcxShaderModel11 = 0x101;
constexpr uint16_t kGcxShaderModel20 = 0x200;
constexpr uint16_t kGcxShaderModel30 = 0x300;

struct GcxShaderConstant {
  uint8_t registerIndex;
  float x, y, z, w;
};

struct GcxShaderVariant {
  uint32_t mask;
  uint32_t model;  // a 16-bit model code
  const unsigned char* compressedText;
  int32_t compressedSize;  // the whole block, its 8-byte header included
  const GcxShaderConstant* constants;
  int32_t constantCount;
};

// A feature name of a mask: names stand in this order, each thermometer group highest level first, and a
// value of 0 ends the table.
struct GcxShaderFeatureName {
  uint32_t value;
  char name[100];
};

}  // namespace glowcraft
