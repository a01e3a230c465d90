/*
 * Serves reads from a fixed block of memory through one position that stays between 0 and the
 * size. Reading goes through Peek, so the bounds check exists once and a refused read moves
 * nothing.
 */
#include "glowcraft/base/CBaseMemoryStreamIn.h"

#include <cstring>

namespace glowcraft {

CBaseMemoryStreamIn::CBaseMemoryStreamIn(const void* data, int size, bool copy, bool swap)
    : CBaseStreamInSeekable(swap) {
  if (!data || size <= 0) return;
  m_size = size;
  if (copy) {
    auto* own = new unsigned char[static_cast<size_t>(size)];
    std::memcpy(own, data, static_cast<size_t>(size));
    m_data = own;
    m_owned = true;
  } else {
    m_data = static_cast<const unsigned char*>(data);
  }
}

CBaseMemoryStreamIn::~CBaseMemoryStreamIn() {
  if (m_owned) delete[] m_data;
}

bool CBaseMemoryStreamIn::Peek(void* buffer, int size) const {
  // Compared with the bytes left rather than by adding to the position, which could overflow int.
  if (size < 0 || size > m_size - m_position) return false;
  if (size > 0) std::memcpy(buffer, m_data + m_position, static_cast<size_t>(size));
  return true;
}

bool CBaseMemoryStreamIn::Read(void* buffer, int size) {
  if (!Peek(buffer, size)) return false;
  m_position += size;
  return true;
}

void CBaseMemoryStreamIn::Skip(int n) {
  if (n <= 0) return;
  // At position 8 of 10, a skip of 5 ends at 10.
  m_position = n > m_size - m_position ? m_size : m_position + n;
}

}  // namespace glowcraft
