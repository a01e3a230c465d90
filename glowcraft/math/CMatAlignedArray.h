// The library's growing array with 16-byte-aligned storage, for plain records. Growth past the capacity
// takes max(needed, count * 3 / 2 + 16) elements; byte sizes are computed in 64 bits and a size that does
// not fit is refused rather than wrapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace glowcraft {

template <typename T>
class CMatAlignedArray {
  static_assert(std::is_trivially_copyable_v<T>, "moved with memcpy");

 public:
  CMatAlignedArray() = default;
  ~CMatAlignedArray() { Free(); }
  CMatAlignedArray(const CMatAlignedArray&) = delete;
  CMatAlignedArray& operator=(const CMatAlignedArray&) = delete;

  // New elements are value-initialised (zero). False, with the array unchanged, when the storage cannot
  // be had.
  bool Resize(uint64_t count) {
    if (count > m_capacity && !Reserve(Grown(count))) return false;
    for (uint64_t i = m_count; i < count; ++i) new (&m_data[i]) T();
    m_count = count;
    return true;
  }
  void Clear() {
    Free();
    m_data = nullptr;
    m_count = m_capacity = 0;
  }

  uint64_t Size() const { return m_count; }
  uint64_t Capacity() const { return m_capacity; }
  bool Empty() const { return m_count == 0; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  T& operator[](uint64_t i) { return m_data[i]; }
  const T& operator[](uint64_t i) const { return m_data[i]; }

 private:
  uint64_t Grown(uint64_t needed) const {
    const uint64_t step = m_count * 3 / 2 + 16;
    return needed > step ? needed : step;
  }
  bool Reserve(uint64_t capacity) {
    if (capacity > UINT64_MAX / sizeof(T) || capacity * sizeof(T) > SIZE_MAX) return false;
    T* data = static_cast<T*>(
        ::operator new (static_cast<size_t>(capacity * sizeof(T)), std::align_val_t{16}, std::nothrow));
    if (data == nullptr) return false;
    if (m_count > 0) std::memcpy(data, m_data, static_cast<size_t>(m_count * sizeof(T)));
    Free();
    m_data = data;
    m_capacity = capacity;
    return true;
  }
  void Free() {
    if (m_data != nullptr) ::operator delete (m_data, std::align_val_t{16});
  }

  T* m_data = nullptr;
  uint64_t m_count = 0;
  uint64_t m_capacity = 0;
};

}  // namespace glowcraft
