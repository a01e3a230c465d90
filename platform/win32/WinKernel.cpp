/*
 * Puts locks, clock readings, sleeping, aligned memory and process exit on Linux calls. The
 * header's inline enter and leave deal with a lock nobody contends for; the code here takes over
 * when a thread must wait or be woken, and both sides work on the same state word. A counter
 * reading comes from the hook if one is set, then from the fixed clock, then from the monotonic
 * clock, and the tick count is derived from that reading unless it has a hook of its own.
 */
#include "platform/win32/WinKernel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Win32 {

namespace {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The lock word is handed to the kernel as a plain 32-bit futex.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

// The two units add up in one word: 5 means taken with two sleepers, 4 means free with two
// sleepers.
constexpr uint32_t kCriticalSectionTaken = 1;
constexpr uint32_t kCriticalSectionSleeper = 2;

}  // namespace

// Returns with the taken bit set but leaves owner and recursion alone; the inline
// EnterCriticalSection fills them in afterwards.
void EnterCriticalSectionContended(CriticalSection* section) {
  // Spin on a plain read, so that the waiters do not take the line from the owner while it works;
  // only a free word is worth the read-modify-write.
  for (uint32_t i = 0; i < section->spinCount; ++i) {
    uint32_t s = section->state.load(std::memory_order_relaxed);
    if (!(s & kCriticalSectionTaken) &&
        section->state.compare_exchange_weak(s, s | kCriticalSectionTaken, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
      return;
    }
    CpuRelax();
  }
  // Counted in the word before the last look at it, so a leaving thread cannot miss us; the kernel
  // sleeps only while the word is still what we saw.
  uint32_t s =
      section->state.fetch_add(kCriticalSectionSleeper, std::memory_order_relaxed) + kCriticalSectionSleeper;
  for (;;) {
    if (!(s & kCriticalSectionTaken)) {
      // One exchange takes the lock and removes this thread from the sleeper count: 4 becomes 3,
      // taken with one other sleeper. On failure s already holds the fresh value, so the loop
      // needs no reload.
      if (section->state.compare_exchange_weak(s, (s - kCriticalSectionSleeper) | kCriticalSectionTaken,
                                               std::memory_order_acquire, std::memory_order_relaxed)) {
        return;
      }
      continue;
    }
    // The result is ignored because a wake, a signal and a changed word all call for the same
    // thing: look at the word again.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&section->state), FUTEX_WAIT_PRIVATE, s, nullptr, nullptr,
            0);
    s = section->state.load(std::memory_order_relaxed);
  }
}

// Wakes one sleeper without handing it the lock; the woken thread competes with newcomers and
// sleeps again if it loses.
void WakeCriticalSectionWaiter(CriticalSection* section) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&section->state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

void InitializeCriticalSectionAndSpinCount(CriticalSection* section, uint32_t spinCount) {
  section->spinCount = spinCount;
}

bool TryEnterCriticalSection(CriticalSection* section) {
  const uintptr_t self = CurrentThreadToken();
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return true;
  }
  // Free with sleepers counted is free too.
  uint32_t s = section->state.load(std::memory_order_relaxed);
  // The weak exchange may fail without cause or because the word moved; either way s is reloaded
  // and the taken bit tested again.
  do {
    if (s & kCriticalSectionTaken) return false;
  } while (!section->state.compare_exchange_weak(s, s | kCriticalSectionTaken, std::memory_order_acquire,
                                                 std::memory_order_relaxed));
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
  return true;
}

// The futex is only an address to the kernel, so there is no handle to give back.
void DeleteCriticalSection(CriticalSection*) {}

namespace {

std::atomic<PerformanceCounterHook> g_counterHook{nullptr};
std::atomic<int64_t> g_hookFrequency{0};
std::atomic<TickCountHook> g_tickHook{nullptr};
std::atomic<ExitProcessHook> g_exitHook{nullptr};

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The fixed clock starts a second past the counter's origin, as a machine's counter is never at zero.
std::atomic<bool> g_fixedClock{false};
std::atomic<int64_t> g_fixedStep{0};
std::atomic<int64_t> g_fixedNow{kNanosecondsPerSecond};

}  // namespace

void UseFixedClock(int64_t stepTicks) {
  // The step is stored before the flag, so a thread that sees the clock switched on finds its
  // step. The fixed time is not reset: switching on again continues from where it stood.
  g_fixedStep.store(stepTicks > 0 ? stepTicks : 0);
  g_fixedClock.store(stepTicks > 0);
}

bool IsFixedClock() { return g_fixedClock.load(); }

void AdvanceFixedClock() {
  if (g_fixedClock.load()) g_fixedNow.fetch_add(g_fixedStep.load());
}

int64_t QueryPerformanceCounter() {
  if (PerformanceCounterHook hook = g_counterHook.load()) return hook();
  if (g_fixedClock.load()) return g_fixedNow.load();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64_t QueryPerformanceFrequency() {
  // A hooked counter brings its own frequency; the fixed clock shares the nanosecond scale of the
  // real one.
  if (g_counterHook.load()) return g_hookFrequency.load();
  return kNanosecondsPerSecond;
}

uint32_t GetTickCount() {
  if (TickCountHook hook = g_tickHook.load()) return hook();
  const int64_t frequency = QueryPerformanceFrequency();
  if (frequency <= 0) return 0;
  const int64_t ticks = QueryPerformanceCounter();
  // Whole seconds and the remainder are scaled apart, because ticks * 1000 would overflow 64 bits
  // after about 106 days of nanoseconds. 2500000000 ticks give 2 * 1000 + 500 = 2500.
  return static_cast<uint32_t>(ticks / frequency * 1000 + ticks % frequency * 1000 / frequency);
}

PerformanceCounterHook SetPerformanceCounterHook(PerformanceCounterHook counter, int64_t frequency) {
  // Stored ahead of the counter, so that whoever sees the new hook does not pair it with the old
  // frequency.
  g_hookFrequency.store(frequency);
  return g_counterHook.exchange(counter);
}

TickCountHook SetTickCountHook(TickCountHook hook) { return g_tickHook.exchange(hook); }

namespace {
std::atomic<bool> g_repeatable{false};
std::atomic<uint32_t> g_repeatableSeed{0};
}  // namespace

void SetRepeatableSeed(uint32_t seed) {
  g_repeatableSeed.store(seed);
  g_repeatable.store(true);
}

bool GetRepeatableSeed(uint32_t* seed) {
  if (!g_repeatable.load()) return false;
  *seed = g_repeatableSeed.load();
  return true;
}

namespace {
std::atomic<SleepHook> g_sleepHook{nullptr};
}  // namespace

SleepHook SetSleepHook(SleepHook hook) { return g_sleepHook.exchange(hook); }

void Sleep(uint32_t milliseconds) {
  if (SleepHook hook = g_sleepHook.load()) return hook(milliseconds);
  timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal cuts nanosleep short and leaves the remaining time in rest, so the loop sleeps only
  // what is left.
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void* AlignedMalloc(size_t size, size_t alignment) {
  // posix_memalign refuses alignments below pointer size or not a power of two; small ones, 0
  // included, are raised first.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  void* memory = nullptr;
  // A size of 0 asks for one byte, so that null means failure and nothing else.
  if (posix_memalign(&memory, alignment, size ? size : 1) != 0) return nullptr;
  return memory;
}

void AlignedFree(void* memory) { std::free(memory); }

ExitProcessHook SetExitProcessHook(ExitProcessHook hook) { return g_exitHook.exchange(hook); }

void ExitProcess(int code) {
  if (ExitProcessHook hook = g_exitHook.load()) {
    hook(code);
    return;
  }
  // _Exit runs no exit handlers or static destructors and does not flush stdio, so buffered output
  // must be written out first.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace Win32
