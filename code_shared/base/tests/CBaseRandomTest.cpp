/*
 * Holds the generator to the MT19937 sequence, first by known outputs and then draw by draw
 * against std::mt19937. Further tests follow the state index through regeneration and reseeding,
 * and check how raw draws become unit and range values.
 */
#include "code_shared/base/CBaseRandom.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(CBaseRandomTest, ReferenceOutputs) {
  CBaseRandom r(5489);
  EXPECT_EQ(r.NextU32(), 3499211612u);
  // Draw 1 is done and the loop makes 9998 more, so the next check sees draw 10000.
  for (int i = 2; i < 10000; ++i) r.NextU32();
  EXPECT_EQ(r.NextU32(), 4123659995u);
}

TEST(CBaseRandomTest, MatchesTheStandardGeneratorAcrossRegenerations) {
  for (uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu, 0x12345678u}) {
    CBaseRandom ours(seed);
    std::mt19937 reference(seed);
    // 1877 draws regenerate the 624-word state at draws 1, 625, 1249 and 1873.
    for (int i = 0; i < 3 * 624 + 5; ++i)
      ASSERT_EQ(ours.NextU32(), reference()) << "seed " << seed << " draw " << i;
  }
}

TEST(CBaseRandomTest, TheSixHundredTwentyFifthDrawRegenerates) {
  CBaseRandom r;
  // Index 624 means that the state is used up: the first draw has to regenerate before it returns
  // a word.
  EXPECT_EQ(r.GetIndex(), 624u);
  r.NextU32();
  EXPECT_EQ(r.GetIndex(), 1u);
  for (int i = 1; i < 624; ++i) r.NextU32();
  EXPECT_EQ(r.GetIndex(), 624u);
  r.NextU32();
  EXPECT_EQ(r.GetIndex(), 1u);
  // Reseeding starts over, also mid-way through the state.
  r.Seed(5489);
  EXPECT_EQ(r.GetIndex(), 624u);
  EXPECT_EQ(r.NextU32(), 3499211612u);
}

TEST(CBaseRandomTest, UnitAndRangeFollowTheRawDraws) {
  // Equal seeds keep the two in step only while NextUnit consumes exactly one raw draw.
  CBaseRandom a(77), b(77);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t raw = b.NextU32();
    const double unit = a.NextUnit();
    ASSERT_EQ(unit, raw / 4294967296.0);
    ASSERT_GE(unit, 0.0);
    ASSERT_LT(unit, 1.0);
  }
  // The largest draw still stays below 1 in double.
  EXPECT_LT(0xFFFFFFFFu * (1.0 / 4294967296.0), 1.0);

  CBaseRandom r(3);
  for (int i = 0; i < 2000; ++i) {
    const float v = r.NextRange(-1.5f, 2.5f);
    ASSERT_GE(v, -1.5f);
    // The upper bound is allowed, because a double just under 2.5 can round up to it as a float.
    ASSERT_LE(v, 2.5f);
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.NextRange(2.0f, 2.0f), 2.0f);
  // Reversed bounds give values between them too.
  for (int i = 0; i < 100; ++i) {
    const float v = r.NextRange(5.0f, 1.0f);
    ASSERT_LE(v, 5.0f);
    ASSERT_GE(v, 1.0f);
  }
}

}  // namespace
