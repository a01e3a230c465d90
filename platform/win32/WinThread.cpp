/*
 * Builds thread handles and events on std::thread, mutexes and condition variables. A started
 * thread and its handle share a reference-counted state: the thread marks it finished under its
 * mutex and notifies, and a waiter blocks on that flag before joining. Events use the same timed
 * wait on a flag of their own. Priorities and ideal processors are only recorded here and do not
 * reach the scheduler.
 */
#include "platform/win32/WinThread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace Win32 {

namespace {

// Ends the wait at the time, or never for kInfinite. Answers whether the predicate holds.
template <typename Predicate>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t milliseconds,
             Predicate predicate) {
  // The predicate is tested under the lock before any sleep and after each wake-up, so an earlier
  // signal is not missed and a spurious wake-up does not end the wait. With 0 milliseconds this
  // just polls.
  if (milliseconds == kInfinite) {
    cv.wait(lock, predicate);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), predicate);
}

std::atomic<uint64_t> g_nextThreadId{1};
thread_local uint64_t t_threadId = 0;
thread_local int t_idealProcessor = -1;
std::atomic<AffinityMaskHook> g_affinityHook{nullptr};

}  // namespace

// What the running thread shares with its handle; it lives until both are done with it.
struct ThreadState {
  uint64_t id = 0;
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
};

struct Thread {
  std::thread thread;
  std::shared_ptr<ThreadState> state;
  std::atomic<int> priority{kThreadPriorityNormal};
};

uint64_t GetCurrentThreadId() {
  // Id 0 means not yet numbered. Threads made by CreateThread get theirs before proc runs; others,
  // such as the main thread, draw one on their first call.
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

Thread* CreateThread(ThreadProc proc, void* argument, uint64_t* threadId) {
  if (!proc) return nullptr;
  auto* handle = new (std::nothrow) Thread;
  if (!handle) return nullptr;
  try {
    handle->state = std::make_shared<ThreadState>();
    handle->state->id = g_nextThreadId.fetch_add(1);
    // The thread captures the shared state, not the handle, because CloseThread may delete the
    // handle while proc still runs. Proc's return value is dropped.
    handle->thread = std::thread([state = handle->state, proc, argument] {
      t_threadId = state->id;
      proc(argument);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->finished = true;
      state->ended.notify_all();
    });
  } catch (...) {
    delete handle;
    return nullptr;
  }
  if (threadId) *threadId = handle->state->id;
  return handle;
}

uint32_t WaitForThread(Thread* thread, uint32_t milliseconds) {
  // A thread waiting for its own end would never wake.
  if (!thread || IsCurrentThread(thread)) return kWaitFailed;
  {
    ThreadState& state = *thread->state;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!WaitFor(state.ended, lock, milliseconds, [&state] { return state.finished; })) return kWaitTimeout;
  }
  // A repeated wait finds the thread already joined and still answers kWaitObject0.
  if (thread->thread.joinable()) thread->thread.join();
  return kWaitObject0;
}

void CloseThread(Thread* thread) {
  if (!thread) return;
  if (thread->thread.joinable()) {
    bool finished;
    {
      std::lock_guard<std::mutex> lock(thread->state->mutex);
      finished = thread->state->finished;
    }
    // Once finished is set the thread has only to exit, so this join is short. Either join or
    // detach must come before the delete, because destroying a joinable std::thread terminates the
    // program.
    if (finished && !IsCurrentThread(thread)) {
      thread->thread.join();
    } else {
      thread->thread.detach();  // the thread keeps its share of the state
    }
  }
  delete thread;
}

bool IsCurrentThread(const Thread* thread) {
  return thread && thread->thread.get_id() == std::this_thread::get_id();
}

bool SetThreadPriority(Thread* thread, int priority) {
  if (!thread || priority < kThreadPriorityLowest || priority > kThreadPriorityHighest) return false;
  thread->priority.store(priority);
  return true;
}

int GetThreadPriority(const Thread* thread) {
  return thread ? thread->priority.load() : kThreadPriorityNormal;
}

int SetCurrentThreadIdealProcessor(uint32_t processor) {
  const int previous = t_idealProcessor;
  t_idealProcessor = static_cast<int>(processor);
  return previous;
}

int GetCurrentThreadIdealProcessor() { return t_idealProcessor; }

bool GetProcessAffinityMask(uint32_t* mask) {
  if (!mask) return false;
  if (AffinityMaskHook hook = g_affinityHook.load()) return hook(mask);
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
  // The mask is 32 bits wide: processors are numbered by their rank among the allowed ones.
  uint32_t bits = 0;
  int rank = 0;
  // Allowed processors 2, 3 and 6 become bits 0, 1 and 2, a mask of 7. Stopping at rank 32 keeps
  // the shift inside the 32-bit mask.
  for (int cpu = 0; cpu < CPU_SETSIZE && rank < 32; ++cpu) {
    if (CPU_ISSET(cpu, &set)) bits |= 1u << rank++;
  }
  *mask = bits;
  return bits != 0;
}

AffinityMaskHook SetAffinityMaskHook(AffinityMaskHook hook) { return g_affinityHook.exchange(hook); }

struct Event {
  std::mutex mutex;
  std::condition_variable signalledCv;
  bool manualReset = false;
  bool signalled = false;
};

Event* CreateEvent(bool manualReset, bool initiallySignalled) {
  auto* event = new (std::nothrow) Event;
  if (!event) return nullptr;
  event->manualReset = manualReset;
  event->signalled = initiallySignalled;
  return event;
}

bool SetEvent(Event* event) {
  if (!event) return false;
  std::lock_guard<std::mutex> lock(event->mutex);
  event->signalled = true;
  if (event->manualReset) {
    event->signalledCv.notify_all();
  } else {
    event->signalledCv.notify_one();
  }
  return true;
}

bool ResetEvent(Event* event) {
  if (!event) return false;
  std::lock_guard<std::mutex> lock(event->mutex);
  event->signalled = false;
  return true;
}

uint32_t WaitForSingleObject(Event* event, uint32_t milliseconds) {
  if (!event) return kWaitFailed;
  std::unique_lock<std::mutex> lock(event->mutex);
  if (!WaitFor(event->signalledCv, lock, milliseconds, [event] { return event->signalled; }))
    return kWaitTimeout;
  // Cleared under the same lock that saw it set, so one signal of an auto-reset event releases one
  // waiter; two sets with no wait between them count as one.
  if (!event->manualReset) event->signalled = false;
  return kWaitObject0;
}

// No thread may still be waiting on the event; null is accepted.
void CloseEvent(Event* event) { delete event; }

}  // namespace Win32
