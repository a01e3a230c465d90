/*
 * Serves small blocks by cutting chunks of memory into equal pieces, with one allocator per block
 * size. The inline paths in the header handle the chunk used last; the functions here take over
 * when that chunk is full, does not hold the freed block, or has just become wholly free. Each
 * size class keeps raw pointers into its chunk vector and an address-sorted index of chunk
 * positions, and both must be kept in step whenever chunks are added, moved or removed.
 */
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
  // Links the free list: block 0 holds 1, block 1 holds 2, and so on. The last one holds the block
  // count, which is no valid index but is not followed, because m_available reaches 0 first.
  for (uint8_t i = 0; i != blocks; p += blockSize) *p = ++i;
  return true;
}

// A chunk has no destructor that frees its memory, so the vector can copy chunks without losing
// it; the owner must release explicitly.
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
  // The count must fit the 8-bit block indexes: 4-byte blocks would give 4096 and are cut to 255,
  // while 256-byte blocks give 64.
  m_numBlocks = static_cast<uint8_t>(std::clamp<uint32_t>(chunkSize / blockSize, 8, 255));
  m_chunkLength = m_numBlocks * blockSize;
  // Rounded up so that the multiply and shift in DeallocateInChunk gives whole quotients: for
  // 12-byte blocks it is 357913942, and offset 24 yields 8589934608 >> 32 = 2.
  m_reciprocal = static_cast<uint32_t>(((uint64_t{1} << 32) + blockSize - 1) / blockSize);
}

void* CBaseFixedAllocator::AllocateFromOtherChunk() {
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
      // Growth may move the vector's storage and leave chunk pointers dangling. m_allocChunk and
      // m_deallocChunk are set anew below, m_emptyChunk is null on this path, and the index holds
      // positions, which stay valid.
      if (m_chunks.size() == m_chunks.capacity()) {
        m_chunks.reserve(m_chunks.empty() ? 8 : m_chunks.size() * 2);
      }
      m_chunks.push_back(chunk);
      IndexInsert(reinterpret_cast<uintptr_t>(chunk.m_data), static_cast<uint32_t>(m_chunks.size() - 1));
      m_allocChunk = &m_chunks.back();
      m_deallocChunk = &m_chunks.back();
    }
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

// The chunk used last was tried inline; its neighbours next, so frees that follow the allocation order
// stay cheap; then the one chunk whose range holds the block, by address.
CBaseAllocatorChunk* CBaseFixedAllocator::FindOwner(const void* block) {
  if (m_chunks.empty() || !m_deallocChunk) return nullptr;
  const uint32_t chunkLength = m_chunkLength;
  CBaseAllocatorChunk* const next = m_deallocChunk + 1;
  if (next != m_chunks.data() + m_chunks.size() && next->Contains(block, chunkLength)) return next;
  if (m_deallocChunk != m_chunks.data() && (m_deallocChunk - 1)->Contains(block, chunkLength)) {
    return m_deallocChunk - 1;
  }
  // The last chunk starting at or below the block, by a search without branches: shuffled frees make
  // every comparison a coin toss, which a branching search pays for in mispredictions.
  const auto address = reinterpret_cast<uintptr_t>(block);
  const IndexEntry* base = m_index.data();
  size_t n = m_index.size();
  if (n == 0) return nullptr;
  while (n > 1) {
    const size_t half = n / 2;
    base = base[half].data <= address ? base + half : base;
    n -= half;
  }
  if (base->data > address) return nullptr;
  CBaseAllocatorChunk* chunk = &m_chunks[base->chunk];
  // Other memory may lie between chunks, so the nearest start below the block does not prove
  // ownership.
  return chunk->Contains(block, chunkLength) ? chunk : nullptr;
}

bool CBaseFixedAllocator::DeallocateInOtherChunk(void* block) {
  CBaseAllocatorChunk* owner = FindOwner(block);
  if (!owner) return false;
  return DeallocateInChunk(owner, block, static_cast<uint32_t>(static_cast<uint8_t*>(block) - owner->m_data));
}

// DeallocateInChunk has already made m_deallocChunk the chunk that just became free. If an older
// spare exists, one of the two is released, and it must sit last so that pop_back leaves the other
// positions unchanged.
void CBaseFixedAllocator::OnChunkEmptied() {
  // Keep at most one completely free chunk per size class.
  if (m_emptyChunk) {
    CBaseAllocatorChunk* last = &m_chunks.back();
    if (last == m_deallocChunk) {
      m_deallocChunk = m_emptyChunk;
    } else if (last != m_emptyChunk) {
      // The older spare trades places with the last chunk, whose contents now sit at a new
      // position, so its index entry has to follow.
      std::swap(*m_emptyChunk, *last);
      FindIndex(reinterpret_cast<uintptr_t>(m_emptyChunk->m_data))->chunk =
          static_cast<uint32_t>(m_emptyChunk - m_chunks.data());
    }
    // The entry is found by m_data, which Release clears, so it goes first.
    IndexErase(reinterpret_cast<uintptr_t>(last->m_data));
    last->Release();
    m_chunks.pop_back();
    // The allocation chunk may have been removed or moved, or its slot may now hold a full one;
    // m_deallocChunk is wholly free here and can serve the next request.
    if (m_allocChunk == last || m_allocChunk->m_available == 0) m_allocChunk = m_deallocChunk;
  }
  m_emptyChunk = m_deallocChunk;
}

// --- The pool --------------------------------------------------------------------------------------

CBaseSmallObjectAllocator::CBaseSmallObjectAllocator() : m_lock(CBaseClassLevelLockable::GetLock()) {
  for (uint32_t i = 0; i < kSizeClasses; ++i) m_pool[i].Initialize((i + 1) * kObjectAlignSize, kChunkSize);
}

CBaseSmallObjectAllocator::~CBaseSmallObjectAllocator() = default;

// Checked once before the lock (inline in Instance) and once after taking it.
CBaseSmallObjectAllocator& CBaseSmallObjectAllocator::CreateInstance() {
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  CBaseSmallObjectAllocator* pool = s_instance.load(std::memory_order_relaxed);
  if (!pool) {
    pool = new CBaseSmallObjectAllocator;
    // Release pairs with the acquire load in Instance, so a thread that sees the pointer without
    // the lock also sees the constructed pool.
    s_instance.store(pool, std::memory_order_release);
    CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(&DestroyPool);
  }
  return *pool;
}

void CBaseSmallObjectAllocator::DestroyPool() {
  CBaseScopedLock lock(CBaseClassLevelLockable::GetLock());
  delete s_instance.exchange(nullptr);
}

void* CBaseSmallObjectAllocator::AllocateLarge(size_t size) {
  return Win32::AlignedMalloc(size, kHeapAlignment);
}

void CBaseSmallObjectAllocator::DeallocateLarge(void* block) { Win32::AlignedFree(block); }
