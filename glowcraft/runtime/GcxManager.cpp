// The library's one export: the manager's interface and its factory.
#include <new>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxManager.h"

GcxManager::GcxManager() = default;
GcxManager::GcxManager(const GcxManager&) {}
GcxManager& GcxManager::operator=(const GcxManager&) { return *this; }
GcxManager::~GcxManager() = default;

GcxManager* GcxManager::Create(GcxSystemLayer& layer, uint32_t flags, float scale) {
  // Nothing is thrown across the library's border: no memory means no manager.
  try {
    return new glowcraft::CGcxManager(layer, flags, scale);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
