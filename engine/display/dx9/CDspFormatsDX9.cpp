// The format-code and format-name tables.
#include "engine/display/dx9/CDspFormatsDX9.h"

namespace {

// Translates between the engine's integer format codes and Direct3D 9 formats, bit sizes and names
// by walking constant tables row by row until a match or the end row, and turns resource flag bits
// into usage and pool values. The two tables disagree on the size of the DXT formats, so the two
// bit-size lookups cannot stand in for one another.
struct FormatRow {
  int code;
  D3DFORMAT format;
  int bits;
};

// The row with code -1 must stay last, because the lookups have no other bound. Row order is
// otherwise free, as no code or format occurs twice.
constexpr FormatRow kFormats[] = {
    {25, D3DFMT_D24X4S4, 32},
    {0, D3DFMT_A8R8G8B8, 32},
    {1, D3DFMT_X8R8G8B8, 32},
    {2, D3DFMT_R5G6B5, 16},
    {9, D3DFMT_L8, 8},
    {10, D3DFMT_A8, 8},
    {3, D3DFMT_V8U8, 16},
    {4, D3DFMT_DXT1, 0},
    {5, D3DFMT_DXT2, 0},
    {6, D3DFMT_DXT3, 0},
    {7, D3DFMT_DXT4, 0},
    {8, D3DFMT_DXT5, 0},
    {11, D3DFMT_A1R5G5B5, 16},
    {12, D3DFMT_A4R4G4B4, 16},
    {15, D3DFMT_G16R16, 32},
    {13, D3DFMT_L16, 16},
    {14, D3DFMT_A8L8, 16},
    {22, D3DFMT_D16, 16},
    {23, D3DFMT_D24X8, 32},
    {24, D3DFMT_D24S8, 32},
    {16, D3DFMT_R32F, 32},
    {17, D3DFMT_R16F, 16},
    {18, D3DFMT_G16R16F, 32},
    {19, D3DFMT_A16B16G16R16F, 64},
    {20, D3DFMT_A32B32G32R32F, 128},
    {21, D3DFMT_G32R32F, 64},
    {-1, D3DFMT_UNKNOWN, 0},
};

struct NameRow {
  int code;
  int bits;
  const char* name;
};

// This table ends at code 26, which is kDspFormatNone, so a new format cannot take that number.
constexpr NameRow kNames[] = {
    {0, 32, "A8R8G8B8"},
    {1, 32, "X8R8G8B8"},
    {2, 16, "R5G6B5"},
    {3, 16, "V8U8"},
    {9, 8, "L8"},
    {10, 8, "A8"},
    {11, 16, "A1R5G5B5"},
    {12, 16, "A4R4G4B4"},
    {13, 16, "L16"},
    {14, 16, "A8L8"},
    {15, 32, "G16R16"},
    {22, 16, "D16"},
    {23, 32, "D24X8"},
    {24, 32, "D24S8"},
    {25, 32, "D24X4S4"},
    {4, 4, "DXT1"},
    {5, 4, "DXT2"},
    {6, 8, "DXT3"},
    {7, 8, "DXT4"},
    {8, 8, "DXT5"},
    {16, 32, "R32F"},
    {17, 16, "R16F"},
    {18, 32, "G16R16F"},
    {21, 64, "G32R32F"},
    {19, 64, "A16B16G16R16F"},
    {20, 128, "A32B32G32R32F"},
    {26, 0, ""},
};

}  // namespace

D3DFORMAT DspFormatToD3D(int code) {
  for (const FormatRow* row = kFormats; row->code != -1; ++row)
    if (row->code == code) return row->format;
  return D3DFMT_UNKNOWN;
}

// D3DFMT_UNKNOWN also yields 26: the walk stops before the end row that holds it, so -1 does not
// leak out.
int DspFormatFromD3D(D3DFORMAT format) {
  for (const FormatRow* row = kFormats; row->code != -1; ++row)
    if (row->format == format) return row->code;
  return kDspFormatNone;
}

// DXT1, code 4, gives 0 here but 4 from DspFormatNameBits, so byte sizes must not be worked out
// from this result.
int DspFormatBits(int code) {
  for (const FormatRow* row = kFormats; row->code != -1; ++row)
    if (row->code == code) return row->bits;
  return 0;
}

int DspFormatNameBits(int code) {
  for (const NameRow* row = kNames; row->code != kDspFormatNone; ++row)
    if (row->code == code) return row->bits;
  return 0;
}

const char* DspFormatName(int code) {
  for (const NameRow* row = kNames; row->code != kDspFormatNone; ++row)
    if (row->code == code) return row->name;
  return "";
}

DWORD DspUsageFromFlags(uint32_t flags) {
  DWORD usage = 0;
  if (flags & DspResourceFlag::kDynamic) usage |= D3DUSAGE_DYNAMIC;
  if (flags & DspResourceFlag::kWriteOnly) usage |= D3DUSAGE_WRITEONLY;
  if (flags & DspResourceFlag::kRenderTarget) usage |= D3DUSAGE_RENDERTARGET;
  if (flags & DspResourceFlag::kGenerateMipmaps) usage |= D3DUSAGE_AUTOGENMIPMAP;
  return usage;
}

// System memory wins when both pool flags are set, and neither flag means managed. Direct3D 9
// refuses dynamic and render-target resources in the managed pool, so such flags need kDefaultPool
// as well.
D3DPOOL DspPoolFromFlags(uint32_t flags) {
  if (flags & DspResourceFlag::kSystemMemory) return D3DPOOL_SYSTEMMEM;
  if (flags & DspResourceFlag::kDefaultPool) return D3DPOOL_DEFAULT;
  return D3DPOOL_MANAGED;
}
