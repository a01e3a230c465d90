/*
 * Reads from one block of memory through a movable position and hands out windows onto the same
 * block. The position counts from the start of the block, while Tell, Seek and Remaining work from
 * the window's base. Streams over an owned block are linked in a list, along which the duty to
 * free it passes.
 */
#include "code_shared/base/CBaseMemoryStreamIn.h"

#include <algorithm>
#include <cstring>

CBaseMemoryStreamIn::CBaseMemoryStreamIn(const void* data, uint32_t size, bool copy, bool swap) {
  m_swap = swap;
  if (!data) size = 0;
  m_size = size;
  if (copy && size > 0) {
    auto* owned = new uint8_t[size];
    std::memcpy(owned, data, size);
    m_buffer = owned;
    m_ownsBuffer = true;
  } else {
    m_buffer = static_cast<const uint8_t*>(data);
  }
}

CBaseMemoryStreamIn::CBaseMemoryStreamIn(Window, const uint8_t* buffer, uint32_t base, uint32_t size,
                                         bool swap)
    : m_base(base), m_position(base), m_size(size), m_buffer(buffer) {
  m_swap = swap;
}

CBaseMemoryStreamIn::~CBaseMemoryStreamIn() {
  if (m_previous) m_previous->m_next = m_next;
  if (m_next) m_next->m_previous = m_previous;
  if (m_ownsBuffer) {
    // Windows are appended behind the owner, so a stream still using the block is found through
    // m_next alone.
    if (m_next) {
      m_next->m_ownsBuffer = true;
    } else {
      delete[] m_buffer;
    }
  }
}

bool CBaseMemoryStreamIn::Read(void* buffer, uint32_t size) {
  if (size > Remaining()) {
    m_failed = true;
    return false;
  }
  if (size) std::memcpy(buffer, m_buffer + m_position, size);
  m_position += size;
  return true;
}

bool CBaseMemoryStreamIn::IsEnd() const { return m_position - m_base >= m_size; }

uint64_t CBaseMemoryStreamIn::Remaining() const {
  const uint64_t told = m_position - m_base;
  // Skip and Seek may leave the position past the end, where the subtraction would wrap: size 10
  // and told 12 give 0.
  return told >= m_size ? 0 : m_size - told;
}

CBaseMemoryStreamIn* CBaseMemoryStreamIn::CreateSubStream(uint32_t offset, uint32_t size) {
  // A window reaching past its parent would read past the block.
  offset = std::min(offset, m_size);
  // Relies on the offset being clamped first: size 100, offset 90 and a request for 20 give 10.
  size = std::min(size, m_size - offset);
  auto* sub = new CBaseMemoryStreamIn(Window{}, m_buffer, m_base + offset, size, m_swap);
  // A window over the caller's memory needs no link, since nobody in the chain frees it.
  if (m_ownsBuffer || m_previous || m_next) {
    CBaseMemoryStreamIn* last = this;
    while (last->m_next) last = last->m_next;
    last->m_next = sub;
    sub->m_previous = last;
  }
  return sub;
}

void CBaseMemoryStreamIn::Skip(uint32_t count) { m_position += count; }

void CBaseMemoryStreamIn::Seek(uint32_t position) { m_position = static_cast<uint64_t>(m_base) + position; }

uint32_t CBaseMemoryStreamIn::Tell() const {
  const uint64_t told = m_position - m_base;
  return told > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(told);
}
