// Process-wide single objects of the library and the registry that destroys the live ones when the
// library goes away (at process exit), last registered first. Used from the game's main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace glowcraft {

class CBaseSingleton {
 public:
  // Appends the object to the registry.
  CBaseSingleton();
  // Deletes the derived class's instance.
  virtual void DestroyInstance() = 0;
  // Removes the object from the registry when it is there.
  virtual ~CBaseSingleton();
  CBaseSingleton(const CBaseSingleton&) = delete;
  CBaseSingleton& operator=(const CBaseSingleton&) = delete;
};

class CBaseSingletonRegistry {
 public:
  static CBaseSingletonRegistry& Instance();

  void Register(CBaseSingleton* singleton);
  void Unregister(CBaseSingleton* singleton);
  // Destroys every live singleton, last registered first; what each destroys leaves the registry.
  void DestroyAll();
  size_t GetCount() const { return m_singletons.size(); }
  bool Contains(const CBaseSingleton* singleton) const;

  ~CBaseSingletonRegistry() { DestroyAll(); }

 private:
  CBaseSingletonRegistry() = default;

  std::vector<CBaseSingleton*> m_singletons;
};

}  // namespace glowcraft
