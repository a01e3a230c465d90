#include "platform/win32/WinKernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/win32/WinCrt.h"

namespace {

TEST(WinCrtTest, SeedOneGivesTheRuntimeSequence) {
  Win32::srand(1);
  const int expect[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expect) EXPECT_EQ(Win32::rand(), value);
  Win32::srand(1);
  EXPECT_EQ(Win32::rand(), 41);
}

TEST(WinKernelTest, CriticalSectionIsRecursiveAndExcludesOthers) {
  Win32::CriticalSection section;
  Win32::InitializeCriticalSectionAndSpinCount(&section, 4000);
  Win32::EnterCriticalSection(&section);
  Win32::EnterCriticalSection(&section);
  bool otherGotIn = true;
  std::thread other([&] { otherGotIn = Win32::TryEnterCriticalSection(&section); });
  other.join();
  EXPECT_FALSE(otherGotIn);
  Win32::LeaveCriticalSection(&section);
  Win32::LeaveCriticalSection(&section);
  std::thread later([&] {
    otherGotIn = Win32::TryEnterCriticalSection(&section);
    if (otherGotIn) Win32::LeaveCriticalSection(&section);
  });
  later.join();
  EXPECT_TRUE(otherGotIn);
  Win32::DeleteCriticalSection(&section);
}

// Four threads add under the lock, each entering it twice: no increment may be lost.
TEST(WinKernelTest, CriticalSectionSerialisesContendedThreads) {
  Win32::CriticalSection section;
  Win32::InitializeCriticalSectionAndSpinCount(&section, 4000);
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Win32::EnterCriticalSection(&section);
        Win32::EnterCriticalSection(&section);
        ++counter;
        if (i % 1000 == 0) Win32::Sleep(0);
        Win32::LeaveCriticalSection(&section);
        Win32::LeaveCriticalSection(&section);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_TRUE(Win32::TryEnterCriticalSection(&section));
  Win32::LeaveCriticalSection(&section);
}

// A waiter that has spun its count out sleeps, counted in the lock word; leaving wakes it, and once it
// is in and out again the word is clean. With spin count 0 it sleeps at once.
TEST(WinKernelTest, CriticalSectionWakesASleepingWaiter) {
  for (uint32_t spinCount : {0u, 4000u}) {
    Win32::CriticalSection section;
    Win32::InitializeCriticalSectionAndSpinCount(&section, spinCount);
    Win32::EnterCriticalSection(&section);
    std::atomic<bool> waiterIn{false};
    std::thread waiter([&] {
      Win32::EnterCriticalSection(&section);
      waiterIn = true;
      Win32::LeaveCriticalSection(&section);
    });
    bool slept = false;
    for (int i = 0; i < 2000 && !slept; ++i) {
      slept = section.state.load() == 3;  // taken, one sleeper
      if (!slept) Win32::Sleep(1);
    }
    EXPECT_TRUE(slept) << spinCount;
    EXPECT_FALSE(waiterIn) << spinCount;
    Win32::LeaveCriticalSection(&section);
    waiter.join();
    EXPECT_TRUE(waiterIn) << spinCount;
    EXPECT_EQ(section.state.load(), 0u) << spinCount;
    EXPECT_TRUE(Win32::TryEnterCriticalSection(&section));
    Win32::LeaveCriticalSection(&section);
  }
}

int64_t g_fakeCounter = 0;
int64_t FakeCounter() { return g_fakeCounter; }

TEST(WinKernelTest, PerformanceCounterCanBeHooked) {
  const int64_t a = Win32::QueryPerformanceCounter();
  Win32::Sleep(2);
  EXPECT_GE(Win32::QueryPerformanceCounter() - a, 2 * Win32::QueryPerformanceFrequency() / 1000);
  g_fakeCounter = 1234;
  Win32::SetPerformanceCounterHook(FakeCounter, 1000);
  EXPECT_EQ(Win32::QueryPerformanceCounter(), 1234);
  EXPECT_EQ(Win32::QueryPerformanceFrequency(), 1000);
  EXPECT_EQ(Win32::SetPerformanceCounterHook(nullptr, 0), &FakeCounter);
  EXPECT_GT(Win32::QueryPerformanceFrequency(), 1000);
}

uint32_t FakeTicks() { return 77; }

// The tick count follows the counter until it is given a clock of its own, and follows it again after.
TEST(WinKernelTest, TickCountFollowsTheCounterUnlessHookedAlone) {
  g_fakeCounter = 123456;
  Win32::SetPerformanceCounterHook(FakeCounter, 1000);
  EXPECT_EQ(Win32::GetTickCount(), 123456u);
  EXPECT_EQ(Win32::SetTickCountHook(FakeTicks), nullptr);
  EXPECT_EQ(Win32::GetTickCount(), 77u);
  EXPECT_EQ(Win32::QueryPerformanceCounter(), 123456);
  EXPECT_EQ(Win32::SetTickCountHook(nullptr), &FakeTicks);
  EXPECT_EQ(Win32::GetTickCount(), 123456u);
  Win32::SetPerformanceCounterHook(nullptr, 0);
}

// The fixed clock moves by its step and by nothing else: not by real time, not by a Sleep; the tick count
// follows it, a test's counter hook comes first, and 0 gives the real one back.
TEST(WinKernelTest, TheFixedClockMovesOnlyByItsStep) {
  const int64_t frequency = Win32::QueryPerformanceFrequency();
  const int64_t step = frequency / 60;
  Win32::UseFixedClock(step);
  ASSERT_TRUE(Win32::IsFixedClock());
  EXPECT_EQ(Win32::QueryPerformanceFrequency(), frequency);
  const int64_t start = Win32::QueryPerformanceCounter();
  const uint32_t startTicks = Win32::GetTickCount();
  EXPECT_GT(start, 0);
  Win32::Sleep(3);
  EXPECT_EQ(Win32::QueryPerformanceCounter(), start);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      for (int k = 0; k < 15; ++k) Win32::AdvanceFixedClock();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Win32::QueryPerformanceCounter(), start + 60 * step);
  EXPECT_EQ(Win32::GetTickCount() - startTicks, uint32_t(60 * step * 1000 / frequency));
  g_fakeCounter = 99;
  Win32::SetPerformanceCounterHook(FakeCounter, 1000);
  EXPECT_EQ(Win32::QueryPerformanceCounter(), 99);
  Win32::SetPerformanceCounterHook(nullptr, 0);
  Win32::UseFixedClock(0);
  EXPECT_FALSE(Win32::IsFixedClock());
  Win32::AdvanceFixedClock();  // without the fixed clock it does nothing
  const int64_t real = Win32::QueryPerformanceCounter();
  Win32::Sleep(2);
  EXPECT_GE(Win32::QueryPerformanceCounter() - real, 2 * frequency / 1000);
}

TEST(WinKernelTest, AlignedMalloc) {
  for (size_t alignment : {1u, 4u, 16u, 64u, 4096u}) {
    void* p = Win32::AlignedMalloc(100, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    Win32::AlignedFree(p);
  }
  EXPECT_EQ(Win32::AlignedMalloc(16, 24), nullptr);  // not a power of two
}

int g_exitCode = 0;
void RecordExit(int code) { g_exitCode = code; }

TEST(WinKernelTest, ExitProcessEndsTheProcessOrGoesToTheHook) {
  EXPECT_EXIT(Win32::ExitProcess(1), ::testing::ExitedWithCode(1), "");
  Win32::SetExitProcessHook(RecordExit);
  Win32::ExitProcess(5);
  EXPECT_EQ(g_exitCode, 5);
  EXPECT_EQ(Win32::SetExitProcessHook(nullptr), &RecordExit);
}

}  // namespace
