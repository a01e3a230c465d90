/*
 * Ties a heap-allocated Win32 critical section to the life of its wrapper, and builds the shared
 * class-level lock on first use.
 */
#include "code_shared/base/CBaseCriticalSection.h"

#include <new>

#include "platform/win32/WinKernel.h"

namespace {
constexpr unsigned kSpinCount = 4000;
}

CBaseCriticalSection::CBaseCriticalSection() : m_section(new Win32::CriticalSection) {
  Win32::InitializeCriticalSectionAndSpinCount(m_section, kSpinCount);
}

CBaseCriticalSection::~CBaseCriticalSection() {
  Win32::DeleteCriticalSection(m_section);
  delete m_section;
}

CBaseCriticalSection& CBaseClassLevelLockable::GetLock() {
  // Never destroyed: static destructors that free pooled memory run after any exit-time teardown.
  alignas(CBaseCriticalSection) static unsigned char storage[sizeof(CBaseCriticalSection)];
  // The static is only a pointer, so no destructor is registered for the lock; its initialisation
  // runs once even when threads race here.
  static CBaseCriticalSection* lock = new (storage) CBaseCriticalSection;
  return *lock;
}
