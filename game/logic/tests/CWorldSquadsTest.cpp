// Squads on the world mesh, mercenaries on the map and the troop manager: routes, pace and terrain,
// reaching targets, members, arrival of the hired, names by rank, merging, garrisoning and the record.
#include "game/logic/strategic/CWorldTroopManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <limits>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/RecordRoundTrip.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

// A road (area 2) from x 0 to 200 and hills (area 3) from 200 to 400, z 0 to 100, flat at height 0.
Navigation::CNavMesh* MakeSquadTestMesh() {
  CNavBuild build;
  for (const auto& [x0, x1, area] : {std::tuple{0.0f, 200.0f, 2}, std::tuple{200.0f, 400.0f, 3}}) {
    CNavBuildBox box;
    box.min[0] = x0;
    box.min[1] = -1.0f;
    box.max[0] = x1;
    box.max[2] = 100.0f;
    box.area = static_cast<uint8_t>(area);
    build.AddBox(box);
  }
  CNavBuildSettings settings;
  settings.cellSize = 2.0f;
  const std::vector<uint8_t> file = build.BuildNavigationFile(settings);
  Navigation::CNavMesh* mesh = Navigation::CNavMesh::Create(0, "worldnavmesh");
  CBaseMemoryStreamIn in(file.data(), static_cast<uint32_t>(file.size()), false, false);
  mesh->Load(in, "", 0);
  return mesh;
}

const char* const kSquadTestCharacters = R"(
Character("Ada", 0)
{
  Agility 60
  Perception 50
  Strength 50
  RecruitAchievement 3
}
Character("Bo", 0)
{
  Agility 60
  Perception 40
}
Character("Cy", 0)
{
  Agility 60
}
Character("Di", 0)
{
  Agility 60
}
Character("Ed", 0)
{
  Agility 60
}
Character("Fay", 0)
{
  Agility 60
}
Character("Gus", 0)
{
  Agility 60
}
Character("Raw Recruit", 2)
{
  Level 1
}
Character("Old Hand", 2)
{
  Level 5
}
Character("Watchman", 1)
{
  Level 1
}
Character("Stranger", 7)
{
  Level 1
}
)";

const char* const kSquadTestNames[] = {"Ada", "Bo", "Cy", "Di", "Ed", "Fay", "Gus"};

class CWorldSquadsTest : public ::testing::Test {
 protected:
  CWorldSquadsTest() : config("configs\\"), random(11), mesh(MakeSquadTestMesh()), log(&clock, nullptr) {
    config.LoadCharacters(kSquadTestCharacters);
  }

  std::unique_ptr<CWorld> Make() {
    return std::make_unique<CWorld>(0, options, config, nullptr, random, network, nullptr);
  }

  CWorldObjectLocation& AddLocation(CWorld& world, int32_t id, int32_t side, float x, float y,
                                    bool base = false) {
    CLocationDefinition& definition = definitions.emplace_back();
    definition.id = id;
    definition.side = side;
    definition.playerBase = base;
    definition.defenderSlots = 5;
    definition.areas = {{x - 5.0f, y - 5.0f, x + 5.0f, y + 5.0f}};
    CWorldObjectLocation& location = world.GetWorldMap().GetLocations().Add(definition);
    location.position = {x, y};
    return location;
  }

  // A squad of one name standing on the mesh.
  std::unique_ptr<CWorldObjectNPCSquad> MakeNPCSquad(float x, float y, int32_t side = 2) {
    auto squad = std::make_unique<CWorldObjectNPCSquad>(0);
    squad->navMesh = mesh.get();
    squad->eventLog = &log;
    squad->side = side;
    squad->members = {"Raw Recruit"};
    squad->position = {x, y};
    return squad;
  }

  CWorldObjectPlayer& Hire(CWorld& world, const char* name, uint32_t when = 0) {
    return world.GetTroops().AddMercenary(*world.FindCharacter(name), when);
  }

  std::deque<CLocationDefinition> definitions;
  CGameOptions options;
  CConfigDatabase config;
  CBaseRandom random;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Navigation::CNavMesh> mesh;
  uint32_t clock = 5000;
  CWorldEventLog log;
};

TEST_F(CWorldSquadsTest, TravelMinutesAndTerrainFollowTheAreaCosts) {
  auto squad = MakeNPCSquad(20.0f, 50.0f);
  using SPath = std::vector<CMatVector2>;
  struct SCase {
    const char* what;
    SPath path;
    float speed;
    int32_t minutes;
  };
  // 100 samples of cost 1 at 0.05: 2000 s, 33 minutes; on hills cost 3; off the mesh area 1 (2.5).
  for (const SCase& c :
       {SCase{"road", {{10, 50}, {110, 50}}, 0.05f, 33}, SCase{"hills", {{210, 50}, {310, 50}}, 0.05f, 100},
        SCase{"two legs", {{10, 50}, {60, 50}, {110, 50}}, 0.05f, 33},
        SCase{"off the mesh", {{10, 500}, {110, 500}}, 0.05f, 83},
        SCase{"faster", {{10, 50}, {110, 50}}, 0.1f, 16},
        SCase{"under a unit", {{10, 50}, {10.9f, 50}}, 0.05f, 0},
        // A resting squad has no speed: it is counted at the base pace, not divided by 0.
        SCase{"resting", {{10, 50}, {110, 50}}, 0.0f, 33}}) {
    squad->speed = c.speed;
    EXPECT_EQ(squad->GetTravelMinutes(c.path), c.minutes) << c.what;
  }
  struct SArea {
    float x, y;
    int32_t area;
  };
  // The cheapest area among the samples; near the border the road wins; off the mesh area 5.
  for (const SArea& a : {SArea{100, 50, 2}, SArea{300, 50, 3}, SArea{201, 50, 2}, SArea{100, 900, 5}}) {
    squad->position = {a.x, a.y};
    EXPECT_EQ(squad->GetTerrainArea(), a.area) << a.x << " " << a.y;
  }
  EXPECT_EQ(CWorldObjectSquad::GetAreaCost(0), 2.5f);  // area 0 (cost 0) counts as area 1
  EXPECT_EQ(CWorldObjectSquad::GetAreaCost(6), 4.0f);
}

TEST_F(CWorldSquadsTest, RoutesPassShortSegmentsInOneStepAndEndIdle) {
  auto squad = MakeNPCSquad(10.0f, 50.0f, 0);
  squad->AppendRouteSegment({{11, 50}, {12, 50}}, true);
  squad->AppendRouteSegment({{13, 50}}, true);
  squad->AppendRouteSegment({{14, 50}}, true);
  EXPECT_EQ(squad->GetRouteEnd().x, 14.0f);
  std::vector<CMatVector2> points;
  squad->GetRoutePoints(points);
  EXPECT_EQ(points.size(), 4u);
  squad->Update(1000.0f);  // 50 units at 0.05 on the road: the rest of the step is dropped
  EXPECT_EQ(squad->state, SQUAD_IDLE);
  EXPECT_TRUE(squad->route.empty());
  EXPECT_NEAR(squad->position.x, 14.0f, 1e-4f);
  ASSERT_EQ(log.GetEntries().size(), 1u);  // side 0 reports its arrival
  EXPECT_EQ(log.GetEntries()[0], (SWorldEvent{5000, 1, 0}));
  // A step shorter than the way moves part of it and keeps travelling.
  squad->AppendRouteSegment({{114, 50}}, false);
  squad->Update(100.0f);
  EXPECT_EQ(squad->state, SQUAD_TRAVELLING);
  EXPECT_NEAR(squad->position.x, 19.0f, 1e-3f);
  squad->RemoveLastSegment();
  EXPECT_EQ(squad->GetRouteEnd().x, squad->position.x);
}

TEST_F(CWorldSquadsTest, TargetsAreReachedBelowTheirReachAndRefusedForMercenariesAndBattles) {
  CLocationDefinition definition;
  CWorldObjectLocation farm(definition, nullptr, nullptr);
  struct SCase {
    float distance;
    int32_t targetKind, targetSide, state;
  };
  // A location is reached below 1.0; a side-2 squad counts another side-2 squad reached below 81.
  for (const SCase& c :
       {SCase{1.0f, WOBJ_LOCATION, 0, SQUAD_TRAVELLING}, SCase{0.99f, WOBJ_LOCATION, 0, SQUAD_AT_TARGET},
        SCase{80.9f, WOBJ_NPC_SQUAD, 2, SQUAD_AT_TARGET}, SCase{81.0f, WOBJ_NPC_SQUAD, 2, SQUAD_TRAVELLING},
        SCase{80.9f, WOBJ_NPC_SQUAD, 3, SQUAD_TRAVELLING}}) {
    auto squad = MakeNPCSquad(10.0f, 50.0f);
    auto other = MakeNPCSquad(10.0f + c.distance, 50.0f, c.targetSide);
    farm.position = {10.0f + c.distance, 50.0f};
    CWorldObject* target = c.targetKind == WOBJ_LOCATION ? static_cast<CWorldObject*>(&farm) : other.get();
    ASSERT_TRUE(squad->SetTarget(target, 1, false)) << c.distance;
    squad->Update(1.0f);
    EXPECT_EQ(squad->state, c.state) << c.distance << " kind " << c.targetKind << " side " << c.targetSide;
    if (c.state != SQUAD_AT_TARGET) continue;
    // Still within reach at the next step: the squad lets the target go.
    squad->Update(1.0f);
    EXPECT_EQ(squad->state, SQUAD_IDLE);
    EXPECT_EQ(squad->target, nullptr);
    EXPECT_TRUE(squad->route.empty());
  }
  // A pursued squad that moved is planned for again.
  auto hunter = MakeNPCSquad(10.0f, 50.0f);
  auto prey = MakeNPCSquad(150.0f, 50.0f, 3);
  ASSERT_TRUE(hunter->SetTarget(prey.get(), 1, false));
  prey->position = {150.0f, 80.0f};
  hunter->Update(1.0f);
  EXPECT_NEAR(hunter->GetRouteEnd().y, 80.0f, 0.5f);
  // Mercenaries and battles cannot be targets; the old route stays.
  CWorldObject mercenary(WOBJ_MERCENARY, 1, nullptr);
  CWorldMap worldMap(&options, random, config, &log, &network);
  CWorldObjectCombat battle(2, &log, random, worldMap);
  for (CWorldObject* refused : {&mercenary, static_cast<CWorldObject*>(&battle)}) {
    EXPECT_FALSE(hunter->SetTarget(refused, 1, false));
    EXPECT_EQ(hunter->target, prey.get());
    EXPECT_NEAR(hunter->GetRouteEnd().y, 80.0f, 0.5f);
  }
  // Off the mesh no way leads there.
  CWorldObject nowhere(WOBJ_NPC_SQUAD, 5, nullptr);
  nowhere.position = {100.0f, 900.0f};
  EXPECT_FALSE(hunter->SetTarget(&nowhere, 1, false));
  // Positions snap onto the mesh; a point far from it is refused.
  hunter->SetPosition(50.0f, 60.0f);
  EXPECT_EQ(hunter->position.x, 50.0f);
  hunter->SetPosition(50.0f, 900.0f);
  EXPECT_EQ(hunter->position.y, 60.0f);
}

TEST_F(CWorldSquadsTest, SquadRecordReadsBackAndRefusesImpossibleCounts) {
  auto squad = MakeNPCSquad(10.0f, 50.0f);
  squad->AppendRouteSegment({{11, 50}, {12, 51}}, true);
  squad->AppendRouteSegment({{13, 52}}, true);
  squad->state = SQUAD_AT_TARGET;
  squad->perception.percepts.push_back({2, 3, 4.0f, 5, 6});
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, *squad));
  CWorldObjectNPCSquad loaded(0);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(ReadObject(in, loaded));
  EXPECT_EQ(loaded.route, squad->route);
  EXPECT_EQ(loaded.state, SQUAD_AT_TARGET);
  EXPECT_EQ(loaded.perception.percepts, squad->perception.percepts);
  EXPECT_EQ(loaded.perception.radius, 80.0f);
  EXPECT_TRUE(in.IsEnd());
  // A segment count far beyond the bytes fails cleanly without reserving for it; so does a cut record.
  std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  constexpr size_t kSegmentCountAt = 4 + 2 + 25;
  bytes[kSegmentCountAt + 3] = 0x7F;
  for (const uint32_t size : {uint32_t(bytes.size()), uint32_t(bytes.size() - 3)}) {
    CWorldObjectNPCSquad damaged(0);
    CBaseMemoryStreamIn bad(bytes.data(), size, false, false);
    EXPECT_FALSE(ReadObject(bad, damaged) && !bad.HasFailed()) << size;
    bytes[kSegmentCountAt + 3] = 0;
  }
}

// A player squad's pace and last step's state come back from the third record version on; an older record
// leaves the base pace and an idle last step.
TEST_F(CWorldSquadsTest, PlayerSquadRecordKeepsItsPaceFromTheThirdVersion) {
  CWorldObjectPlayerSquad squad(1);
  squad.SetPosition(10.0f, 50.0f);
  squad.AppendRouteSegment({{11, 50}}, true);
  squad.state = SQUAD_TRAVELLING;
  squad.speed = 0.03f;
  squad.tired = true;
  squad.previousState = SQUAD_TRAVELLING;
  LogicTest::ExpectRoundTripAndCuts(squad, [] { return std::make_unique<CWorldObjectPlayerSquad>(1); });

  std::vector<uint8_t> bytes = LogicTest::SaveRecord(squad);
  ASSERT_EQ(bytes[4], 3);
  bytes.resize(bytes.size() - 9);
  bytes[4] = 2;
  CWorldObjectPlayerSquad old(1);
  old.speed = 0.0f;
  old.tired = true;
  old.previousState = SQUAD_RESTING;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  ASSERT_TRUE(ReadObject(in, old));
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(old.route, squad.route);
  EXPECT_EQ(old.state, SQUAD_TRAVELLING);
  EXPECT_EQ(old.speed, CWorldObjectSquad::kBaseSpeed);
  EXPECT_FALSE(old.tired);
  EXPECT_EQ(old.previousState, SQUAD_IDLE);

  // A negative, absurd or not-a-number pace is damage.
  const std::vector<uint8_t> good = LogicTest::SaveRecord(squad);
  for (const float damaged : {-0.01f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    std::vector<uint8_t> record = good;
    std::memcpy(record.data() + record.size() - 9, &damaged, 4);
    CWorldObjectPlayerSquad loaded(1);
    CBaseMemoryStreamIn bad(record.data(), uint32_t(record.size()), false, false);
    EXPECT_FALSE(ReadObject(bad, loaded)) << damaged;
  }
}

TEST_F(CWorldSquadsTest, PlayerSquadsTakeSixMergeWhenTheyFitAndRestTogether) {
  auto world = Make();
  CWorldTroopManager& troops = world->GetTroops();
  CWorldObjectPlayerSquad& first = troops.GetFreePlayerSquad();
  for (size_t i = 0; i < 7; ++i) {
    const bool added = first.AddMember(Hire(*world, kSquadTestNames[i]));
    EXPECT_EQ(added, i < 6) << i;
  }
  EXPECT_EQ(first.members.size(), 6u);
  EXPECT_FALSE(first.HasMemberNamed("Gus"));
  EXPECT_EQ(troops.FindPlayerObject("Ada")->assignment, ASSIGN_SQUAD);
  EXPECT_EQ(troops.FindPlayerObject("Gus")->assignment, ASSIGN_UNAVAILABLE);

  // 3 + 4 do not merge when one reaches the other; 3 + 3 do.
  for (const auto& [stay, move] : {std::pair{3u, 4u}, std::pair{3u, 3u}}) {
    for (CWorldObjectPlayer* m : std::vector<CWorldObjectPlayer*>(first.members)) first.RemoveMember(*m);
    CWorldObjectPlayerSquad& a = troops.GetFreePlayerSquad();
    for (size_t i = 0; i < stay; ++i) a.AddMember(*troops.FindPlayerObject(kSquadTestNames[i]));
    CWorldObjectPlayerSquad& b = troops.GetFreePlayerSquad();
    for (size_t i = 0; i < move; ++i) b.AddMember(*troops.FindPlayerObject(kSquadTestNames[stay + i]));
    b.AppendRouteSegment({b.position}, false);
    b.target = &a;
    troops.UpdateSquads(1.0f);
    EXPECT_EQ(a.members.size(), stay + move <= 6 ? stay + move : stay) << stay << "+" << move;
    EXPECT_EQ(b.members.size(), stay + move <= 6 ? 0u : move) << stay << "+" << move;
    EXPECT_EQ(b.target, nullptr);
    for (CWorldObjectPlayer* m : std::vector<CWorldObjectPlayer*>(a.members)) a.RemoveMember(*m);
    for (CWorldObjectPlayer* m : std::vector<CWorldObjectPlayer*>(b.members)) b.RemoveMember(*m);
  }

  // A squad whose members all rest stands in state 5 without speed, and travels on after the last timer.
  CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
  CWorldObjectPlayer& ada = *troops.FindPlayerObject("Ada");
  CWorldObjectPlayer& bo = *troops.FindPlayerObject("Bo");
  squad.AddMember(ada);
  squad.AddMember(bo);
  squad.state = SQUAD_TRAVELLING;
  ada.timer = 10000 + 3600;
  bo.timer = 10000 + 7200;
  for (const auto& [now, state] : {std::pair{10000u, SQUAD_RESTING}, std::pair{13600u, SQUAD_RESTING},
                                   std::pair{17100u, SQUAD_RESTING}, std::pair{17200u, SQUAD_TRAVELLING}}) {
    squad.UpdatePerceptionAndSpeed(now, 0);
    EXPECT_EQ(squad.state, state) << now;
    EXPECT_EQ(squad.speed, state == SQUAD_RESTING ? 0.0f : 0.05f) << now;
  }
}

TEST_F(CWorldSquadsTest, PaceAndEyesOfAPlayerSquad) {
  auto world = Make();
  CWorldObjectPlayerSquad& squad = world->GetTroops().GetFreePlayerSquad();
  CWorldObjectPlayer& ada = Hire(*world, "Ada");
  CWorldObjectPlayer& bo = Hire(*world, "Bo");
  squad.AddMember(ada);
  squad.AddMember(bo);
  CWorldCharacter& a = ada.character;
  struct SCase {
    const char* what;
    int32_t gasStations;
    uint32_t flags;
    float fatigue;
    float speed;
    bool tired;
  };
  for (const SCase& c :
       {SCase{"base", 0, 0, 0.0f, 0.05f, false}, SCase{"gas station", 2, 0, 0.0f, 0.07f, false},
        SCase{"injured", 0, CHARFLAG_INJURED, 0.0f, 0.03f, false},
        // Agility 60 less 40.5 rounded up: 19 left, so 19/30 of the pace.
        SCase{"worn out", 0, 0, 40.5f, 0.05f * 19.0f / 30.0f, true},
        SCase{"exhausted", 0, 0, 60.0f, 0.005f, true}}) {
    a.flags = c.flags;
    a.fatigue = c.fatigue;
    squad.UpdatePerceptionAndSpeed(0, c.gasStations);
    EXPECT_NEAR(squad.speed, c.speed, 1e-6f) << c.what;
    EXPECT_EQ(squad.tired, c.tired) << c.what;
  }
  // The best eyes count: Perception 50 less no penalty, times 1.1999999.
  EXPECT_FLOAT_EQ(squad.perception.radius, 50.0f * 1.1999999f);
  a.penalties[4] = 20;
  squad.UpdatePerceptionAndSpeed(0, 0);
  EXPECT_FLOAT_EQ(squad.perception.radius, 40.0f * 1.1999999f);
}

TEST_F(CWorldSquadsTest, HiredMercenariesArriveAtTheNextNoonAtABaseOfTheirSide) {
  auto world = Make();
  CWorldTroopManager& troops = world->GetTroops();
  constexpr uint32_t kDay = 86400;
  struct SCase {
    uint32_t hired;
    bool base;
    uint32_t arrives;  // 0: not at all within two days
  };
  for (const SCase& c :
       {SCase{kDay + 11 * 3600, true, 2 * kDay + 43200}, SCase{kDay + 23 * 3600, true, 2 * kDay + 43200},
        SCase{kDay, true, kDay + 43200}, SCase{kDay + 11 * 3600, false, 0}}) {
    auto fresh = Make();
    CWorldObjectLocation& base = AddLocation(*fresh, 1, c.base ? 0 : 2, 100.0f, 50.0f, true);
    CWorldObjectPlayer& m = Hire(*fresh, "Ada", c.hired);
    uint32_t arrived = 0;
    for (uint32_t now = c.hired; now <= c.hired + 2 * kDay && !arrived; now += 60) {
      fresh->GetTroops().UpdateMinute(now);
      if (m.assignment == ASSIGN_SQUAD) arrived = now;
    }
    EXPECT_EQ(arrived, c.arrives) << c.hired;
    if (!c.arrives) {
      EXPECT_EQ(m.assignment, ASSIGN_UNAVAILABLE);
      continue;
    }
    EXPECT_EQ(m.position.x, 100.0f);
    EXPECT_EQ(base.loneMercenaries, 0);  // it stands there in a squad
    EXPECT_EQ(fresh->GetTroops().GetPlayerSquad(m.assignmentTarget)->members.size(), 1u);
    EXPECT_EQ(fresh->GetEventLog().GetEntries().back().kind, 10);
    EXPECT_EQ(fresh->GetEventLog().GetEntries().back().id, 1);
  }
  // Lone mercenaries are counted by the location they stand at.
  CWorldObjectLocation& town = AddLocation(*world, 2, 0, 300.0f, 50.0f);
  CWorldObjectPlayer& bo = Hire(*world, "Bo");
  bo.ClearAssignment();
  bo.SetPosition(300.0f, 50.0f);
  EXPECT_EQ(town.loneMercenaries, 1);
  CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
  squad.AddMember(bo);
  EXPECT_EQ(town.loneMercenaries, 0);
  bo.ClearAssignment();
  EXPECT_EQ(town.loneMercenaries, 1);
  // Until the next minute the squad still lists it: removing the mercenary takes it out of there too.
  troops.RemoveMercenary(bo.id);
  EXPECT_EQ(town.loneMercenaries, 0);
  EXPECT_EQ(troops.FindPlayerObject("Bo"), nullptr);
  EXPECT_TRUE(squad.members.empty());
}

TEST_F(CWorldSquadsTest, NamesByRankAndSideAndHiringAchievements) {
  auto world = Make();
  CWorldTroopManager& troops = world->GetTroops();
  struct SCase {
    int32_t rank, side;
    const char* name;
  };
  // Side 0 draws from side 1; ranks 0 and 6, an empty pool and a side without pools give nothing.
  for (const SCase& c :
       {SCase{1, 2, "Raw Recruit"}, SCase{5, 2, "Old Hand"}, SCase{1, 1, "Watchman"}, SCase{1, 0, "Watchman"},
        SCase{0, 2, ""}, SCase{6, 2, ""}, SCase{3, 2, ""}, SCase{1, 7, ""}, SCase{1, -1, ""}}) {
    EXPECT_EQ(troops.CreateCharacterName(c.rank, c.side), c.name) << c.rank << " " << c.side;
  }
  EXPECT_EQ(troops.GetNamePool(6 * 4 + 2), std::vector<std::string>{"Old Hand"});
  // The recruit achievement (stored less one) on hiring; the sixth object unlocks 19; a repeat is the same.
  network.achievements.clear();
  for (size_t i = 0; i < 6; ++i) Hire(*world, kSquadTestNames[i]);
  EXPECT_EQ(network.achievements, (std::vector<int32_t>{2, 19}));
  EXPECT_EQ(&Hire(*world, "Ada"), troops.FindPlayerObject("Ada"));
  EXPECT_EQ(troops.GetMercenaries().size(), 6u);
  EXPECT_EQ(troops.FindMercenaryByNumber(6)->character.name, "Fay");
}

TEST_F(CWorldSquadsTest, AnArmyAtItsOwnLocationLeavesWhatFitsAndSendsTheRestOn) {
  auto world = Make();
  CWorldTroopManager& troops = world->GetTroops();
  CWorldObjectLocation& pit = AddLocation(*world, 1, 2, 100.0f, 50.0f);
  CWorldObjectLocation& next = AddLocation(*world, 2, 3, 300.0f, 50.0f);
  CWorldObjectNPCSquad& army = troops.GetFreeNPCSquad();
  army.members = std::vector<std::string>(8, "Raw Recruit");
  army.members[0] = "Old Hand";
  CWorldObjectNPCSquad& spare = troops.GetFreeNPCSquad();  // handed out again for the split
  for (CWorldObjectNPCSquad* s : {&army, &spare}) s->navMesh = mesh.get();
  army.position = {100.0f, 50.0f};
  army.AppendRouteSegment({army.position}, false);
  army.target = &pit;
  uint32_t seed = 99;
  troops.chooseAttackTarget = [&](CWorldObjectNPCSquad&, uint32_t s) {
    seed = s;
    return &next;
  };
  troops.UpdateSquads(1.0f);
  EXPECT_EQ(pit.garrison, &army);
  EXPECT_EQ(army.members.size(), 5u);
  EXPECT_EQ(spare.members.size(), 3u);
  EXPECT_EQ(spare.members[0], "Old Hand");  // front first
  EXPECT_EQ(spare.target, &next);
  EXPECT_EQ(seed, 0u);
  EXPECT_EQ(army.target, nullptr);
}

TEST_F(CWorldSquadsTest, TroopRecordKeepsSquadsAtTheirIndicesAndSkipsWhatItCannotFind) {
  auto world = Make();
  CWorldTroopManager& troops = world->GetTroops();
  CWorldObjectLocation& town = AddLocation(*world, 1, 2, 100.0f, 50.0f);
  CWorldObjectPlayerSquad& empty = troops.GetFreePlayerSquad();
  empty.AddMember(Hire(*world, "Cy"));
  CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
  empty.RemoveMember(*troops.FindPlayerObject("Cy"));
  squad.AddMember(Hire(*world, "Ada"));
  squad.AddMember(Hire(*world, "Bo"));
  troops.FindPlayerObject("Ada")->timer = 777;
  troops.FindPlayerObject("Bo")->contractDays = 40;
  CWorldObjectNPCSquad& guard = troops.GetFreeNPCSquad();
  guard.members = {"Raw Recruit", "Old Hand"};
  town.SetGarrison(&guard);
  CWorldObjectNPCSquad& roamer = troops.GetFreeNPCSquad();
  roamer.members = {"Raw Recruit"};
  roamer.side = 3;
  roamer.target = &town;

  const std::vector<std::string> guardNames = guard.members;
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, *world));
  CBaseMemoryStreamOut troopsOnly;
  WriteObject(troopsOnly, troops);
  // The locations come from the test, not the configuration: the world reads its own save back.
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(ReadObject(in, *world));
  CWorldTroopManager& back = world->GetTroops();
  ASSERT_EQ(back.GetMercenaries().size(), 3u);
  EXPECT_EQ(back.FindPlayerObject("Ada")->timer, 777u);
  EXPECT_EQ(back.FindPlayerObject("Bo")->contractDays, 40u);
  EXPECT_EQ(&back.FindPlayerObject("Ada")->character, world->FindCharacter("Ada"));
  ASSERT_NE(back.GetPlayerSquad(1), nullptr);
  EXPECT_TRUE(back.GetPlayerSquad(0)->members.empty());  // the empty squad keeps index 0
  EXPECT_EQ(back.GetPlayerSquad(1)->members.size(), 2u);
  EXPECT_TRUE(back.GetPlayerSquad(1)->HasMemberNamed("Bo"));
  EXPECT_EQ(town.garrison, back.GetNPCSquad(0));
  EXPECT_EQ(back.GetNPCSquad(0)->members, guardNames);
  EXPECT_EQ(back.GetNPCSquad(1)->side, 3);
  // The target comes back beside the stored route, even where no route could be planned.
  EXPECT_EQ(back.GetNPCSquad(1)->target, &town);

  // A mercenary whose world character is missing fails the load; a cut record fails without harm.
  CWorldTroopManager stranger(config, random, &world->GetWorldMap(), nullptr, nullptr,
                              [](const std::string&) { return nullptr; });
  CBaseMemoryStreamIn missing(troopsOnly.GetBuffer(), troopsOnly.GetPosition(), false, false);
  EXPECT_FALSE(ReadObject(missing, stranger) && !missing.HasFailed());
  for (uint32_t cut = 0; cut < troopsOnly.GetPosition(); cut += 7) {
    CWorldTroopManager partial(config, random, &world->GetWorldMap(), nullptr, nullptr,
                               [&](const std::string& name) { return world->FindCharacter(name); });
    CBaseMemoryStreamIn part(troopsOnly.GetBuffer(), cut, false, false);
    EXPECT_FALSE(ReadObject(part, partial) && !part.HasFailed()) << cut;
  }
  // Unknown member numbers and target kinds are skipped.
  CBaseMemoryStreamOut odd;
  odd << uint32_t(0) << uint32_t(0);  // no mercenaries
  odd << uint32_t(1) << uint32_t(1) << uint32_t(42);
  CWorldObjectPlayerSquad shape(0);
  WriteObject(odd, shape);
  odd << uint32_t(0);                                                             // no computer squads
  odd << uint8_t(1) << uint32_t(9) << uint32_t(0) << uint32_t(0) << uint32_t(1);  // target of kind 9
  CWorldTroopManager reader(config, random, &world->GetWorldMap());
  CBaseMemoryStreamIn oddIn(odd.GetBuffer(), odd.GetPosition(), true, false);
  // The stream holds the record without its header.
  EXPECT_TRUE(reader.Load(oddIn, 1));
  ASSERT_NE(reader.GetPlayerSquad(0), nullptr);
  EXPECT_TRUE(reader.GetPlayerSquad(0)->members.empty());
  EXPECT_EQ(reader.GetPlayerSquad(0)->target, nullptr);
}

}  // namespace
