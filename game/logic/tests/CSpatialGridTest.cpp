/*
 * Checks a spatial grid that files integer keys by position on the ground plane: x picks the
 * column and z the row, while height counts in the distance test of a query. The fixture builds a
 * one-box navigation mesh in memory, loads it and lays a grid of 40 unit cells over its bounds.
 * The tests insert keys and read them back through radius queries, cell counts and bucket numbers.
 * Further grids come from explicit corners and from an empty mesh, and CLevelLights is checked
 * through the grid it keeps.
 */
#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CSpatialGrid.h"
#include "tools/navbuild/CNavBuild.h"

using Logic::BK::CSpatialGrid;

namespace {

// A navigation mesh whose ground is (0, 0)-(100, 50), for grids over its bounds.
class SpatialGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CNavBuild build;
    CNavBuildBox floor;
    floor.min[1] = -1;
    floor.max[0] = 100, floor.max[2] = 50;
    build.AddBox(floor);
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(CNavBuildSettings());
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    // The grid takes its bounds from the mesh, so the mesh has to be loaded before the grid is
    // made.
    ASSERT_TRUE(mesh.Load(in, "", 0));
    grid = std::make_unique<CSpatialGrid>(mesh, 40.0f);
  }
  // Starts from an empty list, because Query appends to the one it is given.
  std::vector<int> Find(const CMatVector3& p, float radius, int excluded = -1) {
    std::vector<int> keys;
    grid->Query(p, radius, keys, excluded);
    return keys;
  }
  // Declared before the grid, so it is destroyed after the grid built from it.
  Navigation::CNavMeshRECAST mesh{"grid"};
  std::unique_ptr<CSpatialGrid> grid;
};

}  // namespace

TEST_F(SpatialGridTest, CellsAndInclusiveBounds) {
  // Part cells count as whole ones: 100 / 40 gives 3 columns and 50 / 40 gives 2 rows.
  EXPECT_EQ(grid->GetColumnCount(), 3);
  EXPECT_EQ(grid->GetRowCount(), 2);
  EXPECT_EQ(grid->GetCellCount(), 6);
  const struct {
    CMatVector3 p;
    bool inside;
  } cases[] = {{{100, 7, 50}, true}, {{0, -3, 0}, true}, {{100.1f, 0, 0}, false}, {{50, 0, -0.1f}, false}};
  for (const auto& c : cases) EXPECT_EQ(grid->Insert(1, c.p), c.inside) << c.p.x << "," << c.p.z;
  EXPECT_EQ(Find(CMatVector3(100, 7, 50), 1).size(), 1u);      // the far corner lives in the last cell
  EXPECT_TRUE(Find(CMatVector3(100.1f, 0, 0), 1000).empty());  // a query from outside finds nothing
}

TEST_F(SpatialGridTest, BucketsFollowTheOrderOfNewCells) {
  grid->Insert(1, CMatVector3(10, 0, 10));
  grid->Insert(2, CMatVector3(20, 0, 20));  // same cell, same bucket
  grid->Insert(3, CMatVector3(90, 0, 45));
  // Buckets are numbered in the order their cells are first used, so (90, 45) gets 1. The cell of
  // (50, 10) holds nothing and answers -1.
  EXPECT_EQ(grid->GetBucketAt(CMatVector3(15, 0, 15)), 0);
  EXPECT_EQ(grid->GetBucketAt(CMatVector3(95, 0, 45)), 1);
  EXPECT_EQ(grid->GetBucketAt(CMatVector3(50, 0, 10)), -1);
  EXPECT_EQ(Find(CMatVector3(15, 0, 15), 20), (std::vector<int>{1, 2}));
  grid->Clear();
  EXPECT_TRUE(Find(CMatVector3(15, 0, 15), 1000).empty());
  grid->Insert(4, CMatVector3(90, 0, 45));
  // Clear restarts the numbering: this cell had bucket 1 before and now gets 0.
  EXPECT_EQ(grid->GetBucketAt(CMatVector3(90, 0, 45)), 0);
}

TEST_F(SpatialGridTest, RadiusQueries) {
  EXPECT_EQ(grid->CountCellsAround(CMatVector3(50, 0, 20), 30), 6);  // 3 x 3 around, clipped to 3 x 2
  EXPECT_EQ(grid->CountCellsAround(CMatVector3(10, 0, 10), 30), 4);
  grid->Insert(1, CMatVector3(50, 0, 20));
  grid->Insert(2, CMatVector3(80, 0, 20));   // exactly 30 away
  grid->Insert(3, CMatVector3(70, 10, 20));  // 22.4 away in three dimensions
  grid->Insert(4, CMatVector3(60, 30, 20));  // 31.6 away, mostly in height
  // The radius itself is excluded, so key 2 at exactly 30 is left out.
  EXPECT_EQ(Find(CMatVector3(50, 0, 20), 30), (std::vector<int>{1, 3}));
  EXPECT_EQ(Find(CMatVector3(50, 0, 20), 30, 1), (std::vector<int>{3}));
  // The first argument is a key to overlook. Without key 1, key 3 still lies within 30, but
  // nothing else lies within 5.
  EXPECT_FALSE(grid->IsEmptyAround(1, CMatVector3(50, 0, 20), 30));
  EXPECT_TRUE(grid->IsEmptyAround(1, CMatVector3(50, 0, 20), 5));
  EXPECT_TRUE(grid->IsEmptyAround(-1, CMatVector3(10, 0, 45), 5));
  std::vector<int> keys = {9};
  grid->Query(CMatVector3(50, 0, 20), 1, keys, -1);
  EXPECT_EQ(keys, (std::vector<int>{9, 1}));  // appended
}

TEST_F(SpatialGridTest, AtMostTwoHundredAndFiftySixOccupiedCells) {
  CSpatialGrid fine(mesh, 1.0f);  // 100 x 50 cells
  int stored = 0;
  // i % 100 is the column and i / 100 the row, so the 300 positions fall in 300 different cells
  // and the last 44 are refused.
  for (int i = 0; i < 300; ++i)
    stored += fine.Insert(i, CMatVector3(0.5f + (i % 100), 0, 0.5f + (i / 100))) ? 1 : 0;
  EXPECT_EQ(stored, 256);
  EXPECT_TRUE(fine.Insert(1000, CMatVector3(0.5f, 0, 0.5f)));  // an occupied cell still takes entries
  std::vector<int> keys;
  fine.Query(CMatVector3(0.5f, 0, 0.5f), 0.1f, keys, -1);
  EXPECT_EQ(keys, (std::vector<int>{0, 1000}));
}

TEST(SpatialGrid, ExplicitAndDegenerateBounds) {
  CSpatialGrid world(CMatVector2(0, 0), CMatVector2(100, 50));
  // Without a size argument cells are 80 wide, so 100 x 50 needs 2 x 1 of them.
  EXPECT_EQ(world.GetCellSize(), 80.0f);
  EXPECT_EQ(world.GetColumnCount(), 2);
  EXPECT_EQ(world.GetRowCount(), 1);
  // An empty navigation mesh's box is the origin alone: one cell, which only the origin lies in.
  Navigation::CNavMeshRECAST empty("none");
  CSpatialGrid flat(empty, 40.0f);
  EXPECT_EQ(flat.GetCellCount(), 1);
  EXPECT_TRUE(flat.Insert(1, CMatVector3(0, 5, 0)));
  EXPECT_FALSE(flat.Insert(2, CMatVector3(0.1f, 5, 0)));
  std::vector<int> keys;
  flat.Query(CMatVector3(0, 0, 0), 10, keys, -1);
  EXPECT_EQ(keys, (std::vector<int>{1}));
  CSpatialGrid inverted(CMatVector2(10, 10), CMatVector2(0, 0));
  // With the corners swapped no point lies between them, so the insert is refused.
  EXPECT_FALSE(inverted.Insert(1, CMatVector3(5, 0, 5)));
}

TEST_F(SpatialGridTest, LevelLightsKeepEveryLightAndFindThoseOnTheGround) {
  Logic::BK::CLevelLights lights(mesh);
  lights.m_ambient = 0.25f;
  Logic::BK::CLevelLight inside, outside;
  inside.position = CMatVector3(20, 10, 20);
  inside.direction = CMatVector3(0, -4, 0);
  outside.position = CMatVector3(500, 10, 20);
  lights.AddLight(inside);
  lights.AddLight(outside);
  ASSERT_EQ(lights.GetLights().size(), 2u);
  EXPECT_FLOAT_EQ(lights.GetLights()[0].direction.y, -1.0f);         // kept unit length
  EXPECT_EQ(lights.GetLights()[1].direction, CMatVector3(0, 0, 0));  // a zero axis stays zero
  std::vector<int> keys;
  lights.GetGrid().Query(CMatVector3(20, 0, 20), 1000, keys, -1);
  // Keys are indices into the light list. The light at x 500 stays in that list but lies off the
  // mesh, so even a radius of 1000 does not find it.
  EXPECT_EQ(keys, (std::vector<int>{0}));
  lights.Clear();
  EXPECT_TRUE(lights.GetLights().empty());
  EXPECT_EQ(lights.m_ambient, 0.25f);
}
