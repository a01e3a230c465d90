// Layout facts of the pixel formats and declaration types.
#include "platform/d3d9/D3D9Types.h"

D3DFormatInfo D3DGetFormatInfo(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      // A 4x4 block holds 16 pixels, so 4 bits per pixel make 8 bytes a block; the 8-bit formats
      // below come to 16 bytes.
      return {4, 8, true, false, true};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return {8, 16, true, false, true};
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_R32F:
    case D3DFMT_G16R16F:
    case D3DFMT_INDEX32:
      return {32, 4, false, false, true};
    case D3DFMT_R8G8B8:
      return {24, 3, false, false, true};
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
      return {32, 4, false, true, true};
    case D3DFMT_D16:
      return {16, 2, false, true, true};
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_V8U8:
    case D3DFMT_L16:
    case D3DFMT_A8L8:
    case D3DFMT_R16F:
    case D3DFMT_INDEX16:
      return {16, 2, false, false, true};
    case D3DFMT_L8:
    case D3DFMT_A8:
      return {8, 1, false, false, true};
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
      return {64, 8, false, false, true};
    case D3DFMT_A32B32G32R32F:
      return {128, 16, false, false, true};
    default:
      // A format not listed has a block size of 0, so D3DRowPitch returns 0 for it at any width.
      return {0, 0, false, false, false};
  }
}

// Rows are packed tightly with no alignment: R8G8B8 at width 5 gives 15 bytes. Compressed widths
// round up to whole blocks, at least one: DXT1 at width 10 has 3 blocks, so 24 bytes.
uint32_t D3DRowPitch(D3DFORMAT format, uint32_t width) {
  const D3DFormatInfo info = D3DGetFormatInfo(format);
  if (info.compressed) return ((width + 3) / 4 ? (width + 3) / 4 : 1) * info.blockBytes;
  return width * info.blockBytes;
}

// Counts rows of blocks for compressed formats, to go with D3DRowPitch: a 10x10 DXT1 image has 3
// rows of 24 bytes, 72 in all.
uint32_t D3DRowCount(D3DFORMAT format, uint32_t height) {
  if (D3DGetFormatInfo(format).compressed) return (height + 3) / 4 ? (height + 3) / 4 : 1;
  return height;
}

uint32_t D3DDeclTypeSize(uint8_t type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_FLOAT16_2:
      return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
      return 8;
    case D3DDECLTYPE_FLOAT3:
      return 12;
    case D3DDECLTYPE_FLOAT4:
      return 16;
    // Zero marks a type with no known size, so callers adding up a vertex must not take it for a
    // real element.
    default:
      return 0;
  }
}
