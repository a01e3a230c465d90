/*
 * Tests the small-object pool from its size classes up to the classes and STL containers built on
 * it. A request is rounded up to a class of 4-byte steps, which hands out blocks from chunks;
 * sizes above 256 go to the heap. Freeing needs the size again, because it selects the class that
 * is searched for the block. A class keeps at most one wholly free chunk as a spare, and the tests
 * watch chunk counts and fill patterns to see that live blocks survive.
 */
#include "code_shared/base/CBaseSmallObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "code_shared/base/CBaseSingleton.h"
#include "code_shared/base/CBaseStlAllocator.h"
#include "platform/win32/WinCrt.h"

namespace {

using Pool = CBaseSmallObjectAllocator;

// Sums the chunks over the size classes; a block served by the heap adds nothing, which is how the
// tests tell the two ways apart.
size_t TotalChunks(const Pool& pool) {
  size_t n = 0;
  for (uint32_t i = 0; i < Pool::kSizeClasses; ++i) n += pool.GetSizeClass(i).GetChunkCount();
  return n;
}

TEST(SmallObjectPoolTest, SizeClassesAndBlocksPerChunk) {
  // The expected counts fit 16384 bytes divided by the block size, with at most 255 blocks: 65
  // rounds up to 68 and gives 240, while 64 would give 256 and is held to 255. Size 0 shares the
  // 4-byte class.
  struct Case {
    size_t size;
    uint32_t blockSize;
    int blocksPerChunk;
  } cases[] = {{0, 4, 255},   {1, 4, 255},    {4, 4, 255},    {5, 8, 255},   {64, 64, 255},
               {65, 68, 240}, {200, 200, 81}, {255, 256, 64}, {256, 256, 64}};
  for (const Case& c : cases) {
    Pool pool;
    const CBaseFixedAllocator& sizeClass = pool.GetSizeClass(Pool::SizeClassOf(c.size));
    EXPECT_EQ(sizeClass.GetBlockSize(), c.blockSize) << c.size;
    EXPECT_EQ(sizeClass.GetBlocksPerChunk(), c.blocksPerChunk) << c.size;
    void* block = pool.Allocate(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sizeClass.GetChunkCount(), 1u) << c.size;
    EXPECT_EQ(TotalChunks(pool), 1u);
    pool.Deallocate(block, c.size);
  }
  Pool pool;
  // One byte above the largest class, so no chunk may appear.
  void* big = pool.Allocate(257);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(TotalChunks(pool), 0u);
  std::memset(big, 0xAB, 257);
  pool.Deallocate(big, 257);  // through the heap: ASan would report a mismatch
  pool.Deallocate(nullptr, 8);
}

TEST(SmallObjectPoolTest, SecondChunkAtThe256thBlockAndSpareReuse) {
  Pool pool;
  const CBaseFixedAllocator& four = pool.GetSizeClass(0);
  std::vector<void*> blocks;
  for (int i = 0; i < 255; ++i) blocks.push_back(pool.Allocate(4));
  EXPECT_EQ(four.GetChunkCount(), 1u);
  // Size 3 rounds up to 4 and lands in the same class. The first chunk is full, so blocks[255]
  // opens the second.
  for (int i = 0; i < 255; ++i) blocks.push_back(pool.Allocate(3));
  EXPECT_EQ(four.GetChunkCount(), 2u);
  EXPECT_TRUE(four.GetChunk(1)->Contains(blocks[255], 255 * 4));
  // All blocks distinct.
  std::vector<void*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

  // Freeing both chunks keeps one as the spare and frees the other.
  for (void* b : blocks) pool.Deallocate(b, 4);
  ASSERT_EQ(four.GetChunkCount(), 1u);
  const CBaseAllocatorChunk* spare = four.GetSpareChunk();
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare->m_available, 255);
  // The spare is used before a new chunk is made. With one block taken it is no longer wholly
  // free, so there is no spare until that block returns.
  void* again = pool.Allocate(4);
  EXPECT_EQ(four.GetChunkCount(), 1u);
  EXPECT_TRUE(four.GetChunk(0)->Contains(again, 255 * 4));
  EXPECT_EQ(four.GetSpareChunk(), nullptr);
  pool.Deallocate(again, 4);
}

TEST(SmallObjectPoolTest, SpareSwapWithLastChunkKeepsEveryLiveBlock) {
  // Three chunks; empty the first, then the second: the last chunk's contents must survive the swap.
  Pool pool;
  const CBaseFixedAllocator& sixteen = pool.GetSizeClass(Pool::SizeClassOf(16));
  std::vector<uint8_t*> blocks;
  for (int i = 0; i < 3 * 255; ++i) {
    auto* b = static_cast<uint8_t*>(pool.Allocate(16));
    // The pattern is the block's index modulo 256, so neighbours differ and a block overwritten by
    // another shows up.
    std::memset(b, i & 0xFF, 16);
    blocks.push_back(b);
  }
  ASSERT_EQ(sixteen.GetChunkCount(), 3u);
  for (int i = 0; i < 2 * 255; ++i) pool.Deallocate(blocks[i], 16);
  // The first emptied chunk became the spare; when the second emptied, one of them was released.
  // What remains is a spare and the full third chunk.
  EXPECT_EQ(sixteen.GetChunkCount(), 2u);
  EXPECT_NE(sixteen.GetSpareChunk(), nullptr);
  for (int i = 2 * 255; i < 3 * 255; ++i) {
    for (int k = 0; k < 16; ++k) ASSERT_EQ(blocks[i][k], i & 0xFF);
    pool.Deallocate(blocks[i], 16);
  }
  EXPECT_EQ(sixteen.GetChunkCount(), 1u);
}

TEST(SmallObjectPoolTest, ForeignAndMisplacedPointersChangeNothing) {
  Pool pool;
  auto* a = static_cast<uint8_t*>(pool.Allocate(16));
  auto* b = static_cast<uint8_t*>(pool.Allocate(16));
  const CBaseFixedAllocator& sixteen = pool.GetSizeClass(Pool::SizeClassOf(16));
  const uint8_t freeBefore = sixteen.GetChunk(0)->m_available;
  int onStack = 0;
  void* onHeap = ::operator new(16);
  // The last two lie inside the chunk but not at the start of a 16-byte block, so being within its
  // range is not enough for a pointer to be accepted.
  void* foreign[] = {&onStack, onHeap, a + 1, a + 8};
  for (void* p : foreign) pool.Deallocate(p, 16);
  pool.Deallocate(a, 64);  // a size of another class searches the wrong class
  EXPECT_EQ(sixteen.GetChunk(0)->m_available, freeBefore);
  ::operator delete(onHeap);
  pool.Deallocate(a, 16);
  pool.Deallocate(b, 16);
  EXPECT_EQ(sixteen.GetChunk(0)->m_available, 255);
  pool.Deallocate(b, 16);  // the chunk is all free: a second free is ignored
  EXPECT_EQ(sixteen.GetChunk(0)->m_available, 255);
}

// Random sizes freed in shuffled order: no block may overlap another (the fill patterns stay intact).
TEST(SmallObjectPoolTest, ShuffledFreesKeepBlocksApart) {
  Pool pool;
  // A fixed seed makes the sizes, fills and shuffles repeat from run to run.
  Win32::srand(7);
  struct Live {
    uint8_t* p;
    size_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 3000; ++i) {
      // Sizes run from 0 to 299, so the mix covers both pooled blocks and those above 256 from the
      // heap.
      const size_t size = static_cast<size_t>(Win32::rand() % 300);
      const auto fill = static_cast<uint8_t>(Win32::rand());
      auto* p = static_cast<uint8_t*>(pool.Allocate(size));
      ASSERT_NE(p, nullptr);
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    }
    for (size_t i = live.size(); i > 1; --i)
      std::swap(live[i - 1], live[static_cast<size_t>(Win32::rand()) % i]);
    // A third stays alive into the next round, so new blocks are placed among old ones: 3000
    // leaves 1000, and the next round starts freeing from 4000.
    const size_t keep = live.size() / 3;
    for (size_t i = keep; i < live.size(); ++i) {
      for (size_t k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].p[k], live[i].fill);
      pool.Deallocate(live[i].p, live[i].size);
    }
    live.resize(keep);
  }
  for (const Live& l : live) pool.Deallocate(l.p, l.size);
  // With nothing left in use, a class may keep its spare chunk but no more.
  for (uint32_t i = 0; i < Pool::kSizeClasses; ++i) EXPECT_LE(pool.GetSizeClass(i).GetChunkCount(), 1u);
}

// Pooled objects holding pointers and doubles: UBSan's alignment check aborts on a misaligned access.
template <size_t Pad>
struct CPooled : CBaseSmallObject {
  double value = 1.5;
  // Holds the object's own address, so an overwritten object is noticed later.
  void* self = this;
  char pad[Pad] = {};
};
struct CPooledValue : CBaseSmallValueObject {
  double a = 2.0, b = 3.0;
};

template <size_t Pad>
void CheckPooled() {
  std::vector<CPooled<Pad>*> objects;
  // A chunk holds at most 255 blocks, so 300 objects also cover alignment in a second chunk.
  for (int i = 0; i < 300; ++i) objects.push_back(new CPooled<Pad>);
  for (CPooled<Pad>* o : objects) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % alignof(CPooled<Pad>), 0u) << sizeof(CPooled<Pad>);
    EXPECT_EQ(o->value, 1.5);
    EXPECT_EQ(o->self, o);
    // The virtual destructor makes delete pass the full object's size, not the base's, and that
    // size finds the right class.
    delete static_cast<CBaseSmallObject*>(o);  // sized delete through the virtual destructor
  }
}

TEST(SmallObjectPoolTest, BlocksAreAlignedForWhatTheyHold) {
  CheckPooled<1>();
  CheckPooled<13>();
  CheckPooled<100>();
  CheckPooled<230>();
  auto* v = new CPooledValue;
  EXPECT_EQ(v->a + v->b, 5.0);
  delete v;
  Pool pool;
  for (size_t size = 1; size <= 256; ++size) {
    const uint32_t blockSize = (static_cast<uint32_t>(size) + 3) & ~3u;
    // The lowest set bit of the block size is the alignment to expect, up to 16: 20 gives 4, 24
    // gives 8, 48 gives 16, and 256 is held to 16.
    const uint32_t expect = std::min<uint32_t>(blockSize & (~blockSize + 1), 16);
    for (int i = 0; i < 3; ++i) {
      void* p = pool.Allocate(size);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % expect, 0u) << size;
    }
  }
}

TEST(SmallObjectPoolTest, StlAllocatorAndThreadsShareThePool) {
  using String = std::basic_string<char, std::char_traits<char>, CBaseStlAllocator<char>>;
  // Each thread fills its strings with its own letter, at lengths from 0 to 89. A block handed to
  // two threads at once would show a foreign letter or a wrong length.
  auto work = [](int seed) {
    std::vector<String, CBaseStlAllocator<String>> strings;
    for (int i = 0; i < 2000; ++i) strings.emplace_back(static_cast<size_t>((i * 7 + seed) % 90), 'a' + seed);
    for (size_t i = 0; i < strings.size(); ++i) {
      ASSERT_EQ(strings[i].size(), (i * 7 + static_cast<size_t>(seed)) % 90);
      for (char c : strings[i]) ASSERT_EQ(c, 'a' + seed);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
}

TEST(SmallObjectPoolTest, InstanceIsRebuiltAfterExitDestruction) {
  // Clears any pool left by earlier tests, so that the first Instance call is the one that
  // schedules the destruction counted below.
  CBaseSingletonRegistry::DestroyRegistry();
  Pool* first = &Pool::Instance();
  EXPECT_EQ(CBaseSingletonManagerLifetimeImpl::GetScheduledCount(), 1u);
  EXPECT_EQ(&Pool::Instance(), first);
  void* block = first->Allocate(32);
  CBaseSingletonRegistry::DestroyRegistry();  // frees every chunk
  EXPECT_EQ(CBaseSingletonManagerLifetimeImpl::GetScheduledCount(), 0u);
  Pool& fresh = Pool::Instance();  // late exit code: a fresh pool ignores the old block
  // The old block's chunk is already freed, so the address may be compared but not followed. The
  // fresh pool has no chunks and must not gain one.
  fresh.Deallocate(block, 32);
  EXPECT_EQ(TotalChunks(fresh), 0u);
  // Ends the fresh pool too, so that no scheduled destruction is left behind.
  CBaseSingletonRegistry::DestroyRegistry();
}

}  // namespace
