// A 32-bit flags word kept for the owner.
#pragma once

#include <cstdint>

class CBaseFlagSuper {
 public:
  explicit CBaseFlagSuper(uint32_t flags = 0) : m_flags(flags) {}
  uint32_t GetFlags() const { return m_flags; }
  // Asks for all the bits, not just one: flags 1 against mask 3 gives false, and mask 0 gives
  // true.
  bool HasFlags(uint32_t flags) const { return (m_flags & flags) == flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  void AddFlags(uint32_t flags) { m_flags |= flags; }
  void RemoveFlags(uint32_t flags) { m_flags &= ~flags; }

 protected:
  uint32_t m_flags;
};
