// Growable array whose elements live in one aligned block (64 bytes by default, so that tables read by
// vector code start on a cache line; the shadow geometry arrays use 16). Growing takes
// max(count * 3 / 2 + 16, needed) elements, moves the old ones over and frees the old block. New elements
// are value-initialised (zero for plain data); shrinking destroys the elements that fall away, so an array
// of arrays frees the inner arrays it drops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

template <typename T, size_t Align = 64>
class CBaseAlignedArray {
  static_assert(Align >= alignof(T) && (Align & (Align - 1)) == 0, "alignment must be a power of two");

 public:
  CBaseAlignedArray() = default;
  explicit CBaseAlignedArray(size_t count) { SetCount(count); }
  CBaseAlignedArray(const CBaseAlignedArray& o) {
    Reserve(o.mCount);
    for (size_t i = 0; i < o.mCount; ++i) new (mFirst + i) T(o.mFirst[i]);
    mCount = o.mCount;
  }
  CBaseAlignedArray(CBaseAlignedArray&& o) noexcept
      : mRaw(o.mRaw), mFirst(o.mFirst), mCount(o.mCount), mCapacity(o.mCapacity) {
    o.mRaw = nullptr;
    o.mFirst = nullptr;
    o.mCount = o.mCapacity = 0;
  }
  CBaseAlignedArray& operator=(CBaseAlignedArray o) noexcept {
    Swap(o);
    return *this;
  }
  ~CBaseAlignedArray() { Free(); }

  void Swap(CBaseAlignedArray& o) noexcept {
    std::swap(mRaw, o.mRaw);
    std::swap(mFirst, o.mFirst);
    std::swap(mCount, o.mCount);
    std::swap(mCapacity, o.mCapacity);
  }

  size_t GetCount() const { return mCount; }
  size_t GetCapacity() const { return mCapacity; }
  bool IsEmpty() const { return mCount == 0; }
  T* GetData() { return mFirst; }
  const T* GetData() const { return mFirst; }
  T& operator[](size_t i) { return mFirst[i]; }
  const T& operator[](size_t i) const { return mFirst[i]; }
  T* begin() { return mFirst; }
  T* end() { return mFirst + mCount; }
  const T* begin() const { return mFirst; }
  const T* end() const { return mFirst + mCount; }

  // Makes room for at least `needed` elements (the growth rule above); never shrinks the block.
  void Reserve(size_t needed) {
    if (needed <= mCapacity) return;
    size_t grown = mCount + mCount / 2 + 16;
    if (grown < mCount) grown = needed;  // wrapped: take what is needed
    const size_t capacity = grown > needed ? grown : needed;
    if (capacity > SIZE_MAX / sizeof(T)) throw std::length_error("CBaseAlignedArray: too many elements");
    void* raw = ::operator new(capacity * sizeof(T), std::align_val_t(Align));
    T* first = static_cast<T*>(raw);
    for (size_t i = 0; i < mCount; ++i) {
      new (first + i) T(std::move(mFirst[i]));
      mFirst[i].~T();
    }
    if (mRaw) ::operator delete(mRaw, std::align_val_t(Align));
    mRaw = raw;
    mFirst = first;
    mCapacity = capacity;
  }

  // New elements are zero; dropped ones are destroyed (inner arrays freed).
  void SetCount(size_t count) {
    if (count > mCount) {
      Reserve(count);
      for (size_t i = mCount; i < count; ++i) new (mFirst + i) T();
    } else {
      for (size_t i = count; i < mCount; ++i) mFirst[i].~T();
    }
    mCount = count;
  }

  T& Add(const T& value) {
    if (mCount == mCapacity) {
      T copy(value);  // value may live inside the block about to move
      Reserve(mCount + 1);
      return *new (mFirst + mCount++) T(std::move(copy));
    }
    return *new (mFirst + mCount++) T(value);
  }

  // Destroys every element and frees the block.
  void Free() {
    SetCount(0);
    if (mRaw) ::operator delete(mRaw, std::align_val_t(Align));
    mRaw = nullptr;
    mFirst = nullptr;
    mCapacity = 0;
  }

 private:
  void* mRaw = nullptr;
  T* mFirst = nullptr;
  size_t mCount = 0;
  size_t mCapacity = 0;
};
