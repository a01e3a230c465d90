/*
 * Collects written bytes in one heap block that is replaced by a larger one when full, and can
 * hand them on compressed to another stream. A pointer from GetData is therefore good only until a
 * later write grows the block.
 */
#include "glowcraft/base/CBaseMemoryStreamOut.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <zlib.h>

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
    // At least doubling keeps the number of copies low over many small writes. With capacity 16
    // and 10 bytes held, a write of 30 needs 40, more than the doubled 32, so 40 is taken.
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

bool CBaseMemoryStreamOut::WriteCompressed(CBaseStreamOut& out, bool header, int level) const {
  if (m_size <= 0) return false;
  // Twice the input is less than zlib's own bound for inputs of a few bytes.
  const uLong bound = compressBound(static_cast<uLong>(m_size));
  uLongf packedSize = std::max<uLong>(2 * static_cast<uLong>(m_size), bound);
  // Packing goes to a scratch block first, so each failure returns before out has received
  // anything.
  std::unique_ptr<Bytef[]> packed(new (std::nothrow) Bytef[packedSize]);
  if (!packed) return false;
  if (compress2(packed.get(), &packedSize, m_data, static_cast<uLong>(m_size), level) != Z_OK) return false;
  // Write takes its size as an int, and the header holds 32-bit sizes.
  if (packedSize > static_cast<uLongf>(INT32_MAX)) return false;
  if (header) {
    const uint32_t sizes[2] = {static_cast<uint32_t>(m_size), static_cast<uint32_t>(packedSize)};
    out.WriteSwapped(&sizes[0], 4);
    out.WriteSwapped(&sizes[1], 4);
  }
  out.Write(packed.get(), static_cast<int>(packedSize));
  return true;
}

}  // namespace glowcraft
