#include "code_shared/base/CBaseInflatedBuffer.h"

#include <zlib.h>

#include <vector>

namespace {
// Deflate never packs better than about 1032 to 1; a larger claimed size is corrupt and must not make
// us allocate it.
constexpr uint64_t kMaxRatio = 1032;
constexpr uint64_t kSlack = 64;
}  // namespace

CBaseInflatedBuffer::CBaseInflatedBuffer(CBaseStreamIn& stream) {
  uint32_t unpacked = 0, packed = 0;
  stream >> unpacked >> packed;
  if (stream.HasFailed() || packed > stream.Remaining()) {
    stream.MarkFailed();
    return;
  }
  std::vector<uint8_t> bytes(packed);
  if (packed && !stream.Read(bytes.data(), packed)) return;
  Inflate(bytes.data(), packed, unpacked);
}

CBaseInflatedBuffer::CBaseInflatedBuffer(const void* packedData, uint32_t packedSize, uint32_t unpackedSize) {
  Inflate(packedData, packedSize, unpackedSize);
}

void CBaseInflatedBuffer::Inflate(const void* packedData, uint32_t packedSize, uint32_t unpackedSize) {
  if (!packedData) return;
  if (unpackedSize == 0) {
    // Valid only for a complete stream of nothing: give zlib one byte of room and expect none used.
    uint8_t probe = 0;
    uLongf out = 1;
    m_valid = uncompress(&probe, &out, static_cast<const Bytef*>(packedData), packedSize) == Z_OK && out == 0;
    return;
  }
  if (unpackedSize > static_cast<uint64_t>(packedSize) * kMaxRatio + kSlack) return;
  std::unique_ptr<uint8_t[]> data(new uint8_t[unpackedSize]);
  uLongf out = unpackedSize;
  if (uncompress(data.get(), &out, static_cast<const Bytef*>(packedData), packedSize) != Z_OK ||
      out != unpackedSize)
    return;
  m_data = std::move(data);
  m_size = unpackedSize;
  m_valid = true;
}
