// Appends fixed-width integers to a byte string in either byte order; shared by the format writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class CFmtBytes {
 public:
  explicit CFmtBytes(bool bigEndian = false) : m_bigEndian(bigEndian) {}

  void U8(uint8_t v) { m_bytes += static_cast<char>(v); }
  void U32(uint32_t v) { Put(v, 4); }
  void U64(uint64_t v) { Put(v, 8); }
  // A float as its 32-bit pattern.
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F32s(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) F32(values[i]);
  }
  void Raw(const void* data, size_t size) { m_bytes.append(static_cast<const char*>(data), size); }
  void Raw(const std::string& data) { m_bytes += data; }
  // 32-bit length, then the bytes.
  void String(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s);
  }
  // 32-bit count of UTF-16 units, then the units little-endian.
  void WideString(const std::u16string& s) {
    U32(static_cast<uint32_t>(s.size()));
    const size_t at = m_bytes.size();
    m_bytes.resize(at + 2 * s.size());
    char* out = m_bytes.data() + at;
    for (char16_t c : s) {
      *out++ = static_cast<char>(c & 0xFF);
      *out++ = static_cast<char>(c >> 8);
    }
  }

  size_t Size() const { return m_bytes.size(); }
  std::string& Bytes() { return m_bytes; }

 private:
  void Put(uint64_t v, int size) {
    char bytes[8];
    for (int i = 0; i < size; ++i) {
      const int shift = m_bigEndian ? (size - 1 - i) * 8 : i * 8;
      bytes[i] = static_cast<char>(static_cast<uint8_t>(v >> shift));
    }
    m_bytes.append(bytes, size_t(size));
  }

  bool m_bigEndian;
  std::string m_bytes;
};
