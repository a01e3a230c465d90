// Quests: the body keywords, the four conditions against the world and a running level, evaluation and
// time limits, hand-in and rewards, and the manager's saved records.
#include "game/logic/strategic/CWorldQuestManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include <limits>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldQuestCondition.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tests/RecordRoundTrip.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "tools/levelwriter/CLevelSectionWriter.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

// The two mercs are there to be hired. Wenna Harrow and Tamsin Oake are the people that the join
// and trader rewards of quest 1 act on, and Tamsin has a trade item.
const char* const kQuestCharacters = R"(
Character("Merc A", 0)
{
  Gender 0
}
Character("Merc B", 0)
{
  Gender 0
}
Character("Wenna Harrow", 5)
{
  Gender 1
}
Character("Tamsin Oake", 5)
{
  Gender 1
  AddTradeItem 10 1
}
)";

// The four quests cover the starting states and the four kinds of condition. Quest 1 is available
// and has seven rewards, which are queued in the order written here, so the trader is at index 6.
// Quest 2 starts locked and is given by one person but reported to another. Quests 3 and 4 start
// active, and quest 4 is the main quest.
const char* const kQuests = R"(
Quest(1, "Wenna Harrow", 1)
{
  UnlockedByDefault
  ConditionItems 40 2
  RewardMoney 5000
  RewardUnlockQuest 2
  RewardUnlockQuest 3
  RewardAchievement 5
  RewardEmail 7
  RewardJoin
  RewardUnlockTrader "Tamsin Oake"
  SolvedAchievement 3
}
Quest(2, "Edric Vell", 2)
{
  SetDestinationNPC "Wenna Harrow"
  ConditionKillType "Bandit Chief" 2
  TimeLimit 3
}
Quest(3, "Wenna Harrow")
{
  ActiveByDefault
  ConditionVisitArea "shed" 4
}
Quest(4, "Odo")
{
  ActiveByDefault
  MainQuest
  ConditionConquerLocation 9
  RewardItem 41 3
}
)";

class CWorldQuestTest : public ::testing::Test {
 protected:
  // The scripts have to be loaded before the world is built, because the world's quest manager
  // makes its states from the quests in the database.
  CWorldQuestTest() {
    database.LoadCharacters(kQuestCharacters);
    database.LoadQuests(kQuests);
    world = std::make_unique<CWorld>(0, options, database, nullptr, random, network, nullptr);
    quests = &world->GetQuests();
  }

  // The id must be one of those in kQuests; an unknown one would dereference null.
  SQuestState& Quest(int32_t id) { return *quests->FindQuest(id); }
  // The objects level supplies the named areas and the running level supplies soldiers and kills.
  // Both are left out by default, as when no level is running.
  void Run(const Logic::CLevel* objects = nullptr, bool withLevel = false) {
    quests->Update(*world, objects, withLevel ? t.level.get() : nullptr, network);
  }
  // Copies the event types in stored order, so one comparison also shows that no other event was
  // posted.
  std::vector<int32_t> EventTypes(const CWorldCharacter& c) {
    std::vector<int32_t> types;
    for (const CCharacterEvent& e : c.events.GetEvents()) types.push_back(e.type);
    return types;
  }
  // The name has to exist in the character script, since the result of the search is dereferenced.
  // The returned character starts with an empty event list, so a test sees just what the quest
  // code posts.
  CWorldCharacter& Hire(const std::string& name) {
    CWorldCharacter* c = world->FindCharacter(name);
    int32_t squad = 0;
    EXPECT_TRUE(world->HireCharacter(*c, squad));
    CWorldCharacter::ClearEvents(c->events);  // the hiring's own remark
    return *c;
  }

  // The order of these members matters. The database reference points into t, so t must be built
  // first. The world comes after the options, random source and network it is given, and is
  // therefore destroyed before them.
  CTacticalTestLevel t;
  CLocationDefinition locationDefinition;
  CConfigDatabase& database = t.world.database;
  CGameOptions options;
  CBaseRandom random{3};
  CRecordingNetwork network;
  std::unique_ptr<CWorld> world;
  // Points into the world, which owns the manager.
  CWorldQuestManager* quests = nullptr;
};

}  // namespace

TEST(CQuestDefinitionTest, BodyKeywordsFillTheDefinition) {
  // The first keyword is in lower case to show that case does not matter. The Nonsense line must
  // be skipped together with its three numbers, or the destination that follows it would not be
  // read.
  CUtlScriptParser p(R"(
    conditionvisitarea "yard" 2
    ConditionKillType Rat 3
    ConditionConquerLocation 7
    ConditionItems 120 2
    RewardMoney 300
    RewardItem 55 4
    RewardJoin
    RewardUnlockQuest 9
    RewardUnlockTrader "Tamsin Oake"
    RewardAchievement 5
    SolvedAchievement 6
    RewardEmail 12
    Nonsense 1 2 3
    SetDestinationNPC "Odo Brand"
    TimeLimit 4
    ReportFile 8
    ActiveByDefault
    MainQuest
    UnlockedByDefault
  )");
  auto def = ParseQuestBody(5, "Mara", 2, p);
  EXPECT_EQ(def->id, 5);
  EXPECT_EQ(def->name, "Mara");
  EXPECT_EQ(def->headerValue, 2);
  EXPECT_EQ(def->destinationNpc, "Odo Brand");
  EXPECT_FALSE(def->locked);
  EXPECT_TRUE(def->activeByDefault);
  EXPECT_TRUE(def->mainQuest);
  EXPECT_EQ(def->timeLimit, 4);
  EXPECT_EQ(def->reportFile, 8);
  EXPECT_EQ(def->solvedAchievements, std::vector<int32_t>{6});
  ASSERT_EQ(def->conditions.size(), 4u);
  struct SKind {
    int32_t required;
    bool accumulating, persistent;
  };
  // One row for each condition in script order. A visit adds up over updates, a kill also counts
  // before the quest is taken, and the other two are measured afresh. Conquering has no number in
  // the script and needs 1.
  const SKind kinds[] = {{2, true, false}, {3, true, true}, {1, false, false}, {2, false, false}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(def->conditions[i]->required, kinds[i].required) << i;
    EXPECT_EQ(def->conditions[i]->accumulating, kinds[i].accumulating) << i;
    EXPECT_EQ(def->conditions[i]->persistent, kinds[i].persistent) << i;
  }
  // The cast to a reference throws when the condition has another type, so a wrong order of
  // conditions fails the test instead of reading a foreign object.
  EXPECT_EQ(dynamic_cast<CWorldQuestConditionAreaEntered&>(*def->conditions[0]).area, "yard");
  EXPECT_TRUE(def->conditions[1]->MatchesKilledNpc("RAT"));
  EXPECT_EQ(dynamic_cast<CWorldQuestConditionOwnLocation&>(*def->conditions[2]).locationId, 7);
  EXPECT_EQ(dynamic_cast<CWorldQuestConditionItems&>(*def->conditions[3]).itemId, 120);
  ASSERT_EQ(def->rewards.size(), 7u);
  // Just the first item slot is filled. Comparing whole rewards also checks that the parser leaves
  // the other slots and the value at their defaults.
  SQuestReward item;
  item.type = QUEST_REWARD_ITEM;
  item.itemIds[0] = 55;
  item.counts[0] = 4;
  EXPECT_EQ(def->rewards[1], item);
  // Types and values follow the order of the reward lines. A reward without a single number of its
  // own, such as an item, a join or a trader, keeps the value -1.
  const int32_t types[] = {1, 0, 4, 2, 3, 5, 6};
  const int32_t values[] = {300, -1, -1, 9, -1, 5, 12};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(def->rewards[i].type, types[i]) << i;
    EXPECT_EQ(def->rewards[i].value, values[i]) << i;
  }
  EXPECT_EQ(def->rewards[4].name, "Tamsin Oake");

  // Defaults: the giver is the one to report to, locked, no report file.
  CUtlScriptParser empty("");
  auto plain = ParseQuestBody(6, "Odo", 0, empty);
  EXPECT_EQ(plain->destinationNpc, "Odo");
  EXPECT_TRUE(plain->locked);
  EXPECT_EQ(plain->reportFile, -1);
  EXPECT_EQ(plain->timeLimit, 0);
}

TEST_F(CWorldQuestTest, InitialStatesFollowTheFlags) {
  // The flag UnlockedByDefault gives available, ActiveByDefault gives active, and a quest with
  // neither starts locked.
  EXPECT_EQ(Quest(1).state, QUEST_AVAILABLE);
  EXPECT_EQ(Quest(2).state, QUEST_LOCKED);
  EXPECT_EQ(Quest(3).state, QUEST_ACTIVE);
  // The days left start at the full limit, and a start day of -1 means that the limit has not
  // begun to run.
  EXPECT_EQ(Quest(2).daysLeft, 3);
  EXPECT_EQ(Quest(2).startDay, -1);
  EXPECT_EQ(quests->FindQuest(99), nullptr);
  quests->CompleteQuest(99, nullptr);  // ignored
  EXPECT_FALSE(quests->AreConditionsMetByCharacter(99, *world->FindCharacter("Merc A")));
}

TEST_F(CWorldQuestTest, ItemsAnywhereInTheSquadsMeetAndTheHandInTakesFromTheBackpackOnly) {
  Quest(1).state = QUEST_ACTIVE;
  CWorldCharacter& a = Hire("Merc A");
  CWorldCharacter& b = Hire("Merc B");
  // One medikit of the two needed. The worn one counts for the squads as a whole, so a single one
  // in the other merc's backpack completes the condition.
  ASSERT_GE(a.inventory.AddItemById(kCharMedikit, true), 0);  // worn in the item slot
  Run();
  EXPECT_FALSE(Quest(1).met);
  ASSERT_GE(b.inventory.AddItemById(kCharMedikit, false), 0);
  Run();
  EXPECT_TRUE(Quest(1).met);
  EXPECT_EQ(Quest(1).progress[0], (SQuestProgress{2, true}));
  EXPECT_EQ(quests->FindQuestForName("Wenna Harrow"), &Quest(1));
  // Merc A has just the worn medikit; the one that Merc B carries does not help A to hand in.
  EXPECT_FALSE(quests->AreConditionsMetByCharacter(1, a));
  a.inventory.AddItemById(kCharMedikit, false);
  a.inventory.AddItemById(kCharMedikit, false);
  EXPECT_TRUE(quests->AreConditionsMetByCharacter(1, a));
  // Two medikits leave the backpack and the worn one stays, so 3 - 2 = 1 is counted afterwards.
  // The rewards are merely queued here, with the player who handed in; a later Update pays them.
  quests->CompleteQuest(1, &a);
  EXPECT_EQ(Quest(1).state, QUEST_COMPLETED);
  EXPECT_EQ(a.inventory.CountItem(kCharMedikit), 1);
  EXPECT_NE(a.inventory.GetEquippedItem(), nullptr);
  EXPECT_EQ(EventTypes(a), std::vector<int32_t>{CWorldQuestManager::kEventHandedOver});
  EXPECT_EQ(quests->GetPendingRewards().size(), 7u);
  EXPECT_EQ(quests->GetPendingRewards()[0].playerId, a.playerId);
}

TEST_F(CWorldQuestTest, KillsCountBeforeAcceptanceAndIgnoreCase) {
  // A reference to the level's own list, so filling it here stands for kills made since the last
  // update.
  std::vector<std::string>& dead = t.level->GetDeadNames();
  dead = {"bandit chief", "Someone"};
  EXPECT_FALSE(quests->IsKillTarget("Bandit Chief"));  // not active yet
  // Quest 2 is still locked, yet the kill is kept because its condition is persistent. Of the two
  // names one matches, which gives 1 of 2.
  Run(nullptr, true);
  dead.clear();
  EXPECT_EQ(Quest(2).progress[0].count, 1);
  EXPECT_FALSE(Quest(2).met);
  Quest(2).state = QUEST_ACTIVE;
  EXPECT_TRUE(quests->IsKillTarget("BANDIT chief"));
  dead = {"BANDIT CHIEF"};
  Run(nullptr, true);
  EXPECT_EQ(Quest(2).progress[0], (SQuestProgress{2, true}));
  EXPECT_TRUE(Quest(2).met);
  // Once the condition is met, further bandits are no longer targets although the quest is still
  // active.
  EXPECT_FALSE(quests->IsKillTarget("Bandit Chief"));
  // Ready to hand in to its destination, which is preferred over the quest Wenna offers.
  EXPECT_EQ(quests->FindQuestForName("Wenna Harrow"), &Quest(2));
  std::vector<std::string> names;
  // The last argument narrows the list to quests that are met. Quest 4 is active too, but is not
  // met, so Odo is missing. The name listed is the destination, not the giver Edric Vell.
  quests->GetQuestNames(names, QUEST_ACTIVE, true);
  EXPECT_EQ(names, std::vector<std::string>{"Wenna Harrow"});
}

TEST_F(CWorldQuestTest, AVisitCountsEachOwnSoldierInsideTheAreaAtEveryUpdate) {
  CLevelSectionRecord section;
  CLevelObjectRecord shed;
  shed.type = CWorldQuestConditionAreaEntered::kAreaObjectType;
  // The quest asks for "shed" in lower case, so the names must match without regard to case.
  shed.name = "Shed";
  shed.position = CMatVector3(10, 3, 10);  // from 3 to 7 high: a soldier's feet are below it
  shed.halfExtent = CMatVector3(5, 2, 5);
  section.objects = {shed};
  const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(section);
  // A level of its own that holds just the area. The soldiers are spawned in the running level,
  // and the condition brings the two together.
  Logic::CLevel objects(nullptr, 12);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  ASSERT_TRUE(objects.Read(in, "", nullptr));
  t.Spawn(1, 0, 12, 12);
  // The box starts at its position and extends by twice the half extent, so it covers 10 to 20 on
  // both ground axes. This soldier at 18 is inside; a box centred on the position would end at 15
  // and miss it.
  t.Spawn(2, 0, 18, 14);
  t.Spawn(3, 2, 13, 13);  // not the player's
  t.Spawn(4, 0, 40, 40);  // outside
  // The script starts this quest as active, so it is set back to check an update before
  // acceptance.
  Quest(3).state = QUEST_AVAILABLE;
  Run(&objects, true);
  EXPECT_EQ(Quest(3).progress[0].count, 0);  // presence before the quest is taken does not count
  Quest(3).state = QUEST_ACTIVE;
  // Two own soldiers inside add 2 for this update. The next one adds 2 again and reaches the
  // required 4, although nobody has moved.
  Run(&objects, true);
  EXPECT_EQ(Quest(3).progress[0], (SQuestProgress{2, false}));
  Run(&objects, true);
  EXPECT_EQ(Quest(3).progress[0], (SQuestProgress{4, true}));
  // Two updates changed the quest, but it is listed once.
  EXPECT_EQ(quests->GetChangedQuests(), std::vector<SQuestState*>{&Quest(3)});
}

TEST_F(CWorldQuestTest, ATimeLimitOfThreeDaysFromDayTenFailsOnDayThirteen) {
  Quest(2).state = QUEST_ACTIVE;
  // The first update of the active quest fixes day 10 as the start. From then on the days left are
  // 3 - (day - 10): 2 on day 11 and 1 on day 12.
  const std::pair<uint32_t, int32_t> days[] = {{10, 3}, {11, 2}, {12, 1}};
  for (const auto& [day, left] : days) {
    world->seconds = day * 86400 + 600;
    Run();
    EXPECT_EQ(Quest(2).startDay, 10);
    EXPECT_EQ(Quest(2).daysLeft, left);
    EXPECT_EQ(Quest(2).state, QUEST_ACTIVE);
  }
  // The first second of day 13 is 600 seconds short of three full days after the first update. The
  // quest still fails, because calendar days are counted and not hours.
  world->seconds = 13 * 86400;
  Run();
  EXPECT_EQ(Quest(2).state, QUEST_FAILED);
  EXPECT_EQ(Quest(2).daysLeft, 0);
}

TEST_F(CWorldQuestTest, RewardsPayBookUnlockAndMail) {
  CWorldCharacter& a = Hire("Merc A");
  // The trader and join rewards need these two to exist in the world, so they are created first.
  ASSERT_NE(world->CreateCharacter("Tamsin Oake", -1), nullptr);
  ASSERT_NE(world->CreateCharacter("Wenna Harrow", -1), nullptr);
  world->GetFinances().money = 100;
  Quest(2).state = QUEST_ACTIVE;  // unlocking an active quest leaves it active
  world->seconds = 200000;
  Quest(1).state = QUEST_ACTIVE;
  // Set by hand, so no update sees the condition turn true and the solved achievement does not
  // appear among the unlocked ones below.
  Quest(1).met = true;
  quests->CompleteQuest(1, &a);
  // The seven queued rewards are paid in this one update, after which the queue is empty.
  Run();
  EXPECT_TRUE(quests->GetPendingRewards().empty());
  // The starting 100 plus the reward of 5000.
  EXPECT_EQ(world->GetFinances().money, 5100);
  const STransaction& booked = world->GetFinances().GetTransactions().back();
  EXPECT_EQ(booked.type, 16);
  EXPECT_EQ(booked.amount, 5000);
  EXPECT_EQ(booked.text, "Wenna Harrow");
  EXPECT_EQ(Quest(2).state, QUEST_ACTIVE);
  EXPECT_EQ(Quest(3).state, QUEST_ACTIVE);
  // The script says 5 and the network receives 4: achievement numbers are passed on one lower.
  EXPECT_EQ(network.achievements, std::vector<int32_t>{4});
  EXPECT_NE(world->FindCharacter("Wenna Harrow"), nullptr);
  // The check above does not end the test when it fails, so the pointer is tested again before
  // use.
  if (CWorldCharacter* wenna = world->FindCharacter("Wenna Harrow"))
    EXPECT_TRUE(wenna->flags & CHARFLAG_MAY_JOIN);
  EXPECT_EQ(world->FindTrader("Tamsin Oake")->locked, 0);
  const SMail& mail = world->GetMail().GetMails().back();
  EXPECT_EQ(mail.type, 7);
  // The mail carries the world's time at the moment of payment.
  EXPECT_EQ(mail.date, 200000u);
  EXPECT_EQ(mail.text, u"none");
  EXPECT_EQ(mail.value, 1);
  // Without a soldier in a level no money event is posted; an unknown type pays nothing.
  EXPECT_TRUE(EventTypes(a).empty());
  SQuestReward odd;
  odd.type = 9;
  odd.value = 100;
  quests->ApplyReward(network, "Wenna Harrow", odd, *world, nullptr, nullptr);
  EXPECT_EQ(world->GetFinances().money, 5100);
}

TEST_F(CWorldQuestTest, ALockedQuestBecomesAvailableAndSolvedAchievementsUnlockOnMeeting) {
  Quest(1).state = QUEST_COMPLETED;
  // The quest is already completed; this call serves to queue its rewards, and it accepts having
  // no character.
  quests->CompleteQuest(1, nullptr);
  Run();
  EXPECT_EQ(Quest(2).state, QUEST_AVAILABLE);
  // An available quest is found under its giver. Once active and met, it is found under its
  // destination instead.
  EXPECT_EQ(quests->FindQuestForName("Edric Vell"), &Quest(2));
  // The update above paid the achievement reward, which would otherwise mix with the solved
  // achievement checked next.
  network.achievements.clear();
  Quest(1).state = QUEST_ACTIVE;
  CWorldCharacter& a = Hire("Merc A");
  a.inventory.AddItemById(kCharMedikit, false);
  a.inventory.AddItemById(kCharMedikit, false);
  Run();
  // The script's 3 arrives as 2, one lower, like the reward achievement.
  EXPECT_EQ(network.achievements, std::vector<int32_t>{2});
  Run();
  EXPECT_EQ(network.achievements, std::vector<int32_t>{2});  // only when it changes
}

TEST_F(CWorldQuestTest, ItemRewardsDropWhatDoesNotFitAtTheSoldier) {
  CPlayer* soldier = t.Spawn(21, 0, 30, 30);
  CWorldCharacter& c = soldier->GetCharacter();
  // Adds bricks until the inventory refuses one with a negative result, so the backpack is full
  // whatever its size.
  while (c.inventory.AddItemById(kCharBrick, false) >= 0) {
  }
  c.inventory.RemoveItems(kCharBrick, 1);  // one place is left
  // The condition of quest 4 is not met here; CompleteQuest queues the rewards without asking. Of
  // the 3 defusers one fits into the free place and 2 are dropped.
  quests->CompleteQuest(4, &c);
  Run(nullptr, true);
  EXPECT_EQ(c.inventory.CountItem(kCharDefuser), 1);
  // One remark for the item received and one for the drop, even though two stacks went to the
  // ground.
  ASSERT_EQ(c.events.GetEvents().size(), 2u);
  EXPECT_EQ(c.events.GetEvents()[0].type, CWorldQuestManager::kEventItem);
  EXPECT_EQ(c.events.GetEvents()[0].value, kCharDefuser);
  EXPECT_EQ(c.events.GetEvents()[1].type, CWorldQuestManager::kEventDropped);
  std::vector<CCombatItem*> piles;
  t.level->GetCombatItemsOfKind(piles, ITEMKIND_CONTAINER);
  // Both dropped stacks share one pile with two slots.
  ASSERT_EQ(piles.size(), 1u);
  const CContainer& pile = static_cast<CCombatItemContainer*>(piles[0])->GetContainer();
  ASSERT_EQ(pile.GetSlots().size(), 2u);
  EXPECT_EQ(pile.GetSlots().begin()->second.id, kCharDefuser);

  // A count from a savegame is bounded: the backpack is full, and the pile holds at most 10000 stacks.
  SQuestReward huge;
  huge.itemIds[0] = kCharDefuser;
  huge.counts[0] = std::numeric_limits<int32_t>::max();
  // Without a bound, this count would keep the reward creating stacks about two billion times.
  quests->ApplyReward(network, "Odo", huge, *world, soldier, t.level.get());
  EXPECT_EQ(c.inventory.CountItem(kCharDefuser), 1);
  EXPECT_LE(pile.GetSlots().size(), size_t(CContainer::kMaxKeys));
  // Without a soldier nothing is given.
  quests->ApplyReward(network, "Odo", huge, *world, nullptr, t.level.get());

  // Money with a soldier: booked with the destination's name, and the soldier remarks on the amount.
  CWorldCharacter::ClearEvents(c.events);
  SQuestReward money;
  money.type = QUEST_REWARD_MONEY;
  money.value = 750;
  quests->ApplyReward(network, "Odo", money, *world, soldier, t.level.get());
  // The expected balance is read after the payment, so the booking must show the money including
  // the 750.
  EXPECT_EQ(world->GetFinances().GetTransactions().back(),
            (STransaction{16, world->GetFinances().GetLastTime(), 750, world->GetFinances().money, "Odo"}));
  ASSERT_EQ(c.events.GetEvents().size(), 1u);
  EXPECT_EQ(c.events.GetEvents()[0].type, CWorldQuestManager::kEventMoney);
  EXPECT_EQ(c.events.GetEvents()[0].value, 750);
  money.value = 0;  // nothing below 1
  quests->ApplyReward(network, "Odo", money, *world, soldier, t.level.get());
  EXPECT_EQ(c.events.GetEvents().size(), 1u);
}

TEST_F(CWorldQuestTest, MainQuestsAreDoneWhenHandedInOrMet) {
  EXPECT_FALSE(world->AreMainQuestsCompleted());
  Quest(4).met = true;  // reports to Odo: met is not enough
  EXPECT_FALSE(world->AreMainQuestsCompleted());
  // A quest with someone to report to counts from the hand-in on, whatever its met flag says.
  Quest(4).state = QUEST_COMPLETED;
  EXPECT_TRUE(world->AreMainQuestsCompleted());
  // Without anyone to report to, the met flag decides.
  CConfigDatabase other("configs\\");
  other.LoadQuests("Quest(8, \"\")\n{\n MainQuest\n ConditionConquerLocation 9\n}\n");
  // A second world is needed because the quest states come from the database given at
  // construction.
  CWorld second(0, options, other, nullptr, random, network, nullptr);
  EXPECT_FALSE(second.AreMainQuestsCompleted());
  second.GetQuests().FindQuest(8)->met = true;
  EXPECT_TRUE(second.AreMainQuestsCompleted());
  // Without a main quest there is nothing to win.
  CConfigDatabase none("configs\\");
  // This quest lacks the MainQuest flag. An empty set of main quests must not count as all of them
  // completed.
  none.LoadQuests("Quest(8, \"Odo\")\n{\n UnlockedByDefault\n}\n");
  CWorld third(0, options, none, nullptr, random, network, nullptr);
  EXPECT_FALSE(third.AreMainQuestsCompleted());
}

TEST_F(CWorldQuestTest, OwnLocationCountsSidesZeroAndOne) {
  locationDefinition.id = 9;
  locationDefinition.side = 2;
  CWorldObjectLocation& location = world->GetWorldMap().GetLocations().Add(locationDefinition);
  CWorldQuestConditionOwnLocation own(9);
  // Pairs of side and expected count: sides 0 and 1 count as owned, and 2 and 5 do not.
  const std::pair<int32_t, int32_t> sides[] = {{0, 1}, {1, 1}, {2, 0}, {5, 0}};
  for (const auto& [side, count] : sides) {
    location.side = side;
    EXPECT_EQ(own.CountInWorld(*world), count) << side;
  }
  // A location that is not in the world counts as 0 and causes no failure.
  EXPECT_EQ(CWorldQuestConditionOwnLocation(10).CountInWorld(*world), 0);
}

TEST(CQuestRecordTest, RewardAndStateRecordsHaveTheirByteLayout) {
  SQuestReward reward;
  reward.type = 3;
  reward.itemIds[1] = 7;
  reward.counts[1] = 9;
  reward.value = 1000;
  reward.name = "Ab";
  CBaseMemoryStreamOut out;
  WriteQuestReward(out, reward);
  // The bytes are written out in full to fix the order and width of the fields. A round trip alone
  // would not notice a change made to writer and reader together, but such a change would break
  // existing records.
  const std::vector<uint8_t> expected = {1,    3, 0xFF, 0xFF, 0, 0,    0, 0, 7, 0, 9, 0, 0, 0,   0xFF,
                                         0xFF, 0, 0,    0,    0, 0xE8, 3, 0, 0, 2, 0, 0, 0, 'A', 'b'};
  EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), expected);
  SQuestReward read;
  // The reader gets the expected bytes and not the writer's output, so it is checked on its own.
  CBaseMemoryStreamIn in(expected.data(), uint32_t(expected.size()), false, false);
  ASSERT_TRUE(ReadQuestReward(in, read));
  EXPECT_EQ(read, reward);

  CUtlScriptParser p("ConditionItems 1 1\nConditionItems 2 2\n");
  auto def = ParseQuestBody(1, "A", 0, p);
  SQuestState state(*def);
  state.daysLeft = 2;
  state.startDay = 5;
  state.state = 0;
  state.met = true;
  // One entry for each of the two conditions, with different contents so that their order shows.
  state.progress = {{3, true}, {1, false}};
  CBaseMemoryStreamOut stateOut;
  WriteQuestState(stateOut, state);
  const std::vector<uint8_t> stateBytes = {1, 2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 1, 2,
                                           0, 0, 0, 3, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(stateOut.GetBuffer(), stateOut.GetBuffer() + stateOut.GetPosition()),
            stateBytes);
  // A definition with fewer conditions now reads the extra entries and drops them.
  CUtlScriptParser shorter("ConditionItems 1 1\n");
  auto oneCondition = ParseQuestBody(1, "A", 0, shorter);
  SQuestState fewer(*oneCondition);
  CBaseMemoryStreamIn stateIn(stateBytes.data(), uint32_t(stateBytes.size()), false, false);
  ASSERT_TRUE(ReadQuestState(stateIn, fewer));
  // The surplus entry must be consumed as well as dropped, or whatever follows in the stream would
  // be read from the wrong place.
  EXPECT_EQ(stateIn.Remaining(), 0u);
  EXPECT_EQ(fewer.progress, (std::vector<SQuestProgress>{{3, true}}));
  EXPECT_EQ(fewer.startDay, 5);
}

TEST_F(CWorldQuestTest, ManagerRecordRoundTripsReadsPastQuestsItNoLongerHasAndRefusesNewerStates) {
  // The values differ from those a new manager starts with, so each one found after loading must
  // come from the record.
  Quest(2).state = QUEST_ACTIVE;
  Quest(2).startDay = 4;
  Quest(2).daysLeft = 1;
  Quest(2).progress[0] = {1, false};
  Quest(3).changed = true;
  // Queues the seven rewards of quest 1, so that the record holds pending rewards too.
  quests->CompleteQuest(1, world->FindCharacter("Merc A"));
  CWorldCommunication mail(0, network);
  ExpectRoundTripAndCuts(*quests,
                         [&] { return std::make_unique<CWorldQuestManager>(database.GetQuests(), mail); });
  const std::vector<uint8_t> saved = SaveRecord(*quests);

  // Each stored field reaches the loaded state.
  CWorldQuestManager loaded(database.GetQuests(), mail);
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  ASSERT_TRUE(ReadObject(in, loaded));
  const SQuestState& two = *loaded.FindQuest(2);
  EXPECT_EQ(two.state, QUEST_ACTIVE);
  EXPECT_EQ(two.startDay, 4);
  EXPECT_EQ(two.daysLeft, 1);
  EXPECT_EQ(two.progress[0], (SQuestProgress{1, false}));
  EXPECT_TRUE(loaded.FindQuest(3)->changed);
  ASSERT_EQ(loaded.GetPendingRewards().size(), quests->GetPendingRewards().size());
  EXPECT_EQ(loaded.GetPendingRewards()[6].reward.name, "Tamsin Oake");

  // Quests without quest 2: its state record carries its own length and is read past; the rest loads.
  CConfigDatabase fewer("configs\\");
  // Quests 1, 3 and 4 keep their ids but have no conditions or rewards, so their saved progress
  // entries have nowhere to go either.
  fewer.LoadQuests("Quest(1, \"Wenna Harrow\") { }\nQuest(3, \"Wenna Harrow\") { }\nQuest(4, \"Odo\") { }\n");
  CWorldQuestManager older(fewer.GetQuests(), mail);
  CBaseMemoryStreamIn again(saved.data(), uint32_t(saved.size()), false, false);
  EXPECT_TRUE(ReadObject(again, older));
  EXPECT_TRUE(again.IsEnd());
  EXPECT_TRUE(older.FindQuest(3)->changed);
  // The pending rewards survive although quest 1 no longer defines any, since each is stored in
  // full in the record.
  EXPECT_EQ(older.GetPendingRewards().size(), quests->GetPendingRewards().size());

  // A state or a reward of a newer layout is refused. The states: id, version, 4 + 4 + 1 + 1 + 1 bytes, a
  // count and 5 bytes per entry; then the rewards' count and each reward's quest and player ids.
  size_t at = 10;
  uint32_t states = 0;
  // The count lies at offset 6, behind the four bytes of the tag and two of the version. It is
  // copied out because that offset is not aligned for a 32-bit read.
  std::memcpy(&states, &saved[6], 4);
  for (uint32_t i = 0; i < states; ++i) {
    uint32_t entries = 0;
    std::memcpy(&entries, &saved[at + 16], 4);
    // A state takes 20 bytes plus 5 for each entry. The four quests have one condition each, so
    // the states end at 10 + 4 * 25 = 110.
    at += 20 + size_t(entries) * 5;
  }
  // Skips the rewards' count and the first reward's two ids to reach its version byte: 110 + 12 =
  // 122.
  const size_t rewardVersion = at + 4 + 8;
  ASSERT_LT(rewardVersion, saved.size());
  // Offset 14 is the version of the first state: the states begin at 10 with a four-byte id.
  for (const size_t versionAt : {size_t(14), rewardVersion}) {
    std::vector<uint8_t> newer = saved;
    // Makes sure that the computed offset really holds a version of 1. A wrong offset would change
    // some other field and could fail for another reason.
    ASSERT_EQ(newer[versionAt], 1) << versionAt;
    newer[versionAt] = 2;
    CWorldQuestManager reader(database.GetQuests(), mail);
    CBaseMemoryStreamIn newerIn(newer.data(), uint32_t(newer.size()), false, false);
    EXPECT_FALSE(ReadObject(newerIn, reader)) << versionAt;
  }

  // Counts beyond the bytes left fail.
  std::vector<uint8_t> bad = saved;
  // These four bytes are the number of states, which becomes far larger than the record could
  // hold.
  for (size_t i = 6; i < 10; ++i) bad[i] = 0xFF;
  CWorldQuestManager counted(database.GetQuests(), mail);
  CBaseMemoryStreamIn badIn(bad.data(), uint32_t(bad.size()), false, false);
  // Either a refusal or a failed stream is accepted here; what must not happen is a load that
  // reports success on an intact stream.
  EXPECT_FALSE(ReadObject(badIn, counted) && !badIn.HasFailed());
}
