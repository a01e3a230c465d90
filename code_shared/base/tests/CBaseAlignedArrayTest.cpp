/*
 * Checks the growth, alignment, zeroing and element lifetimes of CBaseAlignedArray, and the box
 * fit and merging of CMatSphere. Capacities are driven through Reserve, SetCount and Add.
 * Lifetimes are followed with AlignedArrayLive, whose shared counter rises with each construction
 * and falls with each destruction, so a leaked or twice destroyed element shows as a wrong total.
 */
#include "code_shared/base/CBaseAlignedArray.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "code_shared/base/CMatSphere.h"

namespace {

TEST(CBaseAlignedArrayTest, GrowthRule) {
  struct Case {
    size_t count, need, capacity;
  };
  // From count elements, asking room for need gives max(count * 3 / 2 + 16, need).
  const Case cases[] = {{0, 1, 16}, {0, 40, 40}, {16, 17, 40}, {40, 41, 76}, {40, 200, 200}, {3, 19, 20}};
  for (const Case& c : cases) {
    CBaseAlignedArray<uint32_t> a;
    a.Reserve(c.count);
    a.SetCount(c.count);
    if (c.count) {
      // From empty the rule gives max(16, count): 16 for count 3, 40 for count 40.
      ASSERT_EQ(a.GetCapacity(), c.count < 16 ? 16u : c.count);
    }
    // The division is an integer one: from 3 it gives 4 + 16 = 20, above the 19 asked for. From 40
    // it gives 76, so a need of 200 wins.
    a.Reserve(c.need);
    EXPECT_EQ(a.GetCapacity(), c.capacity) << c.count << " " << c.need;
  }
  CBaseAlignedArray<uint32_t> a;
  for (uint32_t i = 0; i < 17; ++i) a.Add(i);
  EXPECT_EQ(a.GetCapacity(), 16u + 8u + 16u);  // the 17th grew from 16
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(a[i], i);
}

TEST(CBaseAlignedArrayTest, AlignedBlockAndZeroedElements) {
  CBaseAlignedArray<uint8_t> wide;
  CBaseAlignedArray<uint8_t, 16> narrow;
  for (size_t n : {1u, 17u, 100u, 1000u}) {
    wide.SetCount(n);
    narrow.SetCount(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.GetData()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(narrow.GetData()) % 16, 0u);
  }
  CBaseAlignedArray<float> f(5);
  for (float& v : f) v = 7.0f;
  f.SetCount(2);
  f.SetCount(60);  // regrown past the old elements: the new ones are zero, not the old values
  for (size_t i = 0; i < 60; ++i) EXPECT_EQ(f[i], i < 2 ? 7.0f : 0.0f) << i;
}

struct AlignedArrayLive {
  static inline int live = 0;
  AlignedArrayLive() { ++live; }
  AlignedArrayLive(const AlignedArrayLive&) { ++live; }
  // Counts like the other constructors, because the moved-from object is still destroyed later and
  // lowers the counter.
  AlignedArrayLive(AlignedArrayLive&&) noexcept { ++live; }
  ~AlignedArrayLive() { --live; }
};

TEST(CBaseAlignedArrayTest, ShrinkingArrayOfArraysFreesInnerOnes) {
  {
    CBaseAlignedArray<CBaseAlignedArray<AlignedArrayLive>> outer(4);
    for (auto& inner : outer) inner.SetCount(3);
    EXPECT_EQ(AlignedArrayLive::live, 12);
    outer.SetCount(30);  // moving the inner arrays keeps their elements
    EXPECT_EQ(AlignedArrayLive::live, 12);
    EXPECT_EQ(outer[29].GetCount(), 0u);
    outer.SetCount(1);
    EXPECT_EQ(AlignedArrayLive::live, 3);
    CBaseAlignedArray<CBaseAlignedArray<AlignedArrayLive>> copy(outer);
    EXPECT_EQ(AlignedArrayLive::live, 6);
  }
  EXPECT_EQ(AlignedArrayLive::live, 0);
}

TEST(CBaseAlignedArrayTest, AddOfOwnElementSurvivesGrowth) {
  CBaseAlignedArray<CBaseAlignedArray<int>> a(16);
  a[3].Add(42);
  // The argument refers into the array's own block. If growing gave up that block before the
  // argument was read, the 42 checked below would be lost.
  a.Add(a[3]);
  ASSERT_EQ(a.GetCount(), 17u);
  EXPECT_EQ(a[16][0], 42);
}

TEST(CMatSphereTest, FromBoxAndMerge) {
  CMatSphere s;
  CMatSphere::FromBox(CMatBox({-1, -2, -2}, {1, 2, 2}), s);
  EXPECT_EQ(s.centre, CMatVector3(0, 0, 0));
  EXPECT_FLOAT_EQ(s.radius, 3.0f);

  struct Case {
    CMatSphere a, b, merged;
  };
  const Case cases[] = {
      {{1, {0, 0, 0}}, {1, {4, 0, 0}}, {3, {2, 0, 0}}},  // apart: both grow the radius
      {{5, {0, 0, 0}}, {1, {2, 0, 0}}, {6, {1, 0, 0}}},  // b inside a: still recentred
      {{1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}}},  // equal
      {{1, {0, 0, 0}}, {4, {0, 6, 0}}, {7, {0, 3, 0}}},  // b larger
  };
  for (const Case& c : cases) {
    CMatSphere a = c.a;
    // Last row: the midpoint is 3 from both centres and r starts at 4. Sphere a fits, since 1 is
    // not above 4 - 3, but b does not, so r becomes 3 + 4 = 7.
    CMatSphere::Merge(a, c.b);
    EXPECT_EQ(a.centre, c.merged.centre);
    EXPECT_FLOAT_EQ(a.radius, c.merged.radius);
  }
}

}  // namespace
