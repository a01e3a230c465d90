/*
 * Unpacks a zlib block from a stream or from memory. Both constructors end in Inflate, which fills
 * the members only on full success, so callers detect failure by the empty buffer.
 */
#include "glowcraft/base/CBaseInflatedBuffer.h"

#include <zlib.h>

#include <cstdint>
#include <utility>

namespace glowcraft {

CBaseInflatedBuffer::CBaseInflatedBuffer(CBaseStreamIn& in) {
  uint32_t unpackedSize = 0;
  uint32_t packedSize = 0;
  if (in.Remaining() < 8) return;
  in >> unpackedSize >> packedSize;
  // Checked before allocating, so a corrupt size cannot demand memory the stream could not fill;
  // the INT32_MAX limit keeps the cast for Read in range.
  if (packedSize > static_cast<uint64_t>(in.Remaining()) || packedSize > INT32_MAX) return;
  std::unique_ptr<unsigned char[]> packed(new unsigned char[packedSize > 0 ? packedSize : 1]);
  if (!in.Read(packed.get(), static_cast<int>(packedSize))) return;
  Inflate(packed.get(), packedSize, unpackedSize);
}

CBaseInflatedBuffer::CBaseInflatedBuffer(const void* packed, uint32_t packedSize, uint32_t unpackedSize) {
  Inflate(packed, packedSize, unpackedSize);
}

void CBaseInflatedBuffer::Inflate(const void* packed, uint32_t packedSize, uint32_t unpackedSize) {
  // The product is 64-bit because it can pass 32 bits. Ten packed bytes may claim at most 10320,
  // and zero packed bytes nothing.
  if (!packed || unpackedSize == 0 || unpackedSize > kMaxUnpackedSize ||
      unpackedSize > static_cast<uint64_t>(packedSize) * kMaxRatio)
    return;
  std::unique_ptr<unsigned char[]> data(new unsigned char[unpackedSize]);
  // Goes in as the capacity and comes back as the bytes written, which exposes a block shorter
  // than stated.
  uLongf length = unpackedSize;
  if (uncompress(data.get(), &length, static_cast<const Bytef*>(packed), packedSize) != Z_OK ||
      length != unpackedSize)
    return;
  m_data = std::move(data);
  m_size = unpackedSize;
}

}  // namespace glowcraft
