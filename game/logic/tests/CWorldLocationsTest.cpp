// Locations: definitions from their text, income, ownership changes and their loyalty effects, the hourly
// rules, garrisons, militia training and the saved table.
#include "game/logic/strategic/CWorldLocations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <limits>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/RecordRoundTrip.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

namespace {

// Each side has at most one definition per level, so a draw for a side and a rank can give just
// one name: side 2 and rank 2 is Grunt Two, side 1 and rank 2 is Drill. Side 2 has no level 4,
// side 3 has nothing at all, and Recruit stands under 5 so that draws for sides 1 and 2 pass it
// by. A second definition of the same side and level would make the expected names below depend on
// the generator.
const char* const kLocationTestCharacters = R"(
Character("Grunt One", 2)
{
  Level 1
}
Character("Grunt Five", 2)
{
  Level 5
}
Character("Grunt Two", 2)
{
  Level 2
}
Character("Grunt Three", 2)
{
  Level 3
}
Character("Private", 1)
{
  Level 1
}
Character("Drill", 1)
{
  Level 2
  Agility 50
  Dexterity 50
}
Character("Drill Three", 1)
{
  Level 3
  Agility 50
}
Character("Drill Four", 1)
{
  Level 4
  Agility 50
}
Character("Drill Five", 1)
{
  Level 5
  Agility 50
}
Character("Recruit", 5)
{
  Level 1
  Agility 30
  Dexterity 80
}
)";

// The worlds made by Make share the options, configuration, generator and network of this fixture.
// A world sees later changes to the options too: the income test sets the factor after Make. A
// test that makes several worlds therefore has to clear or reset what they share.
class CWorldLocationsTest : public ::testing::Test {
 protected:
  // The characters go in before a test can make a world, since a new world draws its garrisons
  // from them at once. The fixed seed makes each run draw the same numbers.
  CWorldLocationsTest() : config("configs\\"), random(7) { config.LoadCharacters(kLocationTestCharacters); }

  std::unique_ptr<CWorld> Make(int32_t mode = 0) {
    auto world = std::make_unique<CWorld>(mode, options, config, nullptr, random, network, nullptr);
    // Ten full days in; tests of the early days set the clock themselves.
    world->seconds = 86400 * 10;
    return world;
  }

  // A 10 x 10 location centred on (x, y).
  CWorldObjectLocation& Add(CWorld& world, int32_t id, int32_t side, float x, float y,
                            int32_t function = LOCFN_HOUSING, bool city = false) {
    // The location goes on using this definition, so tests set further fields through
    // definitions.back() after Add and the location obeys them, as with income and defenderSlots.
    // back() is the latest location of all the worlds in a test, not of this world alone.
    CLocationDefinition& d = definitions.emplace_back();
    d.id = id;
    d.side = side;
    d.function = function;
    d.city = city;
    d.areas = {{x - 5.0f, y - 5.0f, x + 5.0f, y + 5.0f}};
    return world.GetWorldMap().GetLocations().Add(d);
  }

  // A deque, because emplace_back leaves references to its elements valid; a vector would move the
  // definitions as it grows while locations still refer to them. As a member of the fixture it
  // also outlives the worlds, which are locals of the test bodies.
  std::deque<CLocationDefinition> definitions;
  CGameOptions options;
  CConfigDatabase config;
  CBaseRandom random;
  LogicTest::CRecordingNetwork network;
};

// Keeps the order of GetMails, so a comparison checks the sequence as well as the types.
std::vector<int32_t> LocationMailTypes(CWorld& world) {
  std::vector<int32_t> types;
  for (const SMail& m : world.GetMail().GetMails()) types.push_back(m.type);
  return types;
}

}  // namespace

// Writes two blocks, loads them and compares the fields. The first block sets everything; the
// second holds a word and a key the reader cannot use and must end with the defaults. A block's
// arguments are the name, the id and the sector.
TEST_F(CWorldLocationsTest, ABodySetsEveryField) {
  CConfigBlockWriter w;
  w.Block("Location").Arg("Saltmere").Arg(1).Arg(4).Body();
  w.Line("Area").Value(0.0).Value(0.0).Value(10.0).Value(20.0);
  // Keys are matched without regard to case, and a second area is added to the first instead of
  // replacing it. The four numbers are two corners, not a corner and a size: this area runs from x
  // 30 to x 50.
  w.Line("area").Value(30.0).Value(0.0).Value(50.0).Value(20.0);
  w.Line("Faction")
      .Value(3)
      .Line("City")
      .Line("PlayerBase")
      .Line("EnemyBase")
      .Line("Function")
      .Word("laboratory");
  w.Line("Income").Value(400).Line("MilSlots").Value(6).Line("DefSlots").Value(8);
  // The counts go by rank and may stop early: 4 2 1 becomes {4, 2, 1, 0, 0}. In CounterAttack two
  // other numbers come before the counts.
  w.Line("Defenders")
      .Value(4)
      .Value(2)
      .Value(1)
      .Line("CounterAttack")
      .Value(1350)
      .Value(850)
      .Value(2)
      .Value(1);
  // The text counts achievements from 1 and the definition from 0, so 63 is kept as 62. The last
  // two numbers of Picture are a column and a row of cells 256 wide and 128 high: 2 and 1 give the
  // rectangle from (512, 128) to (768, 256).
  w.Line("ConquestAchievement")
      .Value(63)
      .Line("Description")
      .Value(101)
      .Line("Picture")
      .Value(7)
      .Value(2)
      .Value(1);
  // A key the reader does not know is passed over with its number and spoils neither this block
  // nor the next.
  w.Line("Unknown").Value(5).End();
  // An unknown function word gives LOCFN_NONE, and MilSlots without its number leaves 0; neither
  // stops the load.
  w.Block("Location")
      .Arg("Odd")
      .Arg(2)
      .Arg(4)
      .Body()
      .Line("Function")
      .Word("Teleport")
      .Line("MilSlots")
      .End();
  config.LoadLocations(w.GetText());
  const CLocationDefinition& d = *config.GetLocations().at(1);
  EXPECT_EQ(d.sectorId, 4);
  EXPECT_EQ(d.areas, (std::vector<SLocationRect>{{0, 0, 10, 20}, {30, 0, 50, 20}}));
  EXPECT_EQ(d.side, 3);
  EXPECT_TRUE(d.city && d.playerBase && d.enemyBase);
  EXPECT_EQ(d.function, LOCFN_LABORATORY);
  EXPECT_EQ(d.income, 400);
  EXPECT_EQ(d.militiaSlots, 6);
  EXPECT_EQ(d.defenderSlots, 8);
  EXPECT_EQ(d.defenders, (std::array<int32_t, 5>{4, 2, 1, 0, 0}));
  ASSERT_TRUE(d.counterAttack.has_value());
  EXPECT_EQ(*d.counterAttack, (SLocationCounterAttack{1350.0f, 850.0f, {2, 1, 0, 0, 0}}));
  EXPECT_EQ(d.conquestAchievement, 62);
  EXPECT_EQ(d.descriptionTextId, 101);
  EXPECT_EQ(d.pictureId, 7);
  EXPECT_EQ(d.pictureRect, (std::array<int16_t, 4>{512, 128, 768, 256}));
  const CLocationDefinition& odd = *config.GetLocations().at(2);
  EXPECT_EQ(odd.function, LOCFN_NONE);
  EXPECT_EQ(odd.militiaSlots, 0);
  EXPECT_EQ(odd.conquestAchievement, CLocationDefinition::kNoAchievement);
  EXPECT_FALSE(odd.counterAttack.has_value());

  // The location takes its place and sight from the definition.
  auto world = Make();
  CWorldObjectLocation& city = world->GetWorldMap().GetLocations().Add(d);
  // The position is the mean of the centres of the areas: (5 + 40) / 2 = 22.5. The middle of a box
  // around both would be 25.
  EXPECT_FLOAT_EQ(city.position.x, 22.5f);
  EXPECT_FLOAT_EQ(city.position.y, 10.0f);
  EXPECT_TRUE(city.known);
  EXPECT_EQ(city.visibility, 0.0f);
  EXPECT_EQ(city.perception.radius, 160.0f);
  // The function decides the sight: 160 for the laboratory above but 400 here. In the same way a
  // hideout has a visibility of 80 where the laboratory has 0.
  EXPECT_EQ(Add(*world, 3, 2, 0, 0, LOCFN_SAM).perception.radius, 400.0f);
  EXPECT_EQ(Add(*world, 4, 2, 0, 0, LOCFN_HIDEOUT).visibility, 80.0f);
}

// Income is the definition's income x loyalty / 100 x the factor, rounded to the nearest whole
// number with halves going up: 5 at loyalty 50 is 2.5 and gives 3, 3 at loyalty 10 is 0.3 and
// gives 0, 120 at loyalty 40 with factor 1.5 gives 72. Rounding halves to even would fail on the
// 2.5.
TEST_F(CWorldLocationsTest, IncomeFollowsLoyaltyTheFactorAndAnOwnFarmsBonus) {
  struct SCase {
    const char* what;
    int32_t income, loyalty;
    float factor;
    int32_t expected;
  };
  const SCase cases[] = {{"full", 100, 100, 1.0f, 100},    {"no loyalty", 100, 0, 1.0f, 0},
                         {"half goes up", 5, 50, 1.0f, 3}, {"below half", 3, 10, 1.0f, 0},
                         {"factor", 120, 40, 1.5f, 72},    {"1.5 goes up", 5, 30, 1.0f, 2}};
  for (const SCase& c : cases) {
    auto world = Make();
    options.money[0].incomeFactor = c.factor;
    CWorldObjectLocation& l = Add(*world, 1, 0, 0, 0);
    definitions.back().income = c.income;
    l.loyalty = c.loyalty;
    EXPECT_EQ(world->GetWorldMap().GetLocations().GetLocationIncome(l), c.expected) << c.what;
  }
  options.money[0].incomeFactor = 1.0f;
  auto world = Make();
  CWorldObjectLocation& city = Add(*world, 1, 0, 0, 0, LOCFN_HOUSING, true);
  definitions.back().income = 100;
  city.loyalty = 100;
  // The farms at 300 and 500 belong to side 0 and are near enough; together they lift the city's
  // 100 to 120. The two after them must count for nothing.
  Add(*world, 2, 0, 300, 0, LOCFN_FARM);
  Add(*world, 3, 0, 0, 500, LOCFN_FARM);
  Add(*world, 4, 2, 200, 0, LOCFN_FARM);  // another side's farm
  Add(*world, 5, 0, 700, 0, LOCFN_FARM);  // too far
  EXPECT_EQ(world->GetWorldMap().GetLocations().GetLocationIncome(city), 120);
  // The day's total equals the city's income, so the farms, which were given no income, add
  // nothing of their own.
  EXPECT_EQ(world->GetDailyIncome(), 120);
}

// Side 0 taking a location raises loyalty there and around it, and side 0 losing it lowers loyalty
// again. The change shrinks with distance: 10 at a distance of 100, nothing at 1001. Values stay
// between 0 and 100, so the location at the same point goes from 50 to 100 and then to 0.
TEST_F(CWorldLocationsTest, TakingALocationMovesLoyaltyAroundIt) {
  auto world = Make();
  CWorldObjectLocation& taken = Add(*world, 1, 2, 0, 0);
  CWorldObjectLocation& near = Add(*world, 2, 2, 100, 0);
  CWorldObjectLocation& far = Add(*world, 3, 2, 1001, 0);
  CWorldObjectLocation& same = Add(*world, 4, 2, 0, 0);  // at the same point: the full change
  CWorldObjectLocation& close = Add(*world, 5, 2, 0, 1e-30f);
  for (CWorldObjectLocation* l : {&near, &far, &same, &close}) l->loyalty = 50;
  taken.loyalty = 80;
  // front() is the definition of taken, which was added first. A single fighter of rank 1 lets the
  // count below recognise a counter-attack by its members.
  definitions.front().counterAttack = SLocationCounterAttack{500.0f, 0.0f, {1, 0, 0, 0, 0}};
  taken.SetOwner(0, *world);
  EXPECT_EQ(taken.loyalty, 100);
  EXPECT_EQ(near.loyalty, 60);
  EXPECT_EQ(far.loyalty, 50);
  EXPECT_EQ(same.loyalty, 100);
  EXPECT_EQ(close.loyalty, 100);
  EXPECT_TRUE(taken.known);
  // Side 0 loses it: 100 falls by 60 to 40, and near gives back the 10 it had gained.
  taken.SetOwner(2, *world);
  EXPECT_EQ(taken.loyalty, 40);
  EXPECT_EQ(near.loyalty, 50);
  EXPECT_EQ(same.loyalty, 0);
  // Each loss by side 2 is counter-attacked (the record sends a Grunt One); the loss by side 3 is not.
  const auto counterAttacks = [&] {
    // Each comparison adds 0 or 1, so n is the number of squads whose sole member is a Grunt One.
    int32_t n = 0;
    for (const auto& squad : world->GetTroops().GetNPCSquads())
      n += squad->members == std::vector<std::string>{"Grunt One"};
    return n;
  };
  EXPECT_EQ(counterAttacks(), 1);
  taken.SetOwner(3, *world);
  EXPECT_EQ(taken.loyalty, 40);  // no change for other sides
  taken.SetOwner(0, *world);
  EXPECT_EQ(counterAttacks(), 2);  // side 2 lost it to side 3, side 3 to side 0
  taken.SetOwner(0, *world);       // the same side: nothing
  // Four real changes of owner (to 0, 2, 3 and 0) leave four entries; the repeated call for side 0
  // adds none.
  EXPECT_EQ(taken.history.size(), 4u);

  // A hospital gives cities 10 more, a laboratory its nearest city.
  auto second = Make();
  // The distances are 2000 or more, where the ordinary change around a taken location is nothing,
  // so the tens seen here are the bonus alone. The village is no city and gets none. From the
  // laboratory at 5000, cityA is 3000 away and cityB 4000.
  CWorldObjectLocation& hospital = Add(*second, 1, 2, 0, 0, LOCFN_HOSPITAL);
  CWorldObjectLocation& lab = Add(*second, 2, 2, 5000, 0, LOCFN_LABORATORY);
  CWorldObjectLocation& cityA = Add(*second, 3, 2, 2000, 0, LOCFN_HOUSING, true);
  CWorldObjectLocation& cityB = Add(*second, 4, 2, 9000, 0, LOCFN_HOUSING, true);
  CWorldObjectLocation& village = Add(*second, 5, 2, -2000, 0);
  hospital.SetOwner(0, *second);
  EXPECT_EQ(cityA.loyalty, 10);
  EXPECT_EQ(cityB.loyalty, 10);
  EXPECT_EQ(village.loyalty, 0);
  EXPECT_EQ(lab.loyalty, 0);
  lab.SetOwner(0, *second);
  EXPECT_EQ(cityA.loyalty, 20);  // 3000 away and the nearest city
  EXPECT_EQ(cityB.loyalty, 10);
}

// In each case side 0 takes one location on the given day. Id 106 unlocks 71 on day 2 with
// presentationOption set, but not on day 3 or without the option. Id 110 unlocks 70 on day 4 at
// difficulty 1, but not on day 5 or at difficulty 0. A definition's own achievement of 12 is
// unlocked as it stands, while 84 unlocks nothing.
TEST_F(CWorldLocationsTest, OwnershipChangesPostMailAchievementsAndSendDefendersAway) {
  struct SCase {
    const char* what;
    int32_t id, achievement;
    uint32_t day;
    bool option;
    int32_t difficulty;
    std::vector<int32_t> unlocked;
  };
  const SCase cases[] = {
      {"conquest", 7, 12, 9, false, 0, {12}},           {"none", 7, 84, 0, true, 1, {}},
      {"early harbour", 106, 84, 2, true, 0, {71}},     {"harbour on day 3", 106, 84, 3, true, 0, {}},
      {"harbour, no option", 106, 84, 0, false, 0, {}}, {"hard mine", 110, 84, 4, false, 1, {70}},
      {"mine, normal", 110, 84, 4, false, 0, {}},       {"mine on day 5", 110, 84, 5, false, 1, {}},
  };
  for (const SCase& c : cases) {
    options.presentationOption = c.option;
    options.difficulty = c.difficulty;
    // The network belongs to the fixture and gathers achievements across worlds, so it is emptied
    // for each case.
    network.achievements.clear();
    auto world = Make();
    // Days count from 0, so day 3 begins at 3 x 86400 = 259200 seconds; the 100 puts the clock
    // just inside the day.
    world->seconds = c.day * 86400 + 100;
    CWorldObjectLocation& l = Add(*world, c.id, 2, 0, 0);
    definitions.back().conquestAchievement = c.achievement;
    l.SetOwner(0, *world);
    EXPECT_EQ(network.achievements, c.unlocked) << c.what;
  }
  // Drops the difficulty and option left by the last case.
  options = CGameOptions();
  auto world = Make();
  CWorldObjectLocation& base = Add(*world, 3, 1, 0, 0);
  definitions.back().playerBase = true;
  // Asking for a defender who is not in the roster yet enters him as present. These two calls fill
  // the roster that the change of owner below works on.
  EXPECT_TRUE(base.IsDefenderPresent(4));
  EXPECT_TRUE(base.IsDefenderPresent(9));
  base.MarkDefenderLost(77, 5);  // not in the roster: nothing
  base.SetOwner(0, *world);
  EXPECT_EQ(LocationMailTypes(*world), (std::vector<int32_t>{27, 4}));
  EXPECT_FALSE(base.HasDefendersPresent());
  // A change of owner marks the defenders in the roster as away and stamps them with the time;
  // their entries stay.
  EXPECT_EQ(base.defenderRoster.at(9), (SDefenderState{false, world->seconds}));
  base.SetOwner(2, *world);
  const auto& log = world->GetEventLog().GetEntries();
  ASSERT_EQ(log.size(), 2u);
  // An entry holds the time, the kind and the location's id. Side 0 gaining this base gives kind
  // 13, losing it gives kind 6.
  EXPECT_EQ(log[0], (SWorldEvent{world->seconds, 13, 3}));
  EXPECT_EQ(log[1], (SWorldEvent{world->seconds, 6, 3}));
  base.AddBattleRecord(50);  // side 2: history only
  base.SetOwner(0, *world);
  // Side 0 holds the base now, so the battle goes into the event log as well as the history, with
  // the time passed in (60) and not the world's clock.
  base.AddBattleRecord(60);
  EXPECT_EQ(world->GetEventLog().GetEntries().back(), (SWorldEvent{60, 7, 3}));
  EXPECT_EQ(base.history.back(), (SLocationHistory{1, 60}));
}

// Takes two locations hour by hour through three days. The daily work is done on the 24th hourly
// call and not on the 23rd: the location of side 0 gains 4 loyalty, the one of side 2 loses 6, and
// one absent defender comes back per day, in the order of the ids.
TEST_F(CWorldLocationsTest, DaysOfLoyaltyAndDefendersReturningOneADay) {
  auto world = Make();
  CWorldObjectLocation& ours = Add(*world, 1, 0, 0, 0);
  CWorldObjectLocation& theirs = Add(*world, 2, 2, 5000, 0);
  ours.loyalty = 50;
  theirs.loyalty = 50;
  // Called for the side effect of entering the three in the roster.
  for (int32_t id : {1, 2, 3}) theirs.IsDefenderPresent(id);
  theirs.SetOwner(0, *world);
  theirs.SetOwner(2, *world);  // all away from now on
  // The two changes of owner moved the loyalty, so it gets a known start again.
  theirs.loyalty = 50;
  const uint32_t lost = world->seconds;
  std::vector<std::pair<int32_t, int32_t>> returns;  // hour, defender
  for (int32_t hour = 1; hour <= 72; ++hour) {
    world->seconds = lost + uint32_t(hour) * 3600;
    ours.UpdateHour(*world);
    theirs.UpdateHour(*world);
    for (auto& [id, state] : theirs.defenderRoster) {
      // A return stamps the entry with the current time, so this picks out those who came back in
      // this very hour. Without the time check they would be listed again in each later hour.
      if (state.present && state.seconds == world->seconds) returns.emplace_back(hour, id);
    }
    if (hour == 23) EXPECT_EQ(ours.loyalty, 50);
    if (hour == 24) {
      EXPECT_EQ(ours.loyalty, 54);
      EXPECT_EQ(theirs.loyalty, 44);
    }
    if (hour == 48) EXPECT_EQ(ours.loyalty, 58);
  }
  EXPECT_EQ(returns, (std::vector<std::pair<int32_t, int32_t>>{{24, 1}, {48, 2}, {72, 3}}));
}

TEST_F(CWorldLocationsTest, GarrisonsKeepTheirSlotsAndANewWorldDrawsThem) {
  auto world = Make();
  CWorldObjectLocation& town = Add(*world, 1, 2, 100, 100);
  definitions.back().defenderSlots = 2;
  CWorldObjectNPCSquad& squad = world->GetTroops().GetFreeNPCSquad();
  squad.members = {"a", "b", "c"};
  // Three members meet two slots: the first in the list is dropped, and the squad is moved to the
  // town's position.
  town.SetGarrison(&squad);
  EXPECT_EQ(squad.members, (std::vector<std::string>{"b", "c"}));
  EXPECT_FLOAT_EQ(squad.position.x, 100.0f);
  EXPECT_TRUE(squad.IsAtOwnLocation());
  EXPECT_FALSE(squad.AddMember("d"));  // the slots are full at home
  // Away from home the slots do not count, so a third member may join.
  squad.SetPosition(300.0f, 300.0f);
  EXPECT_TRUE(squad.AddMember("d"));
  EXPECT_TRUE(squad.RemoveMember("b"));
  EXPECT_FALSE(squad.RemoveMember("b"));
  EXPECT_TRUE(squad.RemoveMember("c"));
  EXPECT_TRUE(squad.RemoveMember("d"));  // emptied: disbanded, and the town lets it go
  EXPECT_EQ(town.garrison, nullptr);
  // The emptied squad is put back to the origin rather than destroyed, so the reference can still
  // be read here.
  EXPECT_FLOAT_EQ(squad.position.x, 0.0f);
  EXPECT_EQ(world->GetMapSize(), 2880.0f);

  // A new world: the defenders of each rank are drawn for the location's side; none, no garrison.
  CConfigBlockWriter w;
  // Without a Faction line the side is 2. Defenders 2 0 1 asks for two of rank 1 and one of rank
  // 3, which gives 3 members in 8 slots.
  w.Block("Location").Arg("Held").Arg(1).Arg(1).Body().Line("DefSlots").Value(8);
  w.Line("Defenders").Value(2).Value(0).Value(1).End();
  w.Block("Location").Arg("Empty").Arg(2).Arg(1).Body().Line("DefSlots").Value(8).End();
  // A location of side 0 is held by militia of side 1. Two are asked for but there is one slot,
  // and Private is the one side-1 definition of level 1.
  w.Block("Location").Arg("Ours").Arg(3).Arg(1).Body().Line("Faction").Value(0).Line("DefSlots").Value(1);
  w.Line("Defenders").Value(2).End();
  // An absurd count from the text is bounded instead of drawing for ever.
  w.Block("Location").Arg("Horde").Arg(4).Arg(1).Body().Line("DefSlots").Value(2);
  w.Line("Defenders").Value(2000000000).End();
  // No definition of side 3 to draw from: no garrison (the free squad is not handed out empty).
  w.Block("Location").Arg("Nobody").Arg(5).Arg(1).Body().Line("Faction").Value(3).Line("DefSlots").Value(2);
  w.Line("Defenders").Value(1).End();
  // Must come before Make, because a world builds its locations and draws their garrisons while it
  // is constructed.
  config.LoadLocations(w.GetText());
  auto fresh = Make();
  const CWorldLocations& locations = fresh->GetWorldMap().GetLocations();
  ASSERT_NE(locations.FindLocationById(1)->garrison, nullptr);
  EXPECT_EQ(locations.FindLocationById(1)->garrison->members.size(), 3u);
  EXPECT_EQ(locations.FindLocationById(1)->garrison->side, 2);
  EXPECT_EQ(locations.FindLocationById(2)->garrison, nullptr);
  const CWorldObjectNPCSquad* militia = locations.FindLocationById(3)->garrison;
  ASSERT_NE(militia, nullptr);
  EXPECT_EQ(militia->side, 1);
  EXPECT_EQ(militia->members, std::vector<std::string>{"Private"});
  EXPECT_EQ(locations.FindLocationById(4)->garrison->members.size(), 2u);
  EXPECT_EQ(locations.FindLocationById(5)->garrison, nullptr);
}

// Each level from 1 to 4 is tried with one less than the price and with the exact price, which
// doubles from 500 to 4000. Training either does everything (takes the money, books it, raises
// level and values) or returns false and changes nothing.
TEST_F(CWorldLocationsTest, PaidMilitiaTrainingCostsByLevelAndRaisesToTheTemplate) {
  const int32_t costs[] = {500, 1000, 2000, 4000};
  for (int32_t level = 1; level <= 4; ++level) {
    for (bool enough : {false, true}) {
      auto world = Make();
      CWorldObjectLocation& town = Add(*world, 1, 0, 0, 0);
      definitions.back().defenderSlots = 8;
      CWorldCharacter& recruit = *world->CreateCharacter("Recruit", -1);
      recruit.flags |= CHARFLAG_GENERIC;
      // The squad lists its members by name, so the character gets a name of its own to be found
      // by. Level and points are then set together so that they agree.
      recruit.name = "Recruit A";
      recruit.experience.level = level;
      recruit.experience.points = CWorldCharacterExperience::GetLevelPoints(level);
      CWorldObjectNPCSquad& squad = world->GetTroops().GetFreeNPCSquad();
      squad.side = 1;
      squad.members = {"Recruit A"};
      town.SetGarrison(&squad);
      world->GetFinances().money = costs[level - 1] - (enough ? 0 : 1);
      EXPECT_EQ(TrainMilitiaMember(squad, *world, level, "drill"), enough) << level;
      // Nobody in the squad has the level asked for (9, or 0 in the round for level 4), so the
      // call must fail; the money checks below show that it costs nothing either.
      EXPECT_FALSE(TrainMilitiaMember(squad, *world, level + 1 == 5 ? 0 : 9, "x"));
      if (!enough) {
        EXPECT_EQ(world->GetFinances().money, costs[level - 1] - 1);
        EXPECT_TRUE(world->GetFinances().GetTransactions().empty());
        EXPECT_EQ(recruit.experience.level, level);
        continue;
      }
      EXPECT_EQ(world->GetFinances().money, 0);
      ASSERT_EQ(world->GetFinances().GetTransactions().size(), 1u);
      EXPECT_EQ(world->GetFinances().GetTransactions()[0].type, 11);
      EXPECT_EQ(world->GetFinances().GetTransactions()[0].amount, -costs[level - 1]);
      EXPECT_EQ(recruit.experience.level, level + 1);
      // Below the template it rises to it; above it it stays (it does not gain its excess again).
      EXPECT_EQ(recruit.values[CHARVAL_AGILITY], 50);
      EXPECT_EQ(recruit.values[CHARVAL_DEXTERITY], 80);
    }
  }
}

TEST_F(CWorldLocationsTest, DailyGarrisonTrainingDrawsOneInC) {
  // Runs one day of training in a town and hands back the members. The town of a militia squad
  // (side 1) belongs to side 0, any other to the squad's own side. With 20 slots SetGarrison drops
  // nobody.
  auto upgrades = [&](int32_t squadSide, std::vector<std::string> members, int32_t barracks, uint32_t seed,
                      std::vector<std::string>& after) {
    auto world = Make();
    CWorldObjectLocation& town = Add(*world, 1, squadSide == 1 ? 0 : squadSide, 0, 0);
    definitions.back().defenderSlots = 20;
    for (int32_t i = 0; i < barracks; ++i) Add(*world, 10 + i, 0, 3000, 0, LOCFN_BARRACKS);
    CWorldObjectNPCSquad& squad = world->GetTroops().GetFreeNPCSquad();
    squad.side = squadSide;
    squad.members = members;
    town.SetGarrison(&squad);
    // Seeded after the set-up, so that the first number drawn belongs to the training and a second
    // generator with the same seed can predict it.
    random.Seed(seed);
    for (int hour = 0; hour < 24; ++hour) town.UpdateHour(*world);
    after = squad.members;
  };
  // Side 2, rank 1: c = 2 + 2, so an upgrade when (4 x r) >> 32 is 0; each upgrade draws from the one
  // side-2 definition of rank 2.
  std::vector<std::string> after;
  const std::vector<std::string> grunts(12, "Grunt One");
  upgrades(2, grunts, 0, 4242, after);
  // Replays the draws of the training. (4 x r) >> 32 is 0 for r below 2^30, a chance of one in
  // four.
  CBaseRandom expected(4242);
  std::vector<std::string> predicted;
  for (size_t i = 0; i < grunts.size(); ++i) {
    if ((uint64_t(4) * expected.NextU32()) >> 32 == 0) {
      // An upgrade takes a second number to choose the definition, even from a single candidate.
      // Leaving it out would shift the prediction for the members that follow.
      expected.NextU32();
      predicted.push_back("Grunt Two");
    } else {
      predicted.push_back("Grunt One");
    }
  }
  EXPECT_EQ(after, predicted);
  // More than half of rank 5: the cap is 4, so rank 5 draws nothing and rank 1 still may.
  upgrades(2, {"Grunt Five", "Grunt Five", "Grunt One"}, 0, 9, after);
  // One number is enough for the prediction: the two of rank 5 take none, so the first one goes to
  // Grunt One.
  CBaseRandom capped(9);
  const bool up = ((uint64_t(4) * capped.NextU32()) >> 32) == 0;
  EXPECT_EQ(after[2], up ? "Grunt Two" : "Grunt One");
  EXPECT_EQ(after[0], "Grunt Five");
  // Militia with two barracks of side 0: c = 2 - 2 + 1, every member is upgraded (to the side-1 draw).
  upgrades(1, {"Grunt One", "Grunt One", "Grunt One"}, 2, 5, after);
  EXPECT_EQ(after, (std::vector<std::string>(3, "Drill")));
  upgrades(1, {"Grunt One", "Grunt One", "Grunt One", "Grunt One", "Grunt One", "Grunt One"}, 0, 5, after);
  // Six upgrades out of six would have a chance of 1 in 729, and the fixed seed gives the same
  // outcome on each run.
  EXPECT_NE(after, (std::vector<std::string>(6, "Drill")));  // 1 in 3 each without barracks
}

// Entries are matched by id with locations the table already holds, so makeTable adds ids 1 and 5
// before a load. An id without a location fails the read.
TEST_F(CWorldLocationsTest, TheTableReadsBackAndRefusesUnknownIds) {
  auto world = Make();
  CWorldObjectLocation& a = Add(*world, 1, 2, 10, 20);
  Add(*world, 5, 0, 30, 40).known = true;
  a.loyalty = 33;
  a.IsDefenderPresent(3);
  a.MarkDefenderLost(3, 99);
  a.IsDefenderPresent(8);
  a.AddBattleRecord(77);
  a.militiaStance = 1;
  a.lastSeen = 12;
  a.dayProgress = 0.375f;
  CWorldLocations& table = world->GetWorldMap().GetLocations();
  auto makeTable = [&] {
    auto fresh = std::make_unique<CWorldLocations>(nullptr, &options, nullptr, nullptr);
    fresh->Add(definitions[0]);
    // Starts as unknown, so that it is the load that has to make it known again.
    fresh->Add(definitions[1]).known = false;
    return fresh;
  };
  LogicTest::ExpectRoundTripAndCuts(table, makeTable);
  auto fresh = makeTable();
  std::vector<uint8_t> saved = LogicTest::SaveRecord(table);
  {
    CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
    ASSERT_TRUE(ReadObject(in, *fresh));
    EXPECT_TRUE(fresh->FindLocationById(5)->known);  // side 0 is always known
    EXPECT_EQ(fresh->FindLocationById(1)->defenderRoster.at(3), (SDefenderState{false, 99}));
    EXPECT_EQ(fresh->FindLocationById(1)->militiaStance, 1);
    EXPECT_EQ(fresh->FindLocationById(1)->dayProgress, 0.375f);
  }
  // A header of 6 bytes (tag and version) and 4 bytes more come before the first entry; this
  // changes the low byte of its id.
  saved[6 + 4] = 4;  // the first entry's id: no definition has 4
  auto other = makeTable();
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  EXPECT_FALSE(ReadObject(in, *other));
}

// A location keeps the hour of its day from the third record version on; the older ones read as before and
// start the day at the load.
TEST_F(CWorldLocationsTest, ALocationRecordKeepsItsDayFromTheThirdVersion) {
  auto world = Make();
  CWorldObjectLocation& source = Add(*world, 1, 2, 10, 20);
  source.loyalty = 61;
  source.AddBattleRecord(77);
  // Puts exactly one entry in the roster; the byte counts below rely on that.
  source.IsDefenderPresent(4);
  source.dayProgress = 0.625f;
  const std::vector<uint8_t> saved = LogicTest::SaveRecord(source);
  ASSERT_EQ(saved[4], 3);  // the version, after the tag
  struct SCase {
    uint16_t version;
    size_t dropped;  // bytes of the newer fields an older record lacks
    float dayProgress;
    size_t roster;
  };
  // The newer fields stand at the end, so an older record is made by cutting bytes and lowering
  // the version. Version 2 lacks the 4 bytes of dayProgress. Version 1 also lacks the roster, here
  // a count of 4 bytes and one entry of 9.
  const SCase cases[] = {{3, 0, 0.625f, 1}, {2, 4, 0.0f, 1}, {1, 4 + 4 + 9, 0.0f, 0}};
  for (const SCase& c : cases) {
    std::vector<uint8_t> record(saved.begin(), saved.end() - std::ptrdiff_t(c.dropped));
    record[4] = uint8_t(c.version);
    record[5] = 0;
    CWorldObjectLocation loaded(definitions.back(), nullptr, nullptr);
    // Starting from 0.5 shows that an older record sets the day to 0 and does not merely leave the
    // field alone.
    loaded.dayProgress = 0.5f;
    CBaseMemoryStreamIn in(record.data(), uint32_t(record.size()), false, false);
    ASSERT_TRUE(ReadObject(in, loaded)) << c.version;
    EXPECT_EQ(in.Remaining(), 0u) << c.version;
    EXPECT_EQ(loaded.dayProgress, c.dayProgress) << c.version;
    EXPECT_EQ(loaded.loyalty, 61) << c.version;
    EXPECT_EQ(loaded.history.size(), 1u) << c.version;
    EXPECT_EQ(loaded.defenderRoster.size(), c.roster) << c.version;
  }
  // A day beyond its end (or not a number) is damage: the hour's work would never finish the day.
  for (const float damaged : {1.5f, -0.25f, 1e30f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()}) {
    std::vector<uint8_t> record = saved;
    // dayProgress is the last field, so its 4 bytes end the record.
    std::memcpy(record.data() + record.size() - 4, &damaged, 4);
    CWorldObjectLocation loaded(definitions.back(), nullptr, nullptr);
    CBaseMemoryStreamIn in(record.data(), uint32_t(record.size()), false, false);
    EXPECT_FALSE(ReadObject(in, loaded)) << damaged;
  }
}
