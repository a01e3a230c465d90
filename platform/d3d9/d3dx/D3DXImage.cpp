// Image files in memory: DDS through our own reader and writer, the other formats through stb; texture
// creation from files, surface copies with conversion and saving.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/d3dx/D3DXPixels.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

using D3DXPixels::Rgba;

namespace {

// The four magic bytes plus the 124-byte header. WriteDdsHeader produces the same amount, the
// magic followed by 31 words, and ReadDds takes the first plane to start right here.
constexpr uint32_t kDdsHeaderBytes = 4 + 124;
// Checked before any pixel is read, this keeps later products in range: 16384 x 16384 is 2^28
// pixels, so four bytes for each come to 2^30, which still fits a signed 32-bit int.
constexpr uint32_t kMaxEdge = 16384;

// A decoded file: planes in a stored format (DDS), 8-bit RGBA (the other formats) or floating-point RGBA
// (high dynamic range).
struct Picture {
  // Describes the file as stored, before any skipping or resizing a caller asks for. After a full
  // read only one of the three containers below is filled, and later code tells the source apart
  // by which of them is empty.
  D3DXIMAGE_INFO info;
  // Either 1 or 6. The plane of a face and level sits at face * info.MipLevels + level, so the
  // order in which ReadDds appends planes must not change.
  UINT faces = 1;
  // face-major planes of the stored format, each of D3DRowCount x D3DRowPitch bytes (DDS only)
  std::vector<std::vector<uint8_t>> planes;
  std::vector<uint8_t> bytes;  // top level, face 0, R G B A a byte each, for the 8-bit formats
  std::vector<Rgba> rgba;      // top level, face 0, for high dynamic range
};

// Assembles a little-endian word byte by byte, so the pointer needs no alignment: 00 02 00 00
// gives 512. The top byte is widened first because shifting it as an int could reach the sign bit.
uint32_t Word(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// Turns the 32-byte pixel format block into a D3DFORMAT. When flag 0x4 is set only the
// four-character code counts; otherwise the bit count and masks decide, tested in order. Whatever
// WriteDdsHeader emits for its listed formats has to be recognised here, so change both together.
D3DFORMAT DdsFormat(const uint8_t* pf) {
  const uint32_t flags = Word(pf + 4), fourCC = Word(pf + 8), bits = Word(pf + 12);
  const uint32_t r = Word(pf + 16), g = Word(pf + 20), b = Word(pf + 24), a = Word(pf + 28);
  if (flags & 0x4) {
    switch (fourCC) {
      case MakeFourCC('D', 'X', 'T', '1'):
        return D3DFMT_DXT1;
      case MakeFourCC('D', 'X', 'T', '2'):
        return D3DFMT_DXT2;
      case MakeFourCC('D', 'X', 'T', '3'):
        return D3DFMT_DXT3;
      case MakeFourCC('D', 'X', 'T', '4'):
        return D3DFMT_DXT4;
      case MakeFourCC('D', 'X', 'T', '5'):
        return D3DFMT_DXT5;
      // Float formats are stored with their numeric format value in the four-character code.
      case 111:
        return D3DFMT_R16F;
      case 112:
        return D3DFMT_G16R16F;
      case 113:
        return D3DFMT_A16B16G16R16F;
      case 114:
        return D3DFMT_R32F;
      case 115:
        return D3DFMT_G32R32F;
      case 116:
        return D3DFMT_A32B32G32R32F;
      default:
        return D3DFMT_UNKNOWN;
    }
  }
  // The alpha flag and a non-zero alpha mask are both needed to get A8R8G8B8; with either missing,
  // the same colour masks give X8R8G8B8 and the fourth byte is ignored.
  const bool hasAlpha = (flags & 0x1) != 0;
  if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
    return hasAlpha && a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if (bits == 32 && r == 0xFF && g == 0xFF00 && b == 0xFF0000) return D3DFMT_A8B8G8R8;
  if (bits == 32 && r == 0xFFFF && g == 0xFFFF0000) return D3DFMT_G16R16;
  if (bits == 24) return D3DFMT_R8G8B8;
  if (bits == 16 && r == 0xF800) return D3DFMT_R5G6B5;
  if (bits == 16 && r == 0x7C00) return D3DFMT_A1R5G5B5;
  if (bits == 16 && r == 0xF00) return D3DFMT_A4R4G4B4;
  if (bits == 16 && (flags & 0x80000)) return D3DFMT_V8U8;
  if (bits == 16 && r == 0xFF && a == 0xFF00) return D3DFMT_A8L8;
  if (bits == 16 && r == 0xFFFF) return D3DFMT_L16;
  if (bits == 8 && (flags & 0x2) && !r) return D3DFMT_A8;
  if (bits == 8) return D3DFMT_L8;
  return D3DFMT_UNKNOWN;
}

// Reads a DDS header; with planes, also every face and level (packed, the usual layout of files).
HRESULT ReadDds(const uint8_t* data, UINT size, Picture* picture, bool planes) {
  if (size < kDdsHeaderBytes || std::memcmp(data, "DDS ", 4) != 0) return D3DXERR_INVALIDDATA;
  // Offsets from here on are relative to the header after the magic. The pixel format block is at
  // 72 because eighteen words come before it.
  const uint8_t* h = data + 4;
  const uint32_t flags = Word(h + 4), height = Word(h + 8), width = Word(h + 12), depth = Word(h + 20);
  const uint32_t mips = Word(h + 24);
  const uint32_t caps2 = Word(h + 108);
  const D3DFORMAT format = DdsFormat(h + 72);
  if (format == D3DFMT_UNKNOWN || width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge)
    return D3DXERR_INVALIDDATA;
  // The info is filled in before the planes are checked, so it may be partly or wholly set when
  // this function fails. Callers must test the result before using it.
  D3DXIMAGE_INFO& info = picture->info;
  info.Width = width;
  info.Height = height;
  info.Format = format;
  info.ImageFileFormat = D3DXIFF_DDS;
  info.Depth = 1;
  info.ResourceType = D3DRTYPE_TEXTURE;
  picture->faces = 1;
  // The cube bit wins over the volume bits and stands for six faces; a file with fewer runs out of
  // data in the plane loop. A volume needs its bit in both flag words and a depth above 1,
  // otherwise the file counts as a plain texture.
  if (caps2 & 0x200) {
    info.ResourceType = D3DRTYPE_CUBETEXTURE;
    picture->faces = 6;
  } else if ((caps2 & 0x200000) && (flags & 0x800000) && depth > 1) {
    if (depth > 2048) return D3DXERR_INVALIDDATA;
    info.ResourceType = D3DRTYPE_VOLUMETEXTURE;
    info.Depth = depth;
  }
  // Counts the levels down to 1 x 1. For 4 x 2 the sizes are 4 x 2, 2 x 1 and 1 x 1, so full
  // becomes 3. Depth plays no part in the count.
  uint32_t full = 1;
  for (uint32_t w = width, hh = height; w > 1 || hh > 1; ++full) {
    w = std::max(1u, w / 2);
    hh = std::max(1u, hh / 2);
  }
  // The stored count is believed only with its flag set and is capped at the full chain, which
  // keeps a huge value in the header from driving the loop below. The result is at least 1, and
  // callers rely on that when they subtract one.
  info.MipLevels = (flags & 0x20000) && mips > 0 ? std::min(mips, full) : 1;
  if (!planes) return D3D_OK;
  picture->planes.clear();
  size_t at = kDdsHeaderBytes;
  for (UINT face = 0; face < picture->faces; ++face) {
    uint32_t w = width, hh = height, d = info.Depth;
    for (UINT level = 0; level < info.MipLevels; ++level) {
      // The size is computed in 64 bits so that it cannot wrap before the comparison. At never
      // exceeds size, since each plane is checked before at moves past it, so the subtraction
      // cannot go below zero.
      const uint64_t bytes = uint64_t(D3DRowPitch(format, w)) * D3DRowCount(format, hh) * d;
      if (bytes > size - at) return D3DXERR_INVALIDDATA;
      picture->planes.emplace_back(data + at, data + at + bytes);
      at += size_t(bytes);
      w = std::max(1u, w / 2);
      hh = std::max(1u, hh / 2);
      // Depth halves along with the edges, so one plane of a volume holds all the slices of its
      // level back to back. For other pictures d stays 1.
      d = std::max(1u, d / 2);
    }
  }
  return D3D_OK;
}

uint32_t D3DXImageU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Whether a file of this size can hold a picture of w x h pixels. Uncompressed TGA and BMP files must
// hold every pixel; the packed forms are held to the densest packing each allows (run-length packets of
// 128 or 255 pixels, deflate at about 1000 to 1, a few bits per JPEG block).
bool D3DXImageHoldsItsPixels(const uint8_t* bytes, UINT size, D3DXIMAGE_FILEFORMAT format, uint64_t w,
                             uint64_t h) {
  // Callers limit both edges to kMaxEdge, so neither this product nor the sums built on it
  // overflow 64 bits.
  const uint64_t pixels = w * h;
  // Types 1 to 3 are the uncompressed ones. The sum is header, identification text, colour map and
  // pixels, with bits rounded up to bytes: 64 x 64 at 24 bits needs 18 + 4096 * 3 = 12306 bytes,
  // plus 768 if there is a map of 256 entries of 24 bits.
  if (format == D3DXIFF_TGA && size >= 18) {
    const uint32_t type = bytes[2], bits = bytes[16];
    if (type >= 1 && type <= 3) {
      const uint64_t colourMap = bytes[1] ? uint64_t(D3DXImageU16(bytes + 5)) * ((bytes[7] + 7) / 8) : 0;
      return 18 + uint64_t(bytes[0]) + colourMap + pixels * ((bits + 7) / 8) <= size;
    }
  }
  // The size test covers the last word read, at offset 30. Files with a shorter info header, or a
  // packed one, drop to the looser bound below.
  if (format == D3DXIFF_BMP && size >= 34 && Word(bytes + 14) >= 40) {
    const uint32_t compression = Word(bytes + 30), bits = D3DXImageU16(bytes + 28);
    // BMP rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, and (120 + 31) / 32 *
    // 4 gives 16. The word at offset 10 is where the pixel data starts.
    if (compression == 0 || compression == 3)
      return uint64_t(Word(bytes + 10)) + (w * bits + 31) / 32 * 4 * h <= size;
  }
  uint64_t perByte = 64;  // TGA and HDR run-length packets
  if (format == D3DXIFF_BMP) perByte = 128;
  if (format == D3DXIFF_JPG) perByte = 512;
  if (format == D3DXIFF_PNG) perByte = 1100;
  // The constant lets very small pictures through whatever their overhead. A 1000-byte PNG may
  // claim up to 1,104,096 pixels, so 1024 x 1024 passes and 2048 x 1024 is refused.
  return pixels <= uint64_t(size) * perByte + 4096;
}

// Common entry for every loader here. The magic sends DDS data to ReadDds; the rest is probed by
// stb for its size, described in info, and decoded only if pixels is set. With pixels false,
// success says nothing about whether the pixel data can be read.
HRESULT ReadPicture(const void* data, UINT size, Picture* picture, bool pixels) {
  if (!data || size == 0) return D3DXERR_INVALIDDATA;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) return ReadDds(bytes, size, picture, pixels);
  // stb takes the length as an int, so a larger size would turn negative in the casts below.
  if (size > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
  int w = 0, h = 0, components = 0;
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &components) || w <= 0 || h <= 0 ||
      w > int(kMaxEdge) || h > int(kMaxEdge))
    return D3DXERR_INVALIDDATA;
  D3DXIMAGE_INFO& info = picture->info;
  info.Width = UINT(w);
  info.Height = UINT(h);
  info.Depth = 1;
  info.MipLevels = 1;
  info.ResourceType = D3DRTYPE_TEXTURE;
  const bool hdr = stbi_is_hdr_from_memory(bytes, int(size));
  // Two components mean grey with alpha and four mean colour with alpha, so these two get a format
  // that keeps alpha. The format only describes the file; the decoders below deliver four channels
  // in every case.
  info.Format = hdr                                    ? D3DFMT_A32B32G32R32F
                : (components == 4 || components == 2) ? D3DFMT_A8R8G8B8
                                                       : D3DFMT_X8R8G8B8;
  // Told from the leading bytes, not from any file name. TGA has no signature at its start, so it
  // is what remains when nothing else matches. The choice also selects the bound used in
  // D3DXImageHoldsItsPixels.
  info.ImageFileFormat = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M'     ? D3DXIFF_BMP
                         : size >= 4 && bytes[1] == 'P' && bytes[2] == 'N'   ? D3DXIFF_PNG
                         : size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 ? D3DXIFF_JPG
                         : hdr                                               ? D3DXIFF_HDR
                                                                             : D3DXIFF_TGA;
  if (!pixels) return D3D_OK;
  // The decoders fill whatever a file lacks with zeros, so a header alone would make a full picture:
  // a file must be able to hold the pixels it claims before they are decoded.
  if (!D3DXImageHoldsItsPixels(bytes, size, info.ImageFileFormat, uint64_t(w), uint64_t(h)))
    return D3DXERR_INVALIDDATA;
  if (hdr) {
    // The final 4 asks stb for four channels whatever the file has, so a pixel is always four
    // floats. The copy below depends on Rgba being exactly four packed floats in that order.
    float* f = stbi_loadf_from_memory(bytes, int(size), &w, &h, &components, 4);
    if (!f) return D3DXERR_INVALIDDATA;
    picture->rgba.resize(size_t(w) * h);
    std::memcpy(picture->rgba.data(), f, picture->rgba.size() * sizeof(Rgba));
    stbi_image_free(f);
  } else {
    unsigned char* p = stbi_load_from_memory(bytes, int(size), &w, &h, &components, 4);
    if (!p) return D3DXERR_INVALIDDATA;
    // Copied so that the memory stb allocated can be released at once; the picture then owns its
    // pixels and error paths in the callers have nothing to free.
    picture->bytes.assign(p, p + size_t(w) * h * 4);
    stbi_image_free(p);
  }
  return D3D_OK;
}

// Zero and D3DX_DEFAULT both mean that the caller left the value open: Pick(0, 256) gives 256,
// Pick(64, 256) gives 64.
UINT Pick(UINT asked, UINT fallback) { return (asked == 0 || asked == D3DX_DEFAULT) ? fallback : asked; }

// Pixels of one face and level of a picture, as floating-point RGBA of its size.
bool PictureLevel(const Picture& picture, UINT face, UINT level, std::vector<Rgba>* out, UINT* w, UINT* h) {
  *w = std::max(1u, picture.info.Width >> level);
  *h = std::max(1u, picture.info.Height >> level);
  // No planes means the picture came through stb, which yields a single level. Lower levels are
  // refused here, and FillLevels makes them by halving.
  if (picture.planes.empty()) {
    if (level != 0) return false;
    if (!picture.rgba.empty()) {
      *out = picture.rgba;
      return true;
    }
    // stb's R G B A bytes are the A8B8G8R8 layout.
    return D3DXPixels::Decode(D3DFMT_A8B8G8R8, picture.bytes.data(), *w * 4, *w, *h, out);
  }
  // With 4 levels per face, level 1 of face 2 is plane 2 * 4 + 1 = 9. For a volume this decodes
  // the first slice only, because just one w x h image is read from the start of the plane.
  const size_t index = size_t(face) * picture.info.MipLevels + level;
  if (index >= picture.planes.size()) return false;
  return D3DXPixels::Decode(picture.info.Format, picture.planes[index].data(),
                            D3DRowPitch(picture.info.Format, *w), *w, *h, out);
}

// Writes pixels into a locked plane of a resource, resampled to its size.
HRESULT Fill(D3DFORMAT format, const D3DLOCKED_RECT& locked, UINT width, UINT height,
             const std::vector<Rgba>& pixels, UINT pw, UINT ph) {
  // Resampling is skipped at equal size, so the pixels reach the encoder unchanged.
  const std::vector<Rgba> sized =
      (pw == width && ph == height) ? pixels : D3DXPixels::Resample(pixels, pw, ph, width, height);
  return D3DXPixels::Encode(format, sized, width, height, static_cast<uint8_t*>(locked.pBits),
                            uint32_t(locked.Pitch))
             ? D3D_OK
             : D3DERR_WRONGTEXTUREFORMAT;
}

// Fills every level of a face: stored levels of a DDS file copied when the format matches, the rest made
// by halving the level above.
template <class LockFn, class UnlockFn>
HRESULT FillLevels(const Picture& picture, UINT face, UINT skip, D3DFORMAT format, UINT levels, UINT width,
                   UINT height, LockFn lock, UnlockFn unlock) {
  // Holds the most recent level as floating point, with its size in pw and ph. It keeps the size
  // of the picture, not of the target: a 100 x 100 picture in a 64 x 64 texture is resampled for
  // level 0, then halved to 50 x 50 and resampled to 32 x 32 for level 1.
  std::vector<Rgba> current;
  UINT pw = 0, ph = 0;
  const UINT available = picture.planes.empty() ? 1 : picture.info.MipLevels;
  for (UINT level = 0; level < levels; ++level) {
    const UINT w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    D3DLOCKED_RECT locked;
    // A failed lock returns directly since there is nothing to unlock. Later failures are kept in
    // hr instead, so that the unlock at the end of the loop runs before the return.
    HRESULT hr = lock(level, &locked);
    if (FAILED(hr)) return hr;
    // Target level 0 takes file level skip. Callers cap skip at the last level of the file, so the
    // first pass always has a stored source to start from.
    const UINT source = skip + level;
    const bool stored = source < available;
    // Raw copying needs the same format and the same size at this level. A 256-wide file with skip
    // 1 going into a 128-wide texture qualifies, as its level 1 is 128 wide. Compressed blocks are
    // kept bit for bit this way.
    if (stored && !picture.planes.empty() && picture.info.Format == format &&
        std::max(1u, picture.info.Width >> source) == w && std::max(1u, picture.info.Height >> source) == h) {
      const std::vector<uint8_t>& plane = picture.planes[size_t(face) * picture.info.MipLevels + source];
      const uint32_t rowBytes = D3DRowPitch(format, w), rows = D3DRowCount(format, h);
      // Copied row by row because the pitch of a locked surface may be larger than the packed row
      // of the file. For compressed formats a row is a row of blocks.
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(r) * uint32_t(locked.Pitch),
                    plane.data() + size_t(r) * rowBytes, rowBytes);
      // The bytes are already in place; this decode only prepares current in case the file has
      // fewer levels than the texture and the next one must be halved from this one.
      PictureLevel(picture, face, source, &current, &pw, &ph);
    } else if (source == 0 && !picture.bytes.empty() && w == picture.info.Width && h == picture.info.Height &&
               (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)) {
      // An 8-bit picture into an 8-bit target of its size: the bytes as they are, without the round trip
      // through floating point (which gives them back exactly).
      const std::vector<uint8_t>& p = picture.bytes;
      for (UINT y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * uint32_t(locked.Pitch);
        const uint8_t* from = p.data() + size_t(y) * w * 4;
        for (UINT x = 0; x < w; ++x) {
          // Both targets lie in memory as B, G, R, A while stb gives R, G, B, A, so the outer
          // colours change places: 10, 20, 30 is written as 30, 20, 10. Without alpha in the
          // target the fourth byte is set to 255.
          row[x * 4 + 0] = from[x * 4 + 2];
          row[x * 4 + 1] = from[x * 4 + 1];
          row[x * 4 + 2] = from[x * 4 + 0];
          row[x * 4 + 3] = format == D3DFMT_A8R8G8B8 ? from[x * 4 + 3] : 255;
        }
      }
      if (level + 1 < levels) PictureLevel(picture, face, source, &current, &pw, &ph);
    } else {
      // Reached for a stored level whose format or size differs, and for levels the file lacks.
      // The former are decoded from the file, so authored mip levels are preferred to computed
      // ones.
      if (stored) {
        if (!PictureLevel(picture, face, source, &current, &pw, &ph)) hr = D3DXERR_INVALIDDATA;
      } else if (!current.empty()) {
        current = D3DXPixels::Halve(current, pw, ph, &pw, &ph);
      } else {
        hr = D3DXERR_INVALIDDATA;
      }
      if (SUCCEEDED(hr)) hr = Fill(format, locked, w, h, current, pw, ph);
    }
    unlock(level);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

// D3DX_DEFAULT is a marker, not a set of filter bits, so it is sorted out before masking and means
// that no level is skipped. Callers still have to limit the result to the levels the file has.
UINT SkipOf(DWORD mipFilter) {
  if (mipFilter == D3DX_DEFAULT) return 0;
  return (mipFilter & D3DX_SKIP_DDS_MIP_LEVELS_MASK) >> 26;
}

}  // namespace

// Reads headers only, so it is cheap, and leaves *info untouched on failure. The pixel data is not
// checked, so a file that passes here can still be rejected by the loaders.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!info) return E_INVALIDARG;
  Picture picture;
  const HRESULT hr = ReadPicture(data, size, &picture, false);
  if (SUCCEEDED(hr)) *info = picture.info;
  return hr;
}

// Replaces open values before calling the device: sizes become 256, and D3DX_DEFAULT levels become
// 0, which Direct3D takes as a request for the full mip chain.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  if (!device) return D3DERR_INVALIDCALL;
  return device->CreateTexture(Pick(width, 256), Pick(height, 256), levels == D3DX_DEFAULT ? 0 : levels,
                               usage, format, pool, texture, nullptr);
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture) {
  if (!device) return D3DERR_INVALIDCALL;
  return device->CreateCubeTexture(Pick(size, 256), levels == D3DX_DEFAULT ? 0 : levels, usage, format, pool,
                                   texture, nullptr);
}

// Same defaults as for the flat textures, except that an open depth becomes 1.
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT depth, UINT levels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture) {
  if (!device) return D3DERR_INVALIDCALL;
  return device->CreateVolumeTexture(Pick(width, 256), Pick(height, 256), Pick(depth, 1),
                                     levels == D3DX_DEFAULT ? 0 : levels, usage, format, pool, texture,
                                     nullptr);
}

// Decodes the file, creates the texture, fills each level through FillLevels and, where the
// texture itself cannot be locked, uploads from a staging copy. On success the caller owns one
// reference; on failure *texture is null. The unnamed parameters are ignored, among them the
// filter and the colour key.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD mipFilter, D3DCOLOR,
                                            D3DXIMAGE_INFO* info, void*, IDirect3DTexture9** texture) {
  if (!texture) return E_INVALIDARG;
  *texture = nullptr;
  Picture picture;
  HRESULT hr = ReadPicture(data, size, &picture, true);
  if (FAILED(hr)) return hr;
  // Describes the file, not the texture, and is already written if a later step fails.
  if (info) *info = picture.info;
  // MipLevels is at least 1 after a successful read, so the subtraction cannot wrap, and at least
  // one stored level is left.
  const UINT skip = std::min(SkipOf(mipFilter), picture.info.MipLevels - 1);
  // An open size defaults to that of the first level kept: a 1024-wide file with two levels
  // skipped gives 256. This is also what lets the stored levels be copied without resampling.
  const UINT w = Pick(width, std::max(1u, picture.info.Width >> skip));
  const UINT h = Pick(height, std::max(1u, picture.info.Height >> skip));
  if (format == D3DFMT_UNKNOWN) format = picture.info.Format;
  // With this usage the lower levels are generated by Direct3D, so only the top one is requested
  // and filled.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;
  hr = D3DXCreateTexture(device, w, h, levels, usage, format, pool, texture);
  if (FAILED(hr)) return hr;
  IDirect3DTexture9* t = *texture;
  // A default-pool texture cannot be locked: fill a system-memory twin and copy it over.
  IDirect3DTexture9* staging = t;
  // Dynamic textures can be locked even in the default pool, so they need no staging copy.
  const bool locked = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
  if (!locked) {
    // The level count comes from the created texture, since levels may be 0 here. Both chains then
    // match level for level, as the upload loop needs. The null check of device has already
    // happened in D3DXCreateTexture.
    hr = device->CreateTexture(w, h, t->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM, &staging, nullptr);
    if (FAILED(hr)) {
      t->Release();
      *texture = nullptr;
      return hr;
    }
  }
  hr = FillLevels(
      picture, 0, skip, format, staging->GetLevelCount(), w, h,
      [&](UINT level, D3DLOCKED_RECT* rect) { return staging->LockRect(level, rect, nullptr, 0); },
      [&](UINT level) { staging->UnlockRect(level); });
  if (!locked) {
    // GetSurfaceLevel adds a reference to each surface it returns, so both are released on every
    // pass, also after a failed update. The first failure ends the loop.
    for (UINT level = 0; SUCCEEDED(hr) && level < staging->GetLevelCount(); ++level) {
      IDirect3DSurface9 *from = nullptr, *to = nullptr;
      staging->GetSurfaceLevel(level, &from);
      t->GetSurfaceLevel(level, &to);
      hr = (from && to) ? device->UpdateSurface(from, nullptr, to, nullptr) : E_FAIL;
      if (from) from->Release();
      if (to) to->Release();
    }
    staging->Release();
  }
  // Drops the only reference, so a caller never receives a texture that is filled in part.
  if (FAILED(hr)) {
    t->Release();
    *texture = nullptr;
  }
  return hr;
}

// Works like the flat loader but locks the cube texture directly, face by face. On success the
// caller owns the texture; after a failure while filling, it is released and the pointer is null.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size,
                                                UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD, DWORD mipFilter, D3DCOLOR,
                                                D3DXIMAGE_INFO* info, void*,
                                                IDirect3DCubeTexture9** texture) {
  if (!texture) return E_INVALIDARG;
  *texture = nullptr;
  Picture picture;
  HRESULT hr = ReadPicture(data, size, &picture, true);
  if (FAILED(hr)) return hr;
  if (info) *info = picture.info;
  // There is no staging path here, and a default-pool texture that isn't dynamic cannot be locked,
  // so the request is turned down before anything is created.
  if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  // Faces are square: an oblong picture would make faces far larger than the file's pixels.
  if (picture.info.Width != picture.info.Height) return D3DXERR_INVALIDDATA;
  const UINT skip = std::min(SkipOf(mipFilter), picture.info.MipLevels - 1);
  const UINT e = Pick(edge, std::max(1u, picture.info.Width >> skip));
  if (format == D3DFMT_UNKNOWN) format = picture.info.Format;
  // The automatic mip flag is removed because FillLevels writes every level of every face itself.
  hr = D3DXCreateCubeTexture(device, e, levels, usage & ~D3DUSAGE_AUTOGENMIPMAP, format, pool, texture);
  if (FAILED(hr)) return hr;
  IDirect3DCubeTexture9* t = *texture;
  for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face) {
    // A picture with a single face is repeated on all six sides.
    const UINT from = picture.faces == 6 ? face : 0;
    hr = FillLevels(
        picture, from, skip, format, t->GetLevelCount(), e, e,
        [&](UINT level, D3DLOCKED_RECT* rect) {
          return t->LockRect(D3DCUBEMAP_FACES(face), level, rect, nullptr, 0);
        },
        [&](UINT level) { t->UnlockRect(D3DCUBEMAP_FACES(face), level); });
  }
  if (FAILED(hr)) {
    t->Release();
    *texture = nullptr;
  }
  return hr;
}

// Accepts only DDS files that ReadDds classed as volumes; flat pictures are refused, not treated
// as one slice. The skip count in the mip filter is not used.
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size,
                                                  UINT width, UINT height, UINT depth, UINT levels,
                                                  DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD,
                                                  D3DCOLOR, D3DXIMAGE_INFO* info, void*,
                                                  IDirect3DVolumeTexture9** texture) {
  if (!texture) return E_INVALIDARG;
  *texture = nullptr;
  Picture picture;
  HRESULT hr = ReadPicture(data, size, &picture, true);
  if (FAILED(hr)) return hr;
  if (info) *info = picture.info;
  if (picture.info.ResourceType != D3DRTYPE_VOLUMETEXTURE) return D3DXERR_INVALIDDATA;
  if (format == D3DFMT_UNKNOWN) format = picture.info.Format;
  const UINT w = Pick(width, picture.info.Width), h = Pick(height, picture.info.Height);
  const UINT d = Pick(depth, picture.info.Depth);
  // D3DX_DEFAULT becomes one level here, unlike in the other loaders, because levels below the top
  // are not filled.
  hr = D3DXCreateVolumeTexture(device, w, h, d, levels == D3DX_DEFAULT ? 1 : levels, usage, format, pool,
                               texture);
  if (FAILED(hr)) return hr;
  // Only the top level is filled, and only from a file of the same format and size.
  D3DLOCKED_BOX box;
  if (format == picture.info.Format && w == picture.info.Width && h == picture.info.Height &&
      d == picture.info.Depth && SUCCEEDED((*texture)->LockBox(0, &box, nullptr, 0))) {
    const std::vector<uint8_t>& plane = picture.planes[0];
    const uint32_t rowBytes = D3DRowPitch(format, w), rows = D3DRowCount(format, h);
    // Slices are packed in the file, while the locked box has its own slice and row pitch. With 4
    // rows of 16 bytes, row 1 of slice 2 starts at (2 * 4 + 1) * 16 = 144 in the plane.
    for (UINT z = 0; z < d; ++z)
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(static_cast<uint8_t*>(box.pBits) + size_t(z) * uint32_t(box.SlicePitch) +
                        size_t(r) * uint32_t(box.RowPitch),
                    plane.data() + (size_t(z) * rows + r) * rowBytes, rowBytes);
    (*texture)->UnlockBox(0);
  }
  return D3D_OK;
}

// Decodes a whole surface into floating-point pixels and returns its description. The lock is
// released before the decoding result is looked at, so no path leaves the surface locked.
static HRESULT ReadSurface(IDirect3DSurface9* surface, std::vector<Rgba>* pixels, D3DSURFACE_DESC* desc) {
  if (!surface || FAILED(surface->GetDesc(desc))) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked;
  HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  const bool ok = D3DXPixels::Decode(desc->Format, static_cast<const uint8_t*>(locked.pBits),
                                     uint32_t(locked.Pitch), desc->Width, desc->Height, pixels);
  surface->UnlockRect();
  return ok ? D3D_OK : D3DERR_WRONGTEXTUREFORMAT;
}

// Replaces the entire surface, so pixels must hold Width x Height entries in row order. Blit
// ensures this by starting from the full contents of the destination.
static HRESULT WriteSurface(IDirect3DSurface9* surface, const std::vector<Rgba>& pixels) {
  D3DSURFACE_DESC desc;
  if (!surface || FAILED(surface->GetDesc(&desc))) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked;
  HRESULT hr = surface->LockRect(&locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  const bool ok = D3DXPixels::Encode(desc.Format, pixels, desc.Width, desc.Height,
                                     static_cast<uint8_t*>(locked.pBits), uint32_t(locked.Pitch));
  surface->UnlockRect();
  return ok ? D3D_OK : D3DERR_WRONGTEXTUREFORMAT;
}

// Signs are tested before the casts to unsigned, where a negative edge would look huge. Empty and
// reversed rectangles fail as well, which keeps Blit from dividing by zero.
static bool ValidRect(const RECT& r, UINT w, UINT h) {
  return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top && UINT(r.right) <= w &&
         UINT(r.bottom) <= h;
}

// Copies a rectangle of pixels into a rectangle of the destination (point sampling when sizes differ).
static HRESULT Blit(IDirect3DSurface9* dest, const RECT* destRect, const std::vector<Rgba>& source, UINT sw,
                    UINT sh, const RECT* sourceRect) {
  std::vector<Rgba> target;
  D3DSURFACE_DESC desc;
  // The destination is read first because WriteSurface stores all of it; pixels outside the
  // rectangle must come back as they were.
  HRESULT hr = ReadSurface(dest, &target, &desc);
  // If the old contents cannot be read, the area outside the rectangle becomes opaque black. Only
  // when the size is unknown too does the copy give up.
  if (FAILED(hr)) {
    if (FAILED(dest->GetDesc(&desc))) return hr;
    target.assign(size_t(desc.Width) * desc.Height, Rgba{0, 0, 0, 1});
  }
  const RECT sr = sourceRect ? *sourceRect : RECT{0, 0, int32_t(sw), int32_t(sh)};
  const RECT dr = destRect ? *destRect : RECT{0, 0, int32_t(desc.Width), int32_t(desc.Height)};
  if (!ValidRect(sr, sw, sh) || !ValidRect(dr, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;
  const UINT dw = UINT(dr.right - dr.left), dh = UINT(dr.bottom - dr.top);
  const UINT rw = UINT(sr.right - sr.left), rh = UINT(sr.bottom - sr.top);
  // Each target pixel takes the source pixel at x * rw / dw, rounded down. From 4 to 2 pixels this
  // picks columns 0 and 2; from 2 to 4 it picks 0, 0, 1, 1. The products are 64-bit so that they
  // cannot wrap.
  for (UINT y = 0; y < dh; ++y)
    for (UINT x = 0; x < dw; ++x)
      target[size_t(UINT(dr.top) + y) * desc.Width + UINT(dr.left) + x] =
          source[size_t(UINT(sr.top) + uint64_t(y) * rh / dh) * sw + UINT(sr.left) + uint64_t(x) * rw / dw];
  return WriteSurface(dest, target);
}

// Uses the top level of the first face only, also for cube and mipmapped files. Blit then converts
// it to the format of the destination.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const void*, const RECT* destRect,
                                        const void* data, UINT size, const RECT* sourceRect, DWORD, D3DCOLOR,
                                        D3DXIMAGE_INFO* info) {
  if (!dest) return D3DERR_INVALIDCALL;
  Picture picture;
  HRESULT hr = ReadPicture(data, size, &picture, true);
  if (FAILED(hr)) return hr;
  if (info) *info = picture.info;
  std::vector<Rgba> pixels;
  UINT w, h;
  if (!PictureLevel(picture, 0, 0, &pixels, &w, &h)) return D3DXERR_INVALIDDATA;
  return Blit(dest, destRect, pixels, w, h, sourceRect);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const void*, const RECT* destRect,
                                   IDirect3DSurface9* source, const void*, const RECT* sourceRect, DWORD,
                                   D3DCOLOR) {
  if (!dest || !source) return D3DERR_INVALIDCALL;
  std::vector<Rgba> pixels;
  D3DSURFACE_DESC desc;
  // The source is fully read and unlocked before Blit touches the destination, so the same surface
  // may serve as both, even with overlapping rectangles.
  HRESULT hr = ReadSurface(source, &pixels, &desc);
  if (FAILED(hr)) return hr;
  return Blit(dest, destRect, pixels, desc.Width, desc.Height, sourceRect);
}

namespace {

// Low byte first, the inverse of Word.
void AppendWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A DDS header for the format; masks for the plain formats, the four-character code otherwise.
void WriteDdsHeader(std::vector<uint8_t>& out, D3DFORMAT format, UINT width, UINT height, UINT levels,
                    bool cube) {
  out.insert(out.end(), {'D', 'D', 'S', ' '});
  const D3DFormatInfo info = D3DGetFormatInfo(format);
  // ReadDds believes the level count only if 0x20000 is set, so that bit has to go with any count
  // above 1.
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (levels > 1 ? 0x20000 : 0);
  flags |= info.compressed ? 0x80000 : 0x8;
  AppendWord(out, 124);
  AppendWord(out, flags);
  AppendWord(out, height);
  AppendWord(out, width);
  // Compressed formats state the byte size of the whole top level here, plain ones the bytes in a
  // row; the flag chosen above differs accordingly.
  AppendWord(out, info.compressed ? D3DRowPitch(format, width) * D3DRowCount(format, height)
                                  : D3DRowPitch(format, width));
  AppendWord(out, 0);
  AppendWord(out, levels);
  for (int i = 0; i < 11; ++i) AppendWord(out, 0);
  uint32_t pfFlags = 0, fourCC = 0, bits = info.bitsPerPixel, r = 0, g = 0, b = 0, a = 0;
  // The values must agree with the tests in DdsFormat, or saved files would not load back. L8 and
  // A8 both have 8 bits, for example, and are told apart by flag 0x2 and an empty red mask.
  switch (format) {
    case D3DFMT_A8R8G8B8:
      pfFlags = 0x41, r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000;
      break;
    case D3DFMT_X8R8G8B8:
      pfFlags = 0x40, r = 0xFF0000, g = 0xFF00, b = 0xFF;
      break;
    case D3DFMT_R5G6B5:
      pfFlags = 0x40, r = 0xF800, g = 0x7E0, b = 0x1F;
      break;
    case D3DFMT_A1R5G5B5:
      pfFlags = 0x41, r = 0x7C00, g = 0x3E0, b = 0x1F, a = 0x8000;
      break;
    case D3DFMT_A4R4G4B4:
      pfFlags = 0x41, r = 0xF00, g = 0xF0, b = 0xF, a = 0xF000;
      break;
    case D3DFMT_L8:
      pfFlags = 0x20000, r = 0xFF;
      break;
    case D3DFMT_A8:
      pfFlags = 0x2, a = 0xFF;
      break;
    case D3DFMT_A8L8:
      pfFlags = 0x20001, r = 0xFF, a = 0xFF00;
      break;
    case D3DFMT_L16:
      pfFlags = 0x20000, r = 0xFFFF;
      break;
    case D3DFMT_G16R16:
      pfFlags = 0x40, r = 0xFFFF, g = 0xFFFF0000;
      break;
    case D3DFMT_V8U8:
      pfFlags = 0x80000, r = 0xFF, g = 0xFF00;
      break;
    case D3DFMT_R16F:
      pfFlags = 0x4, fourCC = 111, bits = 0;
      break;
    case D3DFMT_G16R16F:
      pfFlags = 0x4, fourCC = 112, bits = 0;
      break;
    case D3DFMT_A16B16G16R16F:
      pfFlags = 0x4, fourCC = 113, bits = 0;
      break;
    case D3DFMT_R32F:
      pfFlags = 0x4, fourCC = 114, bits = 0;
      break;
    case D3DFMT_G32R32F:
      pfFlags = 0x4, fourCC = 115, bits = 0;
      break;
    case D3DFMT_A32B32G32R32F:
      pfFlags = 0x4, fourCC = 116, bits = 0;
      break;
    default:
      // DXT formats land here: their D3DFORMAT value is itself the four-character code, so it is
      // written as it is.
      pfFlags = 0x4, fourCC = uint32_t(format), bits = 0;
      break;
  }
  AppendWord(out, 32);
  AppendWord(out, pfFlags);
  AppendWord(out, fourCC);
  AppendWord(out, bits);
  AppendWord(out, r);
  AppendWord(out, g);
  AppendWord(out, b);
  AppendWord(out, a);
  AppendWord(out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
  // Contains the 0x200 bit by which ReadDds recognises a cube.
  AppendWord(out, cube ? 0xFE00 : 0);
  AppendWord(out, 0);
  AppendWord(out, 0);
  AppendWord(out, 0);
}

// Appends one level without the padding of the locked pitch, since ReadDds expects packed planes
// that follow each other directly.
void AppendPlane(std::vector<uint8_t>& out, D3DFORMAT format, const D3DLOCKED_RECT& locked, UINT width,
                 UINT height) {
  const uint32_t rowBytes = D3DRowPitch(format, width), rows = D3DRowCount(format, height);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(r) * uint32_t(locked.Pitch);
    out.insert(out.end(), row, row + rowBytes);
  }
}

// Output callback for the stb writers. They may call it many times for one file, so it appends and
// never replaces.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Writes the pixels as a file of the given format, appending to out. There must be w * h pixels.
// The 8-bit copy is always built, but HDR and PFM take the original floats, so values above 1
// survive in those two.
HRESULT Encode(D3DXIMAGE_FILEFORMAT format, const std::vector<Rgba>& pixels, UINT w, UINT h,
               std::vector<uint8_t>* out) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Clamps first, as converting an out-of-range float to a byte is undefined, then rounds to
    // nearest: 0.5 becomes 128 and 1.0 becomes 255.
    rgba[i * 4 + 0] = uint8_t(std::clamp(pixels[i].r, 0.0f, 1.0f) * 255.0f + 0.5f);
    rgba[i * 4 + 1] = uint8_t(std::clamp(pixels[i].g, 0.0f, 1.0f) * 255.0f + 0.5f);
    rgba[i * 4 + 2] = uint8_t(std::clamp(pixels[i].b, 0.0f, 1.0f) * 255.0f + 0.5f);
    rgba[i * 4 + 3] = uint8_t(std::clamp(pixels[i].a, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  int ok = 0;
  switch (format) {
    case D3DXIFF_BMP:
    case D3DXIFF_DIB:
      ok = stbi_write_bmp_to_func(Collect, out, int(w), int(h), 4, rgba.data());
      break;
    case D3DXIFF_TGA:
      ok = stbi_write_tga_to_func(Collect, out, int(w), int(h), 4, rgba.data());
      break;
    case D3DXIFF_PNG:
      ok = stbi_write_png_to_func(Collect, out, int(w), int(h), 4, rgba.data(), int(w) * 4);
      break;
    case D3DXIFF_JPG:
      ok = stbi_write_jpg_to_func(Collect, out, int(w), int(h), 4, rgba.data(), 90);
      break;
    case D3DXIFF_HDR:
      ok = stbi_write_hdr_to_func(Collect, out, int(w), int(h), 4,
                                  reinterpret_cast<const float*>(pixels.data()));
      break;
    case D3DXIFF_PPM: {
      const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
      out->insert(out->end(), head.begin(), head.end());
      // PPM has no alpha, so three of every four bytes are written.
      for (size_t i = 0; i < pixels.size(); ++i) out->insert(out->end(), &rgba[i * 4], &rgba[i * 4] + 3);
      ok = 1;
      break;
    }
    case D3DXIFF_PFM: {
      // The negative scale marks the floats as little-endian, which is how they lie in memory on
      // this platform.
      const std::string head = "PF\n" + std::to_string(w) + " " + std::to_string(h) + "\n-1.0\n";
      out->insert(out->end(), head.begin(), head.end());
      // PFM stores the bottom row first. The test comes before the decrement takes effect in the
      // body, so the unsigned counter runs from h - 1 to 0 and stops.
      for (UINT y = h; y-- > 0;)
        for (UINT x = 0; x < w; ++x) {
          const Rgba& p = pixels[size_t(y) * w + x];
          const float rgb[3] = {p.r, p.g, p.b};
          const auto* bytes = reinterpret_cast<const uint8_t*>(rgb);
          out->insert(out->end(), bytes, bytes + 12);
        }
      ok = 1;
      break;
    }
    default:
      break;
  }
  return ok ? D3D_OK : E_FAIL;
}

}  // namespace

// Saves one surface into a new buffer that is handed to the caller. DDS keeps the stored bytes, so
// no conversion or loss occurs; the other formats go through floating point and need a surface
// format that can be decoded. On failure after the argument check *out is null.
HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DSurface9* surface, const void*, const RECT* rect) {
  if (!out || !surface) return D3DERR_INVALIDCALL;
  *out = nullptr;
  D3DSURFACE_DESC desc;
  if (FAILED(surface->GetDesc(&desc))) return D3DERR_INVALIDCALL;
  if (rect && !(rect->left == 0 && rect->top == 0 && UINT(rect->right) == desc.Width &&
                UINT(rect->bottom) == desc.Height))
    return D3DERR_INVALIDCALL;  // only whole surfaces are saved by the engine
  std::vector<uint8_t> bytes;
  if (format == D3DXIFF_DDS) {
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    WriteDdsHeader(bytes, desc.Format, desc.Width, desc.Height, 1, false);
    AppendPlane(bytes, desc.Format, locked, desc.Width, desc.Height);
    surface->UnlockRect();
  } else {
    std::vector<Rgba> pixels;
    if (HRESULT hr = ReadSurface(surface, &pixels, &desc); FAILED(hr)) return hr;
    if (HRESULT hr = Encode(format, pixels, desc.Width, desc.Height, &bytes); FAILED(hr)) return hr;
  }
  *out = D3DXCreateBufferFrom(bytes.data(), bytes.size());
  return D3D_OK;
}

HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DBaseTexture9* texture, const void*) {
  if (!out || !texture) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Cube and volume textures fail this cast and are refused.
  auto* plain = dynamic_cast<IDirect3DTexture9*>(texture);
  if (!plain) return D3DERR_INVALIDCALL;
  // The other formats are saved as a single image, so only the top level is written.
  // GetSurfaceLevel adds a reference, which is released whether saving succeeds or not.
  if (format != D3DXIFF_DDS) {
    IDirect3DSurface9* top = nullptr;
    if (FAILED(plain->GetSurfaceLevel(0, &top))) return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXSaveSurfaceToFileInMemory(out, format, top, nullptr, nullptr);
    top->Release();
    return hr;
  }
  D3DSURFACE_DESC desc;
  plain->GetLevelDesc(0, &desc);
  std::vector<uint8_t> bytes;
  WriteDdsHeader(bytes, desc.Format, desc.Width, desc.Height, plain->GetLevelCount(), false);
  // Levels go out from largest to smallest, the order in which ReadDds walks them, and their
  // number matches the count in the header. If a lock fails, the bytes gathered so far are dropped
  // and *out stays null.
  for (UINT level = 0; level < plain->GetLevelCount(); ++level) {
    D3DSURFACE_DESC levelDesc;
    plain->GetLevelDesc(level, &levelDesc);
    D3DLOCKED_RECT locked;
    if (FAILED(plain->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    AppendPlane(bytes, desc.Format, locked, levelDesc.Width, levelDesc.Height);
    plain->UnlockRect(level);
  }
  *out = D3DXCreateBufferFrom(bytes.data(), bytes.size());
  return D3D_OK;
}
