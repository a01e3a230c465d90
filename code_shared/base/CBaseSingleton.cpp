/*
 * Constructing a singleton puts it in the registry's list and destroying it takes it out.
 * DestroyAll works from the back of that list, calling DestroyInstance, whose destructor comes
 * back into Unregister while the lock is held. Scheduled functions join the same order through a
 * helper object that is listed once for each pending function.
 */
#include "code_shared/base/CBaseSingleton.h"

CBaseSingletonRegistry* CBaseSingletonRegistry::s_instance = nullptr;
CBaseSingletonManagerLifetimeImpl* CBaseSingletonManagerLifetimeImpl::s_instance = nullptr;

// Runs before the derived constructor, so a singleton that creates another while being built is
// listed first and destroyed after it.
CBaseSingleton::CBaseSingleton() : m_registered(true) { CBaseSingletonRegistry::Instance()->Register(this); }

CBaseSingleton::~CBaseSingleton() {
  if (m_registered) CBaseSingletonRegistry::Instance()->Unregister(this);
}

CBaseSingletonRegistry* CBaseSingletonRegistry::Instance() {
  if (!s_instance) s_instance = new CBaseSingletonRegistry;
  return s_instance;
}

void CBaseSingletonRegistry::DestroyRegistry() {
  CBaseSingletonRegistry* registry = Instance();
  // The lock taken inside is released on return, before the registry that contains it is deleted.
  registry->DestroyAll();
  if (s_instance == registry) s_instance = nullptr;
  delete registry;
}

void CBaseSingletonRegistry::Register(CBaseSingleton* singleton) {
  CBaseScopedLock lock(m_lock);
  m_singletons.push_back(singleton);
}

void CBaseSingletonRegistry::Unregister(CBaseSingleton* singleton) {
  CBaseScopedLock lock(m_lock);
  // Testing before the decrement lets the unsigned index reach 0 without wrapping.
  for (size_t i = m_singletons.size(); i-- > 0;) {
    if (m_singletons[i] == singleton) {
      m_singletons.erase(m_singletons.begin() + static_cast<std::ptrdiff_t>(i));
      ++m_unregistrations;
      return;
    }
  }
}

void CBaseSingletonRegistry::DestroyAll() {
  CBaseScopedLock lock(m_lock);
  while (!m_singletons.empty()) {
    const size_t index = m_singletons.size() - 1;
    CBaseSingleton* last = m_singletons[index];
    // A counter rather than the list size, because a destruction that also registers a new
    // singleton can leave the size unchanged.
    const uint64_t before = m_unregistrations;
    last->DestroyInstance();
    // A DestroyInstance that removed nothing would make this loop spin forever; new registrations
    // only append, so the destroyed entry is still at its index.
    if (m_unregistrations == before && index < m_singletons.size() && m_singletons[index] == last) {
      m_singletons.erase(m_singletons.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  m_singletons.shrink_to_fit();
}

size_t CBaseSingletonRegistry::GetCount() {
  CBaseScopedLock lock(m_lock);
  return m_singletons.size();
}

size_t CBaseSingletonRegistry::CountOf(const CBaseSingleton* singleton) {
  CBaseScopedLock lock(m_lock);
  size_t count = 0;
  for (const CBaseSingleton* s : m_singletons) count += s == singleton;
  return count;
}

bool CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(void (*function)()) {
  if (!function) return false;
  CBaseSingletonRegistry* registry = CBaseSingletonRegistry::Instance();
  CBaseScopedLock lock(registry->GetLock());
  if (!s_instance) s_instance = new CBaseSingletonManagerLifetimeImpl;
  // Checked before Register, so a refused function leaves no entry behind and entries keep
  // matching pending functions.
  if (s_instance->m_count >= kMaxFunctions) return false;
  registry->Register(s_instance);
  s_instance->m_functions[s_instance->m_count++] = function;
  return true;
}

uint32_t CBaseSingletonManagerLifetimeImpl::GetScheduledCount() {
  CBaseScopedLock lock(CBaseSingletonRegistry::Instance()->GetLock());
  return s_instance ? s_instance->m_count : 0;
}

void CBaseSingletonManagerLifetimeImpl::DestroyInstance() {
  CBaseSingletonRegistry* registry = CBaseSingletonRegistry::Instance();
  CBaseScopedLock lock(registry->GetLock());
  if (m_count > 0) {
    // Taken off before the call, so a function that schedules another finds the count right and a
    // slot free.
    void (*function)() = m_functions[--m_count];
    m_functions[m_count] = nullptr;
    function();
  }
  registry->Unregister(this);
  // The helper serves several entries and goes only with the last function; a later
  // ScheduleDestruction makes a new one.
  if (m_count == 0) {
    if (s_instance == this) s_instance = nullptr;
    delete this;
  }
}
