#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
      for (int k = 0; k < 4; ++k) expected.push_back(static_cast<uint8_t>(i >> (8 * k)));
    }
    const uint8_t tail[3] = {0xA, 0xB, 0xC};
    out.Write(tail, 3);
    out.Write(tail, 0);
    out.Write(tail, -3);
    expected.insert(expected.end(), tail, tail + 3);
    ASSERT_EQ(out.GetSize(), 16003) << capacity;
    EXPECT_GE(out.GetCapacity(), 16003);
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()), expected) << capacity;
  }
}

}  // namespace
}  // namespace glowcraft
