// The Win32 thread and event services over POSIX threads: threads with a priority and an ideal
// processor, the process affinity mask, and manual- or auto-reset events with timed waits.
#pragma once

#include <cstdint>

namespace Win32 {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// Thread priorities as the system names them.
constexpr int kThreadPriorityHighest = 2;
constexpr int kThreadPriorityAboveNormal = 1;
constexpr int kThreadPriorityNormal = 0;
constexpr int kThreadPriorityBelowNormal = -1;
constexpr int kThreadPriorityLowest = -2;

struct Thread;
using ThreadProc = uint32_t (*)(void* argument);

// Starts proc(argument) on a new thread. Null when the thread cannot be created.
Thread* CreateThread(ThreadProc proc, void* argument, uint64_t* threadId);
// Waits until the thread has ended (then it is joined): kWaitObject0, kWaitTimeout or kWaitFailed.
uint32_t WaitForThread(Thread* thread, uint32_t milliseconds);
// Frees the handle; a thread still running goes on detached.
void CloseThread(Thread* thread);
bool IsCurrentThread(const Thread* thread);
uint64_t GetCurrentThreadId();

// Priorities and ideal processors are kept with the thread: a time-shared Linux thread has no
// priority levels an unprivileged process could raise, and an ideal processor is only a hint.
bool SetThreadPriority(Thread* thread, int priority);
int GetThreadPriority(const Thread* thread);
// Answers the previous ideal processor of the calling thread (-1 when none was set).
int SetCurrentThreadIdealProcessor(uint32_t processor);
int GetCurrentThreadIdealProcessor();

// The processors the process may run on, as a 32-bit mask. False when the query fails.
bool GetProcessAffinityMask(uint32_t* mask);
using AffinityMaskHook = bool (*)(uint32_t* mask);
AffinityMaskHook SetAffinityMaskHook(AffinityMaskHook hook);  // null restores the real query

struct Event;
// Unnamed event. Null on failure.
Event* CreateEvent(bool manualReset, bool initiallySignalled);
bool SetEvent(Event* event);
bool ResetEvent(Event* event);
// kWaitObject0 when signalled within the time (an auto-reset event is then reset), kWaitTimeout, or
// kWaitFailed for a null event.
uint32_t WaitForSingleObject(Event* event, uint32_t milliseconds);
void CloseEvent(Event* event);

}  // namespace Win32
