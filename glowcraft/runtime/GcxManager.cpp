// The library's one export: the manager's interface and its factory.
#include <cstdio>
#include <new>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxManager.h"

GcxManager::GcxManager() = default;
GcxManager::GcxManager(const GcxManager&) {}
GcxManager& GcxManager::operator=(const GcxManager&) { return *this; }
GcxManager::~GcxManager() = default;

GcxManager* GcxManager::Create(GcxSystemLayer& layer, uint32_t flags, float scale) {
  // The GLSL form of the library's model 2.0 and 3.0 programs cannot be made: their texts use output
  // declarations, instruction modifiers, relative constants and more temporaries than the converter's
  // language has, so every program would be refused and nothing drawn. A host asking for it gets no
  // manager and a line saying why, instead of a manager that silently draws nothing.
  if (flags & glowcraft::CGcxManager::kFlagGlslPrograms) {
    std::fprintf(
        stderr,
        "effects: manager flags 0x%x ask for GLSL programs, which the library cannot convert its model "
        "2.0 and 3.0 programs to; no manager made\n",
        unsigned(flags));
    return nullptr;
  }
  // Nothing is thrown across the library's border: no memory means no manager.
  try {
    return new glowcraft::CGcxManager(layer, flags, scale);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
