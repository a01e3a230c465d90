#include "code_shared/base/CBaseChecksum32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

uint32_t Sum(const std::string& s) {
  CBaseChecksum32 c;
  c.Write(s.data(), static_cast<uint32_t>(s.size()));
  return c.GetValue();
}

TEST(CBaseChecksum32Test, KnownValues) {
  struct Case {
    std::string text;
    uint32_t value;
  } cases[] = {{"", 0}, {"abc", 0xCA6598D0u}};
  for (const Case& c : cases) EXPECT_EQ(Sum(c.text), c.value) << c.text;
}

TEST(CBaseChecksum32Test, PiecesAndSwappedWritesGiveTheSameValue) {
  CBaseChecksum32 c;
  c.Write("ab", 2);
  c.WriteSwapped("c", 1);
  EXPECT_EQ(c.GetValue(), 0xCA6598D0u);
  // WriteSwapped never reverses, even for a 4-byte value.
  CBaseChecksum32 a, b;
  a.WriteSwapped("wxyz", 4);
  b.Write("wxyz", 4);
  EXPECT_EQ(a.GetValue(), b.GetValue());
}

// The eight-byte loop and the byte tail must agree with the plain CRC at every length and alignment.
TEST(CBaseChecksum32Test, MatchesZlibWithoutInversionAtEveryLength) {
  std::string data;
  for (int i = 0; i < 131; ++i) data += static_cast<char>(i * 37 + 11);
  for (size_t start = 0; start < 8; ++start) {
    for (size_t len = 0; start + len <= data.size(); len += 3) {
      const auto* p = reinterpret_cast<const Bytef*>(data.data() + start);
      const uint32_t expected =
          static_cast<uint32_t>(crc32(0xFFFFFFFFu, p, static_cast<uInt>(len))) ^ 0xFFFFFFFFu;
      ASSERT_EQ(CBaseChecksum32::Update(0, p, len), expected) << start << " " << len;
    }
  }
}

// Long blocks are summed in lanes that are combined afterwards; every split must give the plain result.
TEST(CBaseChecksum32Test, LongBlocksMatchZlibWithoutInversion) {
  std::string data(70000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (size_t len : {4095u, 4096u, 4097u, 4111u, 4144u, 12345u, 65536u, 70000u}) {
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    const uint32_t expected =
        static_cast<uint32_t>(crc32(0xFFFFFFFFu, p, static_cast<uInt>(len))) ^ 0xFFFFFFFFu;
    EXPECT_EQ(CBaseChecksum32::Update(0, p, len), expected) << len;
    // Continuing from a value other than 0.
    const uint32_t head = CBaseChecksum32::Update(0, p, 5);
    EXPECT_EQ(CBaseChecksum32::Update(head, p + 5, len - 5), expected) << len;
  }
}

}  // namespace
