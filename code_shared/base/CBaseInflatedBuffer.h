// A zlib-compressed block stored as unpacked size, packed size and the packed bytes, inflated on
// construction and owned until destruction.
#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/base/CBaseStream.h"

class CBaseInflatedBuffer {
 public:
  // Reads the unpacked size U, the packed size P and P packed bytes from stream, then inflates them.
  explicit CBaseInflatedBuffer(CBaseStreamIn& stream);
  CBaseInflatedBuffer(const void* packedData, uint32_t packedSize, uint32_t unpackedSize);
  ~CBaseInflatedBuffer() = default;
  CBaseInflatedBuffer(const CBaseInflatedBuffer&) = delete;
  CBaseInflatedBuffer& operator=(const CBaseInflatedBuffer&) = delete;

  // False when the block was truncated, corrupt or did not unpack to exactly U bytes; the buffer is
  // then empty (null data, size 0).
  bool IsValid() const { return m_valid; }
  const uint8_t* GetData() const { return m_data.get(); }
  uint32_t GetSize() const { return m_size; }

 private:
  void Inflate(const void* packedData, uint32_t packedSize, uint32_t unpackedSize);

  std::unique_ptr<uint8_t[]> m_data;
  uint32_t m_size = 0;
  bool m_valid = false;
};
