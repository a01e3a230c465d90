// The base of every engine singleton, the process-wide registry that destroys the surviving ones at exit
// in reverse order of registration, and the lifetime helper through which lazily created objects join
// that order with a destruction function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"

class CBaseSingleton {
 public:
  // Registers the new object with the registry.
  CBaseSingleton();
  // Deletes the one instance and clears the class's instance pointer.
  virtual void DestroyInstance() = 0;
  // Unregisters the object when it was registered.
  virtual ~CBaseSingleton();

  CBaseSingleton(const CBaseSingleton&) = delete;
  CBaseSingleton& operator=(const CBaseSingleton&) = delete;

 protected:
  struct NotRegistered {};
  explicit CBaseSingleton(NotRegistered) : m_registered(false) {}

 private:
  bool m_registered;
};

class CBaseSingletonRegistry {
 public:
  // Gets or creates the registry.
  static CBaseSingletonRegistry* Instance();
  // DestroyAll, then frees the registry; a later Instance builds a new, empty one.
  static void DestroyRegistry();

  // Appends the singleton (duplicates allowed).
  void Register(CBaseSingleton* singleton);
  // Removes the last occurrence of the singleton; nothing when it is not there.
  void Unregister(CBaseSingleton* singleton);
  // Destroys the registered singletons, last registered first, until none is left.
  void DestroyAll();

  // The lock guarding the vector; recursive, so destructors run by DestroyAll may re-enter it.
  CBaseCriticalSection& GetLock() { return m_lock; }
  size_t GetCount();
  size_t CountOf(const CBaseSingleton* singleton);

 private:
  CBaseSingletonRegistry() = default;

  CBaseCriticalSection m_lock;
  std::vector<CBaseSingleton*> m_singletons;
  uint64_t m_unregistrations = 0;

  static CBaseSingletonRegistry* s_instance;
};

// Stands in the registry once per scheduled function; each of its destructions runs the most recently
// scheduled function, so the functions run interleaved with the singletons, latest first.
class CBaseSingletonManagerLifetimeImpl : public CBaseSingleton {
 public:
  static constexpr uint32_t kMaxFunctions = 128;

  // Schedules the function to run at exit. False (and nothing scheduled) when kMaxFunctions are pending.
  static bool ScheduleDestruction(void (*function)());
  // The number of functions still pending.
  static uint32_t GetScheduledCount();

  void DestroyInstance() override;

 private:
  CBaseSingletonManagerLifetimeImpl() : CBaseSingleton(NotRegistered{}) {}

  void (*m_functions[kMaxFunctions])() = {};
  uint32_t m_count = 0;

  static CBaseSingletonManagerLifetimeImpl* s_instance;
};
