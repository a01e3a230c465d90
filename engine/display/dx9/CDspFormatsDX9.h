// The engine's pixel format codes and resource flags, and their Direct3D 9 counterparts.
#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9Types.h"

constexpr int kDspFormatNone = 26;

// Direct3D format of a code; D3DFMT_UNKNOWN for a code not in the table.
D3DFORMAT DspFormatToD3D(int code);
// Code of a Direct3D format; 26 for a format not in the table.
int DspFormatFromD3D(D3DFORMAT format);
// Bits per pixel of the format table (compressed formats 0).
int DspFormatBits(int code);
// Bits per pixel of the format-name table used for texture byte sizes (DXT1 4, DXT3 8, ...); 0 unknown.
int DspFormatNameBits(int code);
const char* DspFormatName(int code);

namespace DspResourceFlag {
constexpr uint32_t kDynamic = 0x01;
constexpr uint32_t kWriteOnly = 0x02;
constexpr uint32_t kSystemMemory = 0x04;
constexpr uint32_t kDefaultPool = 0x08;
constexpr uint32_t kAppend = 0x10;
constexpr uint32_t kRenderTarget = 0x20;
constexpr uint32_t kGenerateMipmaps = 0x40;
constexpr uint32_t kFullMipChain = 0x80;
constexpr uint32_t kPointMipFilter = 0x100;
constexpr uint32_t kMultisampled = 0x200;
}  // namespace DspResourceFlag

DWORD DspUsageFromFlags(uint32_t flags);
D3DPOOL DspPoolFromFlags(uint32_t flags);
