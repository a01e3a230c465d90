// The level instance: night, the population of a written level section from a sector's stored state,
// the spawn-area search and the placement in an area.
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/PopulationFakeMesh.h"
#include "game/logic/tests/TacticalTestListeners.h"
#include "tools/configwriter/CConfigBlockWriter.h"
#include "tools/levelwriter/CLevelSectionWriter.h"

using namespace Logic::BK;

namespace {

// The tests populate a small level through the level instance, using a fake mesh that records what
// is marked on it. The fixture fills the configuration, builds a world with one sector, reads a
// written section into a level and ties both together by the level's file name. Enter then creates
// an instance and points the shared context at it, after which a test calls the population steps
// it wants. Sector state that a visit should find, such as mines, deliveries or location owners,
// has to be set before those steps. The remaining tests check night, spawn circles and placement,
// replaying the random draws where there are any.
constexpr float kLevelTestPi = 3.14159265f;

// The position is the box's low corner and not its middle: the container at (30, 0, 10) with half
// extent (2, 1, 3) is later found at the centre (32, 1, 13).
CLevelObjectRecord PopulationObject(uint32_t id, uint16_t type, uint16_t subtype, const std::string& name,
                                    const CMatVector3& at, const CMatVector3& half = CMatVector3(1, 1, 1)) {
  CLevelObjectRecord r;
  r.id = id;
  r.type = type;
  r.subtype = subtype;
  r.name = name;
  r.position = at;
  r.halfExtent = half;
  return r;
}

// A harbour-like level section: two doors, five container markers, two mines, a spot pair, an area tied
// to the second door, a tank, a ladder, an activator and a blocker.
std::vector<uint8_t> PopulationSection() {
  CLevelSectionRecord s;
  // The names carry the numbers: "3" makes door 3, and "x", which is no number, makes door 0.
  s.objects.push_back(PopulationObject(100, 6, 0, "x", CMatVector3(10, 0, 10)));
  s.objects.push_back(PopulationObject(101, 6, 0, "3", CMatVector3(20, 0, 10)));
  s.objects.push_back(PopulationObject(110, 8, 0, "2", CMatVector3(30, 0, 10), CMatVector3(2, 1, 3)));
  s.objects.push_back(PopulationObject(111, 8, 0, "container_airmail", CMatVector3(40, 0, 10)));
  // Neither this marker, named 0, nor the next one, of subtype 2, shows up among the containers,
  // so the five markers yield three.
  s.objects.push_back(PopulationObject(112, 8, 0, "0", CMatVector3(50, 0, 10)));
  s.objects.push_back(PopulationObject(113, 8, 2, "5", CMatVector3(60, 0, 10)));
  CLevelObjectRecord locked = PopulationObject(114, 8, 1, "7", CMatVector3(70, 0, 10));
  // The value of this marker becomes the container's lock, while the unlocked container 2 reads
  // -1.
  locked.value = 33;
  s.objects.push_back(locked);
  s.objects.push_back(PopulationObject(120, 5, 0, "mine", CMatVector3(80, 0, 10)));
  s.objects.push_back(PopulationObject(121, 5, 3, "mine", CMatVector3(90, 0, 10)));
  // The three different half extents reveal which axis is used: the spots end up on the two faces
  // across z, at 10 and 16.
  s.objects.push_back(PopulationObject(130, 6, 1, "wall", CMatVector3(100, 0, 10), CMatVector3(1, 2, 3)));
  CLevelObjectRecord area = PopulationObject(140, 1, 0, "porch", CMatVector3(18, 0, 8), CMatVector3(4, 4, 4));
  // The list names a level object, the door marker 101. Population has to translate it into the id
  // of the door item made from that marker.
  area.idLists[1] = {101};
  s.objects.push_back(area);
  s.objects.push_back(PopulationObject(150, 6, 2, "tank", CMatVector3(120, 0, 10), CMatVector3(3, 2, 5)));
  s.objects.push_back(PopulationObject(160, 4, 0, "ladder", CMatVector3(130, 0, 10), CMatVector3(1, 10, 1)));
  s.objects.push_back(PopulationObject(170, 10, 0, "switch", CMatVector3(140, 0, 10)));
  s.objects.push_back(PopulationObject(180, 2, 1, "blocker", CMatVector3(150, 0, 10)));
  return CLevelSectionWriter::Write(s);
}

const char* kPopulationCharacters = R"(
Character("Ansel", 0)
{
  Gender 0
}
)";

class populationLevel : public ::testing::Test {
 protected:
  populationLevel() : config("configs\\"), random(11) {
    // Characters, items and sectors are loaded before the world is constructed from this
    // configuration.
    config.LoadCharacters(kPopulationCharacters);
    SAmmunitionData rounds;
    rounds.caliber = 11;
    shells = std::make_unique<CItemDescription>(int16_t(301), rounds);
    // The configuration gets a plain pointer; the fixture keeps the description alive.
    config.RegisterItem(shells->GetId(), shells.get());
    CConfigBlockWriter w;
    // The sector names harbour.lvl, the same name the level info gets below, and this is how the
    // instance finds sector 1.
    w.Block("Sector").Arg(1).WordArg("Harbour").Arg("harbour.lvl").Body();
    w.Line("Area").Value(0.0).Value(0.0).Value(30.0).Value(30.0).End();
    config.LoadSectors(w.GetText());
    world = std::make_unique<CWorld>(0, options, config, nullptr, random, network, nullptr);
    const std::vector<uint8_t> bytes = PopulationSection();
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    level = std::make_unique<Logic::CLevel>(&mesh, 11);
    EXPECT_TRUE(level->Read(in, "", nullptr));
    // The level spans 200 by 100 around (100, 50) on the ground, while the sector spans 30 by 30.
    // A map point is scaled between the two, so the sector's (15, 15) is the level's (100, 50).
    level->SetBounds(CMatVector3(0, -10, 0), CMatVector3(200, 50, 100));
    info = std::make_unique<CLevelInfo>("", "harbour.lvl", level.get());
  }

  std::unique_ptr<CSystemLevelInstance> Enter() {
    auto instance = std::make_unique<CSystemLevelInstance>(network, *info, false, level.get(), world.get(),
                                                           &perception, random);
    // The listener is attached before anything is populated, so state changes made during
    // population reach the trace.
    instance->GetCombat().AddListener(&listener);
    // The context is shared by the fixture and refers to the latest instance. A second Enter
    // redirects it, so steps for the first instance must come before that.
    context.level = level.get();
    context.mesh = &mesh;
    context.combat = &instance->GetCombat();
    context.random = &random;
    context.world = world.get();
    return instance;
  }

  std::vector<CCombatItem*> Items(CSystemLevelInstance& instance, int32_t kind) {
    std::vector<CCombatItem*> out;
    instance.GetCombat().GetCombatItemsOfKind(out, kind);
    return out;
  }

  CGameOptions options;
  CConfigDatabase config;
  std::unique_ptr<CItemDescription> shells;
  CBaseRandom random;
  LogicTest::CRecordingNetwork network;
  CPerceptionConfig perception;
  std::unique_ptr<CWorld> world;
  // The level holds a pointer to the mesh, so the mesh is declared first and is destroyed after
  // it.
  LogicTest::CPopulationFakeMesh mesh;
  std::unique_ptr<Logic::CLevel> level;
  std::unique_ptr<CLevelInfo> info;
  CPopulationContext context;
  std::vector<std::string> trace;
  // The listener writes into the trace above, which therefore has to be declared before it.
  LogicTest::CRecordingCombatListener listener{trace};
};

}  // namespace

TEST(populationNight, NightRunsFromTwentyThreeToBeforeSix) {
  struct SCase {
    uint32_t seconds;
    bool night;
  };
  // The rows are 5:59:59, 6:00, 23:00, 22:00 and 1:00 on the second day. The last one shows that
  // whole days are taken off before the hour is judged.
  const SCase cases[] = {{21599, true}, {21600, false}, {82800, true}, {79200, false}, {86400 + 3600, true}};
  for (const SCase& c : cases) EXPECT_EQ(CSystemLevelInstance::IsNightAt(c.seconds), c.night) << c.seconds;
}

TEST_F(populationLevel, AFirstVisitPlacesTheLevelsDoorsContainersMinesSpotsAndAreas) {
  // The order names item 301, which the fixture registered. It must be in place before population,
  // which moves it into a container.
  world->GetFinances().deliveredItems = {{301, 2, 0, 0}};  // a shop order waiting for the post box
  auto instance = Enter();
  EXPECT_EQ(instance->GetSector().GetLocation(), 1);
  // The failed load still leaves a grid object behind, so later steps need not test for a missing
  // one.
  EXPECT_FALSE(instance->LoadGrid());  // no grid file: the level runs with an empty grid
  ASSERT_NE(instance->GetGrid(), nullptr);
  instance->PopulateLevel(context);
  instance->ApplyNavBlockers(context);
  CCombat& combat = instance->GetCombat();

  std::vector<int32_t> doors;
  for (CCombatItem* d : Items(*instance, ITEMKIND_DOOR))
    doors.push_back(static_cast<CCombatItemDoor*>(d)->GetNumber());
  // Marker "3" sorts before "x", although "x" was written to the section first.
  EXPECT_EQ(doors, (std::vector<int32_t>{3, 0}));  // markers come by name

  std::vector<std::pair<int32_t, int32_t>> containers;  // number, lock
  for (CCombatItem* c : Items(*instance, ITEMKIND_CONTAINER)) {
    auto* container = static_cast<CCombatItemContainer*>(c);
    containers.emplace_back(container->GetNumber(), container->GetLock());
    if (container->GetNumber() == 2) {
      EXPECT_EQ(container->GetPosition(), CMatVector3(32, 1, 13));  // the box centre
    }
    // Only container 12345 is known to the player's side from the start, and only it has contents,
    // namely the delivered order.
    EXPECT_EQ(combat.GetHumanKnowledge().KnowsItem(c->GetId()), container->GetNumber() == 12345);
    EXPECT_EQ(container->GetContainer().IsEmpty(), container->GetNumber() != 12345);
  }
  EXPECT_EQ(containers, (std::vector<std::pair<int32_t, int32_t>>{{2, -1}, {7, 33}, {12345, -1}}));
  // The order leaves the finances once it is in the container, so another visit would not deliver
  // it again.
  EXPECT_TRUE(world->GetFinances().deliveredItems.empty());

  const std::vector<CCombatItem*> mines = Items(*instance, ITEMKIND_MINE);
  ASSERT_EQ(mines.size(), 2u);
  for (CCombatItem* m : mines) {
    EXPECT_EQ(static_cast<CCombatItemMine*>(m)->GetItemId(), 140);
    EXPECT_EQ(m->GetOwnerSide(), 2);
    EXPECT_EQ(m->GetOwnerId(), -1);
  }

  // The spot pair on both faces: A - 0.8 d and B + 0.8 d with d the unit vector from A to B.
  const std::vector<CCombatItem*> spots = Items(*instance, ITEMKIND_EXPLOSIVES_SPOT);
  ASSERT_EQ(spots.size(), 2u);
  // The wall's box is centred at (101, 2, 13) with faces at z 10 and 16. The direction from one to
  // the other is +z, so the spots stand 0.8 outside, at 9.2 and 16.8.
  EXPECT_EQ(spots[0]->GetPosition(), CMatVector3(101, 2, 10 - 0.8f));
  EXPECT_EQ(spots[1]->GetPosition(), CMatVector3(101, 2, 16.8f));
  const CMatMatrix33& turned = static_cast<CCombatItemExplosivesSpot*>(spots[1])->GetRotation();
  // The second spot is turned by half a circle, so its x axis points the opposite way and it faces
  // away from the wall on its own side.
  EXPECT_NEAR(turned.Transform(CMatVector3(1, 0, 0)).x, -1.0f, 1e-5f);
  EXPECT_EQ(static_cast<CCombatItemExplosivesSpot*>(spots[0])->GetPairNumber(), 1);

  ASSERT_EQ(combat.GetAreas().GetAreas().size(), 1u);
  // Door 3 comes first in the list and was made from marker 101, so the area must carry that
  // door's item id and not the marker's.
  EXPECT_EQ(combat.GetAreas().GetAreas()[0].linkedItemId, Items(*instance, ITEMKIND_DOOR)[0]->GetId());
  EXPECT_EQ(Items(*instance, ITEMKIND_LADDER).size(), 1u);
  EXPECT_EQ(Items(*instance, ITEMKIND_ACTIVATOR).size(), 1u);
  ASSERT_EQ(mesh.marks.size(), 1u);
  // Of the level's objects only the blocker leaves a mark, and it is made at the marker's
  // position.
  EXPECT_EQ(mesh.marks[0].position, CMatVector3(150, 0, 10));
  EXPECT_EQ(mesh.marks[0].flags, 3u * 1000 + 32);
}

TEST_F(populationLevel, ASecondVisitTakesTheSectorsMinesAndUsedSpots) {
  // The setting is fetched by reference and changed before the instance is entered, so population
  // finds it as an earlier visit would have left it.
  CWorldMapSetting& setting = *world->GetWorldMap().GetMapSetting(*info);
  setting.expanded = true;  // visited before
  // The level's own markers would also give two mines, so the count alone proves nothing; the
  // position and side 3 show that the stored ones were used. The flag says whether the player's
  // side knows the mine.
  setting.mines = {{CMatVector3(5, 0, 5), true, 3}, {CMatVector3(6, 0, 6), false, 2}};
  // The index is the pair number, and the wall's pair is number 1.
  setting.explosivesSpots[1] = 1;
  auto instance = Enter();
  instance->PopulateLevel(context);
  const std::vector<CCombatItem*> mines = Items(*instance, ITEMKIND_MINE);
  ASSERT_EQ(mines.size(), 2u);
  // The test level has no ground, so the mine settles at the end of its ground search, below its point.
  EXPECT_EQ(mines[0]->GetPosition().x, 5.0f);
  EXPECT_EQ(mines[0]->GetPosition().z, 5.0f);
  EXPECT_EQ(mines[0]->GetOwnerSide(), 3);
  const CKnowledgeItem* known = instance->GetCombat().GetHumanKnowledge().FindItemRecord(mines[0]->GetId());
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->perceptionKind, PERCEIVED_SEEN);
  EXPECT_EQ(known->certainty, 100.0f);
  EXPECT_EQ(instance->GetCombat().GetHumanKnowledge().FindItemRecord(mines[1]->GetId()), nullptr);
  // The used pair's first spot goes through state 4 into 5.
  const std::vector<CCombatItem*> spots = Items(*instance, ITEMKIND_EXPLOSIVES_SPOT);
  EXPECT_EQ(spots[0]->GetState(), 5);
  EXPECT_EQ(spots[1]->GetState(), 0);
  const std::string id = std::to_string(spots[0]->GetId());
  // The listener must see both steps, 0 to 4 and 4 to 5, so the stored state is replayed as
  // changes and not just written into the spot.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "level:OnCombatItemChanged(" + id + ",0,4)"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "level:OnCombatItemChanged(" + id + ",4,5)"), trace.end());
}

TEST_F(populationLevel, ATankByAPlayerLocationIsNotBuiltButFlagsTheMesh) {
  CLocationDefinition def;
  def.id = 4;
  def.side = 0;
  // The location covers the whole sector, so the tank's place falls inside it wherever it stands.
  def.areas = {{0, 0, 30, 30}};
  world->GetWorldMap().GetLocations().Add(def);
  auto instance = Enter();
  instance->PopulateVehicles(context);
  EXPECT_TRUE(instance->GetCombat().GetVehicles().empty());
  // The mesh is still told about the tank's footprint although no vehicle is created.
  ASSERT_EQ(mesh.footprints.size(), 1u);
  EXPECT_EQ(mesh.footprints[0].flags, 8);
  EXPECT_EQ(mesh.footprints[0].mode, 1);
  // Held by side 2 with its defender gone: a wrecked tank, flag 16 under it.
  world->GetWorldMap().GetLocations().FindLocationById(4)->side = 2;
  world->GetWorldMap().GetLocations().FindLocationById(4)->defenderRoster[0] = {false, 10};
  auto second = Enter();
  second->PopulateVehicles(context);
  ASSERT_EQ(second->GetCombat().GetVehicles().size(), 1u);
  const CVehicle& tank = *second->GetCombat().GetVehicles().at(0);
  // The wreck has 200 health less 850 damage, which is -650. The health is not held at zero.
  EXPECT_EQ(tank.GetHealth(), 200.0f - 850.0f);
  EXPECT_EQ(tank.GetState(), 2);
  // The mesh collects footprints from both instances, so the second one's is the last in the list.
  EXPECT_EQ(mesh.footprints.back().flags, 16);
}

TEST_F(populationLevel, TheSpawnSearchShrinksItsCirclesInOrder) {
  auto instance = Enter();
  // With no point on the mesh no circle can succeed, so the search runs through its full list of
  // radii.
  mesh.onMesh = [](const CMatVector3&) { return false; };
  std::vector<float> radii;
  CSpawnArea area;
  EXPECT_FALSE(instance->FindSpawnArea(context, 18, CMatVector3(), area, &radii));
  // From 80 to 25 the radius falls in four steps of 13.75, then come the two fixed small circles
  // of 15 and 10.
  EXPECT_EQ(radii, (std::vector<float>{80.0f, 66.25f, 52.5f, 38.75f, 25.0f, 15.0f, 10.0f}));
  radii.clear();
  instance->FindSpawnArea(context, 1, CMatVector3(), area, &radii);
  // The first radius grows with the count: 25 + 55 * 1 / 18 gives 28.0556, and a count of 18 gives
  // the 80 above.
  EXPECT_NEAR(radii[0], 28.0556f, 1e-3f);

  std::vector<CMatVector3> ring;
  // The ring is a square of side 4 around the centre. The order of its points matters because the
  // search takes the first that fits: the four middles of the sides come before the corners.
  CSystemLevelInstance::GetRingPoints(1, 2.0f, CMatVector3(10, 0, 10), ring);
  EXPECT_EQ(
      ring,
      (std::vector<CMatVector3>{
          {10, 0, 12}, {10, 0, 8}, {8, 0, 10}, {12, 0, 10}, {12, 0, 12}, {8, 0, 12}, {12, 0, 8}, {8, 0, 8}}));
  ring.clear();
  CSystemLevelInstance::GetRingPoints(2, 1.0f, CMatVector3(), ring);
  // Ring k has 8 * k points, so the second has 16.
  EXPECT_EQ(ring.size(), 16u);

  // A mine within r + 30 of the centre, or a wall inside the circle, sends the search to the next point.
  mesh.onMesh = {};
  // Placed 14 above the ground plane: without a ground the mine settles 14 below its point, at y = 0.
  auto* mine = new CCombatItemMine(instance->GetCombat(), CMatVector3(0, 14, 40), 2, -1, 140);
  ASSERT_EQ(mine->GetPosition(), CMatVector3(0, 0, 40));
  instance->GetCombat().AddCombatItem(mine);
  context.items = {mine};
  // The step between points is 5 and the circle's radius 10, so a mine closer than 40 rules a
  // point out. (0, 5) is 35 away from it and (0, -5) is 45.
  ASSERT_TRUE(instance->TryRings(context, 2, 5.0f, 10.0f, CMatVector3(), area));
  EXPECT_EQ(area.centre, CMatVector3(0, 0, -5));  // (0, 5) is still within 40 of the mine
  EXPECT_EQ(area.radius, 10.0f);
  context.items.clear();
  // A wall at 9.9 lies just inside the circle of 10, so points with z of 0 or more fail and (0,
  // -5) is again the first to pass.
  mesh.wallDistance = [](const CMatVector3& p) { return p.z < 0 ? 100.0f : 9.9f; };
  ASSERT_TRUE(instance->TryRings(context, 2, 5.0f, 10.0f, CMatVector3(), area));
  EXPECT_EQ(area.centre, CMatVector3(0, 0, -5));
}

TEST_F(populationLevel, PlacementsSwapRemoveRingPointsAndJitterTheirHeadings) {
  CSpawnArea area{CMatVector3(50, 0, 50), 14.0f};
  CBaseRandom draws(5);
  const std::vector<CPlacement> placed = CSystemLevelInstance::PlaceInArea(11, area, draws);
  ASSERT_EQ(placed.size(), 11u);
  std::vector<CMatVector3> points;
  // The spacing is half the area's radius, 14 / 2 = 7. Ring 0 is the centre alone and ring 1 adds
  // eight points, nine in total.
  for (int k = 0; k < 2; ++k) CSystemLevelInstance::GetRingPoints(k, 7.0f, area.centre, points);
  // The same seed replays the draws of PlaceInArea, so the loop below has to draw in the same
  // order: the point first, then the heading. Without points left, only the heading is drawn.
  CBaseRandom expected(5);
  for (size_t i = 0; i < placed.size(); ++i) {
    CMatVector3 at = area.centre;
    float heading = 0.0f;
    if (!points.empty()) {
      // The multiplication scales a 32-bit draw to an index below the size without a modulo. A
      // draw of 0x80000000 with nine points gives 4.
      const size_t index = static_cast<size_t>((uint64_t(expected.NextU32()) * points.size()) >> 32);
      at = points[index];
      // The last point fills the gap. This reorders the rest, so the choice of later points
      // depends on it.
      points[index] = points.back();
      points.pop_back();
      // The centre has no direction away from itself, so a soldier there keeps heading 0 before
      // the jitter.
      if (!(at == area.centre)) heading = std::atan2(at.z - area.centre.z, at.x - area.centre.x);
    }
    // The draw is turned into a factor between -1 and 1 and changes the heading by up to a tenth
    // of pi, or 18 degrees, either way.
    heading += static_cast<float>((expected.NextUnit() - 0.5) * 2 * kLevelTestPi * 0.1);
    EXPECT_EQ(placed[i].position, at) << i;
    EXPECT_FLOAT_EQ(placed[i].heading, heading) << i;
  }
  EXPECT_EQ(placed[10].position, area.centre);  // nine points for eleven soldiers
}

TEST_F(populationLevel, AnAreaGroupWithoutAFreeCircleStandsAroundItsStartOrStaysOut) {
  auto instance = Enter();
  std::vector<std::pair<std::string, CPlacement>> spawned;
  // The callback stands in for the real spawn and only notes the name and placement. Returning
  // null tells the caller that no player was made.
  context.spawnPlayer = [&](int32_t, const std::string& name, CAIOrder&, const CSpawnRecord& record) {
    EXPECT_EQ(record.type, 3);
    spawned.emplace_back(name, record.placement);
    return nullptr;
  };
  SEntryGroup group;
  group.names = {"a", "b"};
  group.side = 2;
  group.position = CMatVector2(15, 15);  // the sector's centre: the level's centre
  std::vector<SEntryGroup> groups = {group};
  // Every wall is near: no circle anywhere, but the start is on the mesh.
  mesh.wallDistance = [](const CMatVector3&) { return 1.0f; };
  instance->SpawnAreaGroups(context, groups);
  ASSERT_EQ(spawned.size(), 2u);
  // The sector's centre maps to the level's centre at (100, 0, 50), and the soldiers must stand
  // within 10 of it even though no circle was found.
  EXPECT_LE((spawned[0].second.position - CMatVector3(100, 0, 50)).Length(), 10.0f);
  // Nothing on the mesh: the group stays out.
  spawned.clear();
  mesh.onMesh = [](const CMatVector3&) { return false; };
  instance->SpawnAreaGroups(context, groups);
  EXPECT_TRUE(spawned.empty());
  // Groups holding a location are not placed by area.
  groups[0].order.kind = AIORDER_HOLD_LOCATION;
  // The mesh is open again, so only the order to hold a location can keep the group out.
  mesh.onMesh = {};
  mesh.wallDistance = {};
  instance->SpawnAreaGroups(context, groups);
  EXPECT_TRUE(spawned.empty());
}
