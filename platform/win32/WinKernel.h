// The Win32 kernel services the base library stands on: critical sections, the performance counter,
// Sleep, aligned allocation and process exit. Tests can hook the clock and the exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Win32 {

// Recursive: the owning thread may enter again. The spin count is accepted and ignored.
struct CriticalSection {
  std::recursive_mutex mutex;
};

void InitializeCriticalSectionAndSpinCount(CriticalSection* section, uint32_t spinCount);
void EnterCriticalSection(CriticalSection* section);
void LeaveCriticalSection(CriticalSection* section);
void DeleteCriticalSection(CriticalSection* section);

// Performance counter: ticks of a monotonic clock and their frequency (ticks per second).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();

// Replaces the clock for tests; a null counter restores the real one. Answers the previous counter.
using PerformanceCounterHook = int64_t (*)();
PerformanceCounterHook SetPerformanceCounterHook(PerformanceCounterHook counter, int64_t frequency);

void Sleep(uint32_t milliseconds);

// Memory aligned to alignment (a power of two; raised to pointer alignment). Null when the heap fails.
void* AlignedMalloc(size_t size, size_t alignment);
void AlignedFree(void* memory);

// Ends the process with the code. A test may redirect it; when the hook returns, so does ExitProcess,
// and the caller goes on as after a failed exit.
using ExitProcessHook = void (*)(int code);
ExitProcessHook SetExitProcessHook(ExitProcessHook hook);
void ExitProcess(int code);

}  // namespace Win32
