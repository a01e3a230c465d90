/*
 * Checks the frame timer against a clock the tests move by hand. The fixture installs a fake
 * counter before it asks for the timer singleton, and Run then moves the counter, ticks and
 * collects the smoothed deltas. Expected values follow from three steps: scale the elapsed time,
 * limit it to one second, and average it over five ticks. TearDown destroys the instance in
 * m_timer, so a test that destroys it early must fetch a new one.
 */
#include "code_shared/base/CBaseTimer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/WinKernel.h"

namespace {

int64_t g_counter = 0;  // milliseconds
int64_t FakeCounter() { return g_counter; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(1000); }
  void Start(int64_t frequency) {
    // The counter starts well above zero, so a first tick that measured from zero would show up as
    // a large delta.
    g_counter = 500000;
    Win32::SetPerformanceCounterHook(FakeCounter, frequency);
    m_timer = CBaseTimer::Instance();
  }
  void TearDown() override {
    m_timer->DestroyInstance();
    Win32::SetPerformanceCounterHook(nullptr, 0);
  }
  // Advances the clock by each step (ms) and ticks; answers the smoothed deltas.
  std::vector<double> Run(const std::vector<int>& steps) {
    std::vector<double> deltas;
    for (int ms : steps) {
      g_counter += ms;
      m_timer->Tick();
      deltas.push_back(m_timer->GetDeltaTime());
    }
    return deltas;
  }
  CBaseTimer* m_timer = nullptr;
};

// The five-tick history starts with zeros, so the first 16 ms step gives 0.016 / 5 = 0.0032 and
// the mean reaches 0.016 at the fifth. The 123 ms before the first tick don't enter the deltas.
TEST_F(TimerTest, FirstTickIsZeroThenFiveFrameMeanRampsUp) {
  const auto deltas = Run({123, 16, 16, 16, 16, 16, 16});
  const double expect[] = {0, 0.0032, 0.0064, 0.0096, 0.0128, 0.016, 0.016};
  for (size_t i = 0; i < deltas.size(); ++i) EXPECT_NEAR(deltas[i], expect[i], 1e-6) << i;
  EXPECT_NEAR(m_timer->GetSmoothedDelta(), 0.016, 1e-12);
  EXPECT_NEAR(m_timer->GetTotalTime(), 0.0032 + 0.0064 + 0.0096 + 0.0128 + 0.016 * 2, 1e-5);
  // GetTime follows the counter without smoothing: 500 s at the start, then 0.123 s and six steps
  // of 0.016 s.
  EXPECT_NEAR(m_timer->GetTime(), 500.0 + 0.123 + 0.096, 1e-9);
}

TEST_F(TimerTest, StallCountsAsOneSecondForFiveFrames) {
  // The first tick counts as zero; the other five fill the history with 16 ms, so the stall meets
  // a steady state.
  Run({0, 16, 16, 16, 16, 16});
  const float totalBefore = m_timer->GetTotalTime();
  const auto deltas = Run({3000, 16, 16, 16, 16, 16});
  // The 3 s step is held at 1 s, giving (0.064 + 1) / 5 = 0.2128. It stays in the history for five
  // ticks, and the sixth is back at 0.016.
  const double stalled = (4 * 0.016 + 1.0) * 0.2;
  const double expect[] = {stalled, stalled, stalled, stalled, stalled, 0.016};
  for (size_t i = 0; i < deltas.size(); ++i) EXPECT_NEAR(deltas[i], expect[i], 1e-6) << i;
  EXPECT_NEAR(m_timer->GetTotalTime() - totalBefore, 5 * stalled + 0.016, 1e-5);
}

TEST_F(TimerTest, TimeScaleHalvesHistoryAndTotal) {
  m_timer->SetTimeScale(0.5f);
  const auto deltas = Run({0, 20, 20, 20, 20, 20, 4000});
  EXPECT_NEAR(deltas[5], 0.010, 1e-6);
  EXPECT_NEAR(deltas[6], (4 * 0.010 + 1.0) * 0.2, 1e-6);  // 2 s after scaling still clamps to 1 s
  EXPECT_NEAR(m_timer->GetTotalTime(), 0.002 + 0.004 + 0.006 + 0.008 + 0.010 + 0.208, 1e-5);
}

TEST_F(TimerTest, ZeroFrequencyKeepsTimeStill) {
  // SetUp has already made a timer at 1000 counts per second. Without this call, Instance would
  // answer that one instead of a timer with zero frequency.
  m_timer->DestroyInstance();
  Start(0);
  EXPECT_EQ(m_timer->GetSecondsPerTick(), 0.0);
  const auto deltas = Run({0, 16, 1000});
  for (double d : deltas) EXPECT_EQ(d, 0.0);
  EXPECT_EQ(m_timer->GetTime(), 0.0);
}

// On a fixed clock every tick sees time pass: a step when the frame's pump moved the clock, a step of its
// own when nothing did (a loop waiting on the timer alone), and two when two pumps came between.
TEST_F(TimerTest, OnTheFixedClockATickThatFindsItStillMovesItAStep) {
  m_timer->DestroyInstance();
  // Removes the fake counter, so that the frequency and the fixed clock below come from the
  // platform layer.
  Win32::SetPerformanceCounterHook(nullptr, 0);
  const int64_t step = Win32::QueryPerformanceFrequency() / 60;
  Win32::UseFixedClock(step);
  m_timer = CBaseTimer::Instance();
  const double seconds = double(step) * m_timer->GetSecondsPerTick();
  // Uses up the first tick, which has no earlier one to measure from.
  m_timer->Tick();
  std::vector<double> passed;
  for (int pumps : {1, 0, 0, 2, 1}) {
    const double before = m_timer->GetTime();
    for (int i = 0; i < pumps; ++i) Win32::AdvanceFixedClock();
    m_timer->Tick();
    passed.push_back((m_timer->GetTime() - before) / seconds);
  }
  Win32::UseFixedClock(0);
  const double expect[] = {1, 1, 1, 2, 1};
  for (size_t i = 0; i < passed.size(); ++i) EXPECT_NEAR(passed[i], expect[i], 1e-6) << i;
  // The last five ticks cover 1 + 1 + 1 + 2 + 1 = 6 steps, so their mean is 6/5 of a step.
  EXPECT_NEAR(m_timer->GetSmoothedDelta(), 6 * seconds / 5, 1e-9);
}

TEST_F(TimerTest, IsARegisteredSingletonRebuiltAfterDestruction) {
  EXPECT_EQ(CBaseTimer::Instance(), m_timer);
  EXPECT_EQ(CBaseSingletonRegistry::Instance()->CountOf(m_timer), 1u);
  // Kept as an address to look up in the registry; it must not be dereferenced once the instance
  // is destroyed.
  const CBaseTimer* old = m_timer;
  m_timer->DestroyInstance();
  EXPECT_EQ(CBaseSingletonRegistry::Instance()->CountOf(old), 0u);
  m_timer = CBaseTimer::Instance();  // a fresh one, first tick again
  EXPECT_EQ(CBaseSingletonRegistry::Instance()->CountOf(m_timer), 1u);
  EXPECT_EQ(Run({5000})[0], 0.0);
}

}  // namespace
