// Battles on the world map, the strategic AI, encounters and the sector entry, and the mercenaries' work
// at locations: doctors, patients, training, days of service and the way back after a level.
#include "game/logic/strategic/CWorldObjectCombat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <set>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CSpatialGrid.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

// A road (area 2) from x 0 to 1000, z 0 to 1000, flat at height 0.
Navigation::CNavMesh* MakeBattleTestMesh() {
  CNavBuild build;
  CNavBuildBox box;
  box.min[1] = -1.0f;
  box.max[0] = 1000.0f;
  box.max[2] = 1000.0f;
  box.area = 2;
  build.AddBox(box);
  CNavBuildSettings settings;
  // At 4 units a cell the road is 250 cells across.
  settings.cellSize = 4.0f;
  const std::vector<uint8_t> file = build.BuildNavigationFile(settings);
  // The caller owns the mesh; the fixture keeps it in a unique_ptr.
  Navigation::CNavMesh* mesh = Navigation::CNavMesh::Create(0, "worldnavmesh");
  CBaseMemoryStreamIn in(file.data(), static_cast<uint32_t>(file.size()), false, false);
  mesh->Load(in, "", 0);
  return mesh;
}

// The tests lean on these numbers. Agility 60 is the bound for Ada's and Bo's fatigue, Medical 90
// makes Ada a sound doctor, Bo beats Cy in Strength and Marksmanship but not in Agility, and
// Veteran stands six levels above Rank One. The second argument of Character is 0 for the
// mercenaries and 2 for the army.
const char* const kBattleTestCharacters = R"(
Character("Ada", 0)
{
  Agility 60
  Medical 90
  Wisdom 60
}
Character("Bo", 0)
{
  Agility 60
  Strength 40
  Marksmanship 30
}
Character("Cy", 0)
{
  Agility 60
  Strength 20
  Marksmanship 10
  Perception 90
}
Character("Rank One", 2)
{
  Level 1
}
Character("Rank Two", 2)
{
  Level 2
}
Character("Rank Three", 2)
{
  Level 3
}
Character("Rank Four", 2)
{
  Level 4
}
Character("Rank Five", 2)
{
  Level 5
}
Character("Veteran", 2)
{
  Level 7
}
)";

constexpr int16_t kBattleKit = 41;      // a medical kit: item kind 0, sub type 3
constexpr int16_t kBattleBandage = 42;  // an item of another sub type

class CWorldBattlesTest : public ::testing::Test {
 protected:
  CWorldBattlesTest() : config("configs\\"), random(5), mesh(MakeBattleTestMesh()) {
    config.LoadCharacters(kBattleTestCharacters);
    // The two items differ in id and sub type alone, so a doctor who keeps his post with one and
    // loses it with the other shows that the sub type decides.
    for (const auto& [id, subType] : {std::pair{kBattleKit, 3}, std::pair{kBattleBandage, 1}}) {
      SItemData data;
      data.itemKind = 0;
      data.subType = subType;
      data.charges = 2;
      data.requirement = 20;
      items.push_back(std::make_unique<CItemDescription>(id, 1, data));
      config.RegisterItem(id, items.back().get());
    }
  }

  // The world is handed the fixture's options, configuration, generator and network, so it must
  // not outlive the fixture. A local in a test body meets that.
  std::unique_ptr<CWorld> Make(int32_t mode = 0) {
    return std::make_unique<CWorld>(mode, options, config, nullptr, random, network, nullptr);
  }

  // Adds a location whose area is the 40 x 40 square around its position. Tests go on to change
  // definitions.back(), for instance its income, and the world sees the change, because the
  // location reads the definition in place. Such a change must come before the next AddLocation,
  // which makes another definition the last one.
  CWorldObjectLocation& AddLocation(CWorld& world, int32_t id, int32_t side, float x, float y) {
    CLocationDefinition& definition = definitions.emplace_back();
    definition.id = id;
    definition.side = side;
    definition.defenderSlots = 5;
    definition.areas = {{x - 20.0f, y - 20.0f, x + 20.0f, y + 20.0f}};
    CWorldObjectLocation& location = world.GetWorldMap().GetLocations().Add(definition);
    location.position = {x, y};
    location.loyalty = 50;
    return location;
  }

  // Squads that will walk the test mesh: the world's own map has none.
  void GiveSquadsTheMesh(CWorld& world, int32_t npcSquads) {
    CWorldTroopManager& troops = world.GetTroops();
    std::vector<CWorldObjectNPCSquad*> made;
    for (int32_t i = 0; i < npcSquads; ++i) {
      // GetFreeNPCSquad may return the same squad again while it has no members. The placeholder
      // marks it as taken, so the loop ends with npcSquads different squads, which are emptied
      // afterwards and are free once more.
      made.push_back(&troops.GetFreeNPCSquad());
      made.back()->members = {"placeholder"};
    }
    for (CWorldObjectNPCSquad* squad : made) squad->members.clear();
    // Squads that exist now get the mesh, those of the player included. One created later has
    // none, so this call comes after the player squads are made.
    for (const auto& squad : troops.GetNPCSquads()) squad->navMesh = mesh.get();
    for (const auto& squad : troops.GetPlayerSquads()) squad->navMesh = mesh.get();
  }

  // Takes a free squad and fills it. An empty member list gives an inactive squad, which the next
  // call may hand out again.
  CWorldObjectNPCSquad& MakeNPCSquad(CWorld& world, int32_t side, float x, float y,
                                     std::vector<std::string> members = {"Rank One"}) {
    CWorldObjectNPCSquad& squad = world.GetTroops().GetFreeNPCSquad();
    squad.side = side;
    squad.members = std::move(members);
    squad.position = {x, y};
    squad.visibility = 1.0f;
    return squad;
  }

  // The position is put on the mercenary and not on the squad, which has it from its member, so
  // the mercenary is placed before it joins.
  CWorldObjectPlayerSquad& MakePlayerSquad(CWorld& world, const char* name, float x, float y) {
    CWorldObjectPlayer& mercenary = world.GetTroops().AddMercenary(*world.FindCharacter(name), world.seconds);
    mercenary.ClearAssignment();
    mercenary.position = {x, y};
    CWorldObjectPlayerSquad& squad = world.GetTroops().GetFreePlayerSquad();
    squad.AddMember(mercenary);
    return squad;
  }

  // The battle belongs to the test and is not in the world's own list, so it moves on only when
  // the test calls it. It still takes its id from the world's counter and draws from the world's
  // generator.
  std::unique_ptr<CWorldObjectCombat> MakeBattle(CWorld& world) {
    return std::make_unique<CWorldObjectCombat>(++world.idCounter, &world.GetEventLog(), world.GetRandom(),
                                                world.GetWorldMap());
  }

  // Counts the log entries of one kind. The cast lets a const world reach GetEventLog; the entries
  // are only read.
  static int32_t CountEvents(const CWorld& world, int32_t kind) {
    int32_t n = 0;
    for (const SWorldEvent& e : const_cast<CWorld&>(world).GetEventLog().GetEntries()) n += e.kind == kind;
    return n;
  }

  // A deque, since adding at its end leaves references to earlier definitions valid. A vector
  // could move them while locations still refer to them.
  std::deque<CLocationDefinition> definitions;
  // Owns the descriptions that config knows by plain pointer. Being declared before config, they
  // are destroyed after it.
  std::vector<std::unique_ptr<CItemDescription>> items;
  CGameOptions options;
  CConfigDatabase config;
  // The fixed seed repeats the same draws on every run, which matters to the checks on shares and
  // ranges.
  CBaseRandom random;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Navigation::CNavMesh> mesh;
};

// --- Battles --------------------------------------------------------------------------------------

TEST_F(CWorldBattlesTest, AutoResolutionKillsOneManInThirtyStepsAndFavoursTheStronger) {
  auto world = Make();
  // The attacker's chance to lose starts at one half and moves by a tenth for each level between
  // the two: 0.5 + 4 x 0.1 = 0.9 at the clamp, where six levels would give 1.1.
  struct SCase {
    const char* defender;
    double attackerLosses;  // share of the fights the attacker loses
  };
  // Equal levels: half each. Six levels stronger is clamped to four: nine in ten, not eleven.
  for (const SCase& c : {SCase{"Rank One", 0.5}, SCase{"Veteran", 0.9}}) {
    constexpr int32_t kRuns = 10000;
    int32_t steps = 0, attackerLost = 0;
    for (int32_t run = 0; run < kRuns; ++run) {
      CWorldObjectNPCSquad& attacker = MakeNPCSquad(*world, 3, 10.0f, 10.0f, {"Rank One"});
      CWorldObjectNPCSquad& defender = MakeNPCSquad(*world, 2, 10.0f, 10.0f, {c.defender});
      auto battle = MakeBattle(*world);
      battle->AddAttacker(attacker);
      battle->AddDefender(defender);
      // With one man on each side the first death ends the fight, so the number of steps is the
      // wait for a single kill.
      while (attacker.IsActive() && defender.IsActive()) {
        battle->AutoResolveStep(*world);
        ++steps;
      }
      attackerLost += !attacker.IsActive();
      // Both squads are emptied, the winner as well, so that the next of the 10000 runs can use
      // them again instead of adding two more to the world.
      attacker.Disband();
      defender.Disband();
    }
    // Over 10000 fights the share at one half has a standard deviation of 0.005, so the tolerance
    // is four of them.
    EXPECT_NEAR(double(attackerLost) / kRuns, c.attackerLosses, 0.02) << c.defender;
    // At one kill in 30 steps the 10000 fights take about 300000 steps, whichever side loses. The
    // levels change who dies, not how soon.
    EXPECT_NEAR(double(kRuns) / steps, 1.0 / 30.0, 0.002) << c.defender;
  }
  // A side without members picks no one: nothing happens.
  CWorldObjectNPCSquad& alone = MakeNPCSquad(*world, 2, 10.0f, 10.0f);
  auto battle = MakeBattle(*world);
  battle->AddAttacker(alone);
  // If men were still picked at 1 in 30, the chance to live through 300 steps would be about 4 in
  // 100000.
  for (int i = 0; i < 300; ++i) battle->AutoResolveStep(*world);
  EXPECT_EQ(alone.members.size(), 1u);
}

TEST_F(CWorldBattlesTest, ParticipantsJoinOnceAndLeaveWhenEmpty) {
  auto world = Make();
  CWorldObjectNPCSquad& army = MakeNPCSquad(*world, 2, 10.0f, 10.0f);
  CWorldObjectNPCSquad& empty = MakeNPCSquad(*world, 2, 10.0f, 10.0f, {});
  CWorldObjectPlayerSquad& player = MakePlayerSquad(*world, "Ada", 10.0f, 10.0f);
  auto battle = MakeBattle(*world);
  EXPECT_FALSE(battle->IsActive());
  battle->AddDefender(army);
  // A squad can stand on one side only, so the second call changes nothing and the attackers stay
  // empty.
  battle->AddAttacker(army);  // already a defender
  battle->AddDefender(empty);
  EXPECT_EQ(battle->defenders.size(), 2u);
  EXPECT_TRUE(battle->attackers.empty());
  EXPECT_EQ(army.state, SQUAD_IN_BATTLE);
  // An empty squad is put on the list, but its state is left alone, unlike that of the army above.
  EXPECT_EQ(empty.state, SQUAD_IDLE);
  EXPECT_TRUE(battle->HasNoPlayerSquads());
  battle->AddAttacker(player);
  EXPECT_FALSE(battle->HasNoPlayerSquads());
  EXPECT_TRUE(battle->IsParticipant(player));
  battle->RemoveInactiveParticipants();
  // The empty squad is dropped here and not when it joined, so a battle may list squads without
  // members until this call.
  EXPECT_EQ(battle->defenders, std::vector<CWorldObjectSquad*>{&army});
}

TEST_F(CWorldBattlesTest, OnlyABattleExactlyAtALocationDecidesItsOwner) {
  struct SCase {
    const char* what;
    int32_t owner;
    int32_t attackerSide;
    bool offset, defenderLeft, rosterDefends;
    int32_t newOwner;
    bool held;  // a battle record, no owner change
  };
  // The attacker has the side given and the defender is of side 1. A win by side 3 hands the town
  // to side 0, while side 2 keeps what it takes.
  const SCase cases[] = {
      {"side 3 wins for the player's allies", 2, 3, false, false, false, 0, false},
      {"side 2 wins for itself", 0, 2, false, false, false, 2, false},
      {"beside the position nothing changes", 0, 2, true, false, false, 0, false},
      {"a defender is left", 0, 2, false, true, false, 0, true},
      {"the map's defenders still stand", 0, 2, false, false, true, 0, true},
  };
  for (const SCase& c : cases) {
    auto world = Make();
    CWorldObjectLocation& town = AddLocation(*world, 1, c.owner, 100.0f, 100.0f);
    CWorldObjectNPCSquad& attacker = MakeNPCSquad(*world, c.attackerSide, 100.0f, 100.0f);
    CWorldObjectNPCSquad& defender = MakeNPCSquad(*world, 1, 100.0f, 100.0f);
    // The answer is dropped; the call is made for its effect. After it the town's own defenders
    // count as standing, and Resolve leaves the owner as it was although the defending squad is
    // gone.
    if (c.rosterDefends) town.IsDefenderPresent(3);
    auto battle = MakeBattle(*world);
    // Half a unit is enough for the battle not to count as one at the town.
    battle->position = {100.0f, c.offset ? 100.5f : 100.0f};
    battle->AddAttacker(attacker);
    battle->AddDefender(defender);
    // The defender is emptied after it joined, so the battle still lists it and Resolve has to
    // look at its members, not at the length of the list.
    if (!c.defenderLeft) defender.Disband();
    // The network is shared by the cases, so an achievement of an earlier one must not be left in
    // the list.
    network.achievements.clear();
    battle->Resolve(*world);
    EXPECT_EQ(town.side, c.newOwner) << c.what;
    // Event 1 is written to the history when the town was held. In the other cases the last entry,
    // if there is one, must be of another kind.
    EXPECT_EQ(!town.history.empty() && town.history.back().event == 1, c.held) << c.what;
    // Held by side 0 without a player squad: the achievement.
    EXPECT_EQ(network.achievements == std::vector<int32_t>{72}, c.held) << c.what;
    EXPECT_FALSE(battle->IsActive()) << c.what;
    // Whatever the outcome, the battle is closed and the surviving squad is set free to move
    // again.
    EXPECT_EQ(attacker.state, SQUAD_IDLE) << c.what;
  }
}

// --- Strategic AI ---------------------------------------------------------------------------------

TEST_F(CWorldBattlesTest, TheArmyRollsOnlyWithIncomeAndAtMostThreeForcesRoam) {
  // Without any income the share is not a number: the countdown is drawn, no force starts.
  auto poor = Make();
  AddLocation(*poor, 1, 2, 100.0f, 100.0f);
  CWorldAI& poorAI = poor->GetWorldAI();
  // The share is the player's part of the total income. With no income it is 0 / 0, and a
  // comparison with not-a-number is false, so the roll cannot succeed.
  poorAI.UpdateMinute();
  EXPECT_GE(poorAI.countdown, 180);
  EXPECT_LE(poorAI.countdown, 195);
  EXPECT_TRUE(poor->GetTroops().GetNPCSquads().empty());

  for (const bool crowded : {false, true}) {
    auto world = Make();
    CWorldObjectLocation& base = AddLocation(*world, 1, 2, 100.0f, 100.0f);
    definitions.back().enemyBase = true;
    CWorldObjectLocation& farm = AddLocation(*world, 2, 0, 600.0f, 100.0f);
    definitions.back().income = 500;
    farm.loyalty = 100;
    // Five free squads with the mesh: the crowded world uses three for the roaming forces, and
    // those left could still carry an attack. Its absence is then due to the limit, not to a lack
    // of squads.
    GiveSquadsTheMesh(*world, 5);
    if (crowded) {
      for (int i = 0; i < 3; ++i) MakeNPCSquad(*world, 2, 300.0f, 500.0f + 10.0f * float(i));
    }
    CWorldAI& ai = world->GetWorldAI();
    ai.UpdateMinute();  // the whole income is the player's: the attack is certain
    if (crowded) {
      EXPECT_GE(ai.countdown, 180);
      EXPECT_LE(ai.countdown, 195);
      EXPECT_EQ(ai.attacksLaunched, 0);
      continue;
    }
    // A launched attack adds 540 minutes to the usual 180 to 195, which makes 720 to 735.
    EXPECT_GE(ai.countdown, 180 + 540);
    EXPECT_LE(ai.countdown, 195 + 540);
    ASSERT_EQ(ai.attacksLaunched, 1);
    const CWorldObjectNPCSquad& force = *world->GetTroops().GetNPCSquad(0);
    EXPECT_GE(force.members.size(), 8u);  // a share of 1: 8 to 12 soldiers
    EXPECT_LE(force.members.size(), 12u);
    EXPECT_EQ(force.members.front(), "Rank One");  // the first attack draws from row 0
    // The farm is the only location of side 0, and the base, marked as an enemy base, is where the
    // force sets out.
    EXPECT_EQ(force.target, &farm);
    EXPECT_EQ(force.side, 2);
    EXPECT_EQ(force.position.x, base.position.x);
    // The countdown runs down a minute at a time before the next roll.
    const int32_t left = ai.countdown;
    ai.UpdateMinute();
    // While the countdown runs, a minute lowers it by one and does nothing else to it.
    EXPECT_EQ(ai.countdown, left - 1);
  }
}

// A lost location can draw two forces: one sized by its income and one fixed by the counter attack
// in its definition. The second comes at any income, so the case of 250 still sees one force.
TEST_F(CWorldBattlesTest, CounterAttacksFollowIncomeAndTheLocationsRecord) {
  struct SCase {
    int32_t income;
    size_t minForce, maxForce;  // 0: no force by income
  };
  for (const SCase& c : {SCase{250, 0, 0}, SCase{300, 4, 6}, SCase{2000, 6, 10}, SCase{3000, 8, 12}}) {
    auto world = Make();
    AddLocation(*world, 1, 2, 100.0f, 100.0f);
    definitions.back().enemyBase = true;
    CWorldObjectLocation& lost = AddLocation(*world, 2, 0, 600.0f, 100.0f);
    definitions.back().income = c.income;
    // A starting point at (500, 400) and the number of soldiers of each rank, from rank 1 to rank
    // 5.
    definitions.back().counterAttack = SLocationCounterAttack{500.0f, 400.0f, {2, 0, 1, 0, 0}};
    GiveSquadsTheMesh(*world, 3);
    world->GetWorldAI().CounterAttack(lost);
    std::vector<const CWorldObjectNPCSquad*> forces;
    // Three squads were prepared and at most two are used, so the empty ones are passed over.
    for (const auto& squad : world->GetTroops().GetNPCSquads()) {
      if (squad->IsActive()) forces.push_back(squad.get());
    }
    ASSERT_EQ(forces.size(), c.minForce ? 2u : 1u) << c.income;
    // The record's force: two of rank 1 and one of rank 3, from its point to the nearest location.
    const CWorldObjectNPCSquad& record = *forces.back();
    EXPECT_EQ(record.members, (std::vector<std::string>{"Rank One", "Rank One", "Rank Three"})) << c.income;
    EXPECT_EQ(record.target, &lost);
    EXPECT_NEAR(record.position.x, 500.0f, 1.0f);
    if (c.minForce) {
      EXPECT_GE(forces.front()->members.size(), c.minForce) << c.income;
      EXPECT_LE(forces.front()->members.size(), c.maxForce) << c.income;
    }
  }
}

TEST_F(CWorldBattlesTest, RanksGrowWithTheAttacksLaunched) {
  for (const int32_t mode : {0, 1}) {
    auto world = Make(mode);
    CWorldAI& ai = world->GetWorldAI();
    ai.attacksLaunched = 40;  // beyond the table: its last row
    std::set<std::string> drawn;
    // A row has ten entries, so 300 draws make it all but certain that each rank in it turns up.
    // The whole set can then be compared, which also shows that no lower rank is drawn.
    for (int i = 0; i < 300; ++i) drawn.insert(ai.RandomArmyName());
    const std::set<std::string> expected = mode == 0
                                               ? std::set<std::string>{"Rank Three", "Rank Four", "Rank Five"}
                                               : std::set<std::string>{"Rank Four", "Rank Five"};
    EXPECT_EQ(drawn, expected) << mode;
  }
  // Every row of both modes holds ranks 1 to 5 only, never falling from one row to the next.
  for (const auto& block : CWorldAI::kRankTable) {
    for (int32_t row = 0; row < CWorldAI::kRankRows; ++row) {
      for (int32_t column = 0; column < 10; ++column) {
        EXPECT_GE(block[row][column], 1);
        EXPECT_LE(block[row][column], 5);
        // Compared column by column, so a given draw never yields a lower rank after more attacks.
        // Row 0 has no row before it.
        if (row > 0) EXPECT_GE(block[row][column], block[row - 1][column]);
      }
    }
  }
  EXPECT_EQ(CWorldAI::kRankTable[0][26][0], 3);
  EXPECT_EQ(CWorldAI::kRankTable[0][26][6], 5);
  EXPECT_EQ(CWorldAI::kRankTable[1][19][0], 4);
}

TEST_F(CWorldBattlesTest, TheTargetScoreWeighsIncomeDefenceAndDistanceWithItsOwnGenerator) {
  auto world = Make();
  CWorldObjectLocation& rich = AddLocation(*world, 1, 0, 500.0f, 100.0f);
  definitions.back().income = 2500;
  rich.loyalty = 100;
  CWorldObjectLocation& poor = AddLocation(*world, 2, 0, 200.0f, 100.0f);
  definitions.back().income = 100;
  poor.loyalty = 100;
  AddLocation(*world, 3, 2, 100.0f, 100.0f);  // not the player's: never a target
  const CWorldLocations& locations = world->GetWorldMap().GetLocations();
  const CWorldTroopManager& troops = world->GetTroops();
  // Draws from a copy, which shows the next number without moving the generator on. The same peek
  // after the choice must give the same number.
  const uint32_t before = CBaseRandom(random).NextU32();
  // The rich location is 400 from the starting point and the poor one 100. Here the 2400 of extra
  // income outweighs the 300 of extra distance.
  EXPECT_EQ(ChooseAttackTarget({100, 100}, locations, troops, 9), &rich);
  EXPECT_EQ(CBaseRandom(random).NextU32(), before) << "the world's generator is not drawn from";
  // Three mercenaries near the rich one and two forces already on their way cost it 5000: now the poor one
  // scores higher whatever the draw.
  for (const char* name : {"Ada", "Bo", "Cy"})
    world->GetTroops().AddMercenary(*world->FindCharacter(name), 0).position = {500.0f, 150.0f};
  // Setting the target is enough for a squad to count as a force on its way to the rich location.
  for (int i = 0; i < 2; ++i) MakeNPCSquad(*world, 2, 300.0f, 300.0f).target = &rich;
  for (uint32_t seed : {1u, 2u, 3u})
    EXPECT_EQ(ChooseAttackTarget({100, 100}, locations, troops, seed), &poor);
  // Without a location of side 0 there is no target.
  rich.side = poor.side = 2;
  EXPECT_EQ(ChooseAttackTarget({100, 100}, locations, troops, 9), nullptr);
}

TEST_F(CWorldBattlesTest, TheArmysRecordReadsEveryVersion) {
  auto world = Make();
  CWorldAI& ai = world->GetWorldAI();
  ai.countdown = 77;
  ai.attacksLaunched = 12;
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, ai));
  // A second object, so that the values read back cannot be those left in the first.
  CWorldAI loaded(0, random, world->GetWorldMap(), world->GetTroops());
  {
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    ASSERT_TRUE(ReadObject(in, loaded));
    EXPECT_EQ(loaded.countdown, 77);
    EXPECT_EQ(loaded.attacksLaunched, 12);
  }
  struct SCase {
    uint16_t version;
    std::vector<uint32_t> body;
    bool ok;
    int32_t attacks;
  };
  // Version 2 holds the number of attacks alone. Version 1 starts with a count: 2 is followed by
  // two values that are read past, and 1000 with nothing behind it fails. Version 3 is refused.
  for (const SCase& c : {SCase{2, {9}, true, 9}, SCase{1, {2, 5, 6}, true, 0}, SCase{1, {1000}, false, 0},
                         SCase{3, {4}, false, 0}}) {
    CBaseMemoryStreamOut body;
    for (uint32_t v : c.body) body << v;
    CBaseMemoryStreamIn in(body.GetBuffer(), body.GetPosition(), false, false);
    // Set to something other than 0, so the check below shows that loading an old version resets
    // the countdown and does not just leave it.
    loaded.countdown = 5;
    EXPECT_EQ(loaded.Load(in, c.version), c.ok) << c.version;
    if (!c.ok) continue;
    EXPECT_EQ(loaded.countdown, 0) << c.version;
    EXPECT_EQ(loaded.attacksLaunched, c.attacks) << c.version;
  }
}

TEST_F(CWorldBattlesTest, DailyReinforcementsFillTheArmysGarrisonsByLoyalty) {
  auto world = Make();
  CWorldObjectLocation& loyal = AddLocation(*world, 1, 2, 100.0f, 100.0f);
  loyal.loyalty = 100;  // never: a draw below 0 is impossible
  CWorldObjectLocation& restless = AddLocation(*world, 2, 2, 300.0f, 100.0f);
  restless.loyalty = 0;  // always
  CWorldObjectLocation& ours = AddLocation(*world, 3, 0, 500.0f, 100.0f);
  ours.loyalty = 0;
  CWorldAI& ai = world->GetWorldAI();
  // Seven days are more than the five slots, so the garrison has to stop growing when it is full.
  for (int day = 0; day < 7; ++day) ai.ReinforceGarrisons();
  EXPECT_EQ(loyal.garrison, nullptr);
  // Loyalty 0 would make the draw certain here as well, so the side alone keeps this location from
  // getting a garrison.
  EXPECT_EQ(ours.garrison, nullptr);
  ASSERT_NE(restless.garrison, nullptr);
  EXPECT_EQ(restless.garrison->side, 2);
  EXPECT_EQ(restless.garrison->members, std::vector<std::string>(5, "Rank One"));  // the five slots
}

// --- Encounters -----------------------------------------------------------------------------------

TEST_F(CWorldBattlesTest, HostileSquadsWithinEightyMeetInOneBattle) {
  // The limit itself counts as a meeting, and a hundredth beyond it does not.
  for (const float gap : {80.0f, 80.01f}) {
    auto world = Make();
    CWorldObjectPlayerSquad& player = MakePlayerSquad(*world, "Ada", 100.0f, 100.0f);
    CWorldObjectNPCSquad& army = MakeNPCSquad(*world, 2, 100.0f + gap, 100.0f);
    // It stands 20 from the player, nearer than the army, yet it is neither attacked nor drawn
    // into the battle.
    MakeNPCSquad(*world, 1, 120.0f, 100.0f);  // militia: allied
    // The grid holds positions as they were at its last rebuild, so it is renewed before
    // encounters are looked for.
    world->RebuildGrid();
    world->CheckEncounters();
    if (gap > 80.0f) {
      EXPECT_TRUE(world->GetBattles().empty());
      continue;
    }
    ASSERT_EQ(world->GetBattles().size(), 1u);
    const CWorldObjectCombat& battle = *world->GetBattles()[0];
    EXPECT_EQ(battle.attackers, std::vector<CWorldObjectSquad*>{&player});
    EXPECT_EQ(battle.defenders, std::vector<CWorldObjectSquad*>{&army});
    EXPECT_EQ(battle.position.x, 140.0f);  // half-way
    // Meeting again at the next step neither adds a battle nor tells of it again.
    world->RebuildGrid();
    world->CheckEncounters();
    EXPECT_EQ(world->GetBattles().size(), 1u);
    EXPECT_EQ(CountEvents(*world, 4), 1);
    // A squad hostile to the first side's first member joins the second side.
    CWorldObjectNPCSquad& stranger = MakeNPCSquad(*world, 7, 140.0f, 100.0f);
    // The stranger is of side 7 and the first attacker is the player's squad. They are hostile, so
    // the stranger goes to the defenders, next to the army.
    world->StartBattle(stranger, *world->GetBattles()[0]);
    EXPECT_EQ(world->GetBattles()[0]->defenders.back(), &stranger);
    // The battle has a player squad: it waits for the level and becomes the pending entry.
    world->UpdateBattles();
    EXPECT_EQ(world->GetBattles().size(), 1u);
    world->FindPendingEntry();
    ASSERT_NE(world->GetPendingEntry(), nullptr);
    EXPECT_EQ(world->GetPendingEntry()->target, world->GetBattles()[0].get());
  }
}

TEST_F(CWorldBattlesTest, TheGridKeysObjectsByKindAndId) {
  // The kind takes the top hexadecimal digit and the id the bits below it, so kind 3 with id 5
  // gives 0x30000005, and objects of different kinds may share an id without sharing a key.
  EXPECT_EQ(CWorld::GetGridKey(WOBJ_NPC_SQUAD, 5), 0x30000005);
  auto world = Make();
  AddLocation(*world, 4, 2, 100.0f, 100.0f);
  MakeNPCSquad(*world, 2, 110.0f, 100.0f);
  MakeNPCSquad(*world, 2, 900.0f, 900.0f, {});  // disbanded: not entered
  MakePlayerSquad(*world, "Ada", 120.0f, 100.0f);
  world->RebuildGrid();
  std::vector<int> keys;
  // The second map coordinate is the grid's z: the point (100, 100) is asked for as (100, 0, 100).
  world->GetGrid().Query(CMatVector3(100.0f, 0.0f, 100.0f), 50.0f, keys, -1);
  // A query gives no order by key, so the keys are sorted, which puts the location first, then the
  // player's squad, then the army's.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys,
            (std::vector<int>{CWorld::GetGridKey(0, 4), CWorld::GetGridKey(2, 0), CWorld::GetGridKey(3, 0)}));
}

TEST_F(CWorldBattlesTest, WhatThePlayerSeesFirstIsLoggedOnce) {
  auto world = Make();
  CWorldObjectPlayerSquad& player = MakePlayerSquad(*world, "Ada", 100.0f, 100.0f);
  // A radius of 50 reaches the hostile location 30 away and the army 40 away. The raider is out of
  // its reach and is seen by the player's own location, 20 from it.
  player.perception.radius = 50.0f;
  AddLocation(*world, 1, 2, 130.0f, 100.0f);
  CWorldObjectLocation& ours = AddLocation(*world, 2, 0, 500.0f, 500.0f);
  ours.perception.radius = 50.0f;
  CWorldObjectNPCSquad& army = MakeNPCSquad(*world, 2, 140.0f, 100.0f);
  CWorldObjectNPCSquad& raider = MakeNPCSquad(*world, 2, 520.0f, 500.0f);
  for (int step = 0; step < 3; ++step) {
    // Time moves on with each step, so the three updates are three separate looks. The first one
    // logs, and the other two find the same objects known already.
    ++world->seconds;
    world->RebuildGrid();
    world->UpdatePerception();
  }
  EXPECT_EQ(CountEvents(*world, 11), 1);  // the hostile location
  EXPECT_EQ(CountEvents(*world, 2), 1);   // the army's squad, by the player squad
  EXPECT_EQ(CountEvents(*world, 12), 1);  // the raider, by the player's location
  EXPECT_TRUE(army.known);
  // The point is 50 from the army, which is known at this time. A known hostile squad near a point
  // makes it threatened.
  EXPECT_TRUE(world->IsPointThreatened(140.0f, 150.0f));
  // Out of sight the squad is forgotten and seen for the first time again.
  army.position = {900.0f, 900.0f};
  ++world->seconds;
  world->RebuildGrid();
  world->UpdatePerception();
  EXPECT_FALSE(army.known);
  raider.position = {900.0f, 100.0f};
  ++world->seconds;
  world->RebuildGrid();
  world->UpdatePerception();
  // The raider was 20 from this point before it moved off. Once it has gone from sight, the threat
  // ends with it.
  EXPECT_FALSE(world->IsPointThreatened(520.0f, 500.0f));
  // A battle against the player posts to the mail: kind 3 for a squad, kind 5 for a location.
  world->StartBattle(army, player);
  world->StartBattle(raider, ours);
  const auto& entries = world->GetEventLog().GetEntries();
  EXPECT_EQ(CountEvents(*world, 3), 1);
  EXPECT_EQ(CountEvents(*world, 5), 1);
  EXPECT_EQ(entries.back().kind, 5);
  // The entry for a location carries the id of the location, here 2.
  EXPECT_EQ(entries.back().id, 2);
}

TEST_F(CWorldBattlesTest, AnAlliedLocationReachedPassesToThePlayerAndIsEntered) {
  auto world = Make();
  CWorldObjectLocation& farm = AddLocation(*world, 3, 1, 300.0f, 300.0f);
  CWorldObjectPlayerSquad& squad = MakePlayerSquad(*world, "Ada", 300.0f, 300.0f);
  squad.target = &farm;
  squad.route.push_back({{300.0f, 300.0f}});
  // The target, the route and the state are set by hand to look like a squad that has just
  // arrived, so no travel is needed.
  squad.state = SQUAD_AT_TARGET;
  // This one call hands the farm from side 1 to side 0, makes the entry and ends the squad's
  // journey by clearing its target and route.
  world->FindPendingEntry();
  EXPECT_EQ(farm.side, 0);
  ASSERT_NE(world->GetPendingEntry(), nullptr);
  // The entry points to the squad that arrived and not to the location it reached.
  EXPECT_EQ(world->GetPendingEntry()->target, &squad);
  EXPECT_EQ(world->GetPendingEntry()->position.x, 300.0f);
  EXPECT_EQ(squad.target, nullptr);
  EXPECT_TRUE(squad.route.empty());
}

TEST_F(CWorldBattlesTest, EntryGroupsBringSquadsMercenariesTheArmyAndCivilians) {
  auto world = Make();
  // No sector covers the test points: the groups come from the distances alone.
  CWorldObjectLocation& town = AddLocation(*world, 1, 2, 300.0f, 300.0f);
  // The patrol is 40 from the town and is taken. Its order to follow its squad names it by the
  // squad's index.
  CWorldObjectNPCSquad& patrol = MakeNPCSquad(*world, 2, 340.0f, 300.0f, {"Rank One", "Rank Two"});
  MakeNPCSquad(*world, 2, 800.0f, 800.0f);  // too far
  // Bo is 400 from the town and Cy 600. Neither is near, so just the nearer squad is brought in,
  // and the groups are two and not three.
  CWorldObjectPlayerSquad& far = MakePlayerSquad(*world, "Bo", 700.0f, 300.0f);
  MakePlayerSquad(*world, "Cy", 900.0f, 300.0f);
  world->SetPendingEntry(town.position);
  std::vector<SEntryGroup> groups = world->CollectEntryGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].names, (std::vector<std::string>{"Rank One", "Rank Two"}));
  EXPECT_EQ(groups[0].side, 2);
  EXPECT_EQ(groups[0].order.kind, AIORDER_FOLLOW_SQUAD);
  EXPECT_EQ(groups[0].order.first.id, patrol.index);
  // Without a player squad near, the nearest is placed.
  EXPECT_EQ(groups[1].names, std::vector<std::string>{"Bo"});
  EXPECT_EQ(groups[1].order.first.id, far.index);
  EXPECT_EQ(groups[1].order.kind, AIORDER_DEFAULT);
  // A lone mercenary at the town stands in a group of its own.
  CWorldObjectPlayer& ada = world->GetTroops().AddMercenary(*world->FindCharacter("Ada"), 0);
  ada.ClearAssignment();
  ada.SetPosition(305.0f, 300.0f);
  // With Ada 5 units from the town, the player has someone there and Bo's distant squad is no
  // longer brought in. The player's group now comes before the army's.
  groups = world->CollectEntryGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].names, std::vector<std::string>{"Ada"});
  EXPECT_EQ(groups[0].side, 0);
  EXPECT_EQ(groups[1].side, 2);
}

TEST_F(CWorldBattlesTest, CiviliansComeFromLoyaltyAndPopulation) {
  // The sector covers the town and the player squad at (600, 600), and the town names it by its
  // id, 2.
  config.LoadSectors("Sector(2, Quarry, \"quarry\")\n{\n  Area 0 0 1000 1000\n}\n");
  struct SCase {
    int32_t loyalty, population;
    size_t civilians;
  };
  // 1000 x 0.01f in double is just below 10; a negative product gives none rather than billions.
  for (const SCase& c : {SCase{60, 10, 9}, SCase{61, 10, 10}, SCase{60, -10, 0}, SCase{-50, 10, 0}}) {
    auto world = Make();
    CWorldObjectLocation& town = AddLocation(*world, 1, 2, 300.0f, 300.0f);
    definitions.back().sectorId = 2;
    // The population used for the civilians is read from militiaSlots.
    definitions.back().militiaSlots = c.population;
    town.loyalty = c.loyalty;
    MakePlayerSquad(*world, "Ada", 600.0f, 600.0f);
    world->SetPendingEntry(town.position);
    size_t civilians = 0;
    for (const SEntryGroup& group : world->CollectEntryGroups()) {
      // Civilians are the groups of side 5. Their names are added up over the groups, so the
      // result does not depend on how many groups they are split into.
      if (group.side != 5) continue;
      civilians += group.names.size();
      EXPECT_EQ(group.order.kind, AIORDER_LOCATION_CIVILIANS);
      EXPECT_EQ(group.order.second.id, 1);
    }
    // For loyalty 60 and population 10 the product is 9.9999998, which is cut to 9 and not
    // rounded. One more point of loyalty takes it past 10.
    EXPECT_EQ(civilians, c.civilians) << c.loyalty << " " << c.population;
  }
}

// --- Mercenaries at work --------------------------------------------------------------------------

TEST_F(CWorldBattlesTest, ADoctorNeedsAKitAndTreatsAPatientAfterThirteenHours) {
  auto world = Make();
  AddLocation(*world, 1, 0, 100.0f, 100.0f);
  CWorldTroopManager& troops = world->GetTroops();
  struct SCase {
    const char* what;
    int16_t kit;
    bool keeps;
  };
  for (const SCase& c : {SCase{"no kit", 0, false}, SCase{"another item", kBattleBandage, false},
                         SCase{"a medical kit", kBattleKit, true}}) {
    CWorldObjectPlayer& doctor = troops.AddMercenary(*world->FindCharacter("Ada"), 0);
    doctor.ClearAssignment();
    // A new inventory for each case, so that nothing is left from what the mercenary carried
    // before.
    doctor.character.inventory = CWorldCharacterInventory(&config);
    if (c.kit) doctor.character.inventory.AddItemById(c.kit, true);
    doctor.assignment = ASSIGN_DOCTOR;
    // Long enough that the contract does not end while the hours of care pass.
    doctor.contractDays = 100;
    // One update is enough to take a doctor without a usable kit off the assignment.
    troops.UpdateMinute(60);
    EXPECT_EQ(doctor.assignment == ASSIGN_DOCTOR, c.keeps) << c.what;
  }
  // One doctor at the town, one patient: nothing for 12 hours of care, the check in the 13th.
  CWorldObjectPlayer& doctor = *troops.FindPlayerObject("Ada");
  // Doctor and patient are put at the same location, within 5 units of each other, so that the
  // care can count.
  doctor.SetPosition(100.0f, 100.0f);
  doctor.timer = 0;
  CWorldObjectPlayer& patient = troops.AddMercenary(*world->FindCharacter("Bo"), 0);
  patient.ClearAssignment();
  patient.SetPosition(105.0f, 100.0f);
  patient.assignment = ASSIGN_PATIENT;
  patient.contractDays = 100;
  patient.character.flags |= CHARFLAG_INJURED;
  // Time goes on from the 60 seconds used above. Each call is one minute later, so 12 hours are
  // 720 calls.
  uint32_t now = 60;
  for (int hour = 1; hour <= 12; ++hour) {
    for (int minute = 0; minute < 60; ++minute) troops.UpdateMinute(now += 60);
  }
  // The timer counts the care in seconds: 720 minutes are 43200. It goes back to 0 when the check
  // is made.
  EXPECT_EQ(patient.timer, 12u * 3600u);
  EXPECT_TRUE(patient.character.flags & CHARFLAG_INJURED);
  for (int minute = 0; minute < 60; ++minute) troops.UpdateMinute(now += 60);
  EXPECT_EQ(patient.timer, 0u);
  // With Medical 90 the check is all but certain: cured, one charge used, and the patient is discharged.
  EXPECT_FALSE(patient.character.flags & CHARFLAG_INJURED);
  // The kit started with two charges, as set in the fixture.
  EXPECT_EQ(doctor.character.inventory.GetSlotStack(SLOT_ITEM, 0).charges, 1);
  // The discharge comes with the update after the cure. The doctor has no patient left but keeps
  // the assignment.
  troops.UpdateMinute(now += 60);
  EXPECT_EQ(patient.assignment, ASSIGN_NONE);
  EXPECT_EQ(doctor.assignment, ASSIGN_DOCTOR);
}

TEST_F(CWorldBattlesTest, TrainingPassesPendingPointsAtItsRates) {
  auto world = Make();
  CWorldCharacter& trainee = *world->FindCharacter("Cy");
  CWorldCharacter& trainer = *world->FindCharacter("Bo");
  TrainingFlags flags = CompareWithTrainers(trainee, {&trainer});
  // Bo is stronger and a better marksman; Agility is equal and nothing else is higher.
  TrainingFlags expected{};
  // Indices 0 to 4 are attributes and those from 5 up are skills: 2 is Strength and 7 is
  // Marksmanship.
  expected[2] = true;
  expected[7] = true;
  EXPECT_EQ(flags, expected);
  // The comparison uses the trainer's value less the penalty, so 100 takes away Bo's lead over Cy.
  trainer.penalties[2] = 100;  // a penalty that drops below zero counts as 0
  EXPECT_FALSE(CompareWithTrainers(trainee, {&trainer})[2]);
  // With no trainers nothing is flagged, and training goes on at the base rate.
  EXPECT_EQ(CompareWithTrainers(trainee, {}), TrainingFlags{});

  struct SCase {
    int32_t index;
    bool flagged;
    int32_t minutes;  // the minute in which the point arrives
  };
  // Attributes: 1/1440 a minute, 1/720 with a trainer; skills twice as fast.
  for (const SCase& c :
       {SCase{0, false, 1441}, SCase{0, true, 721}, SCase{6, false, 721}, SCase{6, true, 361}}) {
    CWorldCharacter& character = *world->FindCharacter("Ada");
    CWorldCharacterExperience& experience = character.experience;
    // A new record for each case, so no progress is carried over from the case before.
    experience = CWorldCharacterExperience(1);
    experience.pending[c.index] = 1;
    const int32_t start = character.values[c.index];
    TrainingFlags trained{};
    trained[static_cast<size_t>(c.index)] = c.flagged;
    int32_t arrived = 0;
    // Stops at the first change of the value. The limit of 2000 is above the slowest case, 1441
    // minutes, and a point that never came would leave arrived at 0 and fail the check below.
    for (int32_t minute = 1; minute <= 2000 && !arrived; ++minute) {
      AdvanceTraining(experience, character, trained);
      if (character.values[c.index] != start) arrived = minute;
    }
    // Whether 720 steps of 1/720 reach 1 depends on float rounding, so the minute before the
    // listed one is accepted too.
    EXPECT_GE(arrived, c.minutes - 1) << c.index << " " << c.flagged;
    // The float sum of 1440 steps of 1/1440 ends just above 1: the point arrives with the day's last minute.
    if (c.index == 0 && !c.flagged) EXPECT_EQ(arrived, 1440);
    EXPECT_LE(arrived, c.minutes) << c.index << " " << c.flagged;
    EXPECT_EQ(experience.pending[c.index], 0);
    // The character belongs to the world and is used by the next case, so its value is put back.
    character.values[c.index] = start;
    // Without pending points the progress starts again from nothing.
    AdvanceTraining(experience, character, trained);
    // These fields hold the progress as the bits of a float, so comparing with the integer 0 means
    // a progress of 0.0. Skills are stored from 0 up, hence the index less 5.
    EXPECT_EQ(c.index < 5 ? experience.reservedAttributes[c.index] : experience.reservedSkills[c.index - 5],
              0);
  }
  // A damaged record's progress bits start over rather than overflow the gain.
  CWorldCharacter& character = *world->FindCharacter("Ada");
  character.experience.pending[1] = 3;
  character.experience.reservedAttributes[1] = 0x7F800000;  // infinity
  const int32_t dexterity = character.values[1];
  AdvanceTraining(character.experience, character, TrainingFlags{});
  // The three pending points do not arrive, since the progress begins again from nothing.
  EXPECT_EQ(character.values[1], dexterity);

  // A mercenary in training advances by itself once a minute, at the base rates.
  CWorldObjectPlayer& pupil = world->GetTroops().AddMercenary(trainee, 0);
  pupil.assignment = ASSIGN_TRAINING;
  pupil.contractDays = 100;
  trainee.experience.pending[5] = 1;
  const int32_t medical = trainee.values[5];
  // Index 5 is a skill, which gains 1/720 a minute without a trainer. One minute more than 720
  // leaves room for rounding.
  for (uint32_t minute = 1; minute <= 721; ++minute) world->GetTroops().UpdateMinute(minute * 60);
  EXPECT_EQ(trainee.values[5], medical + 1);
}

TEST_F(CWorldBattlesTest, DaysOfServiceAreCountedAndReported) {
  auto world = Make();
  CWorldObjectPlayer& mercenary = world->GetTroops().AddMercenary(*world->FindCharacter("Bo"), 1000);
  mercenary.ClearAssignment();
  mercenary.contractDays = 12;
  // Clears what hiring may have sent, so that what is counted below comes from the twelve days.
  network.added.clear();
  network.achievements.clear();
  // Days are counted from the hiring time of 1000 seconds, so each call lands exactly on the end
  // of another day. A single update a day is enough.
  for (uint32_t day = 1; day <= 12; ++day) world->GetTroops().UpdateMinute(1000 + day * 86400);
  EXPECT_EQ(mercenary.character.statistics.Get(36), 12);
  int32_t reported = 0;
  // The days may be sent in several reports, so the amounts are added up. Reports under other ids
  // are ignored.
  for (const auto& [id, delta] : network.added) reported += id == NETSTAT_DAYSOFSERVICE ? delta : 0;
  EXPECT_EQ(reported, 12);
  EXPECT_NE(std::find(network.achievements.begin(), network.achievements.end(), 79),
            network.achievements.end());
  // The contract was for 12 days, and it has run out with the twelfth.
  EXPECT_TRUE(mercenary.expired);
}

TEST_F(CWorldBattlesTest, AfterALevelMercenariesWalkBackToTheirSquadAndTire) {
  auto world = Make();
  CWorldObjectPlayerSquad& squad = MakePlayerSquad(*world, "Ada", 100.0f, 500.0f);
  CWorldObjectPlayer& bo = world->GetTroops().AddMercenary(*world->FindCharacter("Bo"), 0);
  bo.ClearAssignment();
  bo.position = {100.0f, 500.0f};
  squad.AddMember(bo);
  // With 0 no army squads are made; the call is there to give the mesh to the player's squad,
  // which has to exist already.
  GiveSquadsTheMesh(*world, 0);
  bo.position = {200.0f, 500.0f};  // where the level left it: 100 units of road, 33 minutes
  CWorldCharacter& c = bo.character;
  c.fatigue = 10.0f;
  c.stamina = 40.0f;
  world->GetTroops().RejoinSquadsAfterLevel();
  // Asks the squad for its own travel time over the straight way, so the sums below use the same
  // whole minutes. 100 units in 33 minutes is about 3 units a minute.
  const int32_t minutes = squad.GetTravelMinutes({{100.0f, 500.0f}, {200.0f, 500.0f}});
  EXPECT_NEAR(minutes, 33, 1);
  // The walk costs 0.06 a minute: 33 minutes add 1.98, so fatigue goes from 10 to 11.98 and
  // stamina drops from 40 to 38.02.
  EXPECT_NEAR(c.fatigue, 10.0f + 0.06f * float(minutes), 1e-4f);
  EXPECT_NEAR(c.stamina, 40.0f - 0.06f * float(minutes), 1e-4f);
  EXPECT_EQ(bo.position.x, squad.position.x);
  // Stamina is bounded by what Agility less fatigue leaves.
  c.fatigue = 59.0f;
  c.stamina = 50.0f;
  bo.position = {200.0f, 500.0f};
  world->GetTroops().RejoinSquadsAfterLevel();
  // Another 33 minutes would make the fatigue 60.98, but it stops at the Agility of 60. That
  // leaves 60 - 60 = 0 for stamina, however much of the 50 the walk itself would have spared.
  EXPECT_EQ(c.fatigue, 60.0f);
  EXPECT_EQ(c.stamina, 0.0f);
  // Left off the world mesh, it finds no way back and stays.
  bo.position = {5000.0f, 5000.0f};
  world->GetTroops().RejoinSquadsAfterLevel();
  EXPECT_EQ(bo.position.x, 5000.0f);
  // The way back was not walked, so it costs nothing either.
  EXPECT_EQ(c.fatigue, 60.0f);
}

TEST_F(CWorldBattlesTest, ASquadThatArrivesLetsItsFirstMemberComment) {
  auto world = Make();
  CWorldObjectPlayerSquad& squad = MakePlayerSquad(*world, "Ada", 100.0f, 500.0f);
  GiveSquadsTheMesh(*world, 0);
  // The mesh has to be given first, as the route runs over it. The target is 10 units away.
  ASSERT_TRUE(squad.RouteTo({110.0f, 500.0f}, 1, false));
  // Counts the events of type 54 on the first member, which is where the comment on arrival is
  // left.
  const auto comments = [&] {
    int32_t n = 0;
    for (const CCharacterEvent& e : squad.members.front()->character.events.GetEvents()) n += e.type == 54;
    return n;
  };
  squad.Update(10.0f);  // half-way
  EXPECT_EQ(squad.state, SQUAD_TRAVELLING);
  EXPECT_EQ(comments(), 0);
  // Far more time than the rest of the way needs. The squad stops at the target and turns idle in
  // the same call.
  squad.Update(1000.0f);
  EXPECT_EQ(squad.state, SQUAD_IDLE);
  EXPECT_EQ(comments(), 1);
  // Members are moved along with their squad, so both end at the same place.
  EXPECT_EQ(squad.members.front()->position.x, squad.position.x);
  squad.Update(10.0f);  // idle again: no second comment
  EXPECT_EQ(comments(), 1);
}

}  // namespace
