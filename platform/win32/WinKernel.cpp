#include "platform/win32/WinKernel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Win32 {

namespace {

constexpr int kSpins = 4000;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void EnterCriticalSectionContended(CriticalSection* section) {
  for (int i = 0; i < kSpins; ++i) {
    uint32_t expected = 0;
    if (section->state.load(std::memory_order_relaxed) == 0 &&
        section->state.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      return;
    }
    CpuRelax();
  }
  while (section->state.exchange(2, std::memory_order_acquire) != 0) section->state.wait(2);
}

void WakeCriticalSectionWaiter(CriticalSection* section) { section->state.notify_one(); }

void InitializeCriticalSectionAndSpinCount(CriticalSection*, uint32_t) {}

bool TryEnterCriticalSection(CriticalSection* section) {
  const uintptr_t self = CurrentThreadToken();
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return true;
  }
  uint32_t expected = 0;
  if (!section->state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return false;
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
  return true;
}

void DeleteCriticalSection(CriticalSection*) {}

namespace {

std::atomic<PerformanceCounterHook> g_counterHook{nullptr};
std::atomic<int64_t> g_hookFrequency{0};
std::atomic<ExitProcessHook> g_exitHook{nullptr};

constexpr int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

int64_t QueryPerformanceCounter() {
  if (PerformanceCounterHook hook = g_counterHook.load()) return hook();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64_t QueryPerformanceFrequency() {
  if (g_counterHook.load()) return g_hookFrequency.load();
  return kNanosecondsPerSecond;
}

PerformanceCounterHook SetPerformanceCounterHook(PerformanceCounterHook counter, int64_t frequency) {
  g_hookFrequency.store(frequency);
  return g_counterHook.exchange(counter);
}

void Sleep(uint32_t milliseconds) {
  timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void* AlignedMalloc(size_t size, size_t alignment) {
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  void* memory = nullptr;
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
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace Win32
