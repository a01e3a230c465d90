// The one lock of the system: a recursive critical section (created with a spin count of 4000), the
// scoped guard that holds it for a block, and the two lock policies built on it.
#pragma once

#include "platform/win32/WinKernel.h"

class CBaseCriticalSection {
 public:
  CBaseCriticalSection();
  virtual ~CBaseCriticalSection();
  CBaseCriticalSection(const CBaseCriticalSection&) = delete;
  CBaseCriticalSection& operator=(const CBaseCriticalSection&) = delete;

  void Lock() { Win32::EnterCriticalSection(m_section); }
  void Unlock() { Win32::LeaveCriticalSection(m_section); }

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

// One lock shared by every class of this policy (the small-object pool's). It lives until the process
// ends, so memory freed by late exit code can still take it.
class CBaseClassLevelLockable {
 public:
  static CBaseCriticalSection& GetLock();
};

// One lock per object.
class CBaseInstanceLevelLockable {
 public:
  CBaseCriticalSection& GetLock() const { return m_lock; }

 private:
  mutable CBaseCriticalSection m_lock;
};
