/*
 * Writes to a loose file through the C library and records in m_failed that the file could not be
 * created or a write came up short. A later write that succeeds does not clear the flag.
 */
#include "code_shared/fs/CFsFileOutput.h"

#include <cstring>

CFsFileOutput::CFsFileOutput(const std::string& path) { m_failed = !Open(path, kWrite, 0); }

void CFsFileOutput::Write(const void* buffer, uint32_t size) {
  if (!m_file) {
    m_failed = true;
    return;
  }
  if (size && std::fwrite(buffer, 1, size, m_file) != size) m_failed = true;
}

void CFsFileOutput::WriteSwapped(const void* value, uint32_t size) {
  if (m_swap && (size == 2 || size == 4 || size == 8)) {
    // The bytes are reversed in a copy, which leaves the caller's value as it was.
    uint8_t tmp[8];
    std::memcpy(tmp, value, size);
    ByteSwap(tmp, size);
    Write(tmp, size);
  } else {
    Write(value, size);
  }
}

void CFsFileOutput::Skip(uint32_t count) {
  const int64_t at = TellFile();
  if (at >= 0) Seek(static_cast<uint32_t>(at + count));
}

void CFsFileOutput::Seek(uint32_t position) {
  if (m_file) fseeko(m_file, position, SEEK_SET);
}

uint32_t CFsFileOutput::Tell() const { return static_cast<uint32_t>(TellFile()); }
