/*
 * Checks that the memory output stream grows without losing bytes and can pack its content into
 * another stream. The growth test compares everything written with a vector built alongside it.
 * The compression tests feed the packed block to CBaseInflatedBuffer and compare the result with
 * the input. They also cover the input and level for which nothing may be written.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <cstring>
#include <string>

#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"

namespace glowcraft {
namespace {

TEST(CBaseMemoryStreamOutTest, GrowsFromEachInitialCapacityAndKeepsWhatWasWritten) {
  for (int capacity : {10000, 5000, 2000, 0}) {
    CBaseMemoryStreamOut out(capacity);
    EXPECT_EQ(out.GetSize(), 0);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 4000; ++i) {
      out.WriteSwapped(&i, 4);
      // Expected bytes are low byte first, since the stream was made without the swap flag: 258
      // gives 2, 1, 0, 0.
      for (int k = 0; k < 4; ++k) expected.push_back(static_cast<uint8_t>(i >> (8 * k)));
    }
    const uint8_t tail[3] = {0xA, 0xB, 0xC};
    out.Write(tail, 3);
    out.Write(tail, 0);
    // Sizes of zero and below add nothing, so the total stays 4000 * 4 + 3 = 16003.
    out.Write(tail, -3);
    expected.insert(expected.end(), tail, tail + 3);
    ASSERT_EQ(out.GetSize(), 16003) << capacity;
    EXPECT_GE(out.GetCapacity(), 16003);
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()), expected) << capacity;
  }
}

}  // namespace
}  // namespace glowcraft

namespace glowcraft {
namespace {

// The written block inflates back to the input, small inputs included (zlib needs more than twice their
// size), at every level; without the header only the stream is written.
TEST(CBaseMemoryStreamOutTest, WriteCompressedPacksABlockThatInflatesBack) {
  std::string large;
  // The line has 11 characters, so i % 11 repeats it without its terminating zero and gives a
  // long, well compressible input.
  for (int i = 0; i < 3000; ++i) large += static_cast<char>("mov r0, c1\n"[i % 11]);
  const std::string inputs[] = {std::string(1, '\0'), "ab", std::string("vs_3_0\n\0", 8), "12345678",
                                "ps_3_0 mov oC0, c0", large};
  for (const std::string& input : inputs)
    for (int level : {0, 1, 9}) {
      CBaseMemoryStreamOut text(0);
      text.Write(input.data(), static_cast<int>(input.size()));
      CBaseMemoryStreamOut block(0);
      ASSERT_TRUE(text.WriteCompressed(block, true, level)) << input.size() << " " << level;
      CBaseMemoryStreamIn in(block.GetData(), block.GetSize(), false, false);
      const CBaseInflatedBuffer inflated(in);
      ASSERT_EQ(inflated.GetSize(), input.size()) << level;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(inflated.GetData()), inflated.GetSize()), input);
      uint32_t packedSize = 0;
      // The block opens with 8 bytes, and the packed size stored at offset 4 does not count them,
      // hence the + 8 below.
      std::memcpy(&packedSize, block.GetData() + 4, 4);
      EXPECT_EQ(static_cast<int>(packedSize) + 8, block.GetSize());

      CBaseMemoryStreamOut bare(0);
      ASSERT_TRUE(text.WriteCompressed(bare, false, level));
      // Without the header the output must equal the block from byte 8 on, so the flag changes
      // nothing in the compressed stream itself.
      EXPECT_EQ(std::vector<uint8_t>(bare.GetData(), bare.GetData() + bare.GetSize()),
                std::vector<uint8_t>(block.GetData() + 8, block.GetData() + block.GetSize()));
    }
}

TEST(CBaseMemoryStreamOutTest, WriteCompressedOfAnEmptyStreamOrABadLevelWritesNothing) {
  CBaseMemoryStreamOut empty(16);
  CBaseMemoryStreamOut block(0);
  EXPECT_FALSE(empty.WriteCompressed(block, true, 9));
  CBaseMemoryStreamOut text(0);
  text.Write("abc", 3);
  // zlib takes levels up to 9, so 42 must be refused, and the target stream must stay empty after
  // both failures.
  EXPECT_FALSE(text.WriteCompressed(block, true, 42));
  EXPECT_EQ(block.GetSize(), 0);
}

}  // namespace
}  // namespace glowcraft
