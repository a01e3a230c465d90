// The small-object pool against glibc malloc/free for 16..256-byte objects: churn (allocate, then free
// at once) and 100k live objects freed in shuffled order, on one, two and four threads. The floor is
// the pool's own lock alone: an allocate-and-free enters and leaves it twice, so LockFloor/2 is what
// Churn<Pool> would cost if the pool did no work of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseSmallObject.h"
#include "platform/win32/WinCrt.h"

namespace {

struct Malloc {
  static void* Allocate(size_t size) { return std::malloc(size); }
  static void Free(void* p, size_t) { std::free(p); }
};

struct Pool {
  static void* Allocate(size_t size) { return CBaseSmallObjectAllocator::Instance().Allocate(size); }
  static void Free(void* p, size_t size) { CBaseSmallObjectAllocator::Instance().Deallocate(p, size); }
};

// Enter-and-leave pairs of the pool's lock per iteration.
void LockFloor(benchmark::State& state) {
  CBaseCriticalSection& lock = CBaseClassLevelLockable::GetLock();
  const auto pairs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < pairs; ++i) {
      lock.Lock();
      benchmark::ClobberMemory();
      lock.Unlock();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename Allocator>
void Churn(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = Allocator::Allocate(size);
    benchmark::DoNotOptimize(p);
    Allocator::Free(p, size);
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr size_t kLive = 100000;

// The order of frees: a fixed shuffle, drawn from the runtime generator.
const std::vector<size_t>& ShuffledOrder() {
  static const std::vector<size_t> order = [] {
    std::vector<size_t> o(kLive);
    for (size_t i = 0; i < kLive; ++i) o[i] = i;
    Win32::srand(12345);
    for (size_t i = kLive; i > 1; --i) {
      const size_t r = (static_cast<size_t>(Win32::rand()) << 15 | static_cast<size_t>(Win32::rand())) % i;
      std::swap(o[i - 1], o[r]);
    }
    return o;
  }();
  return order;
}

template <typename Allocator>
void ShuffledFree(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  const std::vector<size_t>& order = ShuffledOrder();
  std::vector<void*> blocks(kLive);
  for (auto _ : state) {
    for (size_t i = 0; i < kLive; ++i) blocks[i] = Allocator::Allocate(size);
    for (size_t i : order) Allocator::Free(blocks[i], size);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLive));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : {16, 64, 128, 256}) b->Arg(size);
}

BENCHMARK(LockFloor)->Arg(1)->Arg(2)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(Churn<Malloc>)->Apply(Sizes)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(Churn<Pool>)->Apply(Sizes)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(ShuffledFree<Malloc>)
    ->Apply(Sizes)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffledFree<Pool>)
    ->Apply(Sizes)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
