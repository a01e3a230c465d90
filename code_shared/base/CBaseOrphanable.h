// Base of objects that an owner can let go of (orphan) while others still reference them: OnOrphaned
// runs when the last owner handle is released, and the object deletes itself with its last reference.
#pragma once

#include <atomic>
#include <cstdint>

#include "code_shared/base/CBaseCriticalSection.h"

template <class LockPolicy>
class CBaseOrphanable : public LockPolicy {
 public:
  // The owner has let the object go; called once, when the handle count reaches 0.
  virtual void OnOrphaned() = 0;
  virtual ~CBaseOrphanable() = default;

  CBaseOrphanable() = default;
  CBaseOrphanable(const CBaseOrphanable&) = delete;
  CBaseOrphanable& operator=(const CBaseOrphanable&) = delete;

  void AddReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
  // Answers whether the object was deleted.
  bool ReleaseReference() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }
  // An owner handle counts as a reference too.
  void AcquireHandle() {
    m_handles.fetch_add(1, std::memory_order_relaxed);
    AddReference();
  }
  bool ReleaseHandle() {
    if (m_handles.fetch_sub(1, std::memory_order_acq_rel) == 1) OnOrphaned();
    return ReleaseReference();
  }
  int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }
  int32_t GetHandleCount() const { return m_handles.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_references{0};
  std::atomic<int32_t> m_handles{0};
};
