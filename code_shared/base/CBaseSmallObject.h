// The process-wide small-object pool: requests of up to 256 bytes are carved from fixed-size blocks in
// 16384-byte chunks, larger ones go to the aligned heap; one class-level lock guards it. Classes derived
// from CBaseSmallObject (or CBaseSmallValueObject, without virtual operations) allocate from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"

// The pool's blocks carry no header: a block's first byte, while free, holds the index of the next one.
struct CBaseAllocatorChunk {
  // Takes blocks x blockSize bytes from the heap, block area on a 16-byte boundary. False when it fails.
  bool Init(uint32_t blockSize, uint8_t blocks);
  void Release();
  void* Allocate(uint32_t blockSize) {
    if (!m_available) return nullptr;
    uint8_t* block = m_data + static_cast<size_t>(m_firstAvailable) * blockSize;
    m_firstAvailable = *block;
    --m_available;
    return block;
  }
  void Deallocate(void* block, uint32_t blockSize) {
    auto* p = static_cast<uint8_t*>(block);
    *p = m_firstAvailable;
    m_firstAvailable = static_cast<uint8_t>(static_cast<size_t>(p - m_data) / blockSize);
    ++m_available;
  }
  bool Contains(const void* block, uint32_t chunkLength) const {
    const auto* p = static_cast<const uint8_t*>(block);
    return m_data && p >= m_data && p < m_data + chunkLength;
  }

  uint8_t* m_data = nullptr;
  uint8_t m_firstAvailable = 0;
  uint8_t m_available = 0;
};

// One size class: blocks of one size in chunks, with at most one completely free (spare) chunk.
// Allocate and Deallocate serve the common case inline (a block of the chunk used last); everything
// else goes to the out-of-line forms.
class CBaseFixedAllocator {
 public:
  CBaseFixedAllocator() = default;
  ~CBaseFixedAllocator();
  CBaseFixedAllocator(const CBaseFixedAllocator&) = delete;
  CBaseFixedAllocator& operator=(const CBaseFixedAllocator&) = delete;

  void Initialize(uint32_t blockSize, uint32_t chunkSize);
  void* Allocate() {
    CBaseAllocatorChunk* const chunk = m_allocChunk;
    if (!chunk || chunk->m_available == 0) return AllocateFromOtherChunk();
    if (chunk == m_emptyChunk) m_emptyChunk = nullptr;
    return chunk->Allocate(m_blockSize);
  }
  // False when no chunk of this class owns the block (it is then left alone).
  bool Deallocate(void* block) {
    CBaseAllocatorChunk* const chunk = m_deallocChunk;
    if (!chunk) return false;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(chunk->m_data);
    if (offset >= m_chunkLength) return DeallocateInOtherChunk(block);
    return DeallocateInChunk(chunk, block, static_cast<uint32_t>(offset));
  }

  uint32_t GetBlockSize() const { return m_blockSize; }
  uint8_t GetBlocksPerChunk() const { return m_numBlocks; }
  size_t GetChunkCount() const { return m_chunks.size(); }
  const CBaseAllocatorChunk* GetSpareChunk() const { return m_emptyChunk; }
  const CBaseAllocatorChunk* GetChunk(size_t index) const { return &m_chunks[index]; }

 private:
  void* AllocateFromOtherChunk();
  bool DeallocateInOtherChunk(void* block);
  bool DeallocateInChunk(CBaseAllocatorChunk* owner, void* block, uint32_t offset) {
    // Offset / block size without a division: exact for every offset inside a chunk.
    const auto index = static_cast<uint32_t>((static_cast<uint64_t>(offset) * m_reciprocal) >> 32);
    // A pointer into the middle of a block, or a block of a chunk that is already all free, would
    // corrupt the free list: leave it alone like a foreign one.
    if (index * m_blockSize != offset || owner->m_available == m_numBlocks) return false;
    m_deallocChunk = owner;
    *static_cast<uint8_t*>(block) = owner->m_firstAvailable;
    owner->m_firstAvailable = static_cast<uint8_t>(index);
    if (++owner->m_available == m_numBlocks) OnChunkEmptied();
    return true;
  }
  void OnChunkEmptied();
  CBaseAllocatorChunk* FindOwner(const void* block);
  // The chunks' memory by address, so that a free far from the last one needs no walk over the chunks.
  struct IndexEntry {
    uintptr_t data;
    uint32_t chunk;
  };
  IndexEntry* FindIndex(uintptr_t data);
  void IndexInsert(uintptr_t data, uint32_t chunk);
  void IndexErase(uintptr_t data);

  // What every call reads comes first, on one cache line.
  CBaseAllocatorChunk* m_allocChunk = nullptr;
  CBaseAllocatorChunk* m_deallocChunk = nullptr;
  CBaseAllocatorChunk* m_emptyChunk = nullptr;
  uint32_t m_blockSize = 0;
  uint32_t m_chunkLength = 0;  // blocks per chunk x block size
  uint32_t m_reciprocal = 0;   // 2^32 / block size, rounded up
  uint8_t m_numBlocks = 0;
  std::vector<CBaseAllocatorChunk> m_chunks;
  std::vector<IndexEntry> m_index;  // sorted by data
};

class CBaseSmallObjectAllocator {
 public:
  static constexpr uint32_t kChunkSize = 16384;
  static constexpr uint32_t kMaxObjectSize = 256;
  static constexpr uint32_t kObjectAlignSize = 4;
  static constexpr uint32_t kSizeClasses = kMaxObjectSize / kObjectAlignSize;
  // Alignment of chunk block areas and of the larger requests from the heap: on 64-bit, blocks whose
  // size is a multiple of 8 (or 16) must land on such a boundary.
  static constexpr uint32_t kHeapAlignment = 16;

  // The process-wide pool, created on first use; its destruction is scheduled for process exit, and a
  // call after that builds a fresh pool.
  static CBaseSmallObjectAllocator& Instance() {
    CBaseSmallObjectAllocator* pool = s_instance.load(std::memory_order_acquire);
    return pool ? *pool : CreateInstance();
  }

  CBaseSmallObjectAllocator();
  ~CBaseSmallObjectAllocator();
  CBaseSmallObjectAllocator(const CBaseSmallObjectAllocator&) = delete;
  CBaseSmallObjectAllocator& operator=(const CBaseSmallObjectAllocator&) = delete;

  // Under the class-level lock. Null only when the heap is exhausted. Larger requests go to the heap,
  // which guards itself, without the pool's lock.
  void* Allocate(size_t size) {
    if (size > kMaxObjectSize) return AllocateLarge(size);
    CBaseScopedLock lock(m_lock);
    return m_pool[SizeClassOf(size)].Allocate();
  }
  // size must be the size given to Allocate; null is ignored, and so is a block no chunk owns.
  void Deallocate(void* block, size_t size) {
    if (!block) return;
    if (size > kMaxObjectSize) return DeallocateLarge(block);
    CBaseScopedLock lock(m_lock);
    m_pool[SizeClassOf(size)].Deallocate(block);
  }
  // For callers that already hold CBaseClassLevelLockable::GetLock().
  void* AllocateUnlocked(size_t size) {
    if (size > kMaxObjectSize) return AllocateLarge(size);
    return m_pool[SizeClassOf(size)].Allocate();
  }
  void DeallocateUnlocked(void* block, size_t size) {
    if (!block) return;
    if (size > kMaxObjectSize) return DeallocateLarge(block);
    m_pool[SizeClassOf(size)].Deallocate(block);
  }

  static uint32_t SizeClassOf(size_t size) {
    return static_cast<uint32_t>(((size < 1 ? 1 : size) + kObjectAlignSize - 1) / kObjectAlignSize - 1);
  }
  const CBaseFixedAllocator& GetSizeClass(uint32_t index) const { return m_pool[index]; }

 private:
  static CBaseSmallObjectAllocator& CreateInstance();
  static void DestroyPool();
  static void* AllocateLarge(size_t size);
  static void DeallocateLarge(void* block);

  // Null before the first use and again after the exit-time destruction.
  static inline std::atomic<CBaseSmallObjectAllocator*> s_instance{nullptr};

  // The class-level lock, looked up once: it outlives every pool.
  CBaseCriticalSection& m_lock;
  CBaseFixedAllocator m_pool[kSizeClasses];
};

// Class-level allocation through the pool. The pool keeps no sizes, so objects must be deleted through
// their own type or a virtual destructor. Inline, so that a class's size picks its size class at
// compile time.
class CBaseSmallObjectBase {
 public:
  static void* operator new(size_t size) {
    void* block = CBaseSmallObjectAllocator::Instance().Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
  }
  static void operator delete(void* block, size_t size) noexcept {
    CBaseSmallObjectAllocator::Instance().Deallocate(block, size);
  }
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
};

class CBaseSmallObject : public CBaseSmallObjectBase {
 public:
  virtual ~CBaseSmallObject() = default;
};

// For classes without virtual operations.
class CBaseSmallValueObject : public CBaseSmallObjectBase {};
