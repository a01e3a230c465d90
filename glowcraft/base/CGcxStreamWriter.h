// Puts typed values on an output stream in a chosen byte order (big-endian after construction) and
// converts vectors and angle triples between axis conventions. The library's own formats are little-endian
// and are written with the streams themselves, not with this writer.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"

namespace glowcraft {

class CGcxStreamWriter {
 public:
  // stream is not owned; context is kept and not read.
  CGcxStreamWriter(CBaseStreamOut* stream, int32_t context);

  // Sets the mask bits of the flags when on, clears them otherwise. Bits 0 and 1 are the axis mode:
  // 0 as is, 1 (x, z, y), 2 (x, z, -y), 3 (x, -y, z).
  void SetFlags(uint32_t mask, bool on);
  uint32_t GetFlags() const { return m_flags; }
  int32_t GetContext() const { return m_context; }

  void ConvertVector(CMatVector3& v) const;
  // x, y, z as a vector; w stays.
  void ConvertVector4(CMatVector4& v) const;
  void ConvertComponents(float& x, float& y, float& z) const;
  // Angle triples: 1 (-x, -z, -y), 2 (-x, z, y), 3 (-x, y, -z).
  void ConvertAngles(CMatVector3& angles) const;

  // With swapBytes a value of 2, 4 or 8 bytes goes out byte-reversed, any other size as it is.
  void WriteSwapped(const void* data, int size);
  void Write(const void* data, int size);

  CGcxStreamWriter& operator<<(int8_t value);
  CGcxStreamWriter& operator<<(uint8_t value);
  CGcxStreamWriter& operator<<(bool value);
  CGcxStreamWriter& operator<<(int16_t value);
  CGcxStreamWriter& operator<<(uint16_t value);
  CGcxStreamWriter& operator<<(int32_t value);
  CGcxStreamWriter& operator<<(uint32_t value);
  CGcxStreamWriter& operator<<(float value);
  CGcxStreamWriter& operator<<(int64_t value);
  CGcxStreamWriter& operator<<(uint64_t value);
  // The characters only: no length, no terminator.
  CGcxStreamWriter& operator<<(const char* text);
  // Strings take the stream's own swap flag for their length and units, not swapBytes.
  CGcxStreamWriter& operator<<(const std::string& text);
  CGcxStreamWriter& operator<<(const std::u16string& text);
  // Components as floats, as they are (convert first when a convention is wanted).
  CGcxStreamWriter& operator<<(const CMatVector4& v);
  CGcxStreamWriter& operator<<(const CMatVector3& v);
  CGcxStreamWriter& operator<<(const CMatMatrix33& m);

  bool swapBytes = true;

 private:
  uint32_t Mode() const { return m_flags & 3u; }

  CBaseStreamOut* m_stream;
  uint32_t m_flags = 0;
  int32_t m_context;
};

}  // namespace glowcraft
