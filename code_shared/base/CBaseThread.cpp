/*
 * Runs a worker's Run on its own system thread and ends it by request and join. Start creates the
 * thread under m_lock, ThreadProc calls Run and then clears m_running, and Stop sets the flag and
 * waits on the handle. The lock guards the handle, name and running state, while the stop flag is
 * atomic so that Run can poll it without locking.
 */
#include "code_shared/base/CBaseThread.h"

#include <bit>
#include <iterator>

#include "platform/win32/WinKernel.h"
#include "platform/win32/WinThread.h"

namespace {
constexpr int kPriorities[] = {Win32::kThreadPriorityHighest, Win32::kThreadPriorityAboveNormal,
                               Win32::kThreadPriorityNormal, Win32::kThreadPriorityBelowNormal,
                               Win32::kThreadPriorityLowest};
}

CBaseThread::CBaseThread(bool deleteOnExit) : m_deleteOnExit(deleteOnExit) {}

CBaseThread::~CBaseThread() {
  // When the thread deletes its own object, this call returns at once instead of waiting for
  // itself.
  Stop();
  CBaseScopedLock lock(m_lock);
  if (m_handle) {
    Win32::CloseThread(m_handle);  // on the thread itself (delete on exit) it is only detached
    m_handle = nullptr;
  }
}

bool CBaseThread::Start(int priorityIndex, int idealProcessor, const std::string& name) {
  CBaseScopedLock lock(m_lock);
  m_name = name;
  if (m_running) return true;
  if (m_handle) {  // a finished earlier run
    // Waiting under the lock works because m_running is already false: a thread that does not
    // delete its object takes the lock no more after clearing it.
    Win32::WaitForThread(m_handle, Win32::kInfinite);
    Win32::CloseThread(m_handle);
    m_handle = nullptr;
  }
  m_idealProcessor = idealProcessor;
  // Without this a restarted Run would see the previous stop request and quit. A request made
  // before Start is dropped here too.
  m_stopRequested.store(false);
  // The procedure first takes this lock, so Run starts only after Start has finished.
  m_handle = Win32::CreateThread(&CBaseThread::ThreadProc, this, &m_threadId);
  if (!m_handle) return false;
  // An index outside the table, such as -1 or 5, gives normal priority.
  const bool known = priorityIndex >= 0 && priorityIndex < static_cast<int>(std::size(kPriorities));
  Win32::SetThreadPriority(m_handle, known ? kPriorities[priorityIndex] : Win32::kThreadPriorityNormal);
  m_running = true;
  return true;
}

uint32_t CBaseThread::ThreadProc(void* argument) {
  auto* self = static_cast<CBaseThread*>(argument);
  {
    CBaseScopedLock lock(self->m_lock);
    // Done here and not in Start because the setting applies to the calling thread.
    if (self->m_idealProcessor >= 0) self->SetIdealProcessor(self->m_idealProcessor);
  }
  self->Run();
  bool deleteOnExit;
  {
    CBaseScopedLock lock(self->m_lock);
    self->m_running = false;
    // Copied so that the lock is released before the delete below destroys it along with the
    // object.
    deleteOnExit = self->m_deleteOnExit;
  }
  if (deleteOnExit) delete self;
  return 0;
}

bool CBaseThread::IsRunning() {
  CBaseScopedLock lock(m_lock);
  return m_running;
}

bool CBaseThread::Stop(uint32_t milliseconds) {
  RequestStop();
  Win32::Thread* handle;
  {
    CBaseScopedLock lock(m_lock);
    handle = m_handle;
  }
  // Without a handle there is nothing to wait for, and a thread waiting for itself would never
  // wake. In that second case true comes back while Run is still active.
  if (!handle || Win32::IsCurrentThread(handle)) return true;
  // Not under the lock: the thread takes it on its way out.
  return Win32::WaitForThread(handle, milliseconds) == Win32::kWaitObject0;
}

void CBaseThread::Sleep(uint32_t milliseconds) { Win32::Sleep(milliseconds); }

int CBaseThread::GetProcessorCount() {
  uint32_t mask = 0;
  if (!Win32::GetProcessAffinityMask(&mask)) mask = 1;
  // One bit stands for one processor: mask 0x0B gives 3.
  return std::popcount(mask);
}

bool CBaseThread::SetIdealProcessor(int index) {
  if (index < 0 || index >= GetProcessorCount()) return false;
  Win32::SetCurrentThreadIdealProcessor(static_cast<uint32_t>(index));
  return true;
}

std::string CBaseThread::GetName() {
  CBaseScopedLock lock(m_lock);
  return m_name;
}

int CBaseThread::GetPriority() {
  CBaseScopedLock lock(m_lock);
  return Win32::GetThreadPriority(m_handle);
}

uint64_t CBaseThread::GetThreadId() {
  CBaseScopedLock lock(m_lock);
  return m_threadId;
}
