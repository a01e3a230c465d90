/*
 * Checks that the memory input stream stays inside its buffer whatever counts, skips and sizes it
 * is given. Counts are tested against the bytes left, skips are clamped to the buffer, and reads
 * that do not fit leave target and position alone. The last test also separates a stream that
 * reads the caller's buffer in place from one that owns a copy.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "glowcraft/base/CBaseMemoryStreamIn.h"

namespace glowcraft {
namespace {

TEST(CBaseMemoryStreamInTest, ACountFromDataIsHeldOnlyWhenTheBytesLeftCanHoldIt) {
  const uint8_t bytes[40] = {};
  struct Case {
    int64_t count, elementBytes, fitting;
    bool held;
  };
  // Of 40 bytes, eleven 4-byte elements would need 44, so only 10 fit and the count is not held.
  // An element size of zero or less counts as one byte, so 5 elements of size -3 fit. A negative
  // count fits as 0 but is not held.
  const Case cases[] = {{10, 4, 10, true}, {11, 4, 10, false},        {0, 4, 0, true}, {40, 0, 40, true},
                        {-1, 4, 0, false}, {INT64_MAX, 1, 40, false}, {5, -3, 5, true}};
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(bytes, sizeof(bytes), false, false);
    EXPECT_EQ(in.Fitting(c.count, c.elementBytes), c.fitting) << c.count << " of " << c.elementBytes;
    EXPECT_EQ(in.CanHold(c.count, c.elementBytes), c.held) << c.count << " of " << c.elementBytes;
  }
}

TEST(CBaseMemoryStreamInTest, SkipNeverWrapsOrMovesBack) {
  const uint8_t bytes[] = {10, 11, 12, 13, 14, 15, 16, 17};
  struct Case {
    int first, second;
    int position;
  };
  // A negative skip leaves the position alone and one past the end stops at 8. For 5 then INT_MAX,
  // adding the two as int would overflow, so the stream has to compare against the bytes left.
  const Case cases[] = {{3, 0, 3}, {3, -2, 3}, {-1, 0, 0},      {INT_MIN, 0, 0},
                        {8, 0, 8}, {9, 0, 8},  {5, INT_MAX, 8}, {INT_MAX, INT_MAX, 8}};
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(bytes, sizeof(bytes), false, false);
    in.Skip(c.first);
    in.Skip(c.second);
    EXPECT_EQ(in.GetPosition(), c.position) << c.first << " then " << c.second;
    EXPECT_EQ(in.Remaining(), 8 - c.position);
  }
}

TEST(CBaseMemoryStreamInTest, AfterSkipPastTheEndEveryReadReadsNothing) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  CBaseMemoryStreamIn in(bytes, sizeof(bytes), false, false);
  in.Skip(7);
  unsigned char c = 9;
  unsigned int u = 9;
  bool b = true;
  std::string s = "kept";
  uint8_t raw[2] = {9, 9};
  in >> c >> u >> b >> s;
  EXPECT_FALSE(in.Read(raw, 1));
  // A read of zero bytes succeeds even at the end, while one byte fails.
  EXPECT_TRUE(in.Read(raw, 0));
  EXPECT_EQ(c, 9);
  EXPECT_EQ(u, 9u);
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(raw[0], 9);
  EXPECT_EQ(in.GetPosition(), 6);
}

TEST(CBaseMemoryStreamInTest, BadSizesReadNothingAndCopiesOutliveTheCaller) {
  const uint8_t bytes[] = {7, 8};
  for (int size : {-1, INT_MIN, 0}) {
    CBaseMemoryStreamIn in(bytes, size, false, false);
    uint8_t b = 0;
    EXPECT_FALSE(in.Read(&b, 1)) << size;
    EXPECT_EQ(in.Remaining(), 0) << size;
    EXPECT_FALSE(in.Read(&b, -1)) << size;
  }
  CBaseMemoryStreamIn none(nullptr, 4, true, false);
  EXPECT_EQ(none.Remaining(), 0);

  uint8_t source[3] = {1, 2, 3};
  // The third argument chooses between reading in place and copying. Clearing the source
  // afterwards shows the difference: the borrowed stream reads 0, the copied one still reads 1.
  CBaseMemoryStreamIn borrowed(source, 3, false, false);
  CBaseMemoryStreamIn copied(source, 3, true, false);
  std::memset(source, 0, sizeof(source));
  uint8_t a = 9, b = 9;
  borrowed >> a;
  copied >> b;
  EXPECT_EQ(a, 0) << "read in place";
  EXPECT_EQ(b, 1) << "read from its own copy";
  uint8_t two[2];
  EXPECT_FALSE(copied.Read(two, -5));
  EXPECT_EQ(copied.GetPosition(), 1);
}

}  // namespace
}  // namespace glowcraft
