// A seekable input stream over a byte string, for the tests of the readers in this folder.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "code_shared/base/CBaseStream.h"

class BaseTestStream : public CBaseStreamInSeekable {
 public:
  explicit BaseTestStream(std::string bytes) : m_bytes(std::move(bytes)) {}

  // A request for more than is left copies nothing, keeps the position and sets the failure flag:
  // at position 5 of 8 bytes, 4 fails and 3 succeeds.
  bool Read(void* buffer, uint32_t size) override {
    if (size > m_bytes.size() - m_pos) {
      m_failed = true;
      return false;
    }
    std::memcpy(buffer, m_bytes.data() + m_pos, size);
    m_pos += size;
    return true;
  }
  bool IsEnd() const override { return m_pos >= m_bytes.size(); }
  uint64_t Remaining() const override { return m_bytes.size() - m_pos; }
  CBaseStreamInSeekable* CreateSubStream(uint32_t, uint32_t) override { return nullptr; }
  void Skip(uint32_t count) override { m_pos = std::min<size_t>(m_bytes.size(), m_pos + count); }
  void Seek(uint32_t position) override { m_pos = std::min<size_t>(m_bytes.size(), position); }
  uint32_t Tell() const override { return static_cast<uint32_t>(m_pos); }

 private:
  std::string m_bytes;
  // Never passes m_bytes.size(), as Skip and Seek clamp it and Read checks first; the unsigned
  // subtractions in Read and Remaining rely on that.
  size_t m_pos = 0;
};
