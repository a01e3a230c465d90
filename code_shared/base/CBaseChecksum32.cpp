#include "code_shared/base/CBaseChecksum32.h"

#include <array>
#include <cstring>

namespace {

// Sixteen tables: table[0] is the byte-wise CRC table, table[k][b] the effect of byte b followed by k zero
// bytes, so a 16-byte step folds in with sixteen independent lookups (the same result as one lookup per
// byte).
constexpr int kSlices = 16;
using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (int k = 1; k < kSlices; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = MakeTables();

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

}  // namespace

namespace {

// One 16-byte step of a lane.
inline uint32_t Step16(uint32_t c, const uint8_t* p) {
  const auto& t = kTables;
  const uint32_t a = Load32(p) ^ c, b = Load32(p + 4), d = Load32(p + 8), e = Load32(p + 12);
  return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
         t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][d & 0xFF] ^
         t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^ t[3][e & 0xFF] ^
         t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
}

// Products modulo the polynomial in the reflected bit order, so that a checksum can be moved past n zero
// bytes: the checksum without inversions is linear, checksum(A B) = shift(checksum(A), |B|) ^ checksum(B).
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t m = 1u << 31, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return p;
}

// x^(8 n) modulo the polynomial.
uint32_t ShiftFactor(uint64_t bytes) {
  uint32_t result = 1u << 31;  // x^0
  uint32_t square = 1u << 23;  // x^8: one byte
  for (; bytes; bytes >>= 1) {
    if (bytes & 1) result = MultiplyModP(square, result);
    square = MultiplyModP(square, square);
  }
  return result;
}

// Below this, three lanes do not pay for combining them.
constexpr size_t kLaneThreshold = 4096;

}  // namespace

uint32_t CBaseChecksum32::Update(uint32_t value, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = value;
  if (size >= kLaneThreshold) {
    // Three independent lanes over consecutive thirds hide the latency of each lane's lookups.
    const size_t lane = size / 3 / 16 * 16;
    uint32_t c1 = 0, c2 = 0;
    const uint8_t* p1 = p + lane;
    const uint8_t* p2 = p + 2 * lane;
    for (size_t i = 0; i < lane; i += 16) {
      c = Step16(c, p + i);
      c1 = Step16(c1, p1 + i);
      c2 = Step16(c2, p2 + i);
    }
    const uint32_t shift = ShiftFactor(lane);
    c = MultiplyModP(shift, MultiplyModP(shift, c) ^ c1) ^ c2;
    p += 3 * lane;
    size -= 3 * lane;
  }
  while (size >= 16) {
    c = Step16(c, p);
    p += 16;
    size -= 16;
  }
  while (size--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return c;
}

void CBaseChecksum32::Write(const void* buffer, uint32_t size) { m_value = Update(m_value, buffer, size); }
