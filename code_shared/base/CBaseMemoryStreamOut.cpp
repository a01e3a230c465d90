/*
 * Writes bytes at a position in a heap buffer that grows on demand. Write makes room through
 * Reserve before copying, and WriteSwapped ends in Write too, so growth and the size limit are
 * handled in one place.
 */
#include "code_shared/base/CBaseMemoryStreamOut.h"

#include <algorithm>
#include <cstring>

CBaseMemoryStreamOut::CBaseMemoryStreamOut(uint32_t initialCapacity) : m_capacity(initialCapacity) {
  if (initialCapacity) m_buffer = new uint8_t[initialCapacity]();
}

CBaseMemoryStreamOut::~CBaseMemoryStreamOut() { delete[] m_buffer; }

bool CBaseMemoryStreamOut::Reserve(uint64_t needed) {
  if (needed <= m_capacity) return true;
  if (needed > UINT32_MAX) {
    m_failed = true;
    return false;
  }
  // Doubling keeps many small writes from copying each time: capacity 16 grows to 32 for 20 needed
  // bytes, but to 40 for 40.
  const uint64_t grown = std::min<uint64_t>(std::max<uint64_t>(2ull * m_capacity, needed), UINT32_MAX);
  // The trailing () zeroes the block, on which gaps left by Seek and Skip rely.
  auto* buffer = new uint8_t[grown]();
  // After a Seek or Skip past the end the position lies beyond the old buffer: copy only what it holds.
  const uint32_t keep = std::min(m_position, m_capacity);
  if (keep) std::memcpy(buffer, m_buffer, keep);
  delete[] m_buffer;
  m_buffer = buffer;
  m_capacity = static_cast<uint32_t>(grown);
  return true;
}

void CBaseMemoryStreamOut::Write(const void* buffer, uint32_t size) {
  if (size == 0) return;
  // Added in 64 bits, so that a sum past 4 GiB reaches the check instead of wrapping.
  if (!Reserve(static_cast<uint64_t>(m_position) + size)) return;
  std::memcpy(m_buffer + m_position, buffer, size);
  m_position += size;
}

void CBaseMemoryStreamOut::WriteSwapped(const void* value, uint32_t size) {
  if (!m_swap || size > 8) {
    Write(value, size);
    return;
  }
  // Swapping a copy leaves the caller's value untouched.
  uint8_t local[8];
  std::memcpy(local, value, size);
  ByteSwap(local, size);
  Write(local, size);
}

void CBaseMemoryStreamOut::Skip(uint32_t count) {
  const uint64_t target = static_cast<uint64_t>(m_position) + count;
  if (target > UINT32_MAX) {
    m_failed = true;
    return;
  }
  m_position = static_cast<uint32_t>(target);
}

void CBaseMemoryStreamOut::Seek(uint32_t position) { m_position = position; }
