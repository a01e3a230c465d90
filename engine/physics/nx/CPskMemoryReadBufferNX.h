// Cooked data in memory as a platform stream. Reads are little-endian and bounded by the size: a read
// past the end gives zeros and marks the buffer failed, so truncated data is refused, never overrun.
#pragma once

#include <cstdint>

#include "platform/physx/NxPhysics.h"

class CPskMemoryReadBufferNX : public NxStream {
 public:
  CPskMemoryReadBufferNX(const void* data, uint32_t size)
      : m_position(static_cast<const uint8_t*>(data)), m_end(m_position + (data ? size : 0)) {}

  uint8_t readByte() const override;
  uint16_t readWord() const override;
  uint32_t readDword() const override;
  float readFloat() const override;
  double readDouble() const override;
  void readBuffer(void* buffer, uint32_t size) const override;
  NxStream& storeByte(uint8_t) override { return *this; }
  NxStream& storeWord(uint16_t) override { return *this; }
  NxStream& storeDword(uint32_t) override { return *this; }
  NxStream& storeFloat(float) override { return *this; }
  NxStream& storeDouble(double) override { return *this; }
  NxStream& storeBuffer(const void*, uint32_t) override { return *this; }
  uint64_t remaining() const override { return uint64_t(m_end - m_position); }
  bool hasFailed() const override { return m_failed; }

 private:
  bool Take(void* out, uint32_t size) const;
  template <typename T>
  T TakeValue() const {
    T v;
    Take(&v, sizeof(T));  // zero when the data ends
    return v;
  }
  mutable const uint8_t* m_position;
  const uint8_t* m_end;
  mutable bool m_failed = false;
};
