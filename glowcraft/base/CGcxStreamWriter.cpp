/*
 * Writes typed values to a borrowed stream and converts vectors and angles between axis modes.
 * Numbers follow this object's swapBytes and reach the stream through its plain Write, so the
 * stream's swap flag is not applied to them a second time. Strings go through the stream's own
 * functions and follow its flag instead. The insertions never convert axes; the caller runs a
 * Convert method on the value first, and that changes it in place.
 */
#include "glowcraft/base/CGcxStreamWriter.h"

#include <cstring>
#include <utility>

namespace glowcraft {

CGcxStreamWriter::CGcxStreamWriter(CBaseStreamOut* stream, int32_t context)
    : m_stream(stream), m_context(context) {}

void CGcxStreamWriter::SetFlags(uint32_t mask, bool on) {
  // Bits are added to those already set, so going from mode 2 to mode 1 needs bit 1 cleared first;
  // merely setting bit 0 gives mode 3.
  if (on)
    m_flags |= mask;
  else
    m_flags &= ~mask;
}

void CGcxStreamWriter::ConvertComponents(float& x, float& y, float& z) const {
  (void)x;
  switch (Mode()) {
    case 1:
      std::swap(y, z);
      break;
    case 2: {
      // y is overwritten before z needs its old value. The point (1, 2, 3) becomes (1, 3, -2).
      const float oldY = y;
      y = z;
      z = -oldY;
      break;
    }
    case 3:
      y = -y;
      break;
    default:
      break;
  }
}

void CGcxStreamWriter::ConvertVector(CMatVector3& v) const { ConvertComponents(v.x, v.y, v.z); }

void CGcxStreamWriter::ConvertVector4(CMatVector4& v) const { ConvertComponents(v.x, v.y, v.z); }

// Angles need their own table because their signs change differently from those of positions: in
// mode 1 the triple (10, 20, 30) becomes (-10, -30, -20), where ConvertVector would give (10, 30,
// 20).
void CGcxStreamWriter::ConvertAngles(CMatVector3& a) const {
  const float x = a.x, y = a.y, z = a.z;
  switch (Mode()) {
    case 1:
      a = {-x, -z, -y};
      break;
    case 2:
      a = {-x, z, y};
      break;
    case 3:
      a = {-x, y, -z};
      break;
    default:
      break;
  }
}

void CGcxStreamWriter::WriteSwapped(const void* data, int size) {
  if (!swapBytes || (size != 2 && size != 4 && size != 8)) {
    Write(data, size);
    return;
  }
  unsigned char reversed[8];
  std::memcpy(reversed, data, static_cast<size_t>(size));
  SwapBytes(reversed, size);
  Write(reversed, size);
}

void CGcxStreamWriter::Write(const void* data, int size) { m_stream->Write(data, size); }

CGcxStreamWriter& CGcxStreamWriter::operator<<(int8_t value) {
  Write(&value, 1);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(uint8_t value) {
  Write(&value, 1);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(bool value) {
  // Made an explicit 0 or 1 so the output does not depend on how the compiler stores a bool.
  const uint8_t byte = value ? 1 : 0;
  Write(&byte, 1);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(int16_t value) {
  WriteSwapped(&value, 2);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(uint16_t value) {
  WriteSwapped(&value, 2);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(int32_t value) {
  WriteSwapped(&value, 4);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(uint32_t value) {
  WriteSwapped(&value, 4);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(float value) {
  WriteSwapped(&value, 4);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(int64_t value) {
  WriteSwapped(&value, 8);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(uint64_t value) {
  WriteSwapped(&value, 8);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(const char* text) {
  m_stream->WriteText(text, false);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(const std::string& text) {
  WriteStringToStream(*m_stream, text);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(const std::u16string& text) {
  m_stream->WriteWideString(text);
  return *this;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(const CMatVector4& v) {
  return *this << v.x << v.y << v.z << v.w;
}

CGcxStreamWriter& CGcxStreamWriter::operator<<(const CMatVector3& v) { return *this << v.x << v.y << v.z; }

CGcxStreamWriter& CGcxStreamWriter::operator<<(const CMatMatrix33& m) {
  // Row by row, nine floats, each swapped on its own.
  for (int row = 0; row < 3; ++row) *this << m.m[row][0] << m.m[row][1] << m.m[row][2];
  return *this;
}

}  // namespace glowcraft
