// The strategic world and its clock: compression, the periodic blocks, income, traders and the set-ups.
#include "game/logic/strategic/CWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"

using namespace Logic::BK;

namespace {

// The second argument is the side. A new world creates sides 0 and 4 by itself, so tests must
// create Trader, Kid, Militia, Mazzor and Ruskell by hand. The numbers are load-bearing: the fee
// of 1000 is the threshold in the game-lost cases, and TraderMoney 1000 gives the daily growth of
// 142 that the trader test expects.
const char* const kCharacters = R"(
Character("Merc One", 0)
{
  Gender 0
  HiringFee 1000
}
Character("Boss", 4)
{
  Gender 0
}
Character("Trader", 5)
{
  Gender 1
  TraderMoney 1000
  UnlockTrader
  AddTradeItem 201 2 0 24 3
}
Character("Kid", 5)
{
  Gender 2
}
Character("Militia", 1)
{
  Gender 0
}
Character("Mazzor", 5)
{
  Gender 0
}
Character("Ruskell", 5)
{
  Gender 0
}
)";

// Fixture that owns what a world is built from. The worlds are locals of the test bodies, so they
// are destroyed before the options, definitions and configuration they work with. Tests also
// change these members after a world is made and expect it to see the change.
class CWorldTest : public ::testing::Test {
 protected:
  CWorldTest() : config("configs\\"), random(7) { config.LoadCharacters(kCharacters); }

  // The last argument is the stream of a savegame, and null starts a new world. The save test
  // calls the constructor directly for that reason. Mode 1 differs from mode 0 in map size and in
  // a clock that runs twice as fast.
  std::unique_ptr<CWorld> Make(int32_t mode = 0) {
    return std::make_unique<CWorld>(mode, options, config, nullptr, random, network, nullptr);
  }

  // The id comes from the world's own counter, so the battle shares one number sequence with the
  // characters. The caller still has to move the battle into GetBattles(); until then the world
  // does not know it.
  std::unique_ptr<CWorldObjectCombat> MakeBattle(CWorld& world) {
    return std::make_unique<CWorldObjectCombat>(++world.idCounter, &world.GetEventLog(), world.GetRandom(),
                                                world.GetWorldMap());
  }

  // A location of its own definition, fully loyal, so it yields its whole income.
  CWorldObjectLocation& AddLocation(CWorld& world, int32_t id, int32_t side, int32_t income = 0) {
    // The location keeps using this definition after Add, so a test may still set playerBase,
    // city, areas or defenderSlots through definitions.back(). That reaches the location added
    // last, so such changes must come before the next AddLocation.
    CLocationDefinition& definition = definitions.emplace_back();
    definition.id = id;
    definition.side = side;
    definition.income = income;
    CWorldObjectLocation& location = world.GetWorldMap().GetLocations().Add(definition);
    location.loyalty = 100;
    return location;
  }

  // A deque, because emplace_back on it leaves references to earlier elements valid. A vector
  // could move the definitions when it grows and leave earlier locations with dangling ones.
  std::deque<CLocationDefinition> definitions;
  CGameOptions options;
  CConfigDatabase config;
  CBaseRandom random;
  LogicTest::CRecordingNetwork network;
};

}  // namespace

TEST_F(CWorldTest, NewWorldHoldsTheCharactersOfSidesZeroAndFour) {
  auto world = Make();
  EXPECT_EQ(world->seconds, 54000u);
  EXPECT_EQ(world->compression, 1u);
  ASSERT_EQ(world->GetCharacters().size(), 2u);
  EXPECT_NE(world->FindCharacter("Merc One"), nullptr);
  EXPECT_NE(world->FindCharacter("Boss"), nullptr);
  // Each new character takes the next id, so Merc One has 1, Boss has 2 and the counter equals the
  // last id given.
  EXPECT_EQ(world->idCounter, 2);
  EXPECT_EQ(world->FindCharacterById(2), world->GetCharacters()[1].get());
  EXPECT_EQ(world->GetFinances().money, 40000);
  // An unknown name must fail before an id is taken, otherwise the counter below would read 3.
  EXPECT_EQ(world->CreateCharacter("Nobody", -1), nullptr);
  EXPECT_EQ(world->idCounter, 2);
  EXPECT_FLOAT_EQ(world->GetMapSize(), 2880.0f);
  EXPECT_FLOAT_EQ(Make(1)->GetMapSize(), 1503.0f);
}

// At compression 1 a real second is 60 game seconds, or 120 in mode 1, and the compression
// multiplies that: 0.5 s at 4 gives 0.5 * 60 * 4 = 120. Compression 0 and a negative step leave
// the clock alone.
TEST_F(CWorldTest, AdvanceTurnsRealSecondsIntoGameSeconds) {
  struct SCase {
    int32_t mode;
    uint32_t compression;
    float dt;
    uint32_t passed;
  };
  const SCase cases[] = {{0, 1, 1.0f, 60},    {1, 1, 1.0f, 120}, {0, 0, 1.0f, 0},
                         {0, 64, 1.0f, 3840}, {0, 1, -1.0f, 0},  {0, 4, 0.5f, 120}};
  for (const SCase& c : cases) {
    auto world = Make(c.mode);
    world->compression = c.compression;
    world->Advance(c.dt);
    EXPECT_EQ(world->seconds - 54000u, c.passed) << c.mode << " " << c.compression << " " << c.dt;
  }
}

TEST_F(CWorldTest, MidnightRunsTheBlocksInTheirOrder) {
  auto world = Make();
  // One second before midnight. A step of 1/60 s at compression 1 is exactly one game second, so a
  // single tick lands on a day, hour and minute boundary at once and shows the order of the
  // blocks.
  world->seconds = 86399;
  std::vector<EClockBlock> blocks;
  world->SetBlockObserver([&](EClockBlock block) { blocks.push_back(block); });
  world->Advance(1.0f / 60.0f);
  EXPECT_EQ(world->seconds, 86400u);
  const std::vector<EClockBlock> expected = {EClockBlock::Second,  EClockBlock::Day,
                                             EClockBlock::Hour,    EClockBlock::Minute,
                                             EClockBlock::Traders, EClockBlock::Movement};
  EXPECT_EQ(blocks, expected);
  blocks.clear();
  world->compression = 2;
  // 1/120 s * 60 * 2 is one game second. Movement runs once per as many game seconds as the
  // compression says, so at 2 this tick is not enough for it.
  world->Advance(1.0f / 120.0f);  // one second: no flags, and the squads wait for a second one
  EXPECT_EQ(blocks, std::vector<EClockBlock>{EClockBlock::Second});
}

TEST_F(CWorldTest, DailyIncomeIsBookedOnlyWhenThereIsSome) {
  for (int32_t income : {0, 500}) {
    auto world = Make();
    AddLocation(*world, 1, 0, income);
    AddLocation(*world, 2, 2, 900);  // not the player's
    // Making the world and its locations may already have recorded statistics, so the list is
    // emptied to leave just what the midnight tick adds.
    network.added.clear();
    world->seconds = 86399;
    world->Advance(1.0f / 60.0f);
    EXPECT_EQ(world->GetFinances().money, 40000 + income);
    if (income == 0) {
      // With no income the day passes without a booking: neither a transaction of 0 nor a
      // statistic of 0 may appear.
      EXPECT_TRUE(world->GetFinances().GetTransactions().empty());
      EXPECT_TRUE(network.added.empty());
    } else {
      ASSERT_EQ(world->GetFinances().GetTransactions().size(), 1u);
      const STransaction& booked = world->GetFinances().GetTransactions()[0];
      EXPECT_EQ(booked.type, 3);
      EXPECT_EQ(booked.amount, income);
      EXPECT_EQ(booked.balance, 40000 + income);
      // The booking carries the clock value of the tick that caused it, the new day's first
      // second, not the 86399 from before the step.
      EXPECT_EQ(booked.key, 86400u);
      EXPECT_EQ(network.added, (std::vector<std::pair<int32_t, int32_t>>{{NETSTAT_DAILYINCOME, income}}));
    }
  }
}

// Each day adds a seventh of the defined money in whole numbers, 1000 / 7 = 142, as long as the
// trader has less than the definition. From 700 this gives 842, 984 and 1126. The last addition
// may overshoot, and the fourth day adds nothing because 1126 is already above 1000.
TEST_F(CWorldTest, TraderMoneyGrowsBySeventhsUntilItReachesTheDefinition) {
  auto world = Make();
  ASSERT_NE(world->CreateCharacter("Trader", -1), nullptr);
  ASSERT_EQ(world->GetTraders().size(), 1u);
  CWorldTrader& trader = *world->GetTraders()[0];
  EXPECT_EQ(trader.locked, 0);
  EXPECT_EQ(trader.money, 1000);
  trader.money = 700;
  std::vector<int32_t> money;
  for (int day = 0; day < 4; ++day) {
    // Sets the clock to the last second of the day, so that one tick crosses midnight without
    // simulating the hours between.
    world->seconds = 86400u * (day + 1) - 1;
    world->Advance(1.0f / 60.0f);
    money.push_back(trader.money);
  }
  EXPECT_EQ(money, (std::vector<int32_t>{842, 984, 1126, 1126}));
  trader.locked = 1;  // locked traders are left alone
  trader.money = 0;
  // A copy, not a reference, since it has to keep the state from before the ticks. Crossing
  // midnight also runs the Traders block, so the stock is compared as well as the money.
  const CContainer before = trader.GetStock();
  // Starts at 5 because the loop above left the clock at the fourth midnight; the clock keeps
  // moving forward over the next three.
  for (int day = 5; day < 8; ++day) {
    world->seconds = 86400u * day - 1;
    world->Advance(1.0f / 60.0f);
  }
  EXPECT_EQ(trader.money, 0);
  EXPECT_EQ(trader.GetStock().GetSlots(), before.GetSlots());
}

// Compression moves in powers of two from 1 to 64, with 0 as the pause. Halving 1 pauses and
// remembers 1 in savedCompression; TogglePause then restores that value and clears the memory.
TEST_F(CWorldTest, CompressionDoublesHalvesAndPauses) {
  auto world = Make();
  world->compression = 32;
  EXPECT_EQ(world->IncreaseCompression(), 64u);
  EXPECT_EQ(world->IncreaseCompression(), 64u);
  world->compression = 1;
  EXPECT_EQ(world->DecreaseCompression(), 0u);
  EXPECT_EQ(world->savedCompression, 1u);
  world->TogglePause();
  EXPECT_EQ(world->compression, 1u);
  EXPECT_EQ(world->savedCompression, 0u);
  world->compression = 8;
  world->TogglePause();
  EXPECT_EQ(world->compression, 0u);
  // Raising the compression out of a pause starts at 1. It does not bring back the 8 that was
  // running before, which is what TogglePause is for.
  EXPECT_EQ(world->IncreaseCompression(), 1u);
  EXPECT_EQ(world->DecreaseCompression(), 0u);
}

TEST_F(CWorldTest, ControlPercentageRoundsHalvesUpAndSurvivesAnEmptyMap) {
  struct SCase {
    int owned, total, percent;
  };
  // 1 of 8 is 12.5 and must become 13, while 1 of 3 is 33.3 and stays 33. The case 0 of 0 must
  // give 0 instead of dividing by the number of locations.
  const SCase cases[] = {{1, 3, 33}, {1, 2, 50}, {1, 8, 13}, {0, 0, 0}, {2, 3, 67}, {4, 4, 100}};
  for (const SCase& c : cases) {
    auto world = Make();
    for (int i = 0; i < c.total; ++i) AddLocation(*world, i + 1, i < c.owned ? 0 : 2);
    EXPECT_EQ(world->GetControlPercentage(), c.percent) << c.owned << "/" << c.total;
  }
}

TEST_F(CWorldTest, StartsSetTheClockMoneyAndMail) {
  for (int32_t id : {5, 6}) {
    auto world = Make();
    world->SetupContentStart({id, 0});
    // The exact start second is not fixed, so the test accepts a window of 240 seconds: 122400 is
    // 10:00 on the second day and 122639 is 10:03:59.
    EXPECT_GE(world->seconds, 122400u);
    EXPECT_LE(world->seconds, 122639u);
    EXPECT_EQ(world->GetFinances().money, 0);
    EXPECT_TRUE(world->openingOver);
    EXPECT_EQ(world->GetMail().GetMails().size(), id == 5 ? 1u : 2u);
  }
  auto standard = Make(1);
  standard->SetupStandardStart();
  ASSERT_EQ(standard->GetMail().GetMails().size(), 5u);
  EXPECT_EQ(standard->GetMail().GetMails()[4].type, 20);
  EXPECT_EQ(standard->GetMail().GetMails()[4].date, 14160u);
  EXPECT_EQ(standard->GetMail().GetMails()[4].state, 1);
  EXPECT_EQ(FormatTimeOfDay(54000), "15:00");
  // Whole days are dropped and seconds are cut off, not rounded: 59 seconds past 09:05 still reads
  // 09:05.
  EXPECT_EQ(FormatTimeOfDay(86400 + 3600 * 9 + 60 * 5 + 59), "09:05");
}

TEST_F(CWorldTest, GenericNamesStayUniqueWhenTheListsRunOut) {
  auto world = Make();
  // A child draws a last name only: fifty of them, fewer than the characters asked for.
  std::set<std::string> names;
  // Eighty exceeds the fifty last names, so at least thirty characters need a name made distinct
  // in some other way. Names must differ because characters and squad members are looked up by
  // name.
  for (int i = 0; i < 80; ++i) {
    CWorldCharacter* kid = world->CreateGenericCharacter("Kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_TRUE(kid->flags & CHARFLAG_GENERIC);
    EXPECT_EQ(kid->GetSide(), 5);
    EXPECT_EQ(kid->statistics.GetOwnerFlag(), 5);
    names.insert(kid->name);
  }
  EXPECT_EQ(names.size(), 80u);
  // An empty name takes a template of side 1.
  CWorldCharacter* militia = world->CreateGenericCharacter("");
  ASSERT_NE(militia, nullptr);
  // Militia is the one side 1 definition in the test data, so the result is certain even if the
  // template is drawn at random.
  EXPECT_EQ(militia->GetDefinition().name, "Militia");
}

TEST_F(CWorldTest, GetOrCreateKeepsOnlyCharactersWithAnIdentity) {
  auto world = Make();
  CWorldCharacter* merc = world->FindCharacter("Merc One");
  // A character that already exists is returned as the same object, whatever side is asked for.
  EXPECT_EQ(world->GetOrCreateCharacter("Merc One", 6, false), merc);
  CWorldCharacter* first = world->GetOrCreateCharacter("Militia", 2, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSide(), 2);
  // Militia has no identity to keep, so asking again creates a second person instead of returning
  // the first one.
  EXPECT_NE(world->GetOrCreateCharacter("Militia", 3, false), first);
  merc->experience.level = 4;
  // The level comes from the living character's experience, which was just set to 4, not from its
  // definition.
  EXPECT_EQ(world->GetCharacterLevel("Merc One"), 4);
  EXPECT_EQ(world->GetCharacterLevel("Militia"),
            config.FindCharacterDefinition("Militia")->values[CHARVAL_LEVEL]);
  // The two militiamen were created on sides 2 and 3 and are deleted here, which leaves Merc One
  // and Boss. A militiaman who stays on side 1 survives a purge, as the loading test below shows.
  world->PurgeCharacters();
  EXPECT_EQ(world->GetCharacters().size(), 2u);
  EXPECT_EQ(world->FindCharacter("Militia"), nullptr);
}

TEST_F(CWorldTest, HiringPaysTheFeeOnlyWhenTheMoneySuffices) {
  struct SCase {
    int32_t money, fee;
    bool hired;
    int32_t left;
  };
  // Money equal to the fee is enough, and one less is refused without a booking. A negative fee
  // pays the player, so 0 less -50 leaves 50. A fee of 0 still books a transaction.
  const SCase cases[] = {{1000, 1000, true, 0}, {999, 1000, false, 999}, {0, -50, true, 50}, {5, 0, true, 5}};
  for (const SCase& c : cases) {
    auto world = Make();
    world->GetFinances().money = c.money;
    CWorldCharacter& merc = *world->FindCharacter("Merc One");
    EXPECT_EQ(world->HireMercenary(c.fee, merc), c.hired) << c.money << " " << c.fee;
    EXPECT_EQ(world->GetFinances().money, c.left);
    CWorldObjectPlayer* hired = world->GetTroops().FindPlayerObject("Merc One");
    if (!c.hired) {
      EXPECT_TRUE(world->GetFinances().GetTransactions().empty());
      EXPECT_EQ(hired, nullptr);
      continue;
    }
    ASSERT_EQ(world->GetFinances().GetTransactions().size(), 1u);
    EXPECT_EQ(world->GetFinances().GetTransactions()[0].type, 4);
    // Amounts are signed from the player's view, so a fee of 1000 is booked as -1000.
    EXPECT_EQ(world->GetFinances().GetTransactions()[0].amount, -c.fee);
    EXPECT_EQ(world->GetFinances().GetTransactions()[0].text, "Merc One");
    ASSERT_NE(hired, nullptr);
    EXPECT_EQ(hired->contractDays, 100000u);
    EXPECT_EQ(hired->assignment, ASSIGN_NONE);   // hired in the opening phase: on its own
    EXPECT_TRUE(world->HireMercenary(0, merc));  // a renewal extends the same contract
    EXPECT_EQ(hired->contractDays, 200000u);
  }
}

TEST_F(CWorldTest, HiringACharacterFillsSquadsOfSixAndRefusesTwice) {
  auto world = Make();
  std::vector<int32_t> squads;
  for (int i = 0; i < 7; ++i) {
    CWorldCharacter* militia = world->CreateCharacter("Militia", -1);
    // Renamed before hiring, because the troop manager finds mercenaries by name and seven people
    // called Militia could not be told apart.
    militia->name += std::to_string(i);
    // The flag is the permission to join, and hiring uses it up. That is why the second
    // HireCharacter call for the same person fails.
    militia->flags |= CHARFLAG_MAY_JOIN;
    int32_t squad = 0;
    ASSERT_TRUE(world->HireCharacter(*militia, squad));
    squads.push_back(squad);
    EXPECT_EQ(militia->GetSide(), 0);
    EXPECT_EQ(militia->statistics.GetOwnerFlag(), 0);
    EXPECT_FALSE(militia->flags & CHARFLAG_MAY_JOIN);
    ASSERT_FALSE(militia->events.GetEvents().empty());
    EXPECT_EQ(militia->events.GetEvents().back().type, 53);
    EXPECT_EQ(world->GetTroops().FindPlayerObject(militia->name)->contractDays, 15000u);
    int32_t again = 0;
    EXPECT_FALSE(world->HireCharacter(*militia, again));
  }
  // Six members fill squad 0, so the seventh opens squad 1.
  EXPECT_EQ(squads, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(CWorldTest, TutorialAndOpeningGatherTheMercenaries) {
  auto world = Make();
  world->CreateCharacter("Ruskell", -1);
  world->CreateCharacter("Mazzor", -1);
  world->SetupTutorialStart();
  EXPECT_EQ(world->seconds, 43200u);
  // A reference to the live list, so the checks after EndOpening see the positions as moved by it.
  const auto& mercenaries = world->GetTroops().GetMercenaries();
  ASSERT_EQ(mercenaries.size(), 2u);
  EXPECT_EQ(mercenaries[0]->character.name, "Mazzor");  // the tutorial's order, not the creation order
  EXPECT_EQ(mercenaries[0]->contractDays, 1000u);
  EXPECT_EQ(mercenaries[1]->assignmentTarget, 0);

  // Ending the opening jumps from noon to the next midnight, puts both mercenaries on the same
  // spot and gathers them in a fresh squad. Squad 0 stays in the list, empty, so squad indices do
  // not shift.
  world->EndOpening();
  EXPECT_EQ(world->seconds, 86400u);
  EXPECT_TRUE(world->openingOver);
  for (const auto& mercenary : mercenaries) {
    EXPECT_FLOAT_EQ(mercenary->position.x, 2031.0f);
    EXPECT_FLOAT_EQ(mercenary->position.y, 471.0f);
  }
  EXPECT_TRUE(world->GetTroops().GetPlayerSquad(0)->members.empty());
  EXPECT_EQ(world->GetTroops().GetPlayerSquad(1)->members.size(), 2u);
  EXPECT_EQ(world->FindWorldObject(WOBJ_MERCENARY, mercenaries[1]->id), mercenaries[1].get());
  // An index past the last squad and an unknown kind, as in the next check, both give null, so
  // callers can look up stored references without checking them first.
  EXPECT_EQ(world->FindWorldObject(WOBJ_PLAYER_SQUAD, 5), nullptr);
  EXPECT_EQ(world->FindWorldObject(9, 0), nullptr);
}

TEST_F(CWorldTest, SavedWorldReadsBackAndACutFileStopsCleanly) {
  auto world = Make();
  // Merc One and Boss take ids 1 and 2, so the trader is character 3 at index 2, which the checks
  // on the loaded world rely on.
  world->CreateCharacter("Trader", -1)->health = 12.0f;
  world->GetTraders()[0]->money = 321;
  world->seconds = 200000;
  world->openingOver = true;
  world->GetTroops().GetFreePlayerSquad().state = 3;
  CWorldCharacter& militia = *world->CreateCharacter("Militia", -1);
  for (int i = 0; i < 3; ++i) {
    CWorldObjectNPCSquad& squad = world->GetTroops().GetFreeNPCSquad();
    // The member has to be added before the next GetFreeNPCSquad call, since an empty squad counts
    // as free and could be handed out again.
    squad.AddMember(militia.name);
    squad.state = 3;
    // Gives sides 2, 3 and 2, so a load that mixed up the squad order would show at index 1.
    squad.side = 2 + i % 2;
  }
  auto battle = MakeBattle(*world);
  battle->position = {10.0f, 20.0f};
  battle->AddAttacker(*world->GetTroops().GetPlayerSquad(0));
  battle->AddDefender(*world->GetTroops().GetNPCSquad(2));
  battle->AddDefender(*world->GetTroops().GetNPCSquad(2));  // a repeat is not added
  world->GetBattles().push_back(std::move(battle));
  world->FindPendingEntry();
  ASSERT_NE(world->GetPendingEntry(), nullptr);
  world->GetMail().AddMail(3, 77);

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, *world));
  {
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    CWorld loaded(0, options, config, nullptr, random, network, &in);
    EXPECT_EQ(loaded.seconds, 200000u);
    EXPECT_TRUE(loaded.openingOver);
    // The counter must survive as well, otherwise new objects would take ids that loaded ones
    // already have.
    EXPECT_EQ(loaded.idCounter, world->idCounter);
    ASSERT_EQ(loaded.GetCharacters().size(), 4u);
    EXPECT_EQ(loaded.GetCharacters()[2]->health, 12.0f);
    EXPECT_EQ(loaded.GetCharacters()[2]->playerId, 3);
    ASSERT_EQ(loaded.GetTraders().size(), 1u);
    EXPECT_EQ(loaded.GetTraders()[0]->money, 321);
    ASSERT_EQ(loaded.GetBattles().size(), 1u);
    using SParticipants = std::vector<CWorldObjectSquad*>;
    // The expected pointers come from the loaded world: the saved participants must be resolved to
    // its own squads, not to those of the world that was saved.
    EXPECT_EQ(loaded.GetBattles()[0]->attackers, (SParticipants{loaded.GetTroops().GetPlayerSquad(0)}));
    EXPECT_EQ(loaded.GetBattles()[0]->defenders, (SParticipants{loaded.GetTroops().GetNPCSquad(2)}));
    // A loaded squad with members stays in its battle; the empty player squad is no longer in one.
    ASSERT_NE(loaded.GetTroops().GetNPCSquad(2), nullptr);
    EXPECT_EQ(loaded.GetTroops().GetNPCSquad(2)->state, 3);
    EXPECT_EQ(loaded.GetTroops().GetNPCSquad(2)->members, std::vector<std::string>{militia.name});
    EXPECT_EQ(loaded.GetTroops().GetNPCSquad(1)->side, 3);
    EXPECT_EQ(loaded.GetTroops().GetPlayerSquad(0)->state, 0);
    EXPECT_EQ(loaded.FindWorldObject(WOBJ_NPC_SQUAD, 2), loaded.GetTroops().GetNPCSquad(2));
    EXPECT_EQ(loaded.FindWorldObject(WOBJ_NPC_SQUAD, 3), nullptr);
    ASSERT_NE(loaded.GetPendingEntry(), nullptr);
    EXPECT_EQ(loaded.GetPendingEntry()->target, loaded.GetBattles()[0].get());
    EXPECT_EQ(loaded.GetMail().GetMails().size(), 1u);
  }
  // Every cut of the file reads without a crash or a hang.
  for (uint32_t size = 0; size < out.GetPosition(); size += 7) {
    CBaseMemoryStreamIn in(out.GetBuffer(), size, false, false);
    CWorld cut(0, options, config, nullptr, random, network, &in);
    EXPECT_LE(cut.GetCharacters().size(), 4u);
  }
}

TEST_F(CWorldTest, DefendersJoinAndLeaveOnlyAtThePlayersLocations) {
  auto world = Make();
  CWorldObjectLocation& ours = AddLocation(*world, 1, 0);
  // Must stand before the next AddLocation, after which definitions.back() would be location 2.
  definitions.back().defenderSlots = 4;
  AddLocation(*world, 2, 2);
  CWorldCharacter& militia = *world->CreateCharacter("Militia", -1);
  // Militia starts on side 1, the side that joining sets, so the change would not show. Side 5
  // makes both directions visible: 5 to 1 on joining and back to 5 on leaving.
  militia.SetSide(5);
  // Location 2 belongs to side 2, and location 9 in the next check does not exist.
  EXPECT_FALSE(world->JoinLocationDefenders(2, militia));
  EXPECT_FALSE(world->JoinLocationDefenders(9, militia));
  EXPECT_FALSE(world->LeaveLocationDefenders(1, militia));  // no garrison yet
  EXPECT_TRUE(network.added.empty());

  ASSERT_TRUE(world->JoinLocationDefenders(1, militia));
  ASSERT_NE(ours.garrison, nullptr);
  // The defenders form a squad of side 1 although the location belongs to side 0, the player's.
  EXPECT_EQ(ours.garrison->side, 1);
  EXPECT_EQ(militia.GetSide(), 1);
  EXPECT_EQ(militia.statistics.GetOwnerFlag(), 1);
  EXPECT_FALSE(world->JoinLocationDefenders(1, militia));  // already in
  ASSERT_TRUE(world->LeaveLocationDefenders(1, militia));
  EXPECT_EQ(militia.GetSide(), 5);
  EXPECT_FALSE(world->LeaveLocationDefenders(1, militia));
  // One entry for each call that succeeded, +1 and -1, so the total returns to 0. The refused
  // calls record nothing.
  EXPECT_EQ(network.added, (std::vector<std::pair<int32_t, int32_t>>{{NETSTAT_MILITIARECRUITED, 1},
                                                                     {NETSTAT_MILITIARECRUITED, -1}}));
}

TEST_F(CWorldTest, GameIsLostWhenNoMercenaryServesOrCanBeHired) {
  struct SCase {
    const char* what;
    bool serving, base, dead;
    int32_t money, income;
    bool lost;
  };
  // Merc One is the one side 0 character and his fee is 1000, so he decides each case. With a
  // base, 999 is too little, while 500 in money plus 500 of daily income reaches the fee.
  const SCase cases[] = {
      {"a mercenary serves", true, false, false, 0, 0, false},
      {"no base", false, false, false, 100000, 0, true},
      {"fee affordable", false, true, false, 1000, 0, false},
      {"fee too high", false, true, false, 999, 0, true},
      {"income of a city helps", false, true, false, 500, 500, false},
      {"the only candidate is dead", false, true, true, 100000, 0, true},
  };
  for (const SCase& c : cases) {
    auto world = Make();
    CWorldCharacter& merc = *world->FindCharacter("Merc One");
    // A newly added mercenary is unavailable until he arrives, so the assignment is set by hand to
    // make him count as serving.
    if (c.serving) world->GetTroops().AddMercenary(merc, 0).assignment = ASSIGN_NONE;
    AddLocation(*world, 1, 0, c.income);
    definitions.back().playerBase = c.base;
    definitions.back().city = true;
    if (c.dead) merc.flags |= CHARFLAG_DEAD;
    world->GetFinances().money = c.money;
    EXPECT_EQ(world->IsGameLost(), c.lost) << c.what;
  }
}

TEST_F(CWorldTest, APendingEntryNeedsAPlayerSquadInAFoughtOrDefendedBattle) {
  struct SCase {
    const char* what;
    bool playerSide, enemySide, defended;
    bool pending;
  };
  const SCase cases[] = {{"both sides", true, true, false, true},
                         {"no enemy, defended location", true, false, true, true},
                         {"no enemy, nobody defends", true, false, false, false},
                         {"no player squad", false, true, true, false}};
  for (const SCase& c : cases) {
    auto world = Make();
    CWorldObjectLocation& town = AddLocation(*world, 1, 0);
    town.position = {10.0f, 20.0f};
    definitions.back().areas = {{0.0f, 0.0f, 30.0f, 30.0f}};
    // Called for its effect: it records defender 7, and the result is not needed.
    if (c.defended) town.IsDefenderPresent(7);  // a defender of the town's map met and alive
    auto battle = MakeBattle(*world);
    battle->position = town.position;
    CWorldCharacter& militia = *world->CreateCharacter("Militia", -1);
    // The squad has no members, and the cases still expect an entry. Its presence in the battle
    // counts, not its strength.
    if (c.playerSide) battle->attackers.push_back(&world->GetTroops().GetFreePlayerSquad());
    if (c.enemySide) {
      CWorldObjectNPCSquad& enemy = world->GetTroops().GetFreeNPCSquad();
      enemy.AddMember(militia.name);
      battle->AddDefender(enemy);
    }
    // The battle pointer is empty after this move, so everything that sets up the battle has to
    // come before it.
    world->GetBattles().push_back(std::move(battle));
    world->compression = 0;
    world->Advance(1.0f);  // paused, yet the entry is recomputed
    ASSERT_EQ(world->GetPendingEntry() != nullptr, c.pending) << c.what;
    if (c.pending) {
      EXPECT_EQ(world->GetPendingEntry()->target, world->GetBattles()[0].get());
    }
  }
}

TEST_F(CWorldTest, LoadingIntoTheSameWorldAndPurgingLeaveNoStaleSquadMembers) {
  auto world = Make();
  CWorldObjectLocation& town = AddLocation(*world, 1, 0);
  town.position = {10.0f, 20.0f};
  definitions.back().areas = {{0.0f, 0.0f, 30.0f, 30.0f}};
  definitions.back().defenderSlots = 4;
  AddLocation(*world, 2, 0);
  CWorldCharacter& militia = *world->CreateCharacter("Militia", -1);
  ASSERT_TRUE(world->JoinLocationDefenders(1, militia));
  town.IsDefenderPresent(7);
  auto battle = MakeBattle(*world);
  battle->position = town.position;
  battle->attackers.push_back(&world->GetTroops().GetFreePlayerSquad());
  world->GetBattles().push_back(std::move(battle));
  // A step of 0 passes no game second but still recomputes the pending entry.
  world->Advance(0.0f);
  ASSERT_NE(world->GetPendingEntry(), nullptr);  // a defender of its map holds the town

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, *world));
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  // Reading into the world that wrote the save replaces its squads while the locations stay.
  // Garrison pointers from before the load must therefore be set again, or they would point to
  // deleted squads.
  ASSERT_TRUE(ReadObject(in, *world));
  // The garrison is the loaded squad of that location; the other location has none.
  ASSERT_NE(world->GetTroops().GetNPCSquad(0), nullptr);
  EXPECT_EQ(world->GetWorldMap().GetLocations().FindLocationById(1)->garrison,
            world->GetTroops().GetNPCSquad(0));
  EXPECT_EQ(world->GetWorldMap().GetLocations().FindLocationById(2)->garrison, nullptr);
  world->Advance(1.0f);  // the pending-entry search reads every garrison
  EXPECT_EQ(world->GetPendingEntry(), nullptr) << "the loaded garrison holds nobody yet";

  // Leaving a level deletes the people met there, and takes them out of their squads first.
  CWorldCharacter* enemy = world->CreateCharacter("Militia", -1);
  // The side decides who is purged: this one moves to side 2 and goes, while the friendly one
  // created below stays on side 1 and is kept.
  enemy->SetSide(2);
  CWorldObjectNPCSquad& patrol = world->GetTroops().GetFreeNPCSquad();
  ASSERT_TRUE(patrol.AddMember(enemy->name));
  CWorldCharacter* friendly = world->CreateCharacter("Militia", -1);
  ASSERT_TRUE(patrol.AddMember(friendly->name));
  // A hired mercenary whose side a level changed keeps its character: its world object refers to it.
  CWorldCharacter& merc = *world->FindCharacter("Merc One");
  ASSERT_TRUE(world->HireMercenary(0, merc));
  merc.SetSide(2);
  world->PurgeCharacters();
  // Squads keep names, which outlive the deleted character.
  EXPECT_EQ(patrol.members, (std::vector<std::string>{"Militia", "Militia"}));
  // Compared by address, because both militiamen have the same name and a search by name could not
  // tell which of them survived.
  EXPECT_TRUE(std::any_of(world->GetCharacters().begin(), world->GetCharacters().end(),
                          [&](const auto& c) { return c.get() == friendly; }));
  EXPECT_EQ(world->FindCharacter("Merc One"), &merc);
  EXPECT_EQ(world->GetTroops().FindPlayerObject("Merc One")->character.name, "Merc One");
}

// One call advances the clock by at most 86400 seconds and never past the largest 32-bit value.
// 1e6 s * 60 * 64 is 3.84 billion and is cut to a day; an ordinary step of 3840 that starts 10
// before the end passes just those 10. Not-a-number and minus infinity pass nothing.
TEST_F(CWorldTest, AbsurdFrameTimesRunAtMostADayAndNeverPastTheClocksEnd) {
  constexpr uint32_t kEnd = 0xFFFFFFFFu;
  struct SCase {
    const char* what;
    uint32_t compression, start;
    float dt;
    uint32_t passed;
  };
  const SCase cases[] = {
      {"a million seconds", 64, 54000, 1e6f, 86400},
      {"beyond 2^64 game seconds", 64, 54000, 1e30f, 86400},
      {"an infinite step", 64, 54000, std::numeric_limits<float>::infinity(), 86400},
      {"not a number", 64, 54000, std::numeric_limits<float>::quiet_NaN(), 0},
      {"minus infinity", 64, 54000, -std::numeric_limits<float>::infinity(), 0},
      {"near the end", 1, kEnd - 100, 1e6f, 100},
      {"an ordinary step near the end", 64, kEnd - 10, 1.0f, 10},
      {"at the end", 64, kEnd, 1.0f, 0},
  };
  for (const SCase& c : cases) {
    auto world = Make();
    world->compression = c.compression;
    world->seconds = c.start;
    world->Advance(c.dt);
    EXPECT_EQ(world->seconds - c.start, c.passed) << c.what;
    // The fraction carries the unused part of a second into the next call. Left at a not-a-number
    // or at 1 and above, it would upset later steps.
    EXPECT_GE(world->fraction, 0.0f) << c.what;
    EXPECT_LT(world->fraction, 1.0f) << c.what;
    // The repeated step would show a wrap, because the clock would then fall below the value it
    // had reached.
    world->Advance(c.dt);  // the clock never wraps
    EXPECT_GE(world->seconds, c.start + c.passed) << c.what;
  }

  // A cut call still runs every second it takes, each with its blocks in order.
  auto world = Make();
  world->compression = 64;
  std::vector<EClockBlock> blocks;
  world->SetBlockObserver([&](EClockBlock block) { blocks.push_back(block); });
  world->Advance(1e6f);
  std::map<EClockBlock, uint32_t> counts;
  bool ordered = true;
  for (size_t i = 0; i < blocks.size(); ++i) {
    ++counts[blocks[i]];
    // Blocks of one tick must come in strictly rising enum order, so none repeats within a tick.
    // Second opens a new tick and is therefore not compared with the block before it.
    if (i > 0 && blocks[i] != EClockBlock::Second) ordered = ordered && blocks[i] > blocks[i - 1];
  }
  EXPECT_TRUE(ordered);
  EXPECT_EQ(counts[EClockBlock::Second], 86400u);
  // The run goes from 54000 to 140400 and crosses one midnight, at 86400. The hour marks are 57600
  // to 140400, which makes 24; the start itself, also a full hour, is not run again.
  EXPECT_EQ(counts[EClockBlock::Day], 1u);
  EXPECT_EQ(counts[EClockBlock::Hour], 24u);
  EXPECT_EQ(counts[EClockBlock::Minute], 1440u);
  EXPECT_EQ(counts[EClockBlock::Traders], 24u);
  // With compression 64 the squads move every 64 game seconds, 1350 times in the day.
  EXPECT_EQ(counts[EClockBlock::Movement], 86400u / 64);
}

TEST_F(CWorldTest, MoneyFromADamagedSavegameStaysInRange) {
  config.LoadCharacters(R"(
Character("Rich Trader", 5)
{
  TraderMoney 2147483647
  UnlockTrader
  AddTradeItem 201 2 0 24 3
}
)");
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Daily income onto a full purse, and a sum of incomes beyond the range.
  auto world = Make();
  for (int32_t id : {1, 2}) {
    AddLocation(*world, id, 0, kMax);
  }
  // Two incomes of the largest value would overflow a 32-bit sum; the result stops at the maximum.
  EXPECT_EQ(world->GetDailyIncome(), kMax);
  world->GetFinances().money = kMax - 5;
  ASSERT_NE(world->CreateCharacter("Rich Trader", -1), nullptr);
  CWorldTrader& trader = *world->FindTrader("Rich Trader");
  // The trader is one short of his defined money, so he still gets his daily seventh, 306783378.
  // Added without a limit, it would overflow; it has to stop at the maximum.
  trader.money = kMax - 1;
  world->seconds = 86399;
  world->Advance(1.0f / 60.0f);
  EXPECT_EQ(world->GetFinances().money, kMax);
  EXPECT_EQ(world->GetFinances().GetTransactions().back().balance, kMax);
  EXPECT_EQ(trader.money, kMax);
  // An undefined income factor from a savegame's options pays nothing instead of an undefined amount.
  options.money[0].incomeFactor = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(world->GetDailyIncome(), 0);
  options.money[0].incomeFactor = 1e30f;
  EXPECT_EQ(world->GetDailyIncome(), kMax);
  // Set back to a normal factor because the worlds made below share these options.
  options.money[0].incomeFactor = 1.0f;

  // Fees: the lowest fee pays the player, a negative one onto a full purse keeps it full.
  struct SCase {
    int32_t money, fee, left, amount;
  };
  // The lowest fee has no positive counterpart in 32 bits, so the payment is limited to the
  // maximum. On a full purse the booking still shows 100 although the money cannot grow. The last
  // case hires despite deep debt: a negative fee needs no funds.
  const SCase cases[] = {{0, kMin, kMax, kMax}, {kMax, -100, kMax, 100}, {kMin, -1, kMin + 1, 1}};
  for (const SCase& c : cases) {
    auto hiring = Make();
    hiring->GetFinances().money = c.money;
    ASSERT_TRUE(hiring->HireMercenary(c.fee, *hiring->FindCharacter("Merc One"))) << c.fee;
    EXPECT_EQ(hiring->GetFinances().money, c.left) << c.fee;
    EXPECT_EQ(hiring->GetFinances().GetTransactions().back().amount, c.amount) << c.fee;
  }
  auto poor = Make();
  poor->GetFinances().money = kMin;
  // The lowest balance less the highest fee lies outside the range, so the comparison itself must
  // not overflow and turn the refusal into a hire.
  EXPECT_FALSE(poor->HireMercenary(kMax, *poor->FindCharacter("Merc One")));
  EXPECT_EQ(poor->GetFinances().money, kMin);
}
