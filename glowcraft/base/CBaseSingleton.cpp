#include "glowcraft/base/CBaseSingleton.h"

#include <algorithm>

namespace glowcraft {

CBaseSingleton::CBaseSingleton() { CBaseSingletonRegistry::Instance().Register(this); }

CBaseSingleton::~CBaseSingleton() { CBaseSingletonRegistry::Instance().Unregister(this); }

CBaseSingletonRegistry& CBaseSingletonRegistry::Instance() {
  // Built by the first singleton, so it is destroyed after every static object built before that one.
  static CBaseSingletonRegistry registry;
  return registry;
}

void CBaseSingletonRegistry::Register(CBaseSingleton* singleton) { m_singletons.push_back(singleton); }

void CBaseSingletonRegistry::Unregister(CBaseSingleton* singleton) {
  const auto found = std::find(m_singletons.rbegin(), m_singletons.rend(), singleton);
  if (found != m_singletons.rend()) m_singletons.erase(std::next(found).base());
}

void CBaseSingletonRegistry::DestroyAll() {
  while (!m_singletons.empty()) {
    CBaseSingleton* last = m_singletons.back();
    const size_t count = m_singletons.size();
    last->DestroyInstance();
    // An instance that outlives its DestroyInstance must not keep this loop going.
    if (m_singletons.size() >= count && m_singletons[count - 1] == last) Unregister(last);
  }
}

bool CBaseSingletonRegistry::Contains(const CBaseSingleton* singleton) const {
  return std::find(m_singletons.begin(), m_singletons.end(), singleton) != m_singletons.end();
}

}  // namespace glowcraft
