// The bake atlas and its pages: first-fit cells, slots reused, rectangles with borders, handles across
// pages.
#include "game/visual/terrain/CBakeAtlas.h"

#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CBakeAtlas;
using PatchGround::CBakeAtlasPage;

class BakeAtlasTest : public TerrainTest {};

TEST_F(BakeAtlasTest, APageIsFilledFirstFit) {
  CBakeAtlas atlas(1);
  ASSERT_EQ(atlas.GetPageCount(), 1u);
  CBakeAtlasPage& page = *atlas.GetPage(0);
  EXPECT_EQ(page.Allocate(64, 64, 1024, 1024), 0);
  EXPECT_EQ(page.GetFreeCount(), 0u);
  EXPECT_EQ(page.Allocate(1, 1, 16, 16), -1);
  page.Free(0);
  EXPECT_EQ(page.GetFreeCount(), 4096u);
  // Two side by side, then a third below them: rows first, then columns.
  EXPECT_EQ(page.Allocate(40, 10, 600, 150), 0);
  EXPECT_EQ(page.Allocate(24, 5, 380, 70), 1);
  EXPECT_EQ(page.Allocate(30, 8, 470, 120), 2);
  EXPECT_EQ(page.GetSlots()[1].column, 40u);
  EXPECT_EQ(page.GetSlots()[2].row, 10u);
  // Freed and asked again: the same slot and cells.
  page.Free(1);
  EXPECT_EQ(page.GetCell(40, 0), 0);
  EXPECT_EQ(page.Allocate(24, 5, 380, 70), 1);
  EXPECT_EQ(page.GetSlots()[1].column, 40u);
  EXPECT_EQ(page.GetCell(63, 4), 255);
  EXPECT_EQ(page.GetFreeCount(), 4096u - 400u - 120u - 240u);
}

TEST_F(BakeAtlasTest, FreeingWhatIsNotThereChangesNothing) {
  CBakeAtlas atlas(1);
  CBakeAtlasPage& page = *atlas.GetPage(0);
  ASSERT_EQ(page.Allocate(2, 2, 20, 20), 0);
  for (int32_t handle : {-1, 1, 7, 0x7FFF, int32_t(0x00010000), int32_t(0x7FFF0000)}) atlas.Free(handle);
  for (int32_t handle : {-1, 1, 7, 0x7FFF, 0x8000, int32_t(0x0001FFFF)}) page.Free(handle);
  EXPECT_EQ(page.GetFreeCount(), 4092u);
  page.Free(0);
  page.Free(0);  // a free slot: nothing
  EXPECT_EQ(page.GetFreeCount(), 4096u);
  float r[4] = {9, 9, 9, 9};
  atlas.GetRectEx(-1, true, true, r);
  EXPECT_EQ(r[2], 0.0f);
}

TEST_F(BakeAtlasTest, SizesTurnIntoCellsWithRoomForTheBorder) {
  const struct {
    uint32_t pixels, cells;
  } cases[] = {{10, 1}, {11, 2}, {40, 3}, {500, 32}, {1002, 63}, {1003, 64}, {1024, 64}, {5000, 64}};
  for (const auto& c : cases) EXPECT_EQ(CBakeAtlas::CellsFor(std::min(c.pixels, 1024u)), c.cells) << c.pixels;
  CBakeAtlas atlas(2);
  ASSERT_EQ(atlas.GetPageCount(), 2u);
  // A strip along the top, then 1024 x 40 below it.
  ASSERT_EQ(atlas.Allocate(1024, 10), 0);
  const int32_t strip = atlas.Allocate(1024, 40);
  ASSERT_EQ(strip, 1);
  const CBakeAtlasPage& page = *atlas.GetPage(0);
  EXPECT_EQ(page.GetSlots()[1].widthCells, 64u);
  EXPECT_EQ(page.GetSlots()[1].heightCells, 3u);
  float r[4];
  atlas.GetRectEx(strip, false, true, r);
  EXPECT_FLOAT_EQ(r[0], 0.0f);  // no x border at full width
  EXPECT_FLOAT_EQ(r[1], 13.0f / 1024.0f);
  EXPECT_FLOAT_EQ(r[2], 1.0f);
  EXPECT_FLOAT_EQ(r[3], 46.0f / 1024.0f);
  atlas.GetRect(strip, r);
  EXPECT_FLOAT_EQ(r[0], 1.0f / 2048.0f);
  EXPECT_FLOAT_EQ(r[1], 16.0f / 1024.0f + 1.0f / 2048.0f);
  EXPECT_FLOAT_EQ(r[3], 40.0f / 1024.0f);
  // A border at row 0 stays on the page: it reaches down only.
  atlas.GetRectEx(0, false, true, r);
  EXPECT_FLOAT_EQ(r[1], 0.0f);
  EXPECT_FLOAT_EQ(r[3], 13.0f / 1024.0f);
  // The next page takes what the first cannot hold.
  EXPECT_EQ(atlas.Allocate(1024, 1024), 1 << 16);
  EXPECT_EQ(atlas.Allocate(1024, 1024), -1);
  atlas.ResetAll();
  EXPECT_EQ(atlas.GetUsedCellCount(), 0u);
}

TEST_F(BakeAtlasTest, PagesWhoseTargetsFailAreLeftOut) {
  D3D9Rec::CurrentDeviceScript()->failingCalls["CreateTexture"] = E_FAIL;
  CBakeAtlas atlas(3);
  EXPECT_EQ(atlas.GetPageCount(), 0u);
  EXPECT_EQ(atlas.Allocate(16, 16), -1);
  D3D9Rec::CurrentDeviceScript()->failingCalls.clear();
  atlas.Recreate(2);
  EXPECT_EQ(atlas.GetPageCount(), 2u);
}

}  // namespace
