// Fuzz target of the image readers: the D3DX file reader (2-D, cube and volume) and the engine's own DDS
// level copier, all on the recording device.
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/fuzz/FuzzRecordingDevice.h"
#include "platform/d3d9/fuzz/ImageFindings.h"

namespace {

// The same bytes are offered to the 2-D, cube and volume file readers in turn, whatever kind of
// image they hold, and then to the engine's level copier. The image info read first gates all of
// this and supplies the size, level count and format the copier's record needs. A reader's refusal
// is no finding; what succeeds is released at once, so a long run does not pile up textures.
IDirect3DDevice9* Device() { return FuzzRecordingDevice(); }

// Appends the lowest byte first, as DDS files store numbers: 0x1007 becomes 07 10 00 00.
void Word(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

// Builds the 4-byte mark and a 124-byte header (31 words), then dataBytes of patterned filler. The
// data length is not derived from the dimensions, so the caller must work it out.
std::string Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t fourCC, uint32_t bits,
                uint32_t caps2, size_t dataBytes) {
  std::string out = "DDS ";
  Word(out, 124);
  Word(out, 0x1007 | (mips > 1 ? 0x20000u : 0u));
  Word(out, height);
  Word(out, width);
  Word(out, 0);
  Word(out, 0);
  Word(out, mips);
  for (int i = 0; i < 11; ++i) Word(out, 0);
  Word(out, 32);
  // A nonzero fourCC selects the compressed form, and the masks below are then zero; otherwise the
  // flags announce RGB with alpha.
  Word(out, fourCC ? 0x4u : 0x41u);
  Word(out, fourCC);
  Word(out, bits);
  for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) Word(out, fourCC ? 0 : m);
  Word(out, 0x1000);
  Word(out, caps2);
  for (int i = 0; i < 3; ++i) Word(out, 0);
  for (size_t i = 0; i < dataBytes; ++i) out.push_back(char(i * 31));
  return out;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // Four levels of 4-byte pixels: 256 + 64 + 16 + 4 = 340 bytes.
  seeds.push_back(Dds(8, 8, 4, 0, 32, 0, 8 * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4));
  seeds.push_back(Dds(16, 8, 1, 0x31545844, 0, 0, 64));  // DXT1
  // DXT5 takes 16 bytes per 4 x 4 block and a smaller level still fills a whole block, so three
  // levels need 48.
  seeds.push_back(Dds(4, 4, 3, 0x35545844, 0, 0, 48));   // DXT5 chain
  seeds.push_back(Dds(4, 4, 1, 0, 32, 0x200, 6 * 64));   // cube
  seeds.push_back(ImageFindings::CubeOutOfMemory());
  seeds.push_back(ImageFindings::TruncatedTga());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirect3DDevice9* device = Device();
  if (!device || size > (1u << 20)) return 0;
  D3DXIMAGE_INFO info;
  if (FAILED(D3DXGetImageInfoFromFileInMemory(data, UINT(size), &info))) return 0;
  IDirect3DTexture9* texture = nullptr;
  if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
          device, data, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
    texture->Release();
  IDirect3DCubeTexture9* cube = nullptr;
  if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemoryEx(device, data, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                        D3DX_DEFAULT, 0, nullptr, nullptr, &cube)))
    cube->Release();
  IDirect3DVolumeTexture9* volume = nullptr;
  if (SUCCEEDED(D3DXCreateVolumeTextureFromFileInMemoryEx(
          device, data, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &volume)))
    volume->Release();
  // The copier works from the engine's own format code, so formats without one stop here. The size
  // test keeps size - 4 below from wrapping round.
  const int code = DspFormatFromD3D(info.Format);
  if (code == kDspFormatNone || size < 4) return 0;
  for (int type : {0, 3}) {
    CDspTexturesDX9::Record record;
    record.type = type;
    record.width = info.Width;
    record.height = info.Height;
    record.levelCount = int16_t(info.MipLevels);
    record.formatCode = code;
    record.format = info.Format;
    // Starts past the 4-byte mark. Each type gets a new stream, so the second read begins at the
    // same place as the first.
    CBaseMemoryStreamIn stream(data + 4, uint32_t(size - 4), false, false);
    CDspTexturesDX9::ReadDdsTexture(&record, device, stream);
    if (record.texture) record.texture->Release();
    if (record.cubeTexture) record.cubeTexture->Release();
  }
  return 0;
}
