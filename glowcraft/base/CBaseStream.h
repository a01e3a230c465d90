// The library's byte streams: abstract input and output with a byte-swap flag, and the extractions and
// insertions its readers and writers move values with. Its files and blobs are little-endian, so the flag
// stays off in the library itself.
#pragma once

#include <cstdint>
#include <string>

namespace glowcraft {

// Reverses a value of 2, 4 or 8 bytes in place; any other size is left as it is.
void SwapBytes(void* value, int size);

class CBaseStreamIn {
 public:
  explicit CBaseStreamIn(bool swap = false) : m_swap(swap) {}
  virtual ~CBaseStreamIn() = default;
  CBaseStreamIn(const CBaseStreamIn&) = delete;
  CBaseStreamIn& operator=(const CBaseStreamIn&) = delete;

  // Copies size bytes and advances when all of them lie before the end; otherwise copies nothing, leaves
  // the buffer and the position as they were, and answers false.
  virtual bool Read(void* buffer, int size) = 0;
  // Read without advancing.
  virtual bool Peek(void* buffer, int size) const = 0;
  // Bytes left before the end.
  virtual int64_t Remaining() const = 0;
  // How many of `count` elements of at least `elementBytes` each the bytes left can still hold, and whether
  // all of them can: the check of every count read from data (an element of no size counts as one byte).
  int64_t Fitting(int64_t count, int64_t elementBytes) const {
    const int64_t left = Remaining();
    const int64_t most = (left > 0 ? left : 0) / (elementBytes > 0 ? elementBytes : 1);
    return count < 0 ? 0 : (count < most ? count : most);
  }
  bool CanHold(int64_t count, int64_t elementBytes) const {
    return count >= 0 && Fitting(count, elementBytes) == count;
  }

  // Read of a value of size bytes, reversed when the swap flag is set and the size is 2, 4 or 8.
  bool ReadSwapped(void* value, int size);
  bool GetSwap() const { return m_swap; }

 private:
  bool m_swap;
};

class CBaseStreamInSeekable : public CBaseStreamIn {
 public:
  using CBaseStreamIn::CBaseStreamIn;
  // Moves the read position forward by n bytes without reading: a negative n leaves it, and it stops at
  // the end, so later reads read nothing.
  virtual void Skip(int n) = 0;
};

class CBaseStreamOut {
 public:
  explicit CBaseStreamOut(bool swap = false) : m_swap(swap) {}
  virtual ~CBaseStreamOut() = default;
  CBaseStreamOut(const CBaseStreamOut&) = delete;
  CBaseStreamOut& operator=(const CBaseStreamOut&) = delete;

  // Appends the bytes as they are.
  virtual void Write(const void* data, int size) = 0;
  // Appends a value, byte-reversed when the swap flag is set and the size is 2, 4 or 8.
  virtual void WriteSwapped(const void* value, int size);
  // The length in UTF-16 units as 32 bits, then each unit as 2 bytes, both through WriteSwapped.
  CBaseStreamOut& WriteWideString(const std::u16string& value);
  // The characters one byte at a time, then the zero byte when withTerminator is set.
  void WriteText(const char* text, bool withTerminator);
  void WriteText(const std::string& text, bool withTerminator);
  // The text without terminator, then CR LF.
  void WriteLine(const char* text);
  void WriteLine(const std::string& text);

  bool GetSwap() const { return m_swap; }

 private:
  bool m_swap;
};

// One value each; a value not wholly present is left as it was. The 4-byte forms also carry int32 and
// float values, the 2-byte forms int16.
CBaseStreamIn& operator>>(CBaseStreamIn& in, bool& value);
CBaseStreamIn& operator>>(CBaseStreamIn& in, unsigned char& value);
CBaseStreamIn& operator>>(CBaseStreamIn& in, unsigned short& value);
CBaseStreamIn& operator>>(CBaseStreamIn& in, short& value);
CBaseStreamIn& operator>>(CBaseStreamIn& in, unsigned int& value);
CBaseStreamIn& operator>>(CBaseStreamIn& in, int& value);
CBaseStreamIn& operator>>(CBaseStreamIn& in, float& value);
// An unsigned 32-bit byte count, then the bytes. When the count or the bytes are not all there nothing is
// read and the string keeps its size and content, so a wild count never allocates.
CBaseStreamIn& operator>>(CBaseStreamIn& in, std::string& value);

// The length as an unsigned 32-bit value through WriteSwapped, then the characters, no terminator.
CBaseStreamOut& WriteStringToStream(CBaseStreamOut& out, const std::string& value);

}  // namespace glowcraft
