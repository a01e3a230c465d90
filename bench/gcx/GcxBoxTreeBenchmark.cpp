// 10,000 segment queries with triangle tests on a box tree built by the boxtree tool over a 20,000-triangle
// height field, against a packaged bounding-volume tree's ray cast over the same mesh. Goal: at most 3 times
// the yardstick's time.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/math/CMatBoxTree.h"
#include "tools/boxtree/CBoxTreeWriter.h"

namespace {

// The grid has 101 x 101 = 10,201 vertices. Indices are 16 bits wide, so more than 255 cells a
// side would overflow them.
constexpr int kBenchGrid = 100;  // 100 x 100 cells, two triangles each
constexpr int kBenchSegments = 10000;

struct BoxTreeScene {
  tools::CBoxTreeMesh mesh;
  // Each ray is an origin and an offset to the segment's end, not a unit direction, so hits lie at
  // fractions 0 to 1 along it.
  std::vector<glowcraft::CMatRay> segments;
  // The same indices widened to int, the form handed to the Bullet mesh.
  std::vector<int> indices32;

  BoxTreeScene() {
    // Each vertex takes four floats, the last one padding; the stride given to Bullet below
    // depends on this. Heights stay within -5 to 5.
    for (int z = 0; z <= kBenchGrid; ++z)
      for (int x = 0; x <= kBenchGrid; ++x)
        mesh.vertices.insert(mesh.vertices.end(),
                             {static_cast<float>(x), std::sin(x * 0.3f) * 2 + std::cos(z * 0.2f) * 3,
                              static_cast<float>(z), 0.0f});
    for (int z = 0; z < kBenchGrid; ++z)
      for (int x = 0; x < kBenchGrid; ++x) {
        // Rows are 101 vertices long, so the cell at x = 0, z = 0 gives triangles (0, 1, 101) and
        // (1, 102, 101), which share the diagonal from 1 to 101.
        const uint16_t i = static_cast<uint16_t>(z * (kBenchGrid + 1) + x);
        mesh.indices.insert(mesh.indices.end(),
                            {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + kBenchGrid + 1),
                             static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + kBenchGrid + 2),
                             static_cast<uint16_t>(i + kBenchGrid + 1)});
      }
    indices32.assign(mesh.indices.begin(), mesh.indices.end());
    // The fixed seed repeats the segments from run to run of one build. Standard libraries may
    // implement the distributions differently, so hit counts are best compared within a build.
    std::mt19937 random(20000);
    std::uniform_real_distribution<float> across(0.0f, 100.0f), height(-8.0f, 8.0f), reach(-20.0f, 20.0f);
    for (int i = 0; i < kBenchSegments; ++i)
      segments.emplace_back(glowcraft::CMatVector3{across(random), height(random), across(random)},
                            glowcraft::CMatVector3{reach(random), height(random), reach(random)});
  }
};

// Built on the first call and then shared, so both benchmarks query the same mesh and segments.
// Each calls it before its loop, which keeps the cost out of the timing.
const BoxTreeScene& Scene() {
  static const BoxTreeScene scene;
  return scene;
}

void BM_BoxTreeQuery(benchmark::State& state) {
  const BoxTreeScene& scene = Scene();
  std::vector<glowcraft::CMatBoxTreeNode> nodes;
  std::vector<glowcraft::CMatIndexedTriangle> triangles;
  // The tree is built, written to a stream and read back, so the queries run on what the reader
  // makes of the tool's output. All of this is done before the timing.
  tools::CBoxTreeWriter::Build(scene.mesh, nodes, triangles);
  glowcraft::CBaseMemoryStreamOut out(1 << 20);
  tools::CBoxTreeWriter::Write(out, nodes, triangles);
  glowcraft::CBaseMemoryStreamIn in(out.GetData(), out.GetSize(), false, false);
  const glowcraft::CMatBoxTree tree(in);
  // The view only points into the shared scene, which is static and so outlives it.
  const glowcraft::CMatTriangleMesh view{scene.mesh.indices.data(),
                                         static_cast<uint32_t>(scene.mesh.indices.size()),
                                         scene.mesh.vertices.data(), scene.mesh.VertexCount()};
  int hits = 0;
  for (auto _ : state) {
    for (const glowcraft::CMatRay& segment : scene.segments) {
      glowcraft::CMatBoxTreeHit hit;
      hits += tree.Query(hit, segment, 1, &view) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  // Hits per pass over all segments: 12,600 hits in 3 iterations give 4,200. Comparing this with
  // the other benchmark's counter shows whether both found the same work.
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BoxTreeQuery)->Unit(benchmark::kMillisecond);

// Bullet calls processTriangle for each triangle its tree offers as a candidate, and the callback
// keeps the nearest hit as a fraction of the segment.
struct NearestCallback : btTriangleCallback {
  // Any value above 1 means no hit yet, as accepted fractions end at 1.
  float best = 2.0f;
  btVector3 from, to;
  void processTriangle(btVector3* triangle, int, int) override {
    // The yardstick's per-triangle test, as its own ray callback does it.
    const btVector3 e1 = triangle[1] - triangle[0], e2 = triangle[2] - triangle[0];
    // Not normalised, so t below comes out as a fraction of the segment and not as a distance.
    const btVector3 d = to - from;
    const btVector3 p = d.cross(e2);
    const btScalar det = e1.dot(p);
    // A determinant near zero means the segment runs parallel to the triangle or the triangle has
    // no area. Its sign is not tested, so both faces count.
    if (std::fabs(det) < 1e-12f) return;
    const btScalar inv = 1.0f / det;
    const btVector3 s = from - triangle[0];
    const btScalar u = s.dot(p) * inv;
    if (u < 0 || u > 1) return;
    const btVector3 q = s.cross(e1);
    const btScalar v = d.dot(q) * inv;
    // u and v are the weights of the second and third corners; with both at least 0 and their sum
    // at most 1, the point lies inside the triangle.
    if (v < 0 || u + v > 1) return;
    const btScalar t = e2.dot(q) * inv;
    if (t >= 0 && t <= 1 && t < best) best = t;
  }
};

void BM_PackagedBvhRaycast(benchmark::State& state) {
  const BoxTreeScene& scene = Scene();
  // The array refers to the scene's buffers without copying them; the casts are there because
  // Bullet takes non-const pointers. The strides are 12 bytes a triangle and 16 a vertex, and
  // btScalar must be float to match the vertices.
  btTriangleIndexVertexArray array(static_cast<int>(scene.indices32.size() / 3),
                                   const_cast<int*>(scene.indices32.data()), 3 * sizeof(int),
                                   static_cast<int>(scene.mesh.VertexCount()),
                                   const_cast<btScalar*>(scene.mesh.vertices.data()), 4 * sizeof(float));
  // Builds the bounding-volume tree here, outside the timing. The shape keeps using the array, so
  // the array must be declared first and outlive it.
  btBvhTriangleMeshShape shape(&array, true);
  int hits = 0;
  for (auto _ : state) {
    for (const glowcraft::CMatRay& segment : scene.segments) {
      // A new callback for each segment puts best back to 2; a reused one would carry the last hit
      // over.
      NearestCallback callback;
      callback.from = btVector3(segment.origin.x, segment.origin.y, segment.origin.z);
      callback.to = callback.from + btVector3(segment.direction.x, segment.direction.y, segment.direction.z);
      shape.performRaycast(&callback, callback.from, callback.to);
      hits += callback.best <= 1.0f ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PackagedBvhRaycast)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("BM_BoxTreeQuery"),
             theirs = reporter.times.find("BM_PackagedBvhRaycast");
  // Needs both results, so a filtered run prints nothing. This is a ratio of times, where lower is
  // better: 12 ms against 6 ms prints 2.00. Both benchmarks must report in the same unit.
  if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
    std::printf("BM_BoxTreeQuery / BM_PackagedBvhRaycast time: %.2f (goal at most 3)\n",
                ours->second / theirs->second);
  return 0;
}
