// The base of every worker thread. A worker overrides Run and polls IsStopRequested; a running thread
// is stopped cooperatively and joined, never killed (a killed thread could hold the pool's lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "code_shared/base/CBaseCriticalSection.h"

namespace Win32 {
struct Thread;
}

class CBaseThread {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  // With deleteOnExit set the thread deletes the object when Run returns.
  explicit CBaseThread(bool deleteOnExit);
  // Stops a running thread and joins it. A worker whose Run uses members of its own class calls Stop
  // in its own destructor, before those members go.
  virtual ~CBaseThread();
  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  virtual void Run() {}

  // priorityIndex: 0 highest, 1 above normal, 2 normal, 3 below normal, 4 lowest. idealProcessor < 0:
  // none. A second Start while running only replaces the name. False when no thread could be made.
  bool Start(int priorityIndex, int idealProcessor, const std::string& name);
  bool IsRunning();

  // Asks Run to return; Stop also waits for the thread's end (up to the time). True once it has ended.
  void RequestStop() { m_stopRequested.store(true, std::memory_order_release); }
  bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
  bool Stop(uint32_t milliseconds = kInfinite);

  static void Sleep(uint32_t milliseconds);
  // Processors in the process affinity mask; 1 when it cannot be read.
  static int GetProcessorCount();
  // Makes the index the calling thread's ideal processor when it is below the processor count.
  bool SetIdealProcessor(int index);

  std::string GetName();
  // The operating-system priority the thread was given (+2 .. -2).
  int GetPriority();
  uint64_t GetThreadId();

 private:
  static uint32_t ThreadProc(void* argument);

  CBaseCriticalSection m_lock;
  bool m_running = false;
  bool m_deleteOnExit;
  std::atomic<bool> m_stopRequested{false};
  Win32::Thread* m_handle = nullptr;
  uint64_t m_threadId = 0;
  int m_idealProcessor = -1;
  std::string m_name;
};
