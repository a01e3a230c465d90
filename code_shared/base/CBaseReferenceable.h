// Intrusive reference count of shared objects: the holder that releases the last reference deletes the
// object through its virtual destructor.
#pragma once

#include <atomic>
#include <cstdint>

class CBaseReferenceable {
 public:
  explicit CBaseReferenceable(int32_t initialCount) : m_referenceCount(initialCount) {}
  virtual ~CBaseReferenceable() = default;

  CBaseReferenceable(const CBaseReferenceable&) = delete;
  CBaseReferenceable& operator=(const CBaseReferenceable&) = delete;

  void AddRef() { m_referenceCount.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; deletes the object when it was the last. Answers whether it was deleted.
  bool Release() {
    if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }
  int32_t GetRefCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_referenceCount;
};
