// The one lock of the system: a recursive critical section (created with a spin count of 4000), and the
// scoped guard that holds it for a block.
#pragma once

#include <memory>

namespace Win32 {
struct CriticalSection;
}

class CBaseCriticalSection {
 public:
  CBaseCriticalSection();
  virtual ~CBaseCriticalSection();
  CBaseCriticalSection(const CBaseCriticalSection&) = delete;
  CBaseCriticalSection& operator=(const CBaseCriticalSection&) = delete;

  void Lock();
  void Unlock();

 private:
  Win32::CriticalSection* m_section;
};

class CBaseScopedLock {
 public:
  explicit CBaseScopedLock(CBaseCriticalSection& lock) : m_lock(&lock) { m_lock->Lock(); }
  ~CBaseScopedLock() { m_lock->Unlock(); }
  CBaseScopedLock(const CBaseScopedLock&) = delete;
  CBaseScopedLock& operator=(const CBaseScopedLock&) = delete;

 private:
  CBaseCriticalSection* m_lock;
};
