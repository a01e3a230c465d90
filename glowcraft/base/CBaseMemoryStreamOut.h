// A growing output stream in memory; its owner reads the written bytes and their count.
#pragma once

#include <cstdint>

#include "glowcraft/base/CBaseStream.h"

namespace glowcraft {

class CBaseMemoryStreamOut : public CBaseStreamOut {
 public:
  // initialCapacity in bytes; the buffer grows as writes need.
  explicit CBaseMemoryStreamOut(int initialCapacity, bool swap = false);
  ~CBaseMemoryStreamOut() override;

  // A write that would take the stream past 2 GiB is dropped.
  void Write(const void* data, int size) override;

  const unsigned char* GetData() const { return m_data; }
  int GetSize() const { return m_size; }
  int GetCapacity() const { return m_capacity; }

 private:
  unsigned char* m_data = nullptr;
  int m_size = 0;
  int m_capacity = 0;
};

}  // namespace glowcraft
