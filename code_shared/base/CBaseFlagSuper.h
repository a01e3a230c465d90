// A base that holds one flag word of the given unsigned type, with the bit operations on it.
#pragma once

#include <cstdint>

template <typename T = uint32_t>
class CBaseFlagSuper {
 public:
  T GetFlags() const { return m_flags; }
  void SetFlags(T flags) { m_flags = flags; }
  // True when every bit of flags is set.
  bool HasFlags(T flags) const { return T(m_flags & flags) == flags; }
  void AddFlags(T flags) { m_flags = T(m_flags | flags); }
  void RemoveFlags(T flags) { m_flags = T(m_flags & T(~flags)); }

 protected:
  CBaseFlagSuper() = default;
  explicit CBaseFlagSuper(T flags) : m_flags(flags) {}
  ~CBaseFlagSuper() = default;

 private:
  T m_flags = 0;
};
