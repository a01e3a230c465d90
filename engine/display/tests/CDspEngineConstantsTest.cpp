// The constant objects and the choice of processor routine mode.
#include <gtest/gtest.h>

#include "engine/display/CDspEngineConstants.h"

namespace {

// Only the addresses matter: each marks the table row of one mode, and none is called as a
// routine.
int g_marker[3];

TEST(CDspEngineConstantsTest, ValuesOfTheConstants) {
  EXPECT_EQ(DspConstants::kIdentityMatrix44, CMatMatrix44::Identity());
  EXPECT_EQ(DspConstants::kZeroMatrix44.m[3][3], 0.0f);
  EXPECT_EQ(DspConstants::kOnesMatrix44.m[2][1], 1.0f);
  EXPECT_EQ(DspConstants::kIdentityMatrix43.TransformPoint({1, 2, 3}), (CMatVector3{1, 2, 3}));
  EXPECT_EQ(DspConstants::kZeroMatrix43.TransformPoint({1, 2, 3}), DspConstants::kZeroVector3);
  EXPECT_EQ(DspConstants::kDefaultColors[1], 0xFFFF00FFu);
}

TEST(CDspEngineConstantsTest, RoutineModeFollowsTheFeatureByte) {
  for (int mode = 0; mode < 3; ++mode) CDspRoutineTable::Row(mode).entries[0].routine = &g_marker[mode];
  const struct {
    uint8_t features;
    // 0x20 takes precedence over 0x80, and a byte with neither, such as 0x40, falls back to mode
    // 0.
    int mode;
  } cases[] = {{0x00, 0}, {0x20 | 0x80, 1}, {0x80, 2}, {0x20, 1}, {0x40, 0}};
  for (const auto& c : cases) {
    // Goes back to the plain table first, so that a row left active by the previous case cannot
    // pass for this one's result.
    CDspRoutineTable::ActivatePlain();
    EXPECT_EQ(CDspRoutineTable::SelectMode(c.features), c.mode) << int(c.features);
    EXPECT_EQ(CDspRoutineTable::Active().entries[0].routine, &g_marker[c.mode]);
  }
}

}  // namespace
