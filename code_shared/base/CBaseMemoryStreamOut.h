// A growing output stream into memory. Owners read the buffer and the position to hand the bytes on;
// the buffer is freed with the stream.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseStream.h"

class CBaseMemoryStreamOut : public CBaseStreamOutSeekable {
 public:
  // An empty stream with that capacity in bytes (no buffer when 0).
  explicit CBaseMemoryStreamOut(uint32_t initialCapacity = 0);
  ~CBaseMemoryStreamOut() override;
  CBaseMemoryStreamOut(const CBaseMemoryStreamOut&) = delete;
  CBaseMemoryStreamOut& operator=(const CBaseMemoryStreamOut&) = delete;

  void Write(const void* buffer, uint32_t size) override;
  void WriteSwapped(const void* value, uint32_t size) override;
  // Skip and Seek only move; bytes never written read as zero.
  void Skip(uint32_t count) override;
  void Seek(uint32_t position) override;
  uint32_t Tell() const override { return m_position; }

  bool GetSwap() const { return m_swap; }
  void SetSwap(bool swap) { m_swap = swap; }

  uint8_t* GetBuffer() { return m_buffer; }
  const uint8_t* GetBuffer() const { return m_buffer; }
  // Also the number of bytes written when the stream is only appended to.
  uint32_t GetPosition() const { return m_position; }
  uint32_t GetCapacity() const { return m_capacity; }
  // Set when a write would pass 4 GiB and was dropped.
  bool HasFailed() const { return m_failed; }

 private:
  bool Reserve(uint64_t needed);

  uint32_t m_position = 0;
  uint32_t m_capacity = 0;
  uint8_t* m_buffer = nullptr;
  bool m_swap = false;
  bool m_failed = false;
};
