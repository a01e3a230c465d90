// An input stream over a block of memory, read in place or from a copy of its own.
#pragma once

#include <cstdint>

#include "glowcraft/base/CBaseStream.h"

namespace glowcraft {

class CBaseMemoryStreamIn : public CBaseStreamInSeekable {
 public:
  // size bytes at data (none when size is negative or data null). copy false reads the caller's bytes,
  // which must outlive the stream; copy true reads a copy the stream owns and frees.
  CBaseMemoryStreamIn(const void* data, int size, bool copy, bool swap);
  ~CBaseMemoryStreamIn() override;

  bool Read(void* buffer, int size) override;
  bool Peek(void* buffer, int size) const override;
  int64_t Remaining() const override { return m_size - m_position; }
  void Skip(int n) override;

  int GetPosition() const { return m_position; }
  int GetSize() const { return m_size; }

 private:
  const unsigned char* m_data = nullptr;
  bool m_owned = false;
  int m_size = 0;
  int m_position = 0;
};

}  // namespace glowcraft
