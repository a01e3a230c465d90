// Our MT19937 against std::mt19937 over the same sequence, and box culling against a view frustum.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatFrustumPlane.h"
#include "engine/display/CDspViewFrustum.h"

namespace {

// Times random draws and box culling on fixed seeds, so that repeated runs do the same work. The
// random runs keep one generator going through all iterations and add up its draws, while the
// culling runs build the frustum and the boxes before the loop and time only the tests. Each
// result goes through DoNotOptimize, without which the compiler could drop the loops.
constexpr int kDraws = 1 << 16;

void BM_CBaseRandomNextU32(benchmark::State& state) {
  CBaseRandom r(5489);
  for (auto _ : state) {
    uint32_t sum = 0;
    // The unsigned sum wraps modulo 2^32, which is well defined; only its dependence on every draw
    // matters.
    for (int i = 0; i < kDraws; ++i) sum += r.NextU32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_CBaseRandomNextU32);

void BM_StdMt19937(benchmark::State& state) {
  std::mt19937 r(5489);
  for (auto _ : state) {
    uint32_t sum = 0;
    // The result type of std::mt19937 may be wider than 32 bits, so the cast keeps the addition
    // the same as in the run above.
    for (int i = 0; i < kDraws; ++i) sum += static_cast<uint32_t>(r());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_StdMt19937);

void BM_CBaseRandomNextUnit(benchmark::State& state) {
  CBaseRandom r(5489);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += r.NextUnit();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_CBaseRandomNextUnit);

// A perspective-like frustum looking down +z from the origin: 90 degrees wide, near 1, far 1000.
CDspViewFrustum MakeFrustum() {
  CDspViewFrustum f;
  // This is 1 / sqrt(2), which gives the slanted normals unit length. Normals point inwards: for
  // (5, 0, 10) plane 2 yields (10 - 5) * s = 3.5, inside, and for (20, 0, 10) it yields -7.1,
  // outside.
  const float s = 0.70710677f;
  f.planes[0] = CMatPlane({0, 0, 1}, -1.0f);
  f.planes[1] = CMatPlane({0, 0, -1}, 1000.0f);
  f.planes[2] = CMatPlane({-s, 0, s}, 0.0f);
  f.planes[3] = CMatPlane({s, 0, s}, 0.0f);
  f.planes[4] = CMatPlane({0, -s, s}, 0.0f);
  f.planes[5] = CMatPlane({0, s, s}, 0.0f);
  // Comes last so that it sees all six planes in their final form.
  f.SetPlaneSelectors();
  return f;
}

std::vector<CMatBox> MakeBoxes(int count) {
  // The fixed seed gives both culling benchmarks the same boxes, so their times can be compared.
  CBaseRandom r(7);
  std::vector<CMatBox> boxes;
  boxes.reserve(count);
  for (int i = 0; i < count; ++i) {
    const CMatVector3 c(r.NextRange(-800, 800), r.NextRange(-800, 800), r.NextRange(-200, 1200));
    const CMatVector3 h(r.NextRange(0.5f, 20), r.NextRange(0.5f, 20), r.NextRange(0.5f, 20));
    boxes.emplace_back(c - h, c + h);
  }
  return boxes;
}

void BM_ClassifyBoxFrustum(benchmark::State& state) {
  const CDspViewFrustum f = MakeFrustum();
  const std::vector<CMatBox> boxes = MakeBoxes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int counts[3] = {0, 0, 0};
    // The result is used as an index, so it has to stay within 0 to 2.
    for (const CMatBox& b : boxes) ++counts[ClassifyBoxFrustum(b, f)];
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyBoxFrustum)->Arg(100000);

void BM_BoxInFrustum(benchmark::State& state) {
  const CDspViewFrustum f = MakeFrustum();
  const std::vector<CMatBox> boxes = MakeBoxes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int visible = 0;
    for (const CMatBox& b : boxes) visible += BoxInFrustum(b, f);
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoxInFrustum)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
