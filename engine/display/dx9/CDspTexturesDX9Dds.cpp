// The engine's own DDS reader: a file whose stored format is the one the record asks for is copied
// straight into the locked levels, so compressed and float data arrive unchanged.
#include <algorithm>
#include <cstring>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "platform/d3d9/D3DX9.h"

namespace {

// Reads a DDS header and its pixel data from a stream into a texture that it creates in the
// record. ReadHeader fills the header, and ReadDdsTexture works out the layout of one face, checks
// it against the bytes left in the stream, creates a 2D or cube texture, then reads face by face
// and passes each level to CopyRows. The Geometry value links these steps: it holds the block size
// and the bit depths of file and texture. The order matters, because the size checks must pass
// before the texture and the buffer are allocated.
constexpr uint32_t kPitchFlag = 0x8;
constexpr uint32_t kMipCountFlag = 0x20000;
// Together with the 64-bit arithmetic below, this limit keeps the level sizes from overflowing: at
// most 16384 rows times a 32-bit pitch is under 2^46, even before the factor of six for a cube.
constexpr uint32_t kMaxEdge = 16384;

struct DdsHeader {
  uint32_t size, flags, height, width, pitch, depth, mipCount;
  uint32_t reserved[11];
  uint32_t pfSize, pfFlags, fourCC, rgbBitCount, masks[4];
  uint32_t caps[4];
  uint32_t reserved2;
};

// Reading begins at the size field, so the stream must already stand behind the four magic bytes;
// otherwise each field would take its neighbour's value. The header is filled as 31 plain words,
// which works because its members are all 32-bit, and each word is swapped on its own if the
// stream asks for it.
bool ReadHeader(CBaseStreamIn& stream, DdsHeader* header) {
  uint32_t* words = reinterpret_cast<uint32_t*>(header);
  static_assert(sizeof(DdsHeader) == 31 * 4);
  for (int i = 0; i < 31; ++i) {
    uint32_t word = 0;
    if (!stream.Read(&word, 4)) return false;
    if (stream.GetSwap()) ByteSwap(&word, 4);
    words[i] = word;
  }
  return true;
}

struct Geometry {
  uint32_t blockWidth, blockHeight, sourceBits, destinationBits;
};

// Rounds up to whole blocks and gives at least one: 5 pixels in blocks of 4 give (5 + 3) / 4 = 2,
// and a 1-pixel level still takes a full block.
uint32_t Blocks(uint32_t pixels, uint32_t block) { return std::max(1u, (pixels + block - 1) / block); }

// Copies rows of a level: whole rows when the bit depths match, pixel by pixel into 32-bit pixels otherwise.
void CopyRows(const uint8_t* source, uint64_t sourceSize, uint32_t sourcePitch, uint32_t rows, uint32_t width,
              const Geometry& g, const D3DLOCKED_RECT& locked, uint32_t lockedRows, uint32_t lockedRowBytes) {
  uint8_t* destination = static_cast<uint8_t*>(locked.pBits);
  const uint32_t copyRows = std::min(rows, lockedRows);
  for (uint32_t row = 0; row < copyRows; ++row) {
    const uint64_t at = uint64_t(row) * sourcePitch;
    if (at >= sourceSize) return;
    const uint8_t* from = source + at;
    // The last row may be cut short by the end of the level's data, so the copy is limited to what
    // is left.
    const uint32_t available = uint32_t(std::min<uint64_t>(sourcePitch, sourceSize - at));
    uint8_t* to = destination + size_t(row) * uint32_t(locked.Pitch);
    if (g.sourceBits == g.destinationBits) {
      std::memcpy(to, from, std::min({available, uint32_t(locked.Pitch), lockedRowBytes}));
    } else {
      const uint32_t sourceBytes = g.sourceBits / 8;
      // The width is limited three ways: by the level, by the bytes left in the source row and by
      // the 4-byte pixels that fit in the locked row.
      const uint32_t pixels = std::min({width, available / sourceBytes, lockedRowBytes / 4});
      // A 24-bit source gives 3 bytes per pixel, read at 3-byte steps and written at 4-byte steps,
      // so a copy does not reach into the next source pixel.
      const uint32_t take = std::min(4u, sourceBytes);
      for (uint32_t x = 0; x < pixels; ++x) std::memcpy(to + x * 4, from + x * sourceBytes, take);
    }
  }
}

}  // namespace

HRESULT CDspTexturesDX9::ReadDdsTexture(Record* record, IDirect3DDevice9* device, CBaseStreamIn& stream,
                                        uint32_t* level0Copied, uint32_t* otherCopied) {
  if (!record || !device) return E_FAIL;
  // Type 0 is handled as a 2D texture and type 3 as a cube; the tests on the type below rely on
  // there being just these two.
  if (record->type != 0 && record->type != 3) return E_FAIL;
  DdsHeader header;
  if (!ReadHeader(stream, &header)) return D3DXERR_INVALIDDATA;
  if (header.width == 0 || header.height == 0 || header.width > kMaxEdge || header.height > kMaxEdge)
    return D3DXERR_INVALIDDATA;
  // Counts the levels down to 1x1, halving each edge but not below 1: 8x2, 4x1, 2x1, 1x1 gives 4.
  uint32_t fullChain = 1;
  for (uint32_t w = header.width, h = header.height; w > 1 || h > 1; ++fullChain) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  const bool mipValid = (header.flags & kMipCountFlag) != 0;
  int levels = record->levelCount;
  if (levels == -1 && mipValid) levels = 1;
  const UINT createLevels = levels < 0 ? D3DX_DEFAULT : UINT(levels);
  const DWORD usage = DspUsageFromFlags(record->flags);
  const D3DPOOL pool = DspPoolFromFlags(record->flags);
  // The texture is never larger than the file's own level 0: a cube read with skipped levels is smaller.
  if (record->width > header.width || (record->type == 0 && record->height > header.height))
    return D3DXERR_INVALIDDATA;
  // Cube faces are square: a face's bytes are counted from the header's width and height.
  if (record->type == 3 && header.width != header.height) return D3DXERR_INVALIDDATA;
  // The levels the device will make: a count above the full chain, 0 and the default all mean the chain.
  const uint32_t planned = (levels <= 0 || uint32_t(levels) > fullChain) ? fullChain : uint32_t(levels);

  // Every level's size is checked against the bytes that remain before anything is created, so a small
  // file that declares a huge texture costs nothing.
  Geometry g;
  const D3DFormatInfo info = D3DGetFormatInfo(record->format);
  if (info.compressed) {
    g = {4, 4, info.bitsPerPixel, info.bitsPerPixel};
  } else {
    // Whole bytes are required because pixels are addressed by sourceBits / 8; a depth below 8
    // would make that zero and CopyRows divides by it.
    if (header.rgbBitCount == 0 || header.rgbBitCount % 8 || header.rgbBitCount > 128)
      return D3DXERR_INVALIDDATA;
    g = {1, 1, header.rgbBitCount, header.rgbBitCount};
  }
  const uint32_t columns = Blocks(header.width, g.blockWidth);
  const uint32_t rows = Blocks(header.height, g.blockHeight);
  // For a compressed format at 4 bits per pixel this is 4 * 4 * 4 / 8 = 8 bytes a block; for
  // uncompressed data a block is one pixel.
  const uint32_t blockBytes = g.blockWidth * g.blockHeight * g.sourceBits / 8;
  const bool pitchGiven = (header.flags & kPitchFlag) != 0;
  // The header field has two meanings: bytes per row when the pitch flag is set, bytes of the
  // whole level 0 when it is not. A zero is replaced by the tightly packed value of the same
  // meaning. For 256x256 with 8-byte blocks that is 64 * 8 = 512 per row, or 32768 for the level,
  // and both lead to a source pitch of 512.
  uint64_t pitchField = header.pitch;
  if (pitchField == 0)
    pitchField = pitchGiven ? uint64_t(columns) * blockBytes : uint64_t(columns) * rows * blockBytes;
  const uint64_t level0Bytes = pitchGiven ? uint64_t(rows) * pitchField : pitchField;
  const uint64_t sourcePitch = pitchGiven ? pitchField : level0Bytes / rows;
  // A row must hold its blocks; a shorter pitch would make the rows overlap what follows.
  if (sourcePitch < uint64_t(columns) * blockBytes || sourcePitch > 0xFFFFFFFFu) return D3DXERR_INVALIDDATA;

  // The smaller levels are stored at a row pitch rounded up to 4 bytes; files written with packed rows
  // are read packed when only that layout fits the data.
  const uint32_t faces = record->type == 3 ? 6 : 1;
  const uint64_t remaining = stream.Remaining();
  // Both layouts are summed at once. A 5x5 level at 24 bits has 15-byte rows, so it takes 16 * 5 =
  // 80 bytes rounded and 75 packed.
  uint64_t extraRounded = 0, extraPacked = 0;
  if (planned > 1 && mipValid) {
    for (uint32_t level = 1, w = header.width, h = header.height; level < planned; ++level) {
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
      const uint64_t rowBytes = uint64_t(Blocks(w, g.blockWidth)) * blockBytes;
      extraRounded += ((rowBytes + 3) & ~uint64_t(3)) * Blocks(h, g.blockHeight);
      extraPacked += rowBytes * Blocks(h, g.blockHeight);
    }
  }
  bool rounded = true;
  uint64_t extra = extraRounded;
  if ((level0Bytes + extraRounded) * faces > remaining) {
    rounded = false;
    extra = extraPacked;
  }
  const uint64_t faceBytes = level0Bytes + extra;
  // The upper limit lets faceBytes be cast to 32 bits for the stream read and the byte counts
  // further down.
  if (faceBytes * faces > remaining || faceBytes > 0x7FFFFFFFu) return D3DXERR_INVALIDDATA;

  HRESULT hr;
  if (record->type == 0)
    hr = D3DXCreateTexture(device, record->width, record->height, createLevels, usage, record->format, pool,
                           &record->texture);
  else
    hr = D3DXCreateCubeTexture(device, record->width, createLevels, usage, record->format, pool,
                               &record->cubeTexture);
  // From here on the record holds the created texture, also when a later step returns an error.
  if (FAILED(hr)) return hr;
  IDirect3DBaseTexture9* base = record->type == 0 ? static_cast<IDirect3DBaseTexture9*>(record->texture)
                                                  : static_cast<IDirect3DBaseTexture9*>(record->cubeTexture);
  D3DSURFACE_DESC desc;
  hr = record->type == 0 ? record->texture->GetLevelDesc(0, &desc)
                         : record->cubeTexture->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  const uint32_t created = base->GetLevelCount();
  // Only the levels whose bytes were counted above are filled.
  const uint32_t filled = std::min(created, planned);
  // D3DX may pick another format than the one asked for. Only the two 32-bit formats are accepted
  // in its place, as CopyRows can widen pixels to 4 bytes and nothing else.
  if (desc.Format != record->format) {
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return E_FAIL;
    g.destinationBits = 32;
  }
  // Compressed blocks cannot be widened pixel by pixel, so a substituted format is an error for
  // them.
  if (info.compressed && g.destinationBits != g.sourceBits) return E_FAIL;
  record->byteSize = uint32_t(faceBytes);

  // A default-pool texture cannot be locked: the levels go through a system-memory twin.
  IDirect3DTexture9* lockTexture = record->texture;
  IDirect3DCubeTexture9* lockCube = record->cubeTexture;
  // Dynamic textures in the default pool can be locked, so they are filled directly like those of
  // the other pools.
  const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
  if (staged) {
    hr = record->type == 0 ? device->CreateTexture(desc.Width, desc.Height, created, 0, desc.Format,
                                                   D3DPOOL_SYSTEMMEM, &lockTexture, nullptr)
                           : device->CreateCubeTexture(desc.Width, created, 0, desc.Format, D3DPOOL_SYSTEMMEM,
                                                       &lockCube, nullptr);
    if (FAILED(hr)) return hr;
  }
  // Releases the twin on each way out of the method. Without staging the pointer is null, because
  // the lock pointers are then the record's own textures.
  struct StagingRelease {
    IUnknownD3D* object;
    ~StagingRelease() {
      if (object) object->Release();
    }
  } stagingRelease{staged ? (record->type == 0 ? static_cast<IUnknownD3D*>(lockTexture) : lockCube)
                          : nullptr};

  // Holds one face with its smaller levels and is reused for each face, since a cube file stores
  // the faces one after another, each with its full set of levels.
  std::vector<uint8_t> buffer(static_cast<size_t>(faceBytes));
  uint32_t copiedLevel0 = 0, copiedOther = 0;
  for (uint32_t face = 0; face < faces; ++face) {
    if (!stream.Read(buffer.data(), uint32_t(faceBytes))) return D3DXERR_INVALIDDATA;
    // The counts start again with each face, so a cube reports the bytes of one face and not of
    // six.
    copiedLevel0 = uint32_t(level0Bytes);
    copiedOther = 0;
    for (uint32_t level = 0; level < filled; ++level) {
      // Without the mip count flag no bytes were counted for smaller levels, so the buffer ends
      // after level 0.
      if (level > 0 && !mipValid) break;
      D3DSURFACE_DESC levelDesc;
      if (record->type == 0)
        lockTexture->GetLevelDesc(level, &levelDesc);
      else
        lockCube->GetLevelDesc(level, &levelDesc);
      D3DLOCKED_RECT locked;
      hr = record->type == 0 ? lockTexture->LockRect(level, &locked, nullptr, 0)
                             : lockCube->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0);
      if (FAILED(hr)) return hr;
      const uint32_t lockedRows = D3DRowCount(levelDesc.Format, levelDesc.Height);
      const uint32_t lockedRowBytes = D3DRowPitch(levelDesc.Format, levelDesc.Width);
      if (level == 0) {
        CopyRows(buffer.data(), level0Bytes, uint32_t(sourcePitch), rows, header.width, g, locked, lockedRows,
                 lockedRowBytes);
      } else {
        uint32_t w = header.width, h = header.height;
        uint64_t offset = level0Bytes;
        // Walks from level 1 to find where this level starts. The sizes must follow the same
        // formula as the counting loop above, or the offsets would drift away from the checked
        // layout.
        for (uint32_t l = 1; l <= level; ++l) {
          w = std::max(1u, w / 2);
          h = std::max(1u, h / 2);
          const uint64_t rowBytes = uint64_t(Blocks(w, g.blockWidth)) * blockBytes;
          const uint64_t pitch = rounded ? ((rowBytes + 3) & ~uint64_t(3)) : rowBytes;
          const uint64_t size = pitch * Blocks(h, g.blockHeight);
          if (l == level) {
            const uint64_t left = faceBytes - std::min(faceBytes, offset);
            CopyRows(buffer.data() + offset, std::min(size, left), uint32_t(pitch), Blocks(h, g.blockHeight),
                     w, g, locked, lockedRows, lockedRowBytes);
            // Counts the bytes without row padding, while the offset moves on by the padded size.
            copiedOther += uint32_t(rowBytes * Blocks(h, g.blockHeight));
          }
          offset += size;
        }
      }
      if (record->type == 0)
        lockTexture->UnlockRect(level);
      else
        lockCube->UnlockRect(D3DCUBEMAP_FACES(face), level);
      // The level is unlocked first, because the device cannot copy from a surface that is still
      // locked.
      if (staged) {
        IDirect3DSurface9 *from = nullptr, *to = nullptr;
        if (record->type == 0) {
          lockTexture->GetSurfaceLevel(level, &from);
          record->texture->GetSurfaceLevel(level, &to);
        } else {
          lockCube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &from);
          record->cubeTexture->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &to);
        }
        hr = (from && to) ? device->UpdateSurface(from, nullptr, to, nullptr) : E_FAIL;
        // Both surfaces carry a reference from the getters, so they are released before the result
        // is tested.
        if (from) from->Release();
        if (to) to->Release();
        if (FAILED(hr)) return hr;
      }
    }
  }
  if (level0Copied) *level0Copied = copiedLevel0;
  if (otherCopied) *otherCopied = copiedOther;
  // Both values count as success; 1 says that the texture has another number of levels than the
  // file's full chain, as when it was created smaller than level 0.
  return created == fullChain ? 0 : 1;
}
