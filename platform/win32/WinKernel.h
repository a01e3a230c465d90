// The Win32 kernel services the base library stands on: critical sections, the performance counter,
// Sleep, aligned allocation and process exit. Tests can hook the clock and the exit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Win32 {

// Recursive: the owning thread may enter again. A thread that finds it taken spins up to the spin count
// given at initialisation (reading the lock word, with a pause), then sleeps until it is left. Leaving
// costs a system call only when a thread is actually asleep on the lock.
struct alignas(64) CriticalSection {
  // Bit 0: taken. The bits above: twice the number of threads asleep (or about to sleep) on it. One
  // word, so that leaving learns from its one read-modify-write whether to wake anybody, and touches
  // the section no more afterwards: the next owner may already be destroying it.
  std::atomic<uint32_t> state{0};
  std::atomic<uintptr_t> owner{0};
  uint32_t recursion = 0;
  uint32_t spinCount = 0;
};

void InitializeCriticalSectionAndSpinCount(CriticalSection* section, uint32_t spinCount);
bool TryEnterCriticalSection(CriticalSection* section);
void DeleteCriticalSection(CriticalSection* section);

// Unique per living thread; only the thread itself ever stores its own token as an owner.
inline uintptr_t CurrentThreadToken() {
  static thread_local char token;
  return reinterpret_cast<uintptr_t>(&token);
}
void EnterCriticalSectionContended(CriticalSection* section);
void WakeCriticalSectionWaiter(CriticalSection* section);

// Inline: every pool allocation enters and leaves one.
inline void EnterCriticalSection(CriticalSection* section) {
  const uintptr_t self = CurrentThreadToken();
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return;
  }
  uint32_t expected = 0;
  if (!section->state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
    EnterCriticalSectionContended(section);
  }
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
}

inline void LeaveCriticalSection(CriticalSection* section) {
  if (--section->recursion != 0) return;
  section->owner.store(0, std::memory_order_relaxed);
  if (section->state.fetch_sub(1, std::memory_order_release) != 1) WakeCriticalSectionWaiter(section);
}

// Performance counter: ticks of a monotonic clock and their frequency (ticks per second).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();

// Replaces the clock for tests; a null counter restores the real one. Answers the previous counter.
using PerformanceCounterHook = int64_t (*)();
PerformanceCounterHook SetPerformanceCounterHook(PerformanceCounterHook counter, int64_t frequency);

// A run that must repeat (one an input script plays) reads a clock of its own instead of the machine's:
// it stands still but for AdvanceFixedClock, which moves it by the step given here (in ticks of the
// counter's frequency, which stays the real one's; 0 gives the machine's clock back). The counter, the tick
// count and everything built on them follow it, whatever the machine's speed; a counter hook still comes
// first. Sleep leaves it alone: it sleeps for real, so that threads waiting on one another behave as they do
// on real time.
void UseFixedClock(int64_t stepTicks);
bool IsFixedClock();
void AdvanceFixedClock();

// Milliseconds of the performance counter, wrapping at 2^32; a test fixes it through the counter hook, or
// gives it a clock of its own through the tick-count hook.
uint32_t GetTickCount();

// Replaces the tick count alone; a null hook lets it follow the performance counter again. Answers the
// previous hook.
using TickCountHook = uint32_t (*)();
TickCountHook SetTickCountHook(TickCountHook hook);

// A run that must repeat (one an input script plays) gives the draws seeded from the clock a fixed seed
// instead; GetRepeatableSeed answers whether one is set, and which.
void SetRepeatableSeed(uint32_t seed);
bool GetRepeatableSeed(uint32_t* seed);

void Sleep(uint32_t milliseconds);

// Replaces Sleep for tests, so that code which waits on purpose runs at once; the hook gets the
// milliseconds asked for. A null hook sleeps for real again. Answers the previous hook.
using SleepHook = void (*)(uint32_t milliseconds);
SleepHook SetSleepHook(SleepHook hook);

// Memory aligned to alignment (a power of two; raised to pointer alignment). Null when the heap fails.
void* AlignedMalloc(size_t size, size_t alignment);
void AlignedFree(void* memory);

// Ends the process with the code. A test may redirect it; when the hook returns, so does ExitProcess,
// and the caller goes on as after a failed exit.
using ExitProcessHook = void (*)(int code);
ExitProcessHook SetExitProcessHook(ExitProcessHook hook);
void ExitProcess(int code);

}  // namespace Win32
