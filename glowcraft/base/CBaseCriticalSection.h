// An operating-system lock for the library's few shared objects.
#pragma once

#include <mutex>

namespace glowcraft {

class CBaseCriticalSection {
 public:
  // The spin count a Windows critical section was made with; a mutex here spins as its runtime decides.
  static constexpr unsigned kSpinCount = 4000;

  CBaseCriticalSection() = default;
  CBaseCriticalSection(const CBaseCriticalSection&) = delete;
  CBaseCriticalSection& operator=(const CBaseCriticalSection&) = delete;

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

}  // namespace glowcraft
