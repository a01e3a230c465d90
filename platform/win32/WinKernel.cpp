#include "platform/win32/WinKernel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Win32 {

void InitializeCriticalSectionAndSpinCount(CriticalSection*, uint32_t) {}

void EnterCriticalSection(CriticalSection* section) { section->mutex.lock(); }

void LeaveCriticalSection(CriticalSection* section) { section->mutex.unlock(); }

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
