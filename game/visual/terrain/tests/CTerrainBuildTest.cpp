// The terrain's readable description through terrainbuild's parser into the terrain section and back
// through the world reader: light-map records on the light scene's pages and the patches that name them.
#include "tools/visualwriter/CTerrainBuild.h"

#include "game/visual/terrain/CLightMapManager.h"
#include "game/visual/terrain/CPatch.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

class TerrainBuildTest : public TerrainTest {};

const char kPatterns[] = "pattern -1 -1 -1 0 1 1 stone 0 0\n";

TEST_F(TerrainBuildTest, LightMapRecordsAndThePatchesThatNameThemReachTheWorld) {
  // "lightmaps 4 1" leaves one blank record and each "lightmap" line appends another, giving 1 + 2
  // = 3 records. The four patches cover a record with one image, one with two, an explicit -1 and
  // no light map named.
  const std::string text = std::string(kPatterns) +
                           "lightmaps 4 1\n"
                           "lightmap 3 0.5 0.25 0.125 0.0625\n"
                           "lightmap 4 1 1 0 0  5 0.5 0.5 0.25 0.75\n"
                           "patch 1 0 0 2 2 0 0 0 0 0 0 flat 0 lightmap 1\n"
                           "patch 2 10 0 2 2 0 0 0 0 0 0 flat 0 lightmap 2\n"
                           "patch 3 20 0 2 2 0 0 0 0 0 0 flat 0 lightmap -1\n"
                           "patch 4 30 0 2 2 0 0 0 0 0 0 flat 0\n";
  CFmtTerrainWorld world;
  std::vector<CTerrainBuildImage> images;
  std::string error;
  ASSERT_TRUE(TerrainBuild::ParseTerrain(text, world, images, error)) << error;
  ASSERT_TRUE(Load(world));
  const PatchGround::CLightMapManager& maps = *World().GetLightMaps();
  ASSERT_TRUE(maps.HasLightMaps());
  ASSERT_EQ(maps.GetRecordCount(), 3u);
  // Record 0 as "lightmaps" left it; record 1 with image B as image A at the same place; record 2 with both.
  const struct {
    uint32_t record;
    int32_t a, b;
    float ra[4], rb[4];
  } cases[] = {{0, -1, -1, {0, 0, 0, 0}, {0, 0, 0, 0}},
               {1, 3, 3, {0.5f, 0.25f, 0.125f, 0.0625f}, {0.5f, 0.25f, 0.125f, 0.0625f}},
               {2, 4, 5, {1, 1, 0, 0}, {0.5f, 0.5f, 0.25f, 0.75f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // No row expects 7, so an image number that GetRecord left unwritten would fail the
    // comparison.
    int32_t a = 7, b = 7;
    float ra[4] = {}, rb[4] = {};
    maps.GetRecord(0, c.record, a, b, ra, rb);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(ra[i], c.ra[i]) << i;
      EXPECT_FLOAT_EQ(rb[i], c.rb[i]) << i;
    }
  }
  // Indexed by patch id minus one. Patch 3 writes -1 and patch 4 leaves the words out, and both
  // must read back as -1.
  const int32_t indexes[] = {1, 2, -1, -1};
  for (uint32_t id = 1; id <= 4; ++id)
    EXPECT_EQ(World().FindPatchById(id)->GetLightMapIndex(), indexes[id - 1]) << id;
}

TEST_F(TerrainBuildTest, FaultyLightMapLinesAreRefusedWithTheirLine) {
  const std::string patch = "patch 1 0 0 2 2 0 0 0 0 0 0 flat 0";
  // Each error is only the start of the message. 1e39 is refused because it exceeds the float
  // range, about 3.4e38. The last three cases are faults between lines, so their messages name a
  // patch or record instead: one record allows only index 0, two different pages (1 and 2) need
  // version 3, and one page with two different rectangles needs version 2.
  const struct {
    std::string lines, error;
  } cases[] = {
      {"lightmap 1 0.5 0.5 0\n", "line 2: lightmap needs PAGE"},
      {"lightmap -2 1 1 0 0\n", "line 2: lightmap needs PAGE"},
      {"lightmap 1 1e39 1 0 0\n", "line 2: lightmap needs PAGE"},
      {"lightmap 1 1 1 0 0 2 1 1\n", "line 2: the second light map"},
      {"lightmap 1 1 1 0 0 x\n", "line 2: the second light map"},
      {"lightmap 1 1 1 0 0 2 1 1 0 0 9\n", "line 2: the second light map"},
      {"lightmap 1 1 1 0 0\nlightmaps 4 2\n", "line 3: lightmaps comes before the records"},
      {patch + " light 0\n", "line 2: after the heights only lightmap INDEX"},
      {patch + " lightmap -2\n", "line 2: after the heights only lightmap INDEX"},
      {"lightmap 1 1 1 0 0\n" + patch + " lightmap 1\n", "patch 1 names light-map record 1 of 1"},
      {"lightmaps 2 0\nlightmap 1 1 1 0 0 2 1 1 0 0\n", "light-map record 0 needs light maps of version 3"},
      {"lightmaps 1 0\nlightmap 1 1 1 0 0 1 0.5 1 0 0\n", "light-map record 0 needs light maps of version 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    CFmtTerrainWorld world;
    std::vector<CTerrainBuildImage> images;
    std::string error;
    EXPECT_FALSE(TerrainBuild::ParseTerrain(kPatterns + c.lines, world, images, error));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and the rest of the message may vary.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
