// Checked reads and plain writes of the values the post-effect blocks are made of. A read that does not
// fit, or a count or length beyond the bytes left, marks the stream failed; the sequence reader then
// throws the whole sequence away.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseStream.h"

namespace DspPostFxStream {

inline uint32_t ReadU32(CBaseStreamIn& in) {
  uint32_t v = 0;
  in >> v;
  return v;
}
inline int32_t ReadI32(CBaseStreamIn& in) {
  int32_t v = 0;
  in >> v;
  return v;
}
inline float ReadF32(CBaseStreamIn& in) {
  float v = 0.0f;
  in >> v;
  return v;
}
inline void ReadFloats(CBaseStreamIn& in, float* values, int count) {
  for (int i = 0; i < count; ++i) in >> values[i];
}
inline bool ReadByteFlag(CBaseStreamIn& in) {
  uint8_t v = 0;
  in >> v;
  return v != 0;
}
// Newer blocks store a flag as one byte, older ones as a u32.
inline bool ReadFlag(CBaseStreamIn& in, bool asByte) { return asByte ? ReadByteFlag(in) : ReadU32(in) != 0; }
inline std::string ReadString(CBaseStreamIn& in) {
  std::string s;
  in >> s;  // the length is checked against what is left
  return s;
}
// A count of records of at least minBytes each, refused when the stream cannot hold them.
inline uint32_t ReadCount(CBaseStreamIn& in, uint32_t minBytes) {
  const uint32_t count = ReadU32(in);
  if (!in.CanHold(count, minBytes)) {
    in.MarkFailed();
    return 0;
  }
  return count;
}

inline void WriteFloats(CBaseStreamOut& out, const float* values, int count) {
  for (int i = 0; i < count; ++i) out << values[i];
}
inline void WriteByteFlag(CBaseStreamOut& out, bool value) { out << uint8_t(value ? 1 : 0); }

}  // namespace DspPostFxStream
