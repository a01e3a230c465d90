// The four abstract byte streams every binary reader and writer works on, and the helpers that move
// values through them in the stream's byte order.
//
// Value encoding: integers and floats in the stream's byte order (little-endian unless the swap flag is
// set), a bool as one byte, a narrow string as a 32-bit length and the bytes, a wide string as a 32-bit
// count and 2 x count bytes of UTF-16 units, which are never byte-reversed.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// Reverses 2, 4 or 8 bytes in place; any other size leaves the data unchanged.
void ByteSwap(void* data, uint32_t size);

class CBaseStreamIn {
 public:
  virtual ~CBaseStreamIn() = default;

  // Reads exactly size bytes into buffer. When they are not there the read fails: false is answered,
  // the failed flag is set, and (for memory streams) neither the buffer nor the position changes.
  virtual bool Read(void* buffer, uint32_t size) = 0;
  virtual bool IsEnd() const = 0;
  // Bytes left in the stream, or UINT64_MAX when the stream cannot tell. Readers check counts and lengths
  // against it before they allocate.
  virtual uint64_t Remaining() const { return UINT64_MAX; }
  // How many of `count` elements of at least `elementBytes` each the bytes left can still hold; and whether
  // all of them can, on a stream that has not failed. Every reader checks a count from data with these
  // before it allocates or loops (an element of no size counts as one byte, so no count runs unbounded).
  uint64_t Fitting(uint64_t count, uint64_t elementBytes) const {
    const uint64_t most = Remaining() / (elementBytes ? elementBytes : 1);
    return count < most ? count : most;
  }
  bool CanHold(uint64_t count, uint64_t elementBytes) const {
    return !m_failed && Fitting(count, elementBytes) == count;
  }

  bool GetSwap() const { return m_swap; }
  void SetSwap(bool swap) { m_swap = swap; }
  // Sticky: set by the first read that did not fit, until cleared.
  bool HasFailed() const { return m_failed; }
  void ClearFailed() { m_failed = false; }
  // For readers built on top of a stream that find its content invalid (a count beyond the data).
  void MarkFailed() { m_failed = true; }

 protected:
  bool m_swap = false;
  bool m_failed = false;
};

class CBaseStreamInSeekable : public CBaseStreamIn {
 public:
  // A new stream over a window of this one's source; the caller owns it. Null when it cannot be made.
  virtual CBaseStreamInSeekable* CreateSubStream(uint32_t offset, uint32_t size) = 0;
  virtual void Skip(uint32_t count) = 0;
  virtual void Seek(uint32_t position) = 0;  // relative to the window's start
  virtual uint32_t Tell() const = 0;         // relative to the window's start
};

class CBaseStreamOut {
 public:
  virtual ~CBaseStreamOut() = default;
  virtual void Write(const void* buffer, uint32_t size) = 0;
  // Writes a value of 2, 4 or 8 bytes reversed when the stream's swap flag is set; other sizes as they are.
  virtual void WriteSwapped(const void* value, uint32_t size) = 0;
};

class CBaseStreamOutSeekable : public CBaseStreamOut {
 public:
  virtual void Skip(uint32_t count) = 0;
  virtual void Seek(uint32_t position) = 0;
  virtual uint32_t Tell() const = 0;
};

// --- Reading values -------------------------------------------------------------------------------

template <typename T>
concept CBaseStreamScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Reads one integer, float or enum in the stream's byte order. On failure the value keeps its content.
template <CBaseStreamScalar T>
CBaseStreamIn& operator>>(CBaseStreamIn& in, T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    uint8_t b;
    if (in.Read(&b, 1)) value = b != 0;
  } else {
    T tmp;
    if (in.Read(&tmp, sizeof(T))) {
      if (sizeof(T) > 1 && in.GetSwap()) ByteSwap(&tmp, sizeof(T));
      value = tmp;
    }
  }
  return in;
}

// Narrow string: 32-bit length, then the bytes. A length beyond the bytes left fails without allocating.
CBaseStreamIn& operator>>(CBaseStreamIn& in, std::string& value);
// Wide string: 32-bit count of UTF-16 units, then the units as stored.
CBaseStreamIn& operator>>(CBaseStreamIn& in, std::u16string& value);

struct CMatMatrix33;
// Nine floats, row by row, each in the stream's byte order. On failure the matrix keeps its content.
CBaseStreamIn& operator>>(CBaseStreamIn& in, CMatMatrix33& value);

// --- Writing values -------------------------------------------------------------------------------

template <CBaseStreamScalar T>
CBaseStreamOut& operator<<(CBaseStreamOut& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    const uint8_t b = value ? 1 : 0;
    out.Write(&b, 1);
  } else {
    out.WriteSwapped(&value, sizeof(T));
  }
  return out;
}

// 32-bit length (swapped as the stream says), then the characters.
void WriteStringToStream(CBaseStreamOut& out, const std::string& value);
// 32-bit count (swapped as the stream says), then the units as they are.
void WriteStringToStream(CBaseStreamOut& out, const std::u16string& value);

inline CBaseStreamOut& operator<<(CBaseStreamOut& out, const std::string& value) {
  WriteStringToStream(out, value);
  return out;
}
inline CBaseStreamOut& operator<<(CBaseStreamOut& out, const std::u16string& value) {
  WriteStringToStream(out, value);
  return out;
}
CBaseStreamOut& operator<<(CBaseStreamOut& out, const CMatMatrix33& value);
