// The level sector's conversions and the path manager: spawn points without groups, areas by location,
// the nearest area, orders and the entries that find no area.
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tests/LogicTestItems.h"
#include "game/logic/tests/PopulationFakeMesh.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

namespace {

// Builds bare markers and locations and feeds them to a path manager, then checks where each one
// ends up. A location becomes a group of the manager, an area marker becomes an area inside a
// group, and path markers or routes are filed under the nearest area by category. The order of
// calls matters: groups come first, then areas, then paths, then Finalise, and orders are asked
// for last. A marker that comes before its area is not kept for later. The first test stands apart
// and checks the conversion between map and level points that the area lookup relies on.
std::unique_ptr<Logic::CObject> PopulationMarker(int16_t type, int16_t subtype, const std::string& name,
                                                 const CMatVector3& at, int16_t value = 0,
                                                 const CMatVector3& half = CMatVector3(5, 5, 5)) {
  auto o = std::make_unique<Logic::CObject>();
  o->m_type = static_cast<uint16_t>(type);
  o->m_subtype = static_cast<uint16_t>(subtype);
  o->m_name = name;
  o->m_position = at;
  o->m_value = static_cast<uint16_t>(value);
  o->m_halfExtent = half;
  return o;
}

// Locations whose map rectangles the tests choose; the sector has no world, so level point p lies at
// map point (p.z / 10 + 0.5, p.x / 10 + 0.5).
struct SPathWorld {
  SPathWorld() : sector("test", false) {}
  // The definition sits on the heap, so its address stays the same when the pointer moves into the
  // vector and when the vector grows. Any reference the location took from *def therefore stays
  // good. Because locations is declared after definitions, the locations are also destroyed first.
  // The side is set on the location itself, since the definition is given none.
  CWorldObjectLocation& Location(int32_t id, const SLocationRect& rect, int32_t side) {
    auto def = std::make_unique<CLocationDefinition>();
    def->id = id;
    def->areas = {rect};
    locations.push_back(std::make_unique<CWorldObjectLocation>(*def, nullptr, nullptr));
    definitions.push_back(std::move(def));
    locations.back()->side = side;
    return *locations.back();
  }
  CLevelSector sector;
  std::vector<std::unique_ptr<CLocationDefinition>> definitions;
  std::vector<std::unique_ptr<CWorldObjectLocation>> locations;
  LogicTest::CPopulationFakeMesh mesh;
  // The fixed seed makes each run draw the same numbers.
  CBaseRandom random{77};
};

}  // namespace

TEST(populationSector, MapAndLevelPointsConvertBothWaysAroundTheSectorCentre) {
  LogicTest::CTestItems items;
  CConfigBlockWriter w;
  w.Block("Sector").Arg(1).WordArg("Harbour").Arg("harbour.lvl").Body();
  w.Line("Area").Value(100.0).Value(200.0).Value(40.0).Value(60.0).End();  // x, y, width, height
  items.database.LoadSectors(w.GetText());
  CGameOptions options;
  CBaseRandom random(3);
  CWorldMap map(&options, random, items.database, nullptr, nullptr);
  // The name differs from the sector's "harbour.lvl" in its capital letter, yet the sector below
  // still gets location 1, so the match ignores case.
  CLevelInfo info("", "Harbour.lvl", nullptr);
  // The height of 12 is there to be dropped: the origin keeps x and z but has y 0, and converted
  // points lie at height 0 too.
  info.centre = CMatVector3(150, 12, 100);
  const CLevelSector sector(map, info, true);
  EXPECT_EQ(sector.GetLocation(), 1);
  EXPECT_TRUE(sector.IsNight());
  EXPECT_EQ(sector.GetOrigin(), CMatVector3(150, 0, 100));
  // The area starts at (100, 200) and is 40 wide and 60 high, so its centre is (100 + 20, 200 +
  // 30) = (120, 230). That map point pairs with the level's origin.
  EXPECT_EQ(sector.GetCentre().x, 120.0f);
  EXPECT_EQ(sector.GetCentre().y, 230.0f);
  EXPECT_EQ(sector.MapToLevel(CMatVector2(120, 230)), CMatVector3(150, 0, 100));
  // The map's first coordinate is the level's z, ten level units to one map unit.
  EXPECT_EQ(sector.MapToLevel(CMatVector2(121, 230)), CMatVector3(150, 0, 110));
  // Level x follows the map's second coordinate: 232 is 2 above the centre's 230, so x is 150 + 2
  // * 10 = 170. The area's corner (100, 200) turns into x 150 - 300 = -150 and z 100 - 200 = -100
  // in the same way.
  EXPECT_EQ(sector.MapToLevel(CMatVector2(120, 232)), CMatVector3(170, 0, 100));
  for (const CMatVector2& m : {CMatVector2(100, 200), CMatVector2(139.5f, 201.25f), CMatVector2(120, 260)}) {
    const CMatVector3 level = sector.MapToLevel(m);
    EXPECT_EQ(level.y, 0.0f);
    const CMatVector2 back = sector.LevelToMap(level);
    EXPECT_NEAR(back.x, m.x, 1e-4f);
    EXPECT_NEAR(back.y, m.y, 1e-4f);
  }
  // A stand-alone map (its settings file beside the configuration) is no sector.
  const std::string file = "map_population_nowhere.txt";
  // The temporary stream closes at the end of this statement, so the empty file is complete on
  // disk before the sector is built. It is removed straight after, before the check, so a failing
  // check leaves nothing behind.
  std::ofstream(file, std::ios::binary) << "";
  const CLevelSector nowhere(map, CLevelInfo("", "population_nowhere.lvl", nullptr), false);
  std::filesystem::remove(file);
  EXPECT_EQ(nowhere.GetLocation(), -1);
}

TEST(populationPaths, WithoutGroupsPathMarkersOfCategoriesZeroToTwoBecomeSpawnPointsInOrder) {
  SPathWorld w;
  CPathManager paths(&w.random, nullptr, &w.mesh);
  std::vector<std::unique_ptr<Logic::CObject>> markers;
  // Values on both sides of the accepted range 0 to 2, out of order, so the result shows that
  // markers are filtered but not sorted by category. The -1 is stored in an unsigned field and
  // must still be rejected.
  const int16_t categories[] = {2, 3, 0, -1, 1};
  for (int i = 0; i < 5; ++i)
    markers.push_back(
        PopulationMarker(2, 0, "m" + std::to_string(i), CMatVector3(float(i), 0, 0), categories[i]));
  for (const auto& m : markers) paths.AddPathObject(&w.mesh, *m);
  std::vector<std::string> names;
  for (const CSpawnPoint& p : paths.GetSpawnPoints()) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"m0", "m2", "m4"}));
  // One mesh query for each accepted marker; the two rejected ones never reach the mesh.
  EXPECT_EQ(w.mesh.nearestQueries, 3);
  EXPECT_TRUE(paths.GetSpawnPoints()[0].path.m_points.empty());
}

TEST(populationPaths, AreasGoToTheFirstLocationHoldingThemAndTiesToTheFirstGroup) {
  SPathWorld w;
  CPathManager paths(&w.random, nullptr, &w.mesh);
  // Both locations hold map x 0..10; the second also 10..20.
  paths.CreateGroup(w.sector, w.Location(7, {0, 0, 10, 100}, 2), nullptr);
  // Marker "a" lies in both rectangles, so only the order of the CreateGroup calls decides that it
  // goes to location 7. Marker "b" is past the first rectangle's limit of 10 but within the
  // second's 20.
  paths.CreateGroup(w.sector, w.Location(8, {0, 0, 20, 100}, 2), nullptr);
  const auto area = PopulationMarker(7, 0, "a", CMatVector3(0, 0, 0));       // map (1, 1): location 7
  const auto far = PopulationMarker(7, 0, "b", CMatVector3(0, 0, 120));      // map (13, 1): location 8
  const auto nowhere = PopulationMarker(7, 0, "c", CMatVector3(0, 0, 500));  // in no rectangle: dropped
  for (const auto* m : {area.get(), far.get(), nowhere.get()}) paths.AddAreaObject(w.sector, *m);
  ASSERT_EQ(paths.GetGroups()[0]->GetGroups().size(), 1u);
  ASSERT_EQ(paths.GetGroups()[1]->GetGroups().size(), 1u);
  // A marker halfway between the two areas' reference points goes to the first group.
  const CMatVector3 a = paths.GetGroups()[0]->GetGroups()[0]->GetPosition();
  // Both reference points are read back from the areas and not assumed to be the marker positions,
  // so the midpoint is a true tie whatever point an area uses.
  const CMatVector3 b = paths.GetGroups()[1]->GetGroups()[0]->GetPosition();
  const auto between = PopulationMarker(2, 0, "post", (a + b) * 0.5f, 0);
  paths.AddPathObject(&w.mesh, *between);
  float d = 0.0f;
  EXPECT_EQ(paths.FindNearestArea((a + b) * 0.5f, d), paths.GetGroups()[0]->GetGroups()[0].get());
  EXPECT_FLOAT_EQ(d, (b - a).Length() * 0.5f);
  ASSERT_EQ(paths.GetGroups()[0]->GetGroups()[0]->GetPaths(0).size(), 1u);
  EXPECT_TRUE(paths.GetGroups()[1]->GetGroups()[0]->GetPaths(0).empty());
  // Once groups exist, a path marker goes to an area and no longer makes a spawn point.
  EXPECT_TRUE(paths.GetSpawnPoints().empty());
}

TEST(populationPaths, OrdersAskForTheirCategoryAndEntriesWithoutAnAreaAreDropped) {
  SPathWorld w;
  CPathManager paths(&w.random, nullptr, &w.mesh);
  paths.CreateGroup(w.sector, w.Location(7, {0, 0, 100, 100}, 2), nullptr);
  // No area yet: markers and routes find none and are dropped without a spawn point.
  const auto early = PopulationMarker(2, 0, "early", CMatVector3(1, 0, 1), 0);
  // A group without areas already turns off the spawn point fallback, so this marker is lost and
  // not kept for the area added further down.
  paths.AddPathObject(&w.mesh, *early);
  Logic::CPath route;
  route.m_category = 2;
  route.m_points = {CMatVector3(1, 0, 1), CMatVector3(5, 0, 5)};
  paths.AddPath(route, &w.mesh);
  EXPECT_TRUE(paths.GetSpawnPoints().empty());
  float d = 0.0f;
  EXPECT_EQ(paths.FindNearestArea(CMatVector3(), d), nullptr);
  // With no area to measure, the distance comes back as FLT_MAX, so a caller comparing distances
  // sees this as the farthest result.
  EXPECT_EQ(d, FLT_MAX);

  const auto area = PopulationMarker(7, 0, "yard", CMatVector3(0, 0, 0));
  paths.AddAreaObject(w.sector, *area);
  const auto post = PopulationMarker(2, 0, "post", CMatVector3(1, 0, 1), 0);
  paths.AddPathObject(&w.mesh, *post);
  // The same route that was dropped above is now accepted, because the area exists.
  paths.AddPath(route, &w.mesh);
  paths.Finalise();
  CPathGroup& yard = *paths.GetGroups()[0]->GetGroups()[0];
  ASSERT_EQ(yard.GetPaths(0).size(), 1u);
  ASSERT_EQ(yard.GetPaths(2).size(), 1u);
  EXPECT_EQ(yard.GetPaths(2)[0]->route.m_points.size(), 2u);
  EXPECT_EQ(yard.GetPaths(0)[0]->index, 0);

  CAIOrder order;
  // The order names its location by id, and its kind picks the category: civilians take category
  // 2, the route, and holding takes category 0, the post. The path then carries the id passed in
  // as its owner, which blocks it for the next asker.
  order.second = InitAIOrderRef(7);
  order.kind = AIORDER_LOCATION_CIVILIANS;
  CGroupPath* civilian = paths.AssignPathForOrder(order, 31, nullptr);
  ASSERT_NE(civilian, nullptr);
  EXPECT_EQ(civilian->category, 2);
  EXPECT_EQ(civilian->owner, 31);
  EXPECT_EQ(yard.GetOwnedCount(2), 1);
  order.kind = AIORDER_HOLD_LOCATION;
  CGroupPath* guard = paths.AssignPathForOrder(order, 32, nullptr);
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->category, 0);
  EXPECT_EQ(paths.AssignPathForOrder(order, 33, nullptr), nullptr);  // no free one left
  for (int32_t kind : {0, 2, 3, 4, 6, 7, 8, -1}) {
    order.kind = kind;
    EXPECT_EQ(paths.AssignPathForOrder(order, 34, nullptr), nullptr) << kind;
  }
  order.second = InitAIOrderRef(99);
  // The loop left kind at -1, so it is set back to one that worked before. Only the unknown
  // location 99 is then left to explain the null.
  order.kind = AIORDER_LOCATION_CIVILIANS;
  EXPECT_EQ(paths.AssignPathForOrder(order, 34, nullptr), nullptr);
  // The next path of a lone path is itself.
  EXPECT_EQ(paths.PickNextPath(*guard), guard);
  // Picking the next path must not release or change the owner.
  EXPECT_EQ(guard->owner, 32);
  int visited = 0;
  paths.VisitAreas([&](const CMatVector3&, uint32_t state) {
    EXPECT_EQ(state, 2u);  // held by side 2, no enemy inside
    ++visited;
  });
  EXPECT_EQ(visited, 1);
}
