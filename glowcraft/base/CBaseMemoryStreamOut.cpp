#include "glowcraft/base/CBaseMemoryStreamOut.h"

#include <algorithm>
#include <cstring>

namespace glowcraft {

CBaseMemoryStreamOut::CBaseMemoryStreamOut(int initialCapacity, bool swap) : CBaseStreamOut(swap) {
  if (initialCapacity > 0) {
    m_data = new unsigned char[static_cast<size_t>(initialCapacity)];
    m_capacity = initialCapacity;
  }
}

CBaseMemoryStreamOut::~CBaseMemoryStreamOut() { delete[] m_data; }

void CBaseMemoryStreamOut::Write(const void* data, int size) {
  if (size <= 0 || size > INT32_MAX - m_size) return;
  const int needed = m_size + size;
  if (needed > m_capacity) {
    const int64_t doubled = 2 * static_cast<int64_t>(m_capacity);
    const int grown = static_cast<int>(std::min<int64_t>(std::max<int64_t>(doubled, needed), INT32_MAX));
    auto* larger = new unsigned char[static_cast<size_t>(grown)];
    if (m_size > 0) std::memcpy(larger, m_data, static_cast<size_t>(m_size));
    delete[] m_data;
    m_data = larger;
    m_capacity = grown;
  }
  std::memcpy(m_data + m_size, data, static_cast<size_t>(size));
  m_size = needed;
}

}  // namespace glowcraft
