/*
 * Implements the typed layer that the abstract byte streams share. Values pass through ReadSwapped
 * and WriteSwapped, which apply the stream's swap flag around the virtual Read and Write, while
 * text and single bytes go straight through. The extraction operators report no failure: they
 * return the stream and leave the target unchanged, so a caller that must know has to check
 * Remaining or call Read itself.
 */
#include "glowcraft/base/CBaseStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace glowcraft {

void SwapBytes(void* value, int size) {
  if (size != 2 && size != 4 && size != 8) return;
  auto* bytes = static_cast<unsigned char*>(value);
  std::reverse(bytes, bytes + size);
}

bool CBaseStreamIn::ReadSwapped(void* value, int size) {
  if (!Read(value, size)) return false;
  if (m_swap) SwapBytes(value, size);
  return true;
}

void CBaseStreamOut::WriteSwapped(const void* value, int size) {
  // The size test also guards the 8-byte scratch array below; a larger value must take the direct
  // path.
  if (!m_swap || (size != 2 && size != 4 && size != 8)) {
    Write(value, size);
    return;
  }
  unsigned char reversed[8];
  // The caller's value is const, so the reversal works on a copy.
  std::memcpy(reversed, value, static_cast<size_t>(size));
  SwapBytes(reversed, size);
  Write(reversed, size);
}

namespace {

// Reads into a scratch value first, so a value that is not wholly there leaves the target alone.
template <typename T>
CBaseStreamIn& ExtractStreamValue(CBaseStreamIn& in, T& value) {
  T read;
  if (in.ReadSwapped(&read, static_cast<int>(sizeof(T)))) value = read;
  return in;
}

}  // namespace

CBaseStreamIn& operator>>(CBaseStreamIn& in, bool& value) {
  // Read as a byte and compared, because a bool may not hold an arbitrary byte such as 2; here 2
  // gives true.
  unsigned char byte;
  if (in.Read(&byte, 1)) value = byte != 0;
  return in;
}

CBaseStreamIn& operator>>(CBaseStreamIn& in, unsigned char& value) { return ExtractStreamValue(in, value); }
CBaseStreamIn& operator>>(CBaseStreamIn& in, unsigned short& value) { return ExtractStreamValue(in, value); }
CBaseStreamIn& operator>>(CBaseStreamIn& in, short& value) { return ExtractStreamValue(in, value); }
CBaseStreamIn& operator>>(CBaseStreamIn& in, unsigned int& value) { return ExtractStreamValue(in, value); }
CBaseStreamIn& operator>>(CBaseStreamIn& in, int& value) { return ExtractStreamValue(in, value); }
CBaseStreamIn& operator>>(CBaseStreamIn& in, float& value) { return ExtractStreamValue(in, value); }

CBaseStreamIn& operator>>(CBaseStreamIn& in, std::string& value) {
  // The count is taken only when the bytes it names are there too: a stream ending inside the string
  // reads nothing, and a count like 0xFFFFFFFF is refused before anything is allocated.
  uint32_t length = 0;
  if (!in.Peek(&length, 4)) return in;
  if (in.GetSwap()) SwapBytes(&length, 4);
  // The first test keeps the count and its 4-byte prefix within int range; the sum is then made in
  // 64 bits. With 10 bytes left, a count of 6 passes and a count of 7 is refused, since 4 + 7 is
  // 11.
  if (length > INT32_MAX - 4 || 4 + static_cast<int64_t>(length) > in.Remaining()) return in;
  in.Read(&length, 4);
  std::string read(length, '\0');
  if (length > 0) in.Read(read.data(), static_cast<int>(length));
  value = std::move(read);
  return in;
}

CBaseStreamOut& CBaseStreamOut::WriteWideString(const std::u16string& value) {
  const uint32_t length = static_cast<uint32_t>(value.size());
  WriteSwapped(&length, 4);
  for (const char16_t unit : value) {
    const uint16_t bits = static_cast<uint16_t>(unit);
    WriteSwapped(&bits, 2);
  }
  return *this;
}

void CBaseStreamOut::WriteText(const char* text, bool withTerminator) {
  // Null counts as empty text, so with withTerminator the zero byte is still written.
  if (text == nullptr) text = "";
  for (const char* c = text; *c != '\0'; ++c) Write(c, 1);
  if (withTerminator) {
    const char zero = '\0';
    Write(&zero, 1);
  }
}

void CBaseStreamOut::WriteText(const std::string& text, bool withTerminator) {
  // Passing c_str() ends the text at its first zero byte, unlike WriteStringToStream, which writes
  // the string's full size.
  WriteText(text.c_str(), withTerminator);
}

void CBaseStreamOut::WriteLine(const char* text) {
  WriteText(text, false);
  WriteText("\r\n", false);
}

void CBaseStreamOut::WriteLine(const std::string& text) { WriteLine(text.c_str()); }

CBaseStreamOut& WriteStringToStream(CBaseStreamOut& out, const std::string& value) {
  const uint32_t length = static_cast<uint32_t>(value.size());
  out.WriteSwapped(&length, 4);
  if (length > 0) out.Write(value.data(), static_cast<int>(length));
  return out;
}

}  // namespace glowcraft
