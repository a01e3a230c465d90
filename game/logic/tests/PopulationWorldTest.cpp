// The level/world bridge: the dead leave the world, squads follow their soldiers, locations pass to the
// side holding them, leaving is refused near enemies, the end of the level stops bleeding; and the level
// information's record.
#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

namespace {

// Plays a small battle level against a world and checks what the bridge between them writes back.
// Each test sets up squads or locations in the world, puts matching soldiers into the level and
// makes the sync object, whose groups of soldier ids are filled as soon as it exists. Squads and
// soldiers therefore have to be there before it is made. The test then changes a character flag, a
// path group's side or a tank's health, runs Sync or Teardown, and reads the result from the
// world. The four characters below are the names the tests draw on.
const char* kBridgeCharacters = R"(
Character("Ansel", 0)
{
  Gender 0
}
Character("Birte", 0)
{
  Gender 1
}
Character("Brute", 2)
{
  Gender 0
}
Character("Grunt", 2)
{
  Gender 0
}
)";

// Sector 1 covers map 0..30 x 0..30; the level's centre (100, 0, 50) is the map point (15, 15).
class populationWorld : public ::testing::Test {
 protected:
  // The order matters: the texts are loaded before the world is built on the configuration, and
  // the centre is set before the sector is built from the level information. Ten level units make
  // one map unit with the axes swapped, so level (110, 0, 50) is map point (15, 16).
  populationWorld() : config("configs\\"), random(5), army(random, "") {
    config.LoadCharacters(kBridgeCharacters);
    CConfigBlockWriter w;
    w.Block("Sector").Arg(1).WordArg("Harbour").Arg("harbour.lvl").Body();
    w.Line("Area").Value(0.0).Value(0.0).Value(30.0).Value(30.0).End();
    config.LoadSectors(w.GetText());
    world = std::make_unique<CWorld>(0, options, config, nullptr, random, network, nullptr);
    info.centre = CMatVector3(100, 0, 50);
    sector = std::make_unique<CLevelSector>(world->GetWorldMap(), info, false);
  }

  // Here x and z are level coordinates, while the squad helpers below take map points. The squad
  // key goes into the order's first reference, and -1 stands for no squad. The level receives the
  // player as a raw pointer and the fixture never deletes it. Ids count up from 101, because
  // nextId is raised before it is used.
  CPlayer* Soldier(const std::string& name, int32_t squadKey, float x, float z,
                   int32_t orderKind = AIORDER_DEFAULT) {
    CWorldCharacter* c = world->GetOrCreateCharacter(name, 6, false);
    c->playerId = ++nextId;
    CPlacement at;
    at.position = CMatVector3(x, 0, z);
    auto* p = new CPlayer(*t.level, at, t.crowd.get(), c);
    t.level->AddPlayer(p);
    CAIOrder order;
    order.first = InitAIOrderRef(squadKey);
    order.kind = orderKind;
    army.AssignControl(*p, *t.level, order);
    return p;
  }
  // Only the mercenary is given the position here. A test that depends on the squad's own position
  // sets it itself.
  CWorldObjectPlayerSquad& Hire(const std::string& name, const CMatVector2& at) {
    CWorldObjectPlayer& merc =
        world->GetTroops().AddMercenary(*world->GetOrCreateCharacter(name, 6, false), 0);
    merc.SetPosition(at.x, at.y);
    CWorldObjectPlayerSquad& squad = world->GetTroops().GetFreePlayerSquad();
    squad.AddMember(merc);
    return squad;
  }
  // Members are only names, so a squad can hold someone who has no soldier in the level. A test
  // adds the soldiers it wants with Soldier.
  CWorldObjectNPCSquad& Enemies(const std::vector<std::string>& names, const CMatVector2& at) {
    CWorldObjectNPCSquad& squad = world->GetTroops().GetFreeNPCSquad();
    for (const std::string& n : names) squad.AddMember(n);
    squad.side = 2;
    squad.position = at;
    return squad;
  }
  CWorldObjectLocation& Location(int32_t id, int32_t side) {
    // A deque keeps references to its elements valid when it grows at the end, which the vector
    // would not. The location goes on using its definition: the garrison test changes
    // defenderSlots after this call and the change takes effect.
    CLocationDefinition& def = definitions.emplace_back();
    def.id = id;
    def.sectorId = 1;
    def.side = side;
    def.areas = {{10, 10, 20, 20}};
    CWorldObjectLocation& l = world->GetWorldMap().GetLocations().Add(def);
    l.position = CMatVector2(15, 15);
    return l;
  }
  // Makes a new sync object and does not run it; the tests call its own Sync method for that.
  std::unique_ptr<CLevelWorldSync> Sync() {
    return std::make_unique<CLevelWorldSync>(world.get(), army, *t.level, *sector, info);
  }

  // Members are destroyed from the bottom up: the army, the test level, the sector and then the
  // world. The options, configuration, random source and network the world was given are declared
  // above it and so outlive it.
  CGameOptions options;
  CConfigDatabase config;
  CBaseRandom random;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<CWorld> world;
  std::deque<CLocationDefinition> definitions;
  CLevelInfo info{"", "harbour.lvl", nullptr};
  std::unique_ptr<CLevelSector> sector;
  LogicTest::CTacticalTestLevel t;
  CArmy army;
  int32_t nextId = 100;
};

}  // namespace

TEST_F(populationWorld, TheDeadLeaveTheWorldAndTheirSquads) {
  CWorldObjectPlayerSquad& own = Hire("Ansel", CMatVector2(15, 15));
  CWorldObjectNPCSquad& enemies = Enemies({"Brute", "Grunt"}, CMatVector2(16, 16));
  CPlayer* merc = Soldier("Ansel", own.index, 100, 50);
  CPlayer* brute = Soldier("Brute", enemies.index, 110, 50);
  Soldier("Grunt", enemies.index, 120, 50);
  auto sync = Sync();
  EXPECT_EQ(sync->GetGroups().size(), 2u);
  // Squads of the enemy are filed under an offset plus their index, while player squads use the
  // bare index, which keeps equal indices of the two kinds apart.
  EXPECT_EQ(sync->GetGroups().at(CLevelWorldSync::kNPCSquadKey + enemies.index).size(), 2u);
  // Death is signalled by the character's flag alone; the soldiers themselves stay in the level.
  merc->GetCharacter().flags |= CHARFLAG_DEAD;
  brute->GetCharacter().flags |= CHARFLAG_DEAD;
  sync->Sync();
  EXPECT_EQ(world->GetTroops().FindPlayerObject("Ansel"), nullptr);
  EXPECT_EQ(enemies.members, std::vector<std::string>{"Grunt"});
  EXPECT_EQ(sync->GetGroups().count(own.index), 0u);
  // The living squad follows its soldier: map point of level (120, 0, 50).
  EXPECT_FLOAT_EQ(enemies.position.x, 15.0f);
  // Level x 120 is 20 past the centre's 100, which makes two map units: 15 + 2 = 17. Level z
  // equals the centre's 50, so map x stays 15. The dead Brute at 110 no longer counts.
  EXPECT_FLOAT_EQ(enemies.position.y, 17.0f);
}

TEST_F(populationWorld, AGroupWithoutSoldiersLeftIsRemovedWhileItsSquadLivesOn) {
  // Grunt belongs to the squad but gets no soldier, so Brute's death empties the group in the
  // level but not the squad in the world.
  CWorldObjectNPCSquad& enemies = Enemies({"Brute", "Grunt"}, CMatVector2(16, 16));
  CPlayer* brute = Soldier("Brute", enemies.index, 110, 50);
  auto sync = Sync();
  brute->GetCharacter().flags |= CHARFLAG_DEAD;
  sync->Sync();
  EXPECT_TRUE(sync->GetGroups().empty());
  EXPECT_EQ(enemies.members, std::vector<std::string>{"Grunt"});
}

TEST_F(populationWorld, ALocationPassesToItsHolderUnlessALiveTankOfTheOwnerStandsThere) {
  CWorldObjectLocation& town = Location(4, 2);
  Soldier("Ansel", -1, 100, 50);
  CPathObject& group = t.level->GetPathManager().CreateGroup(*sector, town, world.get());
  // The path group's side is the holder in the level, and town.side is the owner in the world.
  // Sync carries the first over to the second.
  group.SetSide(0);
  auto* tank = new CVehicleTank(0, CMatVector3(100, 0, 50), 0.0f);
  t.level->AddVehicle(tank);
  auto sync = Sync();
  sync->Sync();
  EXPECT_EQ(town.side, 2);
  // Nothing but the tank's health changes between the two calls, so ownership is tested again at
  // each Sync, and a wreck does not hold the place.
  tank->SetHealth(0.0f);
  sync->Sync();
  EXPECT_EQ(town.side, 0);
}

TEST_F(populationWorld, ALoneMercenaryAtACapturedLocationEndsInAPlayerSquad) {
  CWorldObjectLocation& town = Location(4, 2);
  CWorldObjectPlayer& merc =
      world->GetTroops().AddMercenary(*world->GetOrCreateCharacter("Birte", 6, false), 0);
  merc.position = CMatVector2(15, 15);
  // She must be without an assignment before the sync object is made, or she would not be filed
  // under the lone key.
  merc.ClearAssignment();
  town.loneMercenaries = 1;
  CPlayer* soldier = Soldier("Birte", -1, 100, 50);
  t.level->GetPathManager().CreateGroup(*sector, town, world.get()).SetSide(0);
  auto sync = Sync();
  ASSERT_EQ(sync->GetGroups().count(CLevelWorldSync::kLoneKey), 1u);
  sync->Sync();
  EXPECT_EQ(merc.assignment, ASSIGN_SQUAD);
  EXPECT_EQ(sync->GetGroups().count(CLevelWorldSync::kLoneKey), 0u);
  // Her new assignment target is also the key of her group, so the soldier has moved from the lone
  // group to the squad's.
  EXPECT_EQ(sync->GetGroups().at(merc.assignmentTarget), std::vector<int32_t>{soldier->GetId()});
  EXPECT_EQ(town.side, 0);
}

TEST_F(populationWorld, AHoldingSquadByARetakenLocationBecomesItsGarrisonWithinItsSlots) {
  CWorldObjectLocation& town = Location(4, 0);
  // One slot for two soldiers, so the squad has to be split: Brute fills the slot and Grunt goes
  // elsewhere.
  definitions.back().defenderSlots = 1;
  CWorldObjectNPCSquad& enemies = Enemies({"Brute", "Grunt"}, CMatVector2(30, 30));
  Soldier("Brute", enemies.index, 110, 50, AIORDER_HOLD_LOCATION);
  CPlayer* grunt = Soldier("Grunt", enemies.index, 120, 50, AIORDER_HOLD_LOCATION);
  t.level->GetPathManager().CreateGroup(*sector, town, world.get()).SetSide(2);
  auto sync = Sync();
  // Written again now that the sync object exists, so the run starts from this point whatever
  // making it did to the squad.
  enemies.position = CMatVector2(30, 30);
  sync->Sync();
  EXPECT_EQ(town.side, 2);
  ASSERT_EQ(town.garrison, &enemies);
  EXPECT_EQ(enemies.members, std::vector<std::string>{"Brute"});
  const CWorldObjectNPCSquad* rest = nullptr;
  // The index of the squad that takes the surplus is not known beforehand, so it is found as the
  // one other squad with members.
  for (const auto& squad : world->GetTroops().GetNPCSquads())
    if (squad.get() != &enemies && !squad->members.empty()) rest = squad.get();
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->members, std::vector<std::string>{"Grunt"});
  EXPECT_EQ(sync->GetGroups().at(CLevelWorldSync::kNPCSquadKey + rest->index),
            std::vector<int32_t>{grunt->GetId()});
}

TEST_F(populationWorld, LeavingIsRefusedWithAnEnemyGroupWithinEightyMapUnits) {
  CWorldObjectPlayerSquad& own = Hire("Ansel", CMatVector2(15, 15));
  CWorldObjectNPCSquad& enemies = Enemies({"Brute"}, CMatVector2(15, 95));
  Soldier("Ansel", own.index, 100, 50);
  Soldier("Brute", enemies.index, 150, 50);
  auto sync = Sync();
  own.position = CMatVector2(15, 15);
  // The limit is inclusive: 95 - 15 = 80 still refuses, and 80.5 allows. Brute's soldier stands at
  // map point (15, 20), only 5 away, so it is the squads' positions that are measured and not the
  // soldiers'.
  enemies.position = CMatVector2(15, 95);  // 80 away
  EXPECT_FALSE(sync->CanLeave());
  enemies.position = CMatVector2(15, 95.5f);
  EXPECT_TRUE(sync->CanLeave());
}

TEST_F(populationWorld, TheEndOfTheLevelStopsBleeding) {
  CWorldObjectPlayerSquad& own = Hire("Ansel", CMatVector2(15, 15));
  CPlayer* merc = Soldier("Ansel", own.index, 100, 50);
  merc->GetCharacter().flags |= CHARFLAG_BLEEDING;
  merc->GetCharacter().bleeding = 3;
  auto sync = Sync();
  // Teardown alone must clear both the flag and the amount, since no Sync runs before it.
  sync->Teardown();
  EXPECT_EQ(merc->GetCharacter().flags & CHARFLAG_BLEEDING, 0u);
  EXPECT_EQ(merc->GetCharacter().bleeding, 0);
}

TEST(populationLevelInfo, TheRecordKeepsNameAndCentreButNotASavedRootPath) {
  CLevelInfo info("data\\", "harbour.lvl", nullptr);
  info.centre = CMatVector3(1, 2, 3);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, info));
  // The 5 is the length of "data\" and the 11 that of "harbour.lvl", each with 4 bytes in front,
  // and the 12 is the centre's three floats. The root path is thus written, although the reader
  // keeps its own.
  EXPECT_EQ(out.GetPosition(), 6u + 4 + 5 + 4 + 11 + 12);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  CLevelInfo loaded("root\\", "", nullptr);
  ASSERT_TRUE(ReadObject(in, loaded));
  EXPECT_EQ(loaded.name, "harbour.lvl");
  EXPECT_EQ(loaded.centre, info.centre);
  EXPECT_EQ(loaded.rootPath, "root\\");
  EXPECT_EQ(loaded.GetLevelName(), "harbour");
  // The record has 42 bytes, so cuts of 0 to 41 are tried, each on a new object, and even a record
  // missing just its last byte must be refused.
  for (uint32_t cut = 0; cut < out.GetPosition(); ++cut) {
    CBaseMemoryStreamIn part(out.GetBuffer(), cut, false, false);
    CLevelInfo damaged("root\\", "", nullptr);
    EXPECT_FALSE(ReadObject(part, damaged)) << cut;
  }
}
