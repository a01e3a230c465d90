// The sector inventory: slots over a sector's containers and piles or a level's containers, pending takes,
// put-backs, drops, the usable flag and the pick-up of shop deliveries.
#include "game/logic/strategic/CSectorInventory.h"

#include <gtest/gtest.h>

#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

// One bit per item kind, tested as 1 << kind; 0x7F sets bits 0 to 6.
constexpr int32_t kAllKinds = 0x7F;

// The merc's map position decides which sector Init picks, so a test calls MoveTo before opening
// its view. Harbour spans x 0 to 100 and Pit x 100 to 200: (50, 50) falls in the first, (150, 50)
// in the second and (500, 500) in neither.
class CSectorInventoryTest : public ::testing::Test {
 protected:
  CSectorInventoryTest() {
    database.LoadCharacters("Character(\"Merc A\", 0)\n{\n  Gender 0\n}\n");
    database.LoadSectors(R"(
Sector(1, Harbour, "harbour")
{
  Area 0 0 100 100
  Container 12345 { }
  Container 7 { 10 1, 20 2 }
}
Sector(2, Pit, "pit")
{
  Area 100 0 100 100
  Container 3 { 30 1 }
}
)");
    world = std::make_unique<CWorld>(0, options, database, nullptr, random, network, nullptr);
    merc = world->FindCharacter("Merc A");
    int32_t squad = 0;
    world->HireCharacter(*merc, squad);
    MoveTo(50, 50);
    // Both sectors are expanded before a view opens, because the tests read their containers and
    // slots.
    for (int32_t id : {1, 2}) world->GetWorldMap().GetSectorSetting(id)->ExpandContents(database);
  }

  // The lookup is dereferenced unchecked, so the merc must be hired before the first call.
  void MoveTo(float x, float y) { world->GetTroops().FindPlayerObject("Merc A")->position = {x, y}; }
  CWorldMapSetting& Harbour() { return *world->GetWorldMap().GetSectorSetting(1); }

  // Order matters here: database binds to this member, and world is declared after the options,
  // random source and network it is built with, so it is destroyed before them.
  CTacticalTestLevel t;
  CConfigDatabase& database = t.world.database;
  CGameOptions options;
  CBaseRandom random{3};
  CRecordingNetwork network;
  std::unique_ptr<CWorld> world;
  CWorldCharacter* merc = nullptr;
  CLocationDefinition pitDefinition;
};

}  // namespace

TEST_F(CSectorInventoryTest, MaskZeroShowsNothingAndOpeningPicksUpTheDeliveries) {
  world->GetFinances().deliveredItems = {{kCharRounds, 10, 0, 0}, {kCharRifle, 1, 100, 0}};
  CSectorInventory view(&database);
  view.Init(*merc, world.get(), nullptr);
  EXPECT_EQ(view.GetSetting(), &Harbour());
  EXPECT_TRUE(view.IsUsable());
  EXPECT_TRUE(view.GetSlots().empty());
  EXPECT_EQ(view.GetHighestSlot(), 0);
  EXPECT_TRUE(world->GetFinances().deliveredItems.empty());
  // The mask hides stacks from the view only; the deliveries still reach the container, in their
  // listed order.
  EXPECT_EQ(Harbour().containers.at(12345).items,
            (std::vector<CItemStack>{{kCharRounds, 10, 0, 0}, {kCharRifle, 1, 100, 0}}));
  view.kindMask = 1 << ITEM_KIND_WEAPON;
  view.Refresh();
  ASSERT_EQ(view.GetSlots().size(), 2u);  // the delivered rifle and the one in container 7
  view.kindMask = kAllKinds;
  view.Refresh();
  // Two stacks from container 7 and two delivered ones fill slots 0 to 3.
  EXPECT_EQ(view.GetHighestSlot(), 3);
  EXPECT_EQ(view.GetSlots().at(0), (CSectorInventory::SEntry{{kCharRifle, 1, 100, 0}, 1, 7}));
  EXPECT_EQ(view.FindSlotOfStack({kCharRounds, 10, 0, 0}), 2);  // container 7 comes first
  // The count is part of the match, so 11 rounds do not find the stack of 10.
  EXPECT_EQ(view.FindSlotOfStack({kCharRounds, 11, 0, 0}), -1);
}

TEST_F(CSectorInventoryTest, AStackTakenAndPutBackChangesNothing) {
  CSectorInventory view(&database);
  view.kindMask = kAllKinds;
  view.Init(*merc, world.get(), nullptr);
  const auto containers = Harbour().containers;
  ASSERT_EQ(view.GetSlots().size(), 2u);
  const CSectorInventory::SEntry first = view.GetSlots().at(0);
  CItemStack taken;
  ASSERT_TRUE(view.TakeStack(taken, 0));
  // The slot is already empty, so a second take fails instead of queuing twice.
  EXPECT_FALSE(view.TakeStack(taken, 0));
  EXPECT_EQ(view.GetStack(0), nullptr);
  // Slot 5 differs from the slot taken from, yet the entry keeps its container 7 origin and the
  // queue empties.
  view.PutStack(5, first.stack);
  EXPECT_EQ(view.GetSlots().at(5), first);
  EXPECT_TRUE(view.GetPending().empty());
  EXPECT_EQ(Harbour().containers, containers);
  EXPECT_TRUE(Harbour().piles.empty());
}

TEST_F(CSectorInventoryTest, TwoTakesAndADifferentPutApplyTheFirstTakeBeforeTheDrop) {
  CSectorInventory view(&database);
  view.kindMask = kAllKinds;
  view.Init(*merc, world.get(), nullptr);
  CItemStack a, b;
  ASSERT_TRUE(view.TakeStack(a, 0));
  ASSERT_TRUE(view.TakeStack(b, 1));
  const CItemStack vest{kCharVest, 1, 100, 0};
  view.PutStack(0, vest);
  EXPECT_EQ(Harbour().containers.at(7).items, std::vector<CItemStack>{b});  // a is gone, b still pending
  ASSERT_EQ(Harbour().piles.size(), 1u);
  EXPECT_EQ(Harbour().piles[0].items, std::vector<CItemStack>{vest});
  EXPECT_FLOAT_EQ(Harbour().piles[0].position.x, 50.0f);
  EXPECT_FLOAT_EQ(Harbour().piles[0].position.z, 50.0f);
  // The entry's last two values name the source: 1 with a container id, 2 with a pile index, and 0
  // with an item id in a level.
  EXPECT_EQ(view.GetSlots().at(0), (CSectorInventory::SEntry{vest, 2, 0}));
  ASSERT_EQ(view.GetPending().size(), 1u);
  // Taking the vest from its pile empties the pile, which then goes.
  CItemStack again;
  ASSERT_TRUE(view.TakeStack(again, 0));
  // Two takes are queued, the second container stack and then the vest, so two commits are needed.
  // The emptied container stays, unlike the pile.
  view.CommitFirstPending();
  view.CommitFirstPending();
  EXPECT_TRUE(Harbour().containers.at(7).items.empty());
  EXPECT_TRUE(Harbour().piles.empty());
  view.CommitFirstPending();  // nothing left
}

TEST_F(CSectorInventoryTest, ASectorWithALocationOfSideTwoIsSeenButNotUsable) {
  pitDefinition.id = 4;
  pitDefinition.sectorId = 2;
  CWorldObjectLocation& pit = world->GetWorldMap().GetLocations().Add(pitDefinition);
  MoveTo(150, 50);
  // Side 3 is refused as well as side 2, while 0, 1 and 5 are accepted. The slot count stays at
  // one throughout, so side affects use and not visibility.
  const std::pair<int32_t, bool> sides[] = {{2, false}, {0, true}, {1, true}, {5, true}, {3, false}};
  for (const auto& [side, usable] : sides) {
    pit.side = side;
    // A fresh view per side makes Init judge the changed location anew.
    CSectorInventory view(&database);
    view.kindMask = kAllKinds;
    view.Init(*merc, world.get(), nullptr);
    EXPECT_EQ(view.IsUsable(), usable) << side;
    EXPECT_EQ(view.GetSlots().size(), 1u) << side;
  }
  // Off every sector nothing is chosen.
  MoveTo(500, 500);
  CSectorInventory outside(&database);
  outside.kindMask = kAllKinds;
  outside.Init(*merc, world.get(), nullptr);
  EXPECT_EQ(outside.GetSetting(), nullptr);
  EXPECT_FALSE(outside.IsUsable());
}

TEST_F(CSectorInventoryTest, InALevelTheViewUsesTheLevelsContainersAndDropsThere) {
  CPlayer* soldier = t.Spawn(1, 0, 20, 20);
  const CItemStack rifle{kCharRifle, 1, 100, 0}, cap{kCharCap, 1, 100, 0};
  CCombatItemContainer* chest = t.level->DropItemsAt(CMatVector3(60, 0, 60), false, true, {rifle, cap});
  ASSERT_NE(chest, nullptr);
  CSectorInventory view(&database);
  view.kindMask = kAllKinds;
  view.Init(soldier->GetCharacter(), world.get(), t.level.get());
  EXPECT_EQ(view.GetLevel(), t.level.get());
  EXPECT_EQ(view.GetSetting(), nullptr);
  EXPECT_EQ(view.IsUsable(), t.level->IsPeaceful());
  ASSERT_EQ(view.GetSlots().size(), 2u);
  EXPECT_EQ(view.GetSlots().at(0), (CSectorInventory::SEntry{rifle, 0, chest->GetId()}));
  CItemStack a, b;
  ASSERT_TRUE(view.TakeStack(a, 0));
  ASSERT_TRUE(view.TakeStack(b, 1));
  view.PutStack(1, b);  // back, untouched
  // The chest still holds both stacks: the cap's take was cancelled and the rifle's is only
  // queued.
  EXPECT_EQ(chest->GetContainer().GetSlots().size(), 2u);
  const CItemStack vest{kCharVest, 1, 100, 0};
  view.PutStack(0, vest);
  EXPECT_EQ(chest->GetContainer().CountStacksOf(kCharRifle), 0);  // the rifle's take came first
  const CSectorInventory::SEntry& dropped = view.GetSlots().at(0);
  EXPECT_EQ(dropped.stack, vest);
  EXPECT_NE(dropped.object, chest->GetId());  // a new pile at the soldier, away from the chest
  // A null lookup stays null through the cast, so the assertion below still catches it.
  auto* pile = static_cast<CCombatItemContainer*>(t.level->GetCombatItem(dropped.object));
  ASSERT_NE(pile, nullptr);
  EXPECT_EQ(pile->GetContainer().CountStacksOf(kCharVest), 1);
}
