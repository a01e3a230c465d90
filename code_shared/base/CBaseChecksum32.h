// The engine's 32-bit checksum: CRC-32 over the reflected polynomial 0xEDB88320, started at 0 and never
// inverted, so "abc" gives 0xCA6598D0. Stored checksum lists and name keys depend on this exact variant.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseStream.h"

class CBaseChecksum32 : public CBaseStreamOut {
 public:
  CBaseChecksum32() = default;
  ~CBaseChecksum32() override = default;

  void Write(const void* buffer, uint32_t size) override;
  // Bytes are taken in the order passed: a checksum never depends on the byte order of a stream.
  void WriteSwapped(const void* value, uint32_t size) override { Write(value, size); }

  uint32_t GetValue() const { return m_value; }
  void SetValue(uint32_t value) { m_value = value; }

  // The checksum of one block, continuing from value.
  static uint32_t Update(uint32_t value, const void* data, size_t size);

 private:
  uint32_t m_value = 0;
};
