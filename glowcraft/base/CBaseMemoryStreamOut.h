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

  // Packs the written bytes with zlib at level into out: with header, the unpacked and the packed size
  // (4 bytes each, through WriteSwapped) first. False, with nothing written, for an empty stream or when
  // zlib fails.
  bool WriteCompressed(CBaseStreamOut& out, bool header, int level) const;

  const unsigned char* GetData() const { return m_data; }
  int GetSize() const { return m_size; }
  int GetCapacity() const { return m_capacity; }

 private:
  unsigned char* m_data = nullptr;
  int m_size = 0;
  int m_capacity = 0;
};

}  // namespace glowcraft
