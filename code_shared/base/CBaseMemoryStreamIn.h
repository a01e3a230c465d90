// An input stream over a block of memory, with windows (sub-streams) that share the block. Streams that
// share an owned block form a chain; the block is freed with the last of them.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseStream.h"

class CBaseMemoryStreamIn : public CBaseStreamInSeekable {
 public:
  // A stream over size bytes at data. With copy set it reads a private copy it owns; otherwise the
  // caller's memory, which must outlive the stream.
  CBaseMemoryStreamIn(const void* data, uint32_t size, bool copy, bool swap);
  ~CBaseMemoryStreamIn() override;
  CBaseMemoryStreamIn(const CBaseMemoryStreamIn&) = delete;
  CBaseMemoryStreamIn& operator=(const CBaseMemoryStreamIn&) = delete;

  bool Read(void* buffer, uint32_t size) override;
  bool IsEnd() const override;
  uint64_t Remaining() const override;

  // A window at offset of this one, clamped to this window. The caller owns the new stream.
  CBaseMemoryStreamIn* CreateSubStream(uint32_t offset, uint32_t size) override;
  // Skip and Seek move without checks; reads check.
  void Skip(uint32_t count) override;
  void Seek(uint32_t position) override;
  uint32_t Tell() const override;

  uint32_t GetSize() const { return m_size; }
  // Where the window starts in the shared block.
  uint32_t GetBaseOffset() const { return m_base; }
  const uint8_t* GetBuffer() const { return m_buffer; }
  bool OwnsBuffer() const { return m_ownsBuffer; }

 private:
  struct Window {};
  CBaseMemoryStreamIn(Window, const uint8_t* buffer, uint32_t base, uint32_t size, bool swap);

  bool m_ownsBuffer = false;
  CBaseMemoryStreamIn* m_next = nullptr;
  CBaseMemoryStreamIn* m_previous = nullptr;
  uint32_t m_base = 0;
  uint64_t m_position = 0;  // absolute in the block; wide so that Skip cannot wrap
  uint32_t m_size = 0;
  const uint8_t* m_buffer = nullptr;
};
