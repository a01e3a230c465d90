/*
 * Checks the random number class, which builds 32-bit values from a runtime-style generator and
 * scales them into ranges. Its objects hold their seeds, but the generator behind them is shared,
 * so seeding or drawing through one object moves the sequence for the others. Each test therefore
 * seeds before it draws. The platform's own generator is a separate sequence, and the last test
 * checks that in both directions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "glowcraft/base/CrtRand.h"
#include "glowcraft/math/CMatRandom.h"
#include "platform/win32/WinCrt.h"

namespace glowcraft {
namespace {

TEST(CMatRandomTest, Next32PacksFourDrawsFirstInTheTopByte) {
  CMatRandom random;
  random.Seed(1, static_cast<int32_t>(0xEA8965F5u));
  EXPECT_EQ(random.seed1, 1);
  EXPECT_EQ(random.seed2, static_cast<int32_t>(0xEA8965F5u));
  EXPECT_EQ(random.Next32(), 0x296BD6EBu);  // 41, 18467 % 255, 6334 % 255, 26500 % 255
  // A different second seed gives the same value, so only the first one reaches the generator.
  random.Seed(1, 0);
  EXPECT_EQ(random.NextInt(), 0x296BD6EB);
}

TEST(CMatRandomTest, RangesOverManyDraws) {
  CMatRandom random;
  random.Seed(12345, 0);
  int negative = 0;
  for (int i = 0; i < 100000; ++i) {
    const uint32_t v = random.Next32();
    // Each byte is a draw modulo 255, so it ends at 254 and 0xFF cannot occur.
    for (int k = 0; k < 4; ++k) ASSERT_NE((v >> (8 * k)) & 0xFF, 0xFFu);
    const int32_t byte = random.RangeInt(0, 255);
    ASSERT_GE(byte, 0);
    // The largest draw is 0xFEFEFEFE. Times 255 and divided by 2^32, it falls just short of 254,
    // so 253 is the highest result even though the upper bound is 255.
    ASSERT_LE(byte, 253);
    ASSERT_EQ(random.RangeInt(10, 10), 10);
    const float signedValue = random.Float01();
    ASSERT_GE(signedValue, -0.5f);
    ASSERT_LT(signedValue, 0.5f);
    negative += signedValue < 0.0f;
    const float unsignedValue = random.Float01Unsigned();
    ASSERT_GE(unsignedValue, 0.0f);
    ASSERT_LE(unsignedValue, 0.99607843f);
  }
  EXPECT_NEAR(negative, 50000, 1500);
}

TEST(CMatRandomTest, RangeIntIsExactOverTheWholeInt32Range) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t min, max;
  };
  const Case cases[] = {{kMin, kMax}, {kMax, kMin}, {-5, 5},          {5, -5},
                        {0, 1},       {-1, 0},      {kMin, kMin + 1}, {0, 255}};
  CMatRandom random;
  for (const Case& c : cases) {
    for (int32_t seed = 0; seed < 2000; ++seed) {
      random.Seed(seed, 0);
      const uint32_t drawn = random.Next32();
      // Seeding again makes RangeInt use the very draw just recorded.
      random.Seed(seed, 0);
      const int32_t value = random.RangeInt(c.min, c.max);
      // min + floor(drawn (max - min) / 2^32), in exact integers.
      const __int128 product = static_cast<__int128>(drawn) * (static_cast<__int128>(c.max) - c.min);
      // Shifting after adding 0xFFFFFFFF rounds the magnitude up, so negative products round down:
      // for 5 to -5, a draw of 1 gives -10 / 2^32, which floors to -1 and yields 4. The full range
      // needs 128 bits, as its product can pass the signed 64-bit limit.
      const __int128 floored = product >= 0 ? product >> 32 : -((-product + 0xFFFFFFFF) >> 32);
      ASSERT_EQ(value, static_cast<int64_t>(c.min + floored)) << c.min << " " << c.max << " " << drawn;
      if (c.max > c.min) {
        ASSERT_GE(value, c.min);
        ASSERT_LT(value, c.max);
      }
    }
  }
  random.Seed(3, 0);
  const uint32_t drawn = random.Next32();
  random.Seed(3, 0);
  // 3 - 5 wraps to 0xFFFFFFFE, so reversed unsigned bounds cover almost the whole 32-bit range
  // instead of counting down.
  EXPECT_EQ(random.RangeUInt(5, 3), 5u + static_cast<uint32_t>((uint64_t{drawn} * 0xFFFFFFFEu) >> 32))
      << "the difference is taken modulo 2^32";
}

TEST(CMatRandomTest, SeedOnOneReseedsAllAndSkipDraws) {
  CMatRandom a, b;
  a.Seed(99, 0);
  const uint32_t first = b.Next32();
  const uint32_t second = b.Next32();
  b.Seed(99, 1);
  EXPECT_EQ(a.Next32(), first);
  a.Seed(99, 0);
  // Skip(1) drops one whole Next32 value, which is four generator draws. Zero and negative counts,
  // tried below, drop nothing.
  b.Skip(1);
  EXPECT_EQ(a.Next32(), second);
  a.Seed(99, 0);
  a.Skip(-3);
  a.Skip(0);
  EXPECT_EQ(b.Next32(), first);
}

TEST(CMatRandomTest, TheLibraryAndTheGameDrawFromSeparateGenerators) {
  // The game's rules draw from the platform's runtime generator; the library's seeds and draws must not
  // move it, nor its draws the library's.
  const std::vector<int> seedOne = {41, 18467, 6334, 26500};
  Win32::srand(1);
  std::vector<int> game;
  for (int i = 0; i < 4; ++i) {
    // Seeding and drawing through the library between the platform's draws would break the known
    // sequence if the two shared state. The second loop does the same the other way round.
    CMatRandom random;
    random.Seed(500 + i, 0);
    random.Next32();
    game.push_back(Win32::rand());
  }
  EXPECT_EQ(game, seedOne);
  glowcraft::srand(1);
  std::vector<int> library;
  for (int i = 0; i < 4; ++i) {
    Win32::srand(77);
    Win32::rand();
    library.push_back(glowcraft::rand());
  }
  EXPECT_EQ(library, seedOne);
}

}  // namespace
}  // namespace glowcraft
