#include "code_shared/base/CBaseSmallObject.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "code_shared/base/CBaseSingleton.h"
#include "platform/win32/WinKernel.h"

// --- Chunk -----------------------------------------------------------------------------------------

bool CBaseAllocatorChunk::Init(uint32_t blockSize, uint8_t blocks) {
  m_data = static_cast<uint8_t*>(
      Win32::AlignedMalloc(static_cast<size_t>(blockSize) * blocks, CBaseSmallObjectAllocator::kHeapAlignment));
  if (!m_data) return false;
  m_firstAvailable = 0;
  m_available = blocks;
  uint8_t* p = m_data;
  for (uint8_t i = 0; i != blocks; p += blockSize) *p = ++i;
  return true;
}

void CBaseAllocatorChunk::Release() {
  Win32::AlignedFree(m_data);
  m_data = nullptr;
}

void* CBaseAllocatorChunk::Allocate(uint32_t blockSize) {
  if (!m_available) return nullptr;
  uint8_t* block = m_data + static_cast<size_t>(m_firstAvailable) * blockSize;
  m_firstAvailable = *block;
  --m_available;
  return block;
}

void CBaseAllocatorChunk::Deallocate(void* block, uint32_t blockSize) {
  auto* p = static_cast<uint8_t*>(block);
  *p = m_firstAvailable;
  m_firstAvailable = static_cast<uint8_t>((p - m_data) / blockSize);
  ++m_available;
}

// --- One size class --------------------------------------------------------------------------------

CBaseFixedAllocator::~CBaseFixedAllocator() {
  for (CBaseAllocatorChunk& chunk : m_chunks) chunk.Release();
}

void CBaseFixedAllocator::Initialize(uint32_t blockSize, uint32_t chunkSize) {
  m_blockSize = blockSize;
  m_numBlocks = static_cast<uint8_t>(std::clamp<uint32_t>(chunkSize / blockSize, 8, 255));
}

void* CBaseFixedAllocator::Allocate() {
  if (!m_allocChunk || m_allocChunk->m_available == 0) {
    if (m_emptyChunk) {
      m_allocChunk = m_emptyChunk;
      m_emptyChunk = nullptr;
    } else {
      auto it = std::find_if(m_chunks.begin(), m_chunks.end(),
                             [](const CBaseAllocatorChunk& c) { return c.m_available > 0; });
      if (it != m_chunks.end()) {
        m_allocChunk = &*it;
      } else {
        CBaseAllocatorChunk chunk;
        if (!chunk.Init(m_blockSize, m_numBlocks)) return nullptr;
        if (m_chunks.size() == m_chunks.capacity()) {
          m_chunks.reserve(m_chunks.empty() ? 8 : m_chunks.size() * 2);
        }
        m_chunks.push_back(chunk);
        m_allocChunk = &m_chunks.back();
        m_deallocChunk = &m_chunks.back();
      }
    }
  } else if (m_allocChunk == m_emptyChunk) {
    m_emptyChunk = nullptr;
  }
  return m_allocChunk->Allocate(m_blockSize);
}

// Searches outwards from the chunk that took the last block back: frees in allocation order stay cheap.
CBaseAllocatorChunk* CBaseFixedAllocator::FindOwner(const void* block) {
  if (m_chunks.empty() || !m_deallocChunk) return nullptr;
  const uint32_t chunkLength = m_numBlocks * m_blockSize;
  CBaseAllocatorChunk* lo = m_deallocChunk;
  CBaseAllocatorChunk* hi = m_deallocChunk + 1;
  CBaseAllocatorChunk* const loBound = &m_chunks.front();
  CBaseAllocatorChunk* const hiBound = &m_chunks.back() + 1;
  if (hi == hiBound) hi = nullptr;
  for (;;) {
    if (lo) {
      if (lo->Contains(block, chunkLength)) return lo;
      lo = lo == loBound ? nullptr : lo - 1;
    }
    if (hi) {
      if (hi->Contains(block, chunkLength)) return hi;
      if (++hi == hiBound) hi = nullptr;
    }
    if (!lo && !hi) return nullptr;
  }
}

bool CBaseFixedAllocator::Deallocate(void* block) {
  CBaseAllocatorChunk* owner = FindOwner(block);
  if (!owner) return false;
  // A pointer into the middle of a block, or a block of a chunk that is already all free, would corrupt
  // the free list: leave it alone like a foreign one.
  const auto offset = static_cast<size_t>(static_cast<uint8_t*>(block) - owner->m_data);
  if (offset % m_blockSize != 0 || owner->m_available == m_numBlocks) return false;
  m_deallocChunk = owner;
  DoDeallocate(block);
  return true;
}

void CBaseFixedAllocator::DoDeallocate(void* block) {
  m_deallocChunk->Deallocate(block, m_blockSize);
  if (m_deallocChunk->m_available != m_numBlocks) return;
  // Keep at most one completely free chunk per size class.
  if (m_emptyChunk) {
    CBaseAllocatorChunk* last = &m_chunks.back();
    if (last == m_deallocChunk) {
      m_deallocChunk = m_emptyChunk;
    } else if (last != m_emptyChunk) {
      std::swap(*m_emptyChunk, *last);
    }
    last->Release();
    m_chunks.pop_back();
    if (m_allocChunk == last || m_allocChunk->m_available == 0) m_allocChunk = m_deallocChunk;
  }
  m_emptyChunk = m_deallocChunk;
}

// --- The pool --------------------------------------------------------------------------------------

namespace {
// Null before the first use and again after the exit-time destruction.
std::atomic<CBaseSmallObjectAllocator*> g_pool{nullptr};
}  // namespace

CBaseSmallObjectAllocator::CBaseSmallObjectAllocator() {
  for (uint32_t i = 0; i < kSizeClasses; ++i) m_pool[i].Initialize((i + 1) * kObjectAlignSize, kChunkSize);
}

CBaseSmallObjectAllocator::~CBaseSmallObjectAllocator() = default;

CBaseSmallObjectAllocator& CBaseSmallObjectAllocator::Instance() {
  CBaseSmallObjectAllocator* pool = g_pool.load(std::memory_order_acquire);
  if (pool) return *pool;
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  pool = g_pool.load(std::memory_order_relaxed);
  if (!pool) {
    pool = new CBaseSmallObjectAllocator;
    g_pool.store(pool, std::memory_order_release);
    CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(&DestroyPool);
  }
  return *pool;
}

void CBaseSmallObjectAllocator::DestroyPool() {
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  delete g_pool.exchange(nullptr);
}

void* CBaseSmallObjectAllocator::Allocate(size_t size) {
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  return AllocateUnlocked(size);
}

void CBaseSmallObjectAllocator::Deallocate(void* block, size_t size) {
  if (!block) return;
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  DeallocateUnlocked(block, size);
}

void* CBaseSmallObjectAllocator::AllocateUnlocked(size_t size) {
  if (size > kMaxObjectSize) return Win32::AlignedMalloc(size, kHeapAlignment);
  return m_pool[SizeClassOf(size)].Allocate();
}

void CBaseSmallObjectAllocator::DeallocateUnlocked(void* block, size_t size) {
  if (!block) return;
  if (size > kMaxObjectSize) {
    Win32::AlignedFree(block);
    return;
  }
  m_pool[SizeClassOf(size)].Deallocate(block);
}

// --- Class-level operators -------------------------------------------------------------------------

void* CBaseSmallObjectBase::operator new(size_t size) {
  void* block = CBaseSmallObjectAllocator::Instance().Allocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void CBaseSmallObjectBase::operator delete(void* block, size_t size) noexcept {
  CBaseSmallObjectAllocator::Instance().Deallocate(block, size);
}
