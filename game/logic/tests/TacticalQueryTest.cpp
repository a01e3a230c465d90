// The level's queries and knowledge hooks, and the noise and visibility formulas.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;
using LogicTest::CTacticalTestLevel;

namespace {

// Two floors 50 apart, so each has polygons of its own.
CNavBuild TacticalTwoFloors() {
  CNavBuild build;
  // The floors span x 0 to 100 and x 150 to 250 at height 0, so a gap of 50 keeps any polygon from
  // covering both. The door test depends on that gap.
  build.AddBox(NavTest::Box(0, -1, 0, 100, 0, 100));
  build.AddBox(NavTest::Box(150, -1, 0, 250, 0, 100));
  return build;
}

// Sorting makes the comparisons independent of the order in which the level returns players.
// Duplicates are kept, so a player returned twice still fails a test.
std::vector<int32_t> TacticalIdsOf(const std::vector<CPlayer*>& players) {
  std::vector<int32_t> ids;
  for (CPlayer* p : players) ids.push_back(p->GetId());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Returns the types in queue order, unsorted, so an expected {15, 13} also fixes which event comes
// first. Along the way it checks that every queued event has a delay of 0.2; a wrong delay fails
// the test but the list is still returned.
std::vector<int32_t> TacticalEventTypes(CPlayer& p) {
  std::vector<int32_t> types;
  for (const CCharacterEvent& e : p.GetCharacter().events.GetEvents()) {
    EXPECT_FLOAT_EQ(e.delay, 0.2f);
    types.push_back(e.type);
  }
  return types;
}

class tacticalQueryTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs its queries on a mesh
  // that did not load.
  void SetUp() override { ASSERT_TRUE(t.meshLoaded); }
  CTacticalTestLevel t{TacticalTwoFloors()};
};

}  // namespace

TEST_F(tacticalQueryTest, PlayersByRadiusSideAndRelation) {
  // Ids 1 to 6 get sides 0 to 5 and stand in a row at x 10 to 60. The explicit pair in the first
  // element gives the list its type; the bare braces after it could not.
  for (auto [id, side] : {std::pair{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}})
    t.Spawn(id, side, 10.0f * id, 50);
  // Soldier 7 shares side 2 with soldier 3, so any result that holds 3 but not 7 comes from his
  // flags and not from his side.
  t.Spawn(7, 2, 90, 90)->SetFlags(0);  // inactive
  // The last character in the list belongs to the latest Spawn, so this marks soldier 7 as dead
  // and must stay directly after his line.
  t.characters.back()->flags |= CHARFLAG_DEAD;
  t.level->Update(0.01f);
  // A filter is a side and a relation. Seen from side 0, relation 2 takes sides 2, 3 and 4, while
  // side 5 (soldier 6) is left out. Relation 3 takes everyone, and side 6 stands for any side. An
  // excluded id of -1 excludes nobody, since no soldier here has that id.
  const struct {
    CPlayerFilter filter;
    uint32_t excludedFlags;
    int32_t excludedId;
    std::vector<int32_t> ids;
  } cases[] = {
      {{6, 3}, 0, -1, {1, 2, 3, 4, 5, 6, 7}},
      {{0, 2}, 0, -1, {3, 4, 5, 7}},
      {{0, 0}, 0, 1, {2}},
      {{2, 3}, CHARFLAG_DEAD, -1, {1, 2, 3, 4, 5, 6}},
      {{6, 0}, 0, -1, {1, 2, 3, 4, 5, 6, 7}},  // any side takes every relation
  };
  for (const auto& c : cases) {
    std::vector<CPlayer*> out;
    // The farthest soldier, 7 at (90, 90), is about 64 from the centre, so a radius of 200 reaches
    // all seven and the filter, the excluded id and the flags alone decide each row.
    t.level->QueryPlayersInRadius(CMatVector3(40, 0, 50), 200, out, c.excludedId, c.filter, c.excludedFlags);
    EXPECT_EQ(TacticalIdsOf(out), c.ids) << c.filter.side << "/" << c.filter.relation;
  }
  std::vector<CPlayer*> near;
  // From x 10 the soldiers 1, 2 and 3 are 0, 10 and 20 away, so a radius of 15 ends between the
  // second and the third.
  t.level->QueryPlayersInRadius(CMatVector3(10, 0, 50), 15, near, -1, {6, 3}, 0);
  EXPECT_EQ(TacticalIdsOf(near), (std::vector<int32_t>{1, 2}));
  std::vector<CPlayer*> list;
  t.level->GetActivePlayers(list);
  EXPECT_EQ(TacticalIdsOf(list), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  // The list still holds six players from the call before; the expected {1} shows that the getter
  // replaces the contents and does not append.
  t.level->GetOwnPlayers(list);
  EXPECT_EQ(TacticalIdsOf(list), std::vector<int32_t>{1});
  // The same side and relation as the second row above, but without soldier 7: the radius query
  // returns him when no flags are excluded, this getter does not.
  t.level->GetPlayersByRelation(list, 0, 2);
  EXPECT_EQ(TacticalIdsOf(list), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(t.level->GetPlayerByName("Soldier 4")->GetId(), 4);
  // The lookup by name respects case, unlike the count of dead names in the next test, and a miss
  // gives null.
  EXPECT_EQ(t.level->GetPlayerByName("soldier 4"), nullptr);
}

TEST_F(tacticalQueryTest, DeadNamesIgnoreCaseAndCountEveryDeath) {
  for (const char* n : {"Corra Fenn", "CORRA FENN", "Dorran Pike"}) t.level->AddDeadName(n);
  // Two spellings of one name add up to 2, so entries are neither merged nor told apart by case.
  // The whole name has to match: "Dorran" alone finds nothing.
  EXPECT_EQ(t.level->CountDeadByName("corra fenn"), 2);
  EXPECT_EQ(t.level->CountDeadByName("Dorran Pike"), 1);
  EXPECT_EQ(t.level->CountDeadByName("Dorran"), 0);
}

TEST_F(tacticalQueryTest, DropsShareAnOrdinaryContainerNearby) {
  std::vector<CItemStack> stacks(1);
  stacks[0].id = LogicTest::kCharRounds;
  stacks[0].count = 10;
  CCombatItemContainer* first = t.level->DropItemsAt(CMatVector3(20, 0, 20), true, true, stacks);
  // The lines below dereference the container, so the test stops here if none was made.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetState(), 4);
  EXPECT_TRUE(t.level->GetHumanKnowledge().KnowsItem(first->GetId()));
  // This drop lands 6 units from the first and returns the same container, whose state then goes
  // from 4 to 0.
  CCombatItemContainer* second = t.level->DropItemsAt(CMatVector3(26, 0, 20), false, false, stacks);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetState(), 0);
  // An empty list of stacks gives null even though a usable container stands on the very spot.
  EXPECT_EQ(t.level->DropItemsAt(CMatVector3(20, 0, 20), false, true, {}), nullptr);
  // A container of another type nearby is not used: a new one is made beside it.
  auto* chest = new CCombatItemContainer(*t.level, CMatVector3(60, 0, 60), nullptr, 2, 5, -1);
  t.level->AddCombatItem(chest);
  t.level->Update(0.01f);
  // The chest is 2 units away, nearer than the 6 at which the earlier drops shared a container, so
  // it is the chest's type and not the distance that rules it out.
  CCombatItemContainer* beside = t.level->DropItemsAt(CMatVector3(62, 0, 60), false, true, stacks);
  ASSERT_NE(beside, nullptr);
  EXPECT_NE(beside, chest);
  // The query point at x 61 lies midway between the chest at 60 and the drop asked for at 62; the
  // chest, which was added first, is the expected answer.
  EXPECT_EQ(t.level->FindNearestCombatItem(CMatVector3(61, 0, 60), 5, ITEMKIND_CONTAINER), chest);
  EXPECT_EQ(t.level->FindCombatItemNear(ITEMKIND_DOOR, CMatVector3(61, 0, 60)), nullptr);
  std::vector<CCombatItem*> items;
  // Here ITEMKIND_COUNT stands for all kinds and yields the three containers. GetCombatItemsOfKind
  // below takes the same value literally, matches nothing and also empties the list it was given.
  t.level->GetCombatItems(items, ITEMKIND_COUNT);
  EXPECT_EQ(items.size(), 3u);
  t.level->GetCombatItemsOfKind(items, ITEMKIND_COUNT);
  EXPECT_TRUE(items.empty());
  // The mask has one byte per kind, and a nonzero byte selects that kind. The other two containers
  // lie more than 50 units off, so the radius leaves just the first.
  uint8_t mask[ITEMKIND_COUNT] = {};
  mask[ITEMKIND_CONTAINER] = 1;
  t.level->QueryCombatItemsInRadius(CMatVector3(20, 0, 20), 5, mask, items);
  EXPECT_EQ(items, std::vector<CCombatItem*>{first});
}

TEST_F(tacticalQueryTest, DoorsArePickedByTheirFootprint) {
  Logic::CObject marker;
  marker.m_position = CMatVector3(40, 0, 40);
  marker.m_halfExtent = CMatVector3(5, 5, 5);
  auto* door = new CCombatItemDoor(*t.level, &marker, 1);
  t.level->AddCombatItem(door);
  EXPECT_EQ(door->GetState(), 2);
  EXPECT_EQ(t.level->GetDoor(door->GetId()), door);
  uint32_t onDoor = 0, offDoor = 0;
  // The door covers x and z from 35 to 45, so the first point is on the edge of its footprint. The
  // second is on the other floor; on a shared floor both points could fall in one polygon and the
  // door would be found for each.
  CMatVector3 a(45, 0, 45), b(200, 0, 50);
  ASSERT_TRUE(t.mesh.FindNearestPoint(a, onDoor, 0, CMatVector3(1, 1, 1)));
  ASSERT_TRUE(t.mesh.FindNearestPoint(b, offDoor, 0, CMatVector3(1, 1, 1)));
  EXPECT_EQ(t.level->FindDoorAtPolygon(onDoor), door);
  EXPECT_EQ(t.level->FindDoorAtPolygon(offDoor), nullptr);
  // Polygon 0, the value both variables start with, belongs to no door.
  EXPECT_EQ(t.level->FindDoorAtPolygon(0), nullptr);
}

TEST_F(tacticalQueryTest, SightingsBecomeCharacterEvents) {
  CPlayer* merc = t.Spawn(1, 0, 10, 10);
  CPlayer* enemy = t.Spawn(2, 2, 40, 10);
  CPlayer* ally = t.Spawn(3, 1, 70, 10);
  // Being seen gives the observer 8 and being heard gives 9. The observed soldier gets 15 or 14 to
  // match, and in some rows 13 after it.
  const struct {
    int32_t observer, observed, kind;
    bool forced;
    std::vector<int32_t> observerEvents, observedEvents;
  } cases[] = {
      {1, 2, PERCEIVED_SEEN, false, {8}, {15, 13}}, {1, 2, PERCEIVED_HEARD, false, {9}, {14}},
      {2, 1, PERCEIVED_SEEN, false, {8}, {13}},  // a side-2 observer posts nothing for the observed at first
      {3, 2, PERCEIVED_SEEN, false, {8}, {15, 13}}, {-1, 2, PERCEIVED_SEEN, true, {}, {15}},
      {1, 3, PERCEIVED_SEEN, false, {}, {15}},  // allies: no alarm
  };
  for (const auto& c : cases) {
    // The three soldiers serve all rows, so events left from one row would show up in the next.
    for (CPlayer* p : {merc, enemy, ally}) p->GetCharacter().events.Clear();
    CPlayer* observed = t.level->GetPlayer(c.observed);
    CKnowledgePlayer record(c.observer, *observed, {100.0f, c.kind});
    t.level->OnPlayerNoticed(record, c.forced);
    // Observer -1 is no soldier, so the lookup gives null and that row checks just the observed
    // side.
    if (CPlayer* o = t.level->GetPlayer(c.observer)) {
      EXPECT_EQ(TacticalEventTypes(*o), c.observerEvents);
    }
    EXPECT_EQ(TacticalEventTypes(*observed), c.observedEvents) << c.observer << ">" << c.observed;
  }
  // A dead record alarms nobody.
  merc->GetCharacter().events.Clear();
  CKnowledgePlayer dead(1, *enemy, {100.0f, PERCEIVED_SEEN});
  // The flag is set on the record alone while the enemy himself stays alive, so the hook must
  // judge by the record.
  dead.flags = CHARFLAG_DEAD;
  t.level->OnPlayerNoticed(dead, false);
  EXPECT_TRUE(TacticalEventTypes(*merc).empty());
  // The human side's knowledge hands new records to the hook as forced ones.
  enemy->GetCharacter().events.Clear();
  t.level->GetHumanKnowledge().UpdatePlayer(CKnowledgePlayer(-1, *enemy, {100.0f, PERCEIVED_HEARD}));
  EXPECT_EQ(TacticalEventTypes(*enemy), std::vector<int32_t>{14});
  // Item sightings: a concealed new record spawns the item; a mine gives 10, others 7.
  for (auto [kind, event] : {std::pair{ITEMKIND_MINE, 10}, {ITEMKIND_CONTAINER, 7}}) {
    merc->GetCharacter().events.Clear();
    auto* item = new CCombatItem(*t.level, kind, CMatVector3(20, 0, 20), nullptr, 2, 2, 0.5f, 0.0f);
    t.level->AddCombatItem(item);
    // The record names soldier 1 as the observer, which is why the event lands in the mercenary's
    // queue.
    CKnowledgeItem r(1, *item, {100.0f, PERCEIVED_SEEN});
    EXPECT_TRUE(r.concealed);
    EXPECT_TRUE(t.level->GetHumanKnowledge().UpdateItem(r));
    EXPECT_TRUE(item->IsSpawned());
    EXPECT_EQ(TacticalEventTypes(*merc), std::vector<int32_t>{event});
    EXPECT_FALSE(t.level->GetHumanKnowledge().UpdateItem(r));  // known: no second event
    EXPECT_EQ(TacticalEventTypes(*merc).size(), 1u);
  }
  merc->GetCharacter().events.Clear();
  enemy->GetCharacter().events.Clear();
  t.level->ReportPlayerSighting(3, CKnowledgePlayer(1, *enemy, {50.0f, PERCEIVED_HEARD}));
  // The assertion guards the indexing of the first event below. The event carries the reporting id
  // as its value and the way of noticing as its second id.
  ASSERT_EQ(TacticalEventTypes(*merc), std::vector<int32_t>{11});
  EXPECT_EQ(merc->GetCharacter().events.GetEvents()[0].value, 3);
  EXPECT_EQ(merc->GetCharacter().events.GetEvents()[0].secondId, PERCEIVED_HEARD);
  EXPECT_EQ(merc->GetCharacter().events.GetEvents()[0].thirdId, enemy->GetId()) << "the observed soldier";
  EXPECT_EQ(TacticalEventTypes(*enemy), std::vector<int32_t>{16});
}

TEST(tacticalPerceptionFormulaTest, NoiseByKindAndVisibilityFactor) {
  CPerceptionConfig config;
  for (int k = 0; k < CPerceptionConfig::kNoiseLevels; ++k) config.noise[k] = float(k + 1);
  CPerceptionAttractor a;
  a.perception = &config;
  AddNoise(a, 0, 1.0f);
  // Kind 17 has a table value of 18, so at a factor of 0.5 it adds 9 to the 1 from kind 0.
  AddNoise(a, 17, 0.5f);
  AddNoise(a, 18, 1.0f);  // outside the table: nothing
  AddNoise(a, -1, 1.0f);
  EXPECT_FLOAT_EQ(a.noiseInput, 1.0f + 9.0f);
  a.UpdateNoise(0.1f);
  EXPECT_FLOAT_EQ(a.noiseLevel, 10.0f);
  // Without new input the level falls by 5 in 0.5, a rate of 10 per unit of time. The next step of
  // 0.6 would take 6 from the remaining 5, so the result stops at zero.
  a.UpdateNoise(0.5f);
  EXPECT_FLOAT_EQ(a.noiseLevel, 5.0f);
  a.UpdateNoise(0.6f);
  EXPECT_FLOAT_EQ(a.noiseLevel, 0.0f);
  // When alerted, visibility does not count and full camouflage halves the factor. Otherwise the
  // factor runs from 0.5 at visibility 0 to 1 at visibility 1, so 0.5 gives 0.75; camouflage of
  // 0.5 and armour of 1 together lower that to 0.25.
  const struct {
    bool alerted;
    float camouflage, visibility, armour, factor;
  } cases[] = {
      {true, 0.0f, 0.2f, 0.0f, 1.0f},   {true, 1.0f, 1.0f, 0.0f, 0.5f},   {false, 0.0f, 1.0f, 0.0f, 1.0f},
      {false, 0.0f, 0.5f, 0.0f, 0.75f}, {false, 0.5f, 0.5f, 1.0f, 0.25f}, {false, 0.0f, 0.0f, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    CPerceptionAttractor s;
    s.camouflage = c.camouflage;
    s.visibility = c.visibility;
    s.armourValue = c.armour;
    EXPECT_FLOAT_EQ(GetVisibilityFactor(s, c.alerted), c.factor) << c.alerted << c.camouflage << c.visibility;
  }
}

TEST_F(tacticalQueryTest, AMercenaryRemarksOnAnEnemyOnceAndNotWhileTheSideSeesIt) {
  CPlayer* merc = t.Spawn(1, 0, 10, 10);
  CPlayer* enemy = t.Spawn(2, 2, 40, 10);
  CPlayer* other = t.Spawn(3, 3, 70, 10);
  t.level->GetReactions().GetOrCreateRecord(merc->GetCharacter().name);
  CWorldCharacter& c = merc->GetCharacter();
  const float at[3] = {0, 0, 0};
  CCharacterEvent spotted;
  InitCharacterEvent(spotted, 8, at, 0.2f);
  // The value 2 is the id of the enemy spawned above.
  spotted.value = 2;
  PostCharacterEvent(c, &t.level->GetReactions(), t.level.get(), spotted);
  EXPECT_EQ(TacticalEventTypes(*merc), (std::vector<int32_t>{61, 8}));
  c.events.Clear();
  PostCharacterEvent(c, &t.level->GetReactions(), t.level.get(), spotted);
  EXPECT_EQ(TacticalEventTypes(*merc), std::vector<int32_t>{8});  // the remark comes once
  // Once the human side has a fresh sighting of the enemy the remark is withheld; a stale one is not.
  c.events.Clear();
  t.level->GetHumanKnowledge().UpdatePlayer(CKnowledgePlayer(-1, *enemy, {100.0f, PERCEIVED_SEEN}));
  // Nothing at all is queued this time: the sighting event 8 is held back together with the
  // remark.
  PostCharacterEvent(c, &t.level->GetReactions(), t.level.get(), spotted);
  EXPECT_TRUE(TacticalEventTypes(*merc).empty());
  // After 41 units of time the sighting no longer counts as fresh, so 8 is posted again. The
  // remark 61 stays away because it was already used.
  t.level->GetHumanKnowledge().Update(41.0f, *t.level, false);
  c.events.Clear();  // the side's own soldiers are entered into its knowledge on every update
  PostCharacterEvent(c, &t.level->GetReactions(), t.level.get(), spotted);
  EXPECT_EQ(TacticalEventTypes(*merc), std::vector<int32_t>{8});
  // Other sides post plainly.
  spotted.value = 1;
  PostCharacterEvent(other->GetCharacter(), &t.level->GetReactions(), t.level.get(), spotted);
  EXPECT_EQ(TacticalEventTypes(*other), std::vector<int32_t>{8});
}
