/*
 * Checks the typed reads and writes that the stream base class builds on raw bytes, using the
 * memory streams as carriers. Numbers are little-endian unless the swap flag is set, and strings
 * are a 4-byte length followed by their characters. A value that is not wholly present must leave
 * both the target and the position as they were. Later reads therefore start from the same place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/base/CBaseStream.h"

namespace glowcraft {
namespace {

std::vector<uint8_t> StreamBytes(const CBaseMemoryStreamOut& out) {
  return {out.GetData(), out.GetData() + out.GetSize()};
}

TEST(CBaseStreamTest, AValueNotWhollyThereLeavesTargetAndPosition) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
  struct Case {
    int skip;  // bytes left: 7 - skip
    bool shortFits;
  };
  // With 3 bytes left the 4-byte read fails without using any, so the 2-byte read still gets 5 and
  // 6 and yields 0x0605. With 1 byte left both fail and the position stays at 6.
  for (const Case c : {Case{4, true}, Case{6, false}}) {
    CBaseMemoryStreamIn in(bytes, sizeof(bytes), false, false);
    in.Skip(c.skip);
    unsigned int u = 0xAAAAAAAA;
    unsigned short s = 0xBBBB;
    in >> u;
    EXPECT_EQ(u, 0xAAAAAAAAu) << "3 or 1 bytes left";
    EXPECT_EQ(in.GetPosition(), c.skip);
    in >> s;
    if (c.shortFits) {
      EXPECT_EQ(s, 0x0605);
      EXPECT_EQ(in.GetPosition(), 6);
    } else {
      EXPECT_EQ(s, 0xBBBB);
      EXPECT_EQ(in.GetPosition(), 6);
    }
  }
}

TEST(CBaseStreamTest, ExtractionsReadLittleEndianAndReverseOnlyWithTheSwapFlag) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                           0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(bytes, sizeof(bytes), false, swap);
    unsigned short u16 = 0;
    unsigned int u32 = 0;
    uint64_t u64 = 0;
    in >> u16 >> u32;
    ASSERT_TRUE(in.ReadSwapped(&u64, 8));
    EXPECT_EQ(u16, swap ? 0x0102 : 0x0201);
    EXPECT_EQ(u32, swap ? 0x03040506u : 0x06050403u);
    EXPECT_EQ(u64, swap ? 0x0708090A0B0C0D0Eull : 0x0E0D0C0B0A090807ull);
  }
  // The 4-byte form carries int32 and float as their bits, the 2-byte form int16; bool is any non-zero byte.
  const uint8_t mixed[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0x02, 0x00};
  // In order the bytes hold -2 as int, 1.0f (0x3F800000), -1 as short, then 2 and 0 as bools.
  CBaseMemoryStreamIn in(mixed, sizeof(mixed), false, false);
  int i = 0;
  float f = 0;
  short s = 0;
  bool b = false, b2 = true;
  in >> i >> f >> s >> b >> b2;
  EXPECT_EQ(i, -2);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(s, -1);
  EXPECT_TRUE(b);
  EXPECT_FALSE(b2);
}

TEST(CBaseStreamTest, StringsWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string expected;
    int position;
  };
  // A length beyond the bytes left must also give back the 4 length bytes, so the position returns
  // to 0 and the old text stays. The length is unsigned and may not be taken as -1 for 0xFFFFFFFF.
  // Zero bytes count as characters, which is why the sizes are compared as well.
  const Case cases[] = {
      {"length 0", {0, 0, 0, 0, 'x'}, "", 4},
      {"length 3", {3, 0, 0, 0, 'a', 'b', 'c', 'd'}, "abc", 7},
      {"length 10, 4 bytes left", {10, 0, 0, 0, 'a', 'b', 'c', 'd'}, "old", 0},
      {"length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, "old", 0},
      {"length cut", {3, 0, 0}, "old", 0},
      {"zero bytes inside", {2, 0, 0, 0, 0, 'z'}, std::string("\0z", 2), 6},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(c.bytes.data(), static_cast<int>(c.bytes.size()), false, false);
    std::string value = "old";
    in >> value;
    EXPECT_EQ(value, c.expected) << c.what;
    EXPECT_EQ(value.size(), c.expected.size()) << c.what;
    EXPECT_EQ(in.GetPosition(), c.position) << c.what;
  }
}

TEST(CBaseStreamTest, WriteSwappedReversesTwoFourAndEightBytesOnlyWithTheFlag) {
  const uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    int size;
    std::vector<uint8_t> swapped;
  };
  // Sizes other than 2, 4 and 8 have no reversed form: 3 bytes come out in their given order even
  // with the flag set.
  const Case cases[] = {
      {2, {2, 1}}, {4, {4, 3, 2, 1}}, {8, {8, 7, 6, 5, 4, 3, 2, 1}}, {3, {1, 2, 3}}, {1, {1}}};
  for (const Case& c : cases) {
    CBaseMemoryStreamOut plain(16), swapped(16, true);
    plain.WriteSwapped(value, c.size);
    swapped.WriteSwapped(value, c.size);
    EXPECT_EQ(StreamBytes(plain), std::vector<uint8_t>(value, value + c.size)) << c.size;
    EXPECT_EQ(StreamBytes(swapped), c.swapped) << c.size;
  }
}

TEST(CBaseStreamTest, WriteStringToStreamWritesLengthThenCharacters) {
  CBaseMemoryStreamOut out(4);
  // The call returns the stream, so calls can be nested; the inner one writes first. An empty
  // string still writes its 4-byte length, giving 7 + 4 bytes in all.
  WriteStringToStream(WriteStringToStream(out, "abc"), "");
  EXPECT_EQ(StreamBytes(out), (std::vector<uint8_t>{3, 0, 0, 0, 0x61, 0x62, 0x63, 0, 0, 0, 0}));
  CBaseMemoryStreamIn in(out.GetData(), out.GetSize(), false, false);
  std::string first, second = "x";
  in >> first >> second;
  EXPECT_EQ(first, "abc");
  EXPECT_EQ(second, "");
  EXPECT_EQ(in.Remaining(), 0);
}

}  // namespace
}  // namespace glowcraft
