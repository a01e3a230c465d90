// The cover grid: the ".ngrid" reader and its checks, the reachable-point query, the lattice and the cover
// intervals of the builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tests/PopulationFakeMesh.h"
#include "game/logic/tests/ShootingScene.h"
#include "tools/gridbuild/CGridWriter.h"

using namespace Logic::BK;

namespace {

constexpr float kGridTestPi = 3.14159265f;

std::vector<uint8_t> PopulationGridBytes(const CGrid& grid, bool bigEndian) {
  CBaseMemoryStreamOut out;
  out.SetSwap(bigEndian);
  WriteGridFile(out, grid);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

bool PopulationReadGrid(CGrid& grid, const std::vector<uint8_t>& bytes, size_t length, bool bigEndian) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(length), false, bigEndian);
  return grid.Read(in);
}

// Two cells: polygon 5 with two points, polygon 9 with one; every point covered everywhere.
void PopulationFillGrid(CGrid& grid) {
  grid.SetCoverProbe([](int, float) { return true; });
  grid.AddPoint(5, CMatVector3(0, 0, 0));
  grid.AddPoint(5, CMatVector3(5, 0, 0));
  grid.AddPoint(9, CMatVector3(10, 1, 0));
  grid.GetCells().at(9)->points[0]->cover[1].push_back({0.5f, -3.0f});
}

// The sample index k of a full scan that starts at -pi/2: angle -pi/2 + k step, wrapped.
int PopulationSample(float angle) {
  const float k = (angle + kGridTestPi * 0.5f) / CGridPoint::kCoverStep;
  return ((static_cast<int>(std::lround(k)) % 72) + 72) % 72;
}

}  // namespace

TEST(populationGrid, AGridFileReadsInBothByteOrdersAndRefusesCutsAndInflatedCounts) {
  LogicTest::CPopulationFakeMesh mesh;
  CGrid source(&mesh);
  PopulationFillGrid(source);
  for (bool big : {false, true}) {
    const std::vector<uint8_t> bytes = PopulationGridBytes(source, big);
    // 4 + 2 cells x 8 + 3 points x 31 + 10 intervals x 8
    EXPECT_EQ(bytes.size(), 4u + 16 + 93 + 80);
    CGrid grid(&mesh);
    ASSERT_TRUE(PopulationReadGrid(grid, bytes, bytes.size(), big));
    ASSERT_EQ(grid.GetCells().size(), 2u);
    ASSERT_EQ(grid.FindCell(5)->points.size(), 2u);
    const CGridPoint& p = *grid.FindCell(9)->points[0];
    EXPECT_EQ(p.position, CMatVector3(10, 1, 0));
    EXPECT_EQ(p.flags, CGridPoint::kFlagCovered);
    ASSERT_EQ(p.cover[1].size(), 2u);
    EXPECT_EQ(p.cover[1][1].from, 0.5f);
    EXPECT_EQ(p.cover[1][1].to, -3.0f);
    EXPECT_EQ(p.scratchDistance, CGridPoint::kScratchStart);
    EXPECT_EQ(PopulationGridBytes(grid, big), bytes);
    // Every cut leaves no half-read grid.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      CGrid damaged(&mesh);
      ASSERT_FALSE(PopulationReadGrid(damaged, bytes, cut, big)) << cut;
      ASSERT_TRUE(damaged.GetCells().empty()) << cut;
      ASSERT_FALSE(damaged.IsRead());
    }
  }
  // Counts beyond the bytes left fail before anything is allocated: cells, points, intervals.
  const std::vector<uint8_t> bytes = PopulationGridBytes(source, false);
  for (size_t offset : {size_t(0), size_t(8), size_t(4 + 8 + 2 * (31 + 3 * 8) + 4)}) {
    std::vector<uint8_t> inflated = bytes;
    const uint32_t many = offset == 0 ? 0x20000000u : 0x7FFFFFFFu;
    std::memcpy(inflated.data() + offset, &many, 4);
    CGrid grid(&mesh);
    EXPECT_FALSE(PopulationReadGrid(grid, inflated, inflated.size(), false)) << offset;
    EXPECT_TRUE(grid.GetCells().empty());
  }
  std::vector<uint8_t> intervals = bytes;
  intervals[4 + 8 + 28] = 200;  // the first point's level-0 interval count
  CGrid grid(&mesh);
  EXPECT_FALSE(PopulationReadGrid(grid, intervals, intervals.size(), false));
}

TEST(populationGrid, APolygonNamedTwiceKeepsItsFirstCell) {
  CBaseMemoryStreamOut out;
  out << uint32_t(2);
  for (uint32_t points : {1u, 2u}) {
    out << uint32_t(3) << points;
    for (uint32_t i = 0; i < points; ++i) {
      out << uint32_t(1) << float(points) << 0.0f << 0.0f << float(points) << 0.0f << 0.0f;
      out << uint8_t(0) << uint8_t(0) << uint8_t(0);
    }
  }
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  CGrid grid(nullptr);
  ASSERT_TRUE(grid.Read(in));
  ASSERT_EQ(grid.GetCells().size(), 1u);
  ASSERT_EQ(grid.FindCell(3)->points.size(), 1u);
  EXPECT_EQ(grid.FindCell(3)->points[0]->position.x, 1.0f);
}

TEST(populationGrid, PointsNearAreThoseStrictlyWithinTheirPathDistance) {
  LogicTest::CPopulationFakeMesh mesh;
  CGrid grid(&mesh);
  grid.SetCoverProbe([](int, float) { return true; });
  grid.AddPoint(5, CMatVector3(3, 0, 4));  // 5 from the entry point
  Navigation::CNavPolygonReach reach;
  reach.ref = 5;
  reach.cost = 2.0f;
  mesh.reached = {reach, Navigation::CNavPolygonReach()};  // the second reaches no cell
  std::vector<CGridPoint*> out;
  grid.GetPointsNear(CMatVector3(), 7.0f, out, 2);
  EXPECT_TRUE(out.empty());
  grid.GetPointsNear(CMatVector3(), 7.01f, out, 2);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0]->scratchDistance, 7.0f);
  // A polygon reached twice gives its points twice, the last distance kept; the list is appended to.
  Navigation::CNavPolygonReach again = reach;
  again.cost = 1.0f;
  mesh.reached = {reach, again};
  grid.GetPointsNear(CMatVector3(), 10.0f, out, 2);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_FLOAT_EQ(out[0]->scratchDistance, 6.0f);
}

TEST(populationGrid, TheLatticeTakesCornersAndTheInsideButNotEdgeMiddles) {
  // Winding as the mesh gives it: inside points see every edge under an angle in [-pi, 0].
  const std::vector<CMatVector3> square = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
  struct SCase {
    float x, z;
    bool inside;
  };
  const SCase cases[] = {{0, 0, true},  {10, 10, true}, {5, 5, true},
                         {0, 5, false}, {5, 10, false}, {15, 5, false}};
  for (const SCase& c : cases)
    EXPECT_EQ(CGrid::IsLatticePointInside(c.x, c.z, square), c.inside) << c.x << c.z;

  LogicTest::CPopulationFakeMesh mesh;
  mesh.polygons = {{7, square, 2.5f}, {8, {{21, 0, 21}, {21, 0, 23}, {23, 0, 23}, {23, 0, 21}}, 0.0f}};
  CGrid grid(&mesh);
  int probes = 0;
  grid.SetCoverProbe([&](int, float) {
    ++probes;
    return true;
  });
  grid.Build();
  ASSERT_NE(grid.FindCell(7), nullptr);
  std::vector<std::pair<float, float>> at;
  for (const auto& p : grid.FindCell(7)->points) {
    at.emplace_back(p->position.x, p->position.z);
    EXPECT_EQ(p->position.y, 2.5f);
  }
  EXPECT_EQ(at, (std::vector<std::pair<float, float>>{{0, 0}, {0, 10}, {5, 5}, {10, 0}, {10, 10}}));
  // Three levels, each stopping after the fully covered front scan (37 samples below pi/2 in f32 steps).
  EXPECT_EQ(probes, 5 * 3 * 37);
  // The small polygon holds no multiple of 5: no cell.
  EXPECT_EQ(grid.FindCell(8), nullptr);
}

TEST(populationGrid, CoverRunsBecomeIntervalsFromFiveSamplesOn) {
  struct SCase {
    int first, last;  // covered samples of the full scan
    bool interval;
  };
  const SCase cases[] = {{10, 13, false}, {10, 14, true}, {52, 57, true}};
  for (const SCase& c : cases) {
    CGridPoint point;
    point.ComputeCover(0, [&](int, float a) {
      const int k = PopulationSample(a);
      return k >= c.first && k <= c.last;
    });
    ASSERT_EQ(point.cover[0].size(), c.interval ? 1u : 0u) << c.first << ".." << c.last;
    EXPECT_EQ(point.flags, c.interval ? CGridPoint::kFlagCovered : 0u);
    if (!c.interval) continue;
    const CGridInterval& i = point.cover[0][0];
    EXPECT_EQ(PopulationSample(i.from), c.first);
    EXPECT_EQ(PopulationSample(i.to), c.last);
    float span = i.to - i.from;
    if (span < 0) span += 2 * kGridTestPi;
    EXPECT_NEAR(span, (c.last - c.first) * CGridPoint::kCoverStep, 1e-4f);
    // The run across pi is stored with its second value the smaller.
    if (c.first == 52) {
      EXPECT_LT(i.to, i.from);
    }
  }
  CGridPoint front;
  front.ComputeCover(1, [](int, float a) { return a > -2.0f && a < 2.0f; });
  ASSERT_EQ(front.cover[1].size(), 1u);
  EXPECT_EQ(front.cover[1][0].from, -kGridTestPi * 0.5f);
  EXPECT_EQ(front.cover[1][0].to, kGridTestPi * 0.5f);
}

TEST(populationGrid, ACloseWallShieldsNothingAndALowWallOnlyTheLowStances) {
  LogicTest::CShootingScene scene;
  CGridPoint point;
  point.position = point.ground = CMatVector3(0, 0, 0);
  // A wall 2 in front: too close to shelter.
  CPskActor* close = scene.Wall(CMatVector3(2.5f, 10, 0), CMatVector3(0.5f, 10, 20), 0);
  EXPECT_FALSE(point.IsCovered(0, 0.0f));
  close->Release();
  // A low wall 4 in front (up to 6 high): level 0 only.
  CPskActor* low = scene.Wall(CMatVector3(4.5f, 3, 0), CMatVector3(0.5f, 3, 20), 0);
  EXPECT_TRUE(point.IsCovered(0, 0.0f));
  EXPECT_FALSE(point.IsCovered(2, 0.0f));
  EXPECT_FALSE(point.IsCovered(0, kGridTestPi));
  for (int level = 0; level < 3; ++level) point.ComputeCover(level);
  EXPECT_EQ(point.cover[0].size(), 1u);
  EXPECT_TRUE(point.cover[2].empty());
  low->Release();
  CPskActor* high = scene.Wall(CMatVector3(4.5f, 15, 0), CMatVector3(0.5f, 15, 20), 0);
  EXPECT_TRUE(point.IsCovered(2, 0.0f));
  high->Release();
}

TEST(populationGrid, PointsStackedOnOnePlaceLinkInLinearMemory) {
  // A hand-made file may put any number of points on two neighbouring lattice places; every point of one
  // place was once linked to every point of the other.
  LogicTest::CPopulationFakeMesh mesh;
  size_t links[2] = {0, 0};
  const uint32_t counts[2] = {1000, 4000};
  for (int k = 0; k < 2; ++k) {
    CGrid source(&mesh);
    source.SetCoverProbe([](int, float) { return true; });
    for (uint32_t i = 0; i < counts[k]; ++i) source.AddPoint(3, CMatVector3(i % 2 ? 5.0f : 0.0f, 0, 0));
    const std::vector<uint8_t> bytes = PopulationGridBytes(source, false);
    CGrid grid(&mesh);
    ASSERT_TRUE(PopulationReadGrid(grid, bytes, bytes.size(), false));
    ASSERT_EQ(grid.FindCell(3)->points.size(), counts[k]);
    for (const auto& point : grid.FindCell(3)->points) {
      EXPECT_LE(point->neighbours.size(), 64u);
      links[k] += point->neighbours.size();
    }
    EXPECT_GT(links[k], 0u) << "neighbours are still linked";
  }
  EXPECT_LE(links[1], 4 * links[0]) << "four times the points, at most four times the links";
}
