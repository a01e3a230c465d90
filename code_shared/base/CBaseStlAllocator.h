// The standard-library allocator of the program's strings and containers: requests go to the
// small-object pool with their byte size.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "code_shared/base/CBaseSmallObject.h"

// Carries no state, so instances for different types are interchangeable and a container can
// rebind them freely.
template <typename T>
class CBaseStlAllocator {
 public:
  static_assert(alignof(T) <= CBaseSmallObjectAllocator::kHeapAlignment,
                "over-aligned types need their own heap");
  using value_type = T;

  CBaseStlAllocator() noexcept = default;
  template <typename U>
  CBaseStlAllocator(const CBaseStlAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    // Without this check a wrapped product would ask the pool for too small a block.
    if (count > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    void* block = CBaseSmallObjectAllocator::Instance().Allocate(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  // count must match the allocate call, because the byte size alone selects the size class, or the
  // heap, that gets the block back.
  void deallocate(T* block, size_t count) noexcept {
    CBaseSmallObjectAllocator::Instance().Deallocate(block, count * sizeof(T));
  }

  template <typename U>
  bool operator==(const CBaseStlAllocator<U>&) const noexcept {
    return true;
  }
};
