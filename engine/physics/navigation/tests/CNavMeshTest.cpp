/*
 * Builds small navigation meshes in memory, writes them as the bytes a level would hold, loads
 * those into CNavMeshRECAST and checks what it accepts, refuses and answers. The loading tests
 * mostly start from TiledSet, alter its records or single bytes, and expect the load to fail and
 * later queries to find nothing. The query tests share the NavMeshTest fixture, whose mesh has a
 * floor with a wall, an island B reached over an off-mesh link and an island C that cannot be
 * reached. Positions go in and come out in world units, and a polygon reference of 0 stands for no
 * polygon. The fixture loads a new mesh for each test, so changed polygon flags do not carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"
#include "platform/win32/WinCrt.h"

using Navigation::CNavMeshRECAST;
using Navigation::CNavPathPoint;
using NavTest::LoadBytes;

namespace {

// The first tile record starts here: its reference in the first 4 bytes, its data size in the next
// 4, and the tile's Detour data 8 bytes on, at 52.
constexpr size_t kRecordOffset = 44;  // version, then the 40-byte tile set header

class NavMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = NavTest::LoadLevel(NavTest::TestLevel());
    ASSERT_TRUE(mesh);
  }
  // Looks up the polygon nearest to a point at height 0. The call's result is dropped and ref
  // starts at 0, so the tests that depend on a hit compare the returned reference with 0.
  uint32_t RefAt(float x, float z) {
    CMatVector3 p(x, 0, z);
    uint32_t ref = 0;
    Navigation::FindNearestPoint(8, *mesh, p, ref, 0);
    return ref;
  }
  std::unique_ptr<CNavMeshRECAST> mesh;
};

// A tiled build of the floor alone, with its parameters and tiles, for tests that edit the records.
struct TiledSet {
  dtNavMeshParams params;
  std::vector<CNavBuildTile> tiles;
  // Fills params and tiles, which stay open to edits until File writes them out. A gtest ASSERT
  // returns from the function it stands in, which a constructor does not allow, hence the EXPECT.
  TiledSet() {
    CNavBuild build;
    build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
    CNavBuildSettings settings;
    // Small tiles cut the 200 x 100 floor into several records; the tests need at least four of
    // them and edit the third.
    settings.tileCells = 64;
    EXPECT_TRUE(build.Build(settings, params, tiles));
  }
  // Gives the bytes of a whole navigation block: the version number 3, then the tile set, both in
  // the chosen byte order. It serialises params and tiles as they are at the time of the call, so
  // a test must edit them first.
  std::vector<uint8_t> File(bool big = false) const {
    std::vector<uint8_t> out;
    NavBuildPutU32(out, 3, big);
    const std::vector<uint8_t> set = CNavBuild::WriteTileSet(params, tiles, big);
    out.insert(out.end(), set.begin(), set.end());
    return out;
  }
};

}  // namespace

TEST(NavMeshLoad, TileSetLoadsPlainAndByteSwapped) {
  const TiledSet set;
  ASSERT_GE(set.tiles.size(), 4u);
  for (bool big : {false, true}) {
    CNavMeshRECAST mesh("m");
    // The last argument tells the stream about the byte order, so it has to match the one File
    // wrote with.
    ASSERT_TRUE(LoadBytes(mesh, set.File(big), big)) << big;
    EXPECT_EQ(mesh.GetTileCount(), static_cast<int>(set.tiles.size()));
    // The point starts 3 units above the floor; a y near 0 afterwards shows that it was moved onto
    // the loaded mesh.
    CMatVector3 p(150, 3, 70);
    uint32_t ref = 0;
    EXPECT_TRUE(Navigation::FindNearestPoint(8, mesh, p, ref, 0));
    EXPECT_NEAR(p.y, 0.0f, 0.2f);
  }
}

TEST(NavMeshLoad, ZeroReferenceEndsTheTileListButKeepsWhatWasRead) {
  TiledSet set;
  // The loader stops at the third record, so exactly the two before it remain, and the load still
  // counts as a success.
  set.tiles[2].ref = 0;
  CNavMeshRECAST mesh("m");
  EXPECT_TRUE(LoadBytes(mesh, set.File()));
  EXPECT_EQ(mesh.GetTileCount(), 2);
}

TEST(NavMeshLoad, LargeTileIsReadWhole) {
  // Pillars make one tile with many polygons.
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 160, 0, 160));
  // Pillars stand at 5, 15 and so on to 155 along both axes, 256 in all, and the floor between
  // them breaks up into many polygons.
  for (int x = 5; x < 160; x += 10)
    for (int z = 5; z < 160; z += 10) build.AddBox(NavTest::Box(x, -1, z, x + 3, 20, z + 3, false));
  dtNavMeshParams params;
  std::vector<CNavBuildTile> tiles;
  ASSERT_TRUE(build.Build(CNavBuildSettings(), params, tiles));
  ASSERT_EQ(tiles.size(), 1u);
  // The tile must be larger than 65535 bytes, so that its size does not fit in 16 bits; with a
  // smaller tile the test would not show that the whole size is used.
  ASSERT_GT(tiles[0].data.size(), 65535u);
  CNavMeshRECAST mesh("m");
  ASSERT_TRUE(LoadBytes(mesh, build.BuildNavigationFile(CNavBuildSettings())));
  int polys = 0;
  // Counts only outlines with at least three corners, so the final comparison with the header's
  // polygon count also fails if a polygon arrives with a broken outline.
  struct Counter : Navigation::CNavMeshVisitor {
    int* n;
    void VisitPolygon(const uint32_t&, const CMatVector3&, const std::vector<CMatVector3>& outline,
                      const uint8_t&, const uint8_t&, const uint16_t&) override {
      if (outline.size() >= 3) ++*n;
    }
  } counter;
  counter.n = &polys;
  mesh.VisitPolygons(counter);
  EXPECT_EQ(polys, reinterpret_cast<const dtMeshHeader*>(tiles[0].data.data())->polyCount);
}

TEST(NavMeshLoad, OldLevelsReadTheSeparateNavigationFile) {
  const std::vector<uint8_t> navFile = TiledSet().File();
  std::map<std::string, std::vector<uint8_t>> files = {{"levels\\x.nav", navFile}};
  // Stands in for the file system: only the path in the map opens, and others give null. The
  // stream gets a pointer to the map's bytes, so the map has to live as long as the streams do.
  CNavMeshRECAST::SetFileOpener([&](const std::string& path) -> std::unique_ptr<CBaseStreamIn> {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<CBaseMemoryStreamIn>(it->second.data(), static_cast<uint32_t>(it->second.size()),
                                                 false, false);
  });
  // A version 2 block holds a size, here 5, and that many bytes. These bytes are no mesh, so a
  // successful load must have taken its mesh from the separate file.
  std::vector<uint8_t> block;
  NavBuildPutU32(block, 2, false);
  NavBuildPutU32(block, 5, false);
  block.insert(block.end(), {1, 2, 3, 4, 5});
  // The file is looked for under the level's path with lvl replaced by nav. The path ab is too
  // short to carry such an extension, and levels\\y.lvl leads to a name the opener does not know.
  const struct {
    const char* levelPath;
    bool loads;
  } cases[] = {{"levels\\x.lvl", true}, {"", false}, {"ab", false}, {"levels\\y.lvl", false}};
  for (const auto& c : cases) {
    CNavMeshRECAST mesh("m");
    EXPECT_EQ(LoadBytes(mesh, block, false, c.levelPath), c.loads) << c.levelPath;
  }
  // The opener is set for the whole class and refers to this test's local map, so it has to be
  // removed before the map goes away.
  CNavMeshRECAST::SetFileOpener(nullptr);
}

TEST(NavMeshLoad, DamagedTileSetsFailCleanly) {
  const std::vector<uint8_t> good = TiledSet().File();
  // With the first record's data size the second record can be found: it starts at kRecordOffset +
  // 8 + dataSize.
  const uint32_t dataSize = *reinterpret_cast<const uint32_t*>(&good[kRecordOffset + 4]);
  // The tile set header starts at byte 4 with its magic, and its dtNavMeshParams at byte 16, which
  // puts the tile width at 16 + 12 = 28 and the maximum tile count at 16 + 20 = 36. The tile's own
  // header starts at kRecordOffset + 8, with the polygon count 24 bytes in and the vertex count
  // 28. The tile width used here is about 4e-8 as a float: positive, but far too small.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"magic", 4, 0x4D534555},
      {"container version", 8, 2},
      {"maximum tiles", 36, 0},
      {"huge maximum tiles", 36, 0x7FFFFFFF},
      {"tile width of a hair", 28, 0x33333440},
      {"data size beyond the stream", kRecordOffset + 4, 0x7FFFFFF0},
      {"data size below a header", kRecordOffset + 4, 8},
      {"tile magic", kRecordOffset + 8, 0x12345678},
      {"tile polygon count", kRecordOffset + 8 + 24, 0x7FFFFFFF},
      {"tile vertex count", kRecordOffset + 8 + 28, 0x00FFFFFF},
      {"reference of an occupied slot", 0, 0},  // patched below
  };
  for (const auto& c : cases) {
    // Every case damages a new copy, so one value alone is wrong each time.
    std::vector<uint8_t> bad = good;
    if (std::string(c.what) == "reference of an occupied slot") {
      // The second record claims the first record's slot.
      std::memcpy(&bad[kRecordOffset + 8 + dataSize], &good[kRecordOffset], 4);
    } else {
      NavTest::PutU32At(bad, c.at, c.value);
    }
    CNavMeshRECAST mesh("m");
    EXPECT_FALSE(LoadBytes(mesh, bad)) << c.what;
    CMatVector3 p(50, 0, 50);
    uint32_t ref = 0;
    EXPECT_FALSE(Navigation::FindNearestPoint(8, mesh, p, ref, 0)) << c.what;  // no usable mesh afterwards
  }
  // A record cut off in the middle of its data.
  std::vector<uint8_t> cut(good.begin(), good.begin() + kRecordOffset + 8 + dataSize / 2);
  CNavMeshRECAST mesh("m");
  EXPECT_FALSE(LoadBytes(mesh, cut));
  // Tile data of the other byte order without the stream saying so.
  EXPECT_FALSE(LoadBytes(mesh, TiledSet().File(true), false));
}

// The tile-set fuzz target's big-endian seed: a 40 x 40 floor in four tiles of one polygon each.
std::vector<uint8_t> NavFuzzSeed(bool big) {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 40, 0, 40));
  CNavBuildSettings settings;
  settings.tileCells = 20;
  return build.BuildNavigationFile(settings, big);
}

TEST(NavMeshLoad, MalformedPolygonsAreRefusedBeforeDetourWalksThem) {
  const std::vector<uint8_t> seed = NavFuzzSeed(true);
  // These two checks pin the layout that the fixed offset depends on. Byte 556 is the top byte of
  // a big-endian float: 0x40 followed by zeros is 2 Detour units, or 20 world units, and 0x80
  // followed by zeros is -0. If the builder's output shifts, the test stops here instead of
  // damaging some other value.
  ASSERT_GT(seed.size(), 556u);
  ASSERT_EQ(seed[556], 0x40);
  {
    CNavMeshRECAST mesh("m");
    ASSERT_TRUE(LoadBytes(mesh, seed, true));
    float fraction = 0;
    // The unchanged seed must load and answer this ray; the same ray is cast again after the
    // damaged load, where it has to return false without walking a polygon.
    EXPECT_TRUE(mesh.Raycast(CMatVector3(20, 0, 20), CMatVector3(21.697f, 0, 18.303f), fraction, 0, 8));
  }
  // Vertex 1 of tile 1 gets z = -0: its polygon collapses; Detour's ray walk over it never ended.
  std::vector<uint8_t> flipped = seed;
  flipped[556] = 0x80;
  CNavMeshRECAST mesh("m");
  EXPECT_FALSE(LoadBytes(mesh, flipped, true));
  float fraction = 0;
  EXPECT_FALSE(mesh.Raycast(CMatVector3(20, 0, 20), CMatVector3(21.697f, 0, 18.303f), fraction, 0, 8));
}

// Views into one tile's Detour data, for tests that damage its geometry.
struct NavTileView {
  dtMeshHeader* header;
  float* verts;
  dtPoly* polys;
  dtOffMeshConnection* cons;
  // Finds the arrays by walking Detour's tile layout: header, vertices, polygons, links, detail
  // meshes, detail vertices, detail triangles, bounding volume nodes, then off-mesh connections.
  // The pointers lead into data itself, so writes through them change the tile, and data must not
  // be resized or freed while the view is in use. The counts are read as native integers, so the
  // tile must be in native byte order.
  explicit NavTileView(std::vector<uint8_t>& data) {
    // Each section is padded to a multiple of 4 bytes: 5 becomes 8, and 8 stays 8.
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    uint8_t* p = data.data();
    header = reinterpret_cast<dtMeshHeader*>(p);
    p += align(sizeof(dtMeshHeader));
    verts = reinterpret_cast<float*>(p);
    p += align(12 * header->vertCount);
    polys = reinterpret_cast<dtPoly*>(p);
    p += align(sizeof(dtPoly) * header->polyCount) + align(sizeof(dtLink) * header->maxLinkCount) +
         align(sizeof(dtPolyDetail) * header->detailMeshCount) + align(12 * header->detailVertCount) +
         align(4 * header->detailTriCount) + align(sizeof(dtBVNode) * header->bvNodeCount);
    cons = reinterpret_cast<dtOffMeshConnection*>(p);
  }
  // The first ground edge whose neighbour entry satisfies the test: {polygon, edge}.
  template <typename F>
  std::pair<int, int> FindEdge(F test) const {
    for (int i = 0; i < header->polyCount; ++i)
      for (int j = 0; j < polys[i].vertCount; ++j)
        if (polys[i].getType() == DT_POLYTYPE_GROUND && test(polys[i].neis[j])) return {i, j};
    // No match gives -1, which callers must check before using the pair as indices.
    return {-1, -1};
  }
};

TEST(NavMeshLoad, PolygonGeometryIsCheckedTileByTile) {
  const struct {
    const char* what;
    bool oneTile;  // the test level in one tile, with inner edges and an off-mesh link
    // Returns false when the tile offers nothing to damage; the loop asserts on that, so a case
    // cannot pass with an unharmed tile.
    std::function<bool(NavTileView&)> damage;
  } cases[] = {
      {"vertex outside its tile", false,
       [](NavTileView& t) { return t.verts[0] += 3 * t.header->bmax[0], true; }},
      {"wound the other way", false,
       [](NavTileView& t) {
         dtPoly& poly = t.polys[0];
         // Only the vertex order is turned round, which reverses the winding; the neighbour
         // entries stay in their places.
         std::reverse(poly.verts, poly.verts + poly.vertCount);
         return true;
       }},
      {"inner edge not shared back", true,
       [](NavTileView& t) {
         // A neighbour entry of 0 means no neighbour, and DT_EXT_LINK marks an edge on the tile's
         // border. Other values are a polygon index in the same tile plus 1, so 5 names polygon 4;
         // hence the - 1 and i + 1 below.
         const auto [i, j] = t.FindEdge([](unsigned short n) { return n != 0 && !(n & DT_EXT_LINK); });
         if (i < 0) return false;
         dtPoly& other = t.polys[t.polys[i].neis[j] - 1];
         for (int m = 0; m < other.vertCount; ++m)
           if (other.neis[m] == i + 1) other.neis[m] = 0;
         return true;
       }},
      {"border edge naming another side", false,
       [](NavTileView& t) {
         // Under DT_EXT_LINK the low bits name the side of the tile. The edge lies on side 0, the
         // +x border, and is changed to claim side 2, the +z border.
         const auto [i, j] = t.FindEdge([](unsigned short n) { return n == (DT_EXT_LINK | 0); });
         if (i < 0) return false;
         t.polys[i].neis[j] = DT_EXT_LINK | 2;
         return true;
       }},
      {"off-mesh end not finite", true,
       [](NavTileView& t) {
         if (t.header->offMeshConCount == 0) return false;
         // pos holds both ends as x, y, z triples, so index 3 is the x of the second end.
         t.cons[0].pos[3] = std::numeric_limits<float>::quiet_NaN();
         return true;
       }},
  };
  for (const auto& c : cases) {
    TiledSet set;
    dtNavMeshParams params = set.params;
    std::vector<CNavBuildTile> tiles = set.tiles;
    if (c.oneTile) {
      ASSERT_TRUE(NavTest::TestLevel().Build(CNavBuildSettings(), params, tiles));
    }
    // The view writes straight into tiles[0].data, so the damage is in place when WriteTileSet
    // serialises the tiles below.
    NavTileView view(tiles[0].data);
    ASSERT_TRUE(c.damage(view)) << c.what;
    std::vector<uint8_t> file;
    NavBuildPutU32(file, 3, false);
    const std::vector<uint8_t> body = CNavBuild::WriteTileSet(params, tiles);
    file.insert(file.end(), body.begin(), body.end());
    CNavMeshRECAST mesh("m");
    EXPECT_FALSE(LoadBytes(mesh, file)) << c.what;
  }
}

TEST_F(NavMeshTest, PathsAndCorners) {
  CMatVector3 from(20, 0, 20), to(420, 0, 20);
  std::vector<uint32_t> polys;
  EXPECT_FALSE(mesh->FindPath(from, to, 0, polys));  // island C is unreachable

  // Both ends start 2 units above the ground, so that the snapping checked below has something to
  // do.
  std::vector<CNavPathPoint> path =
      Navigation::MakeStraightPath(CMatVector3(20, 2, 20), CMatVector3(320, 2, 20));
  ASSERT_TRUE(mesh->FindPathBetween(path, 0));
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.front().flags & Navigation::kNavStraightPathStart, Navigation::kNavStraightPathStart);
  EXPECT_EQ(path.back().flags & Navigation::kNavStraightPathEnd, Navigation::kNavStraightPathEnd);
  EXPECT_NEAR(path.front().position.y, 0.0f, 0.2f);  // snapped
  // The corner flagged as off-mesh is where the path enters the link, at x = 195; the far end is
  // at 305.
  const auto link = std::find_if(path.begin(), path.end(), [](const CNavPathPoint& p) {
    return p.flags & Navigation::kNavStraightPathOffMesh;
  });
  ASSERT_NE(link, path.end());
  EXPECT_NEAR(link->position.x, 195.0f, 1.0f);

  // The link's polygon carries its user id, and the id leads back to its ends.
  from = CMatVector3(20, 0, 20), to = CMatVector3(320, 0, 20);
  ASSERT_TRUE(mesh->FindPath(from, to, 0, polys));
  uint32_t id = 0;
  // The maximum picks the link out of the corridor, since 77 is expected to be the largest id that
  // a polygon on the way reports.
  for (uint32_t ref : polys) id = std::max(id, mesh->GetOffMeshConnectionId(ref));
  EXPECT_EQ(id, 77u);
  std::vector<CMatVector3> ends;
  ASSERT_TRUE(mesh->GetOffMeshConnectionEnds(77, ends));
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].x, 195.0f, 0.01f);
  EXPECT_NEAR(ends[1].x, 305.0f, 0.01f);
  EXPECT_FALSE(mesh->GetOffMeshConnectionEnds(78, ends));
}

TEST_F(NavMeshTest, RaysStopAtWalls) {
  // The fraction is the part of the ray covered before the hit: from x = 50 to 150 the wall at 90
  // is met after 40 of 100 units, hence 0.4. A clear ray gives 1.
  const struct {
    CMatVector3 from, to;
    bool clear;
    float fraction;
  } cases[] = {
      {{10, 0, 80}, {190, 0, 80}, true, 1.0f},   // open ground beside the wall
      {{50, 0, 30}, {150, 0, 30}, false, 0.4f},  // the wall's face at x = 90
  };
  for (const auto& c : cases) {
    float fraction = -1;
    EXPECT_EQ(mesh->Raycast(c.from, c.to, fraction, 0, 8), c.clear);
    EXPECT_NEAR(fraction, c.fraction, 0.01f);
  }
  float fraction = -1;
  EXPECT_FALSE(mesh->Raycast(CMatVector3(10, 0, 80), CMatVector3(1000, 0, 80), fraction, 0, 8));
  EXPECT_EQ(fraction, -1);  // the end is off the mesh: no ray, nothing written
}

TEST_F(NavMeshTest, UnknownPolygonsAndClasses) {
  // Area 7 with no flags is the answer for a reference that names no polygon, and area 7 also
  // comes back for a position off the mesh.
  EXPECT_EQ(mesh->GetPolyArea(0), 7);
  EXPECT_EQ(mesh->GetPolyFlags(0), 0);
  EXPECT_EQ(Navigation::GetAreaAt(*mesh, CMatVector3(20, 0, 20)), 1);
  EXPECT_EQ(Navigation::GetAreaAt(*mesh, CMatVector3(250, 0, 20)), 7);  // between the floor and island B
  CMatVector3 p(20, 0, 20);
  uint32_t ref = 0;
  // RefAt finds ground at this same point with 8 first and 0 last. Here a last argument of 8
  // alone, and then a first argument of 11 alone, is enough to make the search fail.
  EXPECT_FALSE(Navigation::FindNearestPoint(8, *mesh, p, ref, 8));
  EXPECT_FALSE(Navigation::FindNearestPoint(11, *mesh, p, ref, 0));
}

TEST_F(NavMeshTest, FlagsUnderFootprints) {
  const uint32_t ref = RefAt(15, 15);
  ASSERT_NE(ref, 0u);
  Navigation::CNavFootprintObject box;
  box.shape = 0;
  box.position = CMatVector3(10, 0, 10);
  box.size = CMatVector3(5, 1, 5);
  // The sphere is a copy that differs in shape only, so the different answers for the same polygon
  // come from the shape test.
  Navigation::CNavFootprintObject sphere = box;
  sphere.shape = 1;
  EXPECT_TRUE(mesh->IsPolygonUnderFootprint(ref, box, 16, false));
  EXPECT_FALSE(mesh->IsPolygonUnderFootprint(ref, sphere, 16, false));
  EXPECT_FALSE(mesh->IsPolygonUnderFootprint(RefAt(320, 20), box, 16, false));

  // Mode 1 sets flag 16, mode 0 clears it, and mode 2 leaves the flags alone; 17 is 1 with 16
  // added. Setting a flag already set and clearing one already clear change nothing.
  const struct {
    uint16_t before;
    uint8_t mode;
    uint16_t after;
  } cases[] = {
      {1, 1, 17}, {17, 1, 17}, {17, 0, 1}, {1, 0, 1}, {17, 2, 17}, {1, 2, 1},
  };
  for (const auto& c : cases) {
    // ToggleFlags flips bits, so the current flags combined by exclusive or with the wanted ones
    // give just the bits that differ: from 17 to 1 it flips 16.
    mesh->ToggleFlags(ref, mesh->GetPolyFlags(ref) ^ c.before);
    ASSERT_EQ(mesh->GetPolyFlags(ref), c.before);
    mesh->ChangeFlagsUnderFootprint(box, 16, c.mode, 16, false);
    EXPECT_EQ(mesh->GetPolyFlags(ref), c.after) << int(c.before) << " mode " << int(c.mode);
  }
  // The last case left the flags at 1, so toggling 2 gives 3.
  mesh->ToggleFlagsUnderFootprint(box, 2, 16, true);
  EXPECT_EQ(mesh->GetPolyFlags(ref), 3);
}

TEST_F(NavMeshTest, MarkReachableReachesOnlyConnectedGround) {
  const uint32_t floor = RefAt(20, 20), islandB = RefAt(320, 20), islandC = RefAt(420, 20);
  ASSERT_TRUE(floor && islandB && islandC);
  EXPECT_TRUE(mesh->MarkReachable(CMatVector3(20, 0, 20), 0, 32));
  EXPECT_TRUE(mesh->GetPolyFlags(floor) & 32);
  EXPECT_TRUE(mesh->GetPolyFlags(islandB) & 32);  // over the link
  EXPECT_FALSE(mesh->GetPolyFlags(islandC) & 32);
  CMatVector3 from(20, 0, 20), to(150, 0, 80);
  EXPECT_TRUE(Navigation::HasPath(*mesh, from, to, 5));
}

TEST_F(NavMeshTest, RandomPointsStayWithinTheRadiusAndTheWalls) {
  // A fixed seed makes the numbers drawn from this generator the same in each run.
  Win32::srand(1);
  // From a centre on the ground and from one 3 units above it: the points lie on the ground either way.
  for (float height : {0.0f, 3.0f}) {
    // The centre is 5 units from the wall's face at x = 90 and the radius is 10, so an unchecked
    // circle would reach x = 95, beyond the face. That is what the limit of 90.01 tests.
    const CMatVector3 centre(85, height, 30);
    for (int i = 0; i < 200; ++i) {
      CMatVector3 p;
      mesh->GetRandomPointAround(p, centre, 10, 0);
      EXPECT_LE(std::hypot(p.x - centre.x, p.z - centre.z), 10.01f);
      EXPECT_LE(p.x, 90.01f);
      EXPECT_NEAR(p.y, 0.0f, 0.5f) << height;
    }
  }
  // Off the mesh nothing can be snapped: the centre comes back.
  CMatVector3 p;
  EXPECT_EQ(mesh->GetRandomPointAround(p, CMatVector3(900, 0, 900), 10, 0), CMatVector3(900, 0, 900));
}

TEST(NavMeshSamples, GridPointsEndBeforeTheFarEdges) {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 20, 0, 20));
  auto mesh = NavTest::LoadLevel(build);
  ASSERT_TRUE(mesh);
  std::vector<Navigation::CNavPoint> points;
  mesh->CollectSamplePoints(CMatVector3(10, 0, 10), 100, 0, 10, points);
  std::vector<std::pair<float, float>> xz;
  for (const auto& p : points) xz.emplace_back(p.position.x, p.position.z);
  // Sorted, because the test makes no demand on the order in which the points are collected.
  std::sort(xz.begin(), xz.end());
  // The 20 x 20 floor with a spacing of 10 has grid lines at 0, 10 and 20, and those at 20 are
  // left out. The radius of 100 covers the whole floor, so it removes nothing.
  const std::vector<std::pair<float, float>> expected = {{0, 0}, {0, 10}, {10, 0}, {10, 10}};
  EXPECT_EQ(xz, expected);
  for (const auto& p : points) EXPECT_LT(p.GetDistance(), 100.0f);
  points.clear();
  mesh->CollectSamplePoints(CMatVector3(10, 0, 10), 100, 0, 0, points);  // no spacing, no points
  EXPECT_TRUE(points.empty());
}

TEST_F(NavMeshTest, SamplePointsOnSharedEdgesAndCornersComeOnce) {
  // Around the wall the floor is cut into polygons that meet on grid points; each point comes once.
  for (float spacing : {5.0f, 10.0f}) {
    std::vector<Navigation::CNavPoint> points;
    mesh->CollectSamplePoints(CMatVector3(95, 0, 70), 60, 0, spacing, points);
    ASSERT_FALSE(points.empty());
    std::map<std::pair<float, float>, int> seen;
    // Exact floats work as keys here only if a repeated grid point comes back with identical
    // coordinates, not merely close ones.
    for (const auto& p : points) ++seen[{p.position.x, p.position.z}];
    for (const auto& [xz, count] : seen)
      EXPECT_EQ(count, 1) << "(" << xz.first << ", " << xz.second << ") spacing " << spacing;
    // Every grid point inside the radius on open ground is there: none was lost to the rule.
    EXPECT_EQ(seen.count({float(110), float(80)}), 1u) << spacing;
  }
}

TEST(NavMeshSamples, InsideTestCountsCornersAndEdges) {
  const std::vector<CMatVector3> square = {{0, 0, 0}, {0, 0, 20}, {20, 0, 20}, {20, 0, 0}};
  std::vector<CMatVector3> reversed(square.rbegin(), square.rend());
  const struct {
    CMatVector3 p;
    bool inside;
  } cases[] = {
      {{10, 0, 10}, true}, {{0, 0, 0}, true}, {{0, 0, 10}, true}, {{25, 0, 10}, false}, {{-1, 0, 5}, false}};
  // One winding is Detour's; the inside test holds for it.
  const auto& outline = Navigation::IsPointInOutline(CMatVector3(10, 0, 10), square) ? square : reversed;
  for (const auto& c : cases)
    EXPECT_EQ(Navigation::IsPointInOutline(c.p, outline), c.inside) << c.p.x << "," << c.p.z;
}

TEST_F(NavMeshTest, WallDistanceHeightAndReachedPolygons) {
  // From x = 85 the wall at 90 is 5 away. From (50, 50) there is no wall within 10 units, and the
  // radius itself comes back as the distance.
  const struct {
    CMatVector3 at;
    float radius, distance;
  } cases[] = {{{85, 0, 30}, 20, 5}, {{50, 0, 50}, 10, 10}};
  for (const auto& c : cases) {
    float distance = -1;
    CMatVector3 hit, normal;
    ASSERT_TRUE(mesh->GetDistanceToWall(c.at, distance, hit, normal, c.radius, 0));
    EXPECT_NEAR(distance, c.distance, 0.05f) << c.at.x;
  }
  float height = -1;
  EXPECT_TRUE(mesh->GetHeight(RefAt(20, 20), CMatVector3(20, 5, 20), height));
  EXPECT_NEAR(height, 0.0f, 0.1f);
  EXPECT_FALSE(mesh->GetHeight(0, CMatVector3(20, 5, 20), height));

  const std::vector<Navigation::CNavPolygonReach> reached =
      mesh->QueryPolygons(CMatVector3(20, 3, 20), 50, 0, false);
  ASSERT_FALSE(reached.empty());
  // The first entry is the polygon under the centre, reached at no cost and entered at the centre
  // itself; the others must cost something.
  EXPECT_EQ(reached[0].cost, 0.0f);
  EXPECT_NEAR(reached[0].entry.x, 20.0f, 1e-3f);
  EXPECT_NEAR(reached[0].entry.y, 0.0f, 0.1f);  // the snapped centre
  for (size_t i = 1; i < reached.size(); ++i) EXPECT_GT(reached[i].cost, 0.0f);
  EXPECT_TRUE(mesh->QueryPolygons(CMatVector3(250, 0, 20), 50, 0, false).empty());
}

TEST(NavMeshBuild, HeightFieldsBecomeWalkableSlopes) {
  // A ramp rising 10 units over 100 along x.
  CNavBuild build;
  std::vector<float> heights;
  for (int z = 0; z < 3; ++z)
    for (int x = 0; x < 3; ++x) heights.push_back(x * 5.0f);
  // Three by three samples, 50 apart, cover 0 to 100 on both axes. Their heights are 0, 5 and 10
  // along x, so the surface lies at a tenth of x, as the cases below expect.
  build.SetHeightField(3, 3, 0, 0, 50, -5, heights);
  auto mesh = NavTest::LoadLevel(build);
  ASSERT_TRUE(mesh);
  const struct { float x, y; } cases[] = {{10, 1}, {50, 5}, {90, 9}};
  for (const auto& c : cases) {
    CMatVector3 p(c.x, 20, 50);
    uint32_t ref = 0;
    ASSERT_TRUE(mesh->FindNearestPoint(p, ref, 0, CMatVector3(1, 5, 1))) << c.x;
    EXPECT_NEAR(p.y, c.y, 0.6f) << c.x;
  }
  // A build without geometry must return false and also say why.
  CNavBuild nothing;
  dtNavMeshParams params;
  std::vector<CNavBuildTile> tiles;
  std::string error;
  EXPECT_FALSE(nothing.Build(CNavBuildSettings(), params, tiles, &error));
  EXPECT_FALSE(error.empty());
}
