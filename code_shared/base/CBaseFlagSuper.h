// A base that holds one flag word of the given unsigned type, with the bit operations on it.
#pragma once

template <typename T>
class CBaseFlagSuper {
 public:
  T GetFlags() const { return m_flags; }
  void SetFlags(T flags) { m_flags = flags; }
  bool HasFlag(T mask) const { return (m_flags & mask) != 0; }
  void SetFlag(T mask) { m_flags = T(m_flags | mask); }
  void ClearFlag(T mask) { m_flags = T(m_flags & T(~mask)); }

 protected:
  CBaseFlagSuper() = default;
  explicit CBaseFlagSuper(T flags) : m_flags(flags) {}
  ~CBaseFlagSuper() = default;

 private:
  T m_flags = 0;
};
