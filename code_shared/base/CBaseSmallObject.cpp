#include "code_shared/base/CBaseSmallObject.h"

#include <algorithm>
#include <utility>

#include "code_shared/base/CBaseSingleton.h"
#include "platform/win32/WinKernel.h"

// --- Chunk -----------------------------------------------------------------------------------------

bool CBaseAllocatorChunk::Init(uint32_t blockSize, uint8_t blocks) {
  m_data = static_cast<uint8_t*>(Win32::AlignedMalloc(static_cast<size_t>(blockSize) * blocks,
                                                      CBaseSmallObjectAllocator::kHeapAlignment));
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
        IndexInsert(reinterpret_cast<uintptr_t>(chunk.m_data), static_cast<uint32_t>(m_chunks.size() - 1));
        m_allocChunk = &m_chunks.back();
        m_deallocChunk = &m_chunks.back();
      }
    }
  } else if (m_allocChunk == m_emptyChunk) {
    m_emptyChunk = nullptr;
  }
  return m_allocChunk->Allocate(m_blockSize);
}

CBaseFixedAllocator::IndexEntry* CBaseFixedAllocator::FindIndex(uintptr_t data) {
  auto it = std::lower_bound(m_index.begin(), m_index.end(), data,
                             [](const IndexEntry& e, uintptr_t d) { return e.data < d; });
  return it != m_index.end() && it->data == data ? &*it : nullptr;
}

void CBaseFixedAllocator::IndexInsert(uintptr_t data, uint32_t chunk) {
  auto it = std::lower_bound(m_index.begin(), m_index.end(), data,
                             [](const IndexEntry& e, uintptr_t d) { return e.data < d; });
  m_index.insert(it, IndexEntry{data, chunk});
}

void CBaseFixedAllocator::IndexErase(uintptr_t data) {
  if (IndexEntry* e = FindIndex(data)) m_index.erase(m_index.begin() + (e - m_index.data()));
}

// The chunk used last and its neighbours first, so frees that follow the allocation order stay cheap;
// then the one chunk whose range holds the block, by address.
CBaseAllocatorChunk* CBaseFixedAllocator::FindOwner(const void* block) {
  if (m_chunks.empty() || !m_deallocChunk) return nullptr;
  const uint32_t chunkLength = m_numBlocks * m_blockSize;
  if (m_deallocChunk->Contains(block, chunkLength)) return m_deallocChunk;
  CBaseAllocatorChunk* const next = m_deallocChunk + 1;
  if (next != m_chunks.data() + m_chunks.size() && next->Contains(block, chunkLength)) return next;
  if (m_deallocChunk != m_chunks.data() && (m_deallocChunk - 1)->Contains(block, chunkLength)) {
    return m_deallocChunk - 1;
  }
  const auto address = reinterpret_cast<uintptr_t>(block);
  auto it = std::upper_bound(m_index.begin(), m_index.end(), address,
                             [](uintptr_t a, const IndexEntry& e) { return a < e.data; });
  if (it == m_index.begin()) return nullptr;
  CBaseAllocatorChunk* chunk = &m_chunks[(it - 1)->chunk];
  return chunk->Contains(block, chunkLength) ? chunk : nullptr;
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
      FindIndex(reinterpret_cast<uintptr_t>(m_emptyChunk->m_data))->chunk =
          static_cast<uint32_t>(m_emptyChunk - m_chunks.data());
    }
    IndexErase(reinterpret_cast<uintptr_t>(last->m_data));
    last->Release();
    m_chunks.pop_back();
    if (m_allocChunk == last || m_allocChunk->m_available == 0) m_allocChunk = m_deallocChunk;
  }
  m_emptyChunk = m_deallocChunk;
}

// --- The pool --------------------------------------------------------------------------------------

CBaseSmallObjectAllocator::CBaseSmallObjectAllocator() {
  for (uint32_t i = 0; i < kSizeClasses; ++i) m_pool[i].Initialize((i + 1) * kObjectAlignSize, kChunkSize);
}

CBaseSmallObjectAllocator::~CBaseSmallObjectAllocator() = default;

// Checked once before the lock (inline in Instance) and once after taking it.
CBaseSmallObjectAllocator& CBaseSmallObjectAllocator::CreateInstance() {
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  CBaseSmallObjectAllocator* pool = s_instance.load(std::memory_order_relaxed);
  if (!pool) {
    pool = new CBaseSmallObjectAllocator;
    s_instance.store(pool, std::memory_order_release);
    CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(&DestroyPool);
  }
  return *pool;
}

void CBaseSmallObjectAllocator::DestroyPool() {
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  delete s_instance.exchange(nullptr);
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
