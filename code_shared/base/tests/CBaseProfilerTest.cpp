/*
 * Times profiler sections against a fake performance counter, so the expected durations do not
 * depend on the machine's speed. The fixture hooks the counter to g_ticks, and At moves that clock
 * to an absolute time in seconds. Profiler and hook outlive a single test, so TearDown restores
 * both.
 */
#include "code_shared/base/CBaseProfiler.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseTimer.h"
#include "platform/win32/WinKernel.h"

namespace {

int64_t g_ticks = 0;

class CBaseProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = Win32::SetPerformanceCounterHook([] { return g_ticks; }, 1000000);
    // The tick length is asked from the timer, not assumed, so that At and the profiler agree on
    // the scale.
    m_secondsPerTick = CBaseTimer::Instance()->GetSecondsPerTick();
    ASSERT_GT(m_secondsPerTick, 0.0);
    At(100.0);
  }
  void TearDown() override {
    CBaseProfiler::Instance()->SetPaused(false);
    Win32::SetPerformanceCounterHook(m_old, 0);
  }
  // Adding 0.5 rounds to the nearest tick; a bare cast could lose one when the quotient lands just
  // below a whole number.
  void At(double seconds) { g_ticks = static_cast<int64_t>(seconds / m_secondsPerTick + 0.5); }

  Win32::PerformanceCounterHook m_old = nullptr;
  double m_secondsPerTick = 0.0;
};

TEST_F(CBaseProfilerTest, SectionsAccumulateTheirTime) {
  CBaseProfiler& p = *CBaseProfiler::Instance();
  EXPECT_EQ(p.EndSection("never begun"), 0.0);
  p.BeginSection("shadows");
  At(100.002);
  EXPECT_NEAR(p.EndSection("shadows"), 0.002, 1e-5);
  At(100.005);
  // The second end counts only the 3 ms since the first one: 5 ms in all, not 7.
  EXPECT_NEAR(p.EndSection("shadows"), 0.005, 1e-5);
  p.BeginSection("shadows");  // restarts from zero
  At(100.006);
  EXPECT_NEAR(p.EndSection("shadows"), 0.001, 1e-5);
}

TEST_F(CBaseProfilerTest, PausedProfilerCountsNothing) {
  CBaseProfiler& p = *CBaseProfiler::Instance();
  p.BeginSection("scene");
  p.SetPaused(true);
  At(100.004);
  EXPECT_NEAR(p.EndSection("scene"), 0.0, 1e-6);
  p.BeginSection("new while paused");
  EXPECT_EQ(p.EndSection("new while paused"), 0.0);
  p.SetPaused(false);
  // The 4 ms spent paused are left out: only the step from 100.004 to 100.005 counts.
  At(100.005);
  EXPECT_NEAR(p.EndSection("scene"), 0.001, 1e-5);
}

}  // namespace
