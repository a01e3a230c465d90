#include "code_shared/base/CBaseProgress.h"

#include <gtest/gtest.h>

namespace {

class CountingProgress : public CBaseProgress {
 public:
  void OnProgress() override { ++calls; }
  int calls = 0;
};

TEST(CBaseProgressTest, WeightsNestAndEndingCompletesTheStep) {
  CountingProgress p;
  EXPECT_EQ(p.GetLabel(), "Total");
  p.Advance(1.0f, true);  // no open step
  EXPECT_FLOAT_EQ(p.GetTotal(), 0.0f);
  EXPECT_EQ(p.calls, 0);

  p.BeginStep(0.5f, "first");
  p.BeginStep(0.5f, "inner");
  p.Advance(1.0f, false);
  EXPECT_FLOAT_EQ(p.GetTotal(), 0.25f);
  p.EndStep();
  EXPECT_EQ(p.GetLabel(), "first");
  EXPECT_FLOAT_EQ(p.GetTotal(), 0.25f);  // complete already
  p.Advance(0.3f, true);
  p.EndStep();  // adds 0.7 x 0.5
  EXPECT_FLOAT_EQ(p.GetTotal(), 0.25f + 0.15f + 0.35f);
  EXPECT_EQ(p.GetLabel(), "first");  // no step left: the label stays
  p.BeginStep(0.5f, "second");
  p.Advance(1.0f, false);
  p.EndStep();
  EXPECT_FLOAT_EQ(p.GetTotal(), 1.25f);  // the inner step counted on top of the first: not clipped
  EXPECT_FLOAT_EQ(p.GetWeight(), 1.0f);
  EXPECT_EQ(p.calls, 7);  // three begins, three ends, one notified advance
  p.EndStep();            // nothing open
  EXPECT_EQ(p.calls, 7);

  p.Reset();
  EXPECT_EQ(p.GetLabel(), "");
  EXPECT_FLOAT_EQ(p.GetTotal(), 0.0f);
  EXPECT_EQ(p.GetDepth(), 0u);
}

TEST(CBaseProgressTest, StackDoublesWhenFull) {
  CBaseProgress p;
  EXPECT_EQ(p.GetCapacity(), 10u);
  for (int i = 0; i < 10; ++i) p.BeginStep(1.0f, "s");
  EXPECT_EQ(p.GetCapacity(), 10u);
  p.BeginStep(1.0f, "s");
  EXPECT_EQ(p.GetCapacity(), 20u);
  EXPECT_EQ(p.GetDepth(), 11u);
}

}  // namespace
