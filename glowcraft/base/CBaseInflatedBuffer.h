// A zlib block held inflated in memory: stored as the unpacked size, the packed size and the packed bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "glowcraft/base/CBaseStream.h"

namespace glowcraft {

class CBaseInflatedBuffer {
 public:
  // At most this many bytes are unpacked, and at most kMaxRatio times the packed size: deflate packs no
  // better than that, so a larger claim is corrupt and never allocated.
  static constexpr uint32_t kMaxUnpackedSize = 16u << 20;
  static constexpr uint32_t kMaxRatio = 1032;

  // Reads the unsigned 32-bit unpacked size, the unsigned 32-bit packed size and the packed bytes.
  explicit CBaseInflatedBuffer(CBaseStreamIn& in);
  CBaseInflatedBuffer(const void* packed, uint32_t packedSize, uint32_t unpackedSize);
  CBaseInflatedBuffer(const CBaseInflatedBuffer&) = delete;
  CBaseInflatedBuffer& operator=(const CBaseInflatedBuffer&) = delete;

  // A block that was cut, corrupt, refused or inflated to another length than its stated one leaves the
  // buffer empty: null data, size 0.
  const unsigned char* GetData() const { return m_data.get(); }
  uint32_t GetSize() const { return m_size; }

 private:
  void Inflate(const void* packed, uint32_t packedSize, uint32_t unpackedSize);

  std::unique_ptr<unsigned char[]> m_data;
  uint32_t m_size = 0;
};

}  // namespace glowcraft
