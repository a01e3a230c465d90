// Smoke plumes and their emissions, gas, mines and explosives spots.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemEmission.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CCombatItemSmokePlume.h"
#include "game/logic/tactical/CPlayerActionDisarm.h"
#include "game/logic/tests/ItemsScene.h"

namespace {

using namespace Logic::BK;
using LogicTest::CItemsScene;
using Plume = CCombatItemSmokePlume;

// Returns size_t so that results compare with unsigned literals such as 1u without sign warnings.
// The kind must match exactly: gas clouds have a kind of their own, ITEMKIND_EMISSION_GAS, and are
// not smoke emissions.
size_t ItemsCount(CCombat& level, int32_t kind) {
  std::vector<CCombatItem*> out;
  level.GetCombatItemsOfKind(out, kind);
  return out.size();
}

// Checks the spread worked out at creation first, then the timed release of emissions. Each cell
// holds the length of its shortest path from the centre, with straight, edge-diagonal and
// corner-diagonal steps of 1, 1.4142 and 1.7321, and the number of steps as its generation.
TEST(itemsSmokeTest, APlumeInTheOpenFillsThePathsOfUpToThreeCells) {
  CItemsScene s;
  Plume* plume = Plume::Create(*s.level, 0, 1, -1, CMatVector3(100, 40, 50));
  EXPECT_EQ(Plume::CellIndex(0, 0, 0), Plume::kCentreCell);
  struct Case {
    int x, y, z;
    float distance;
    int32_t generation;
  };
  // The cell (-1,2,0) takes one diagonal and one straight step, 1.4142 + 1 = 2.4142, so its
  // generation is 2. The cell (2,2,1) would need 1.7321 + 1.4142 = 3.1463, which is over the limit
  // of 3, so both of its values stay -1.
  const Case cases[] = {{0, 0, 0, 0.0f, 0},   {1, 0, 0, 1.0f, 1},    {1, 1, 1, 1.7321f, 1},
                        {3, 0, 0, 3.0f, 3},   {2, 2, 0, 2.8284f, 2}, {-1, 2, 0, 2.4142f, 2},
                        {2, 2, 2, -1.0f, -1}, {2, 2, 1, -1.0f, -1},  {3, 1, 0, -1.0f, -1}};
  for (const Case& c : cases) {
    const Plume::CCell& cell = plume->GetCell(Plume::CellIndex(c.x, c.y, c.z));
    EXPECT_NEAR(cell.distance, c.distance, 1e-3f) << c.x << c.y << c.z;
    EXPECT_EQ(cell.generation, c.generation) << c.x << c.y << c.z;
  }
  // The expected total is counted from the cells themselves. A distance of 0 belongs to the
  // centre, so reached means >= 0 and not > 0.
  int reached = 0;
  for (int i = 0; i < Plume::kCellCount; ++i) reached += plume->GetCell(i).distance >= 0.0f;

  // rings 0..3 a second apart, then the plume goes after 10 s and its emissions stay
  const int32_t id = plume->GetId();
  s.level->Update(0.1f);
  EXPECT_EQ(ItemsCount(*s.level, ITEMKIND_EMISSION), 1u);
  // This makes 1.05 s in all but only 0.95 s since the first ring came out, so the second ring is
  // not due yet.
  s.level->Update(0.95f);
  EXPECT_EQ(ItemsCount(*s.level, ITEMKIND_EMISSION), 1u);
  s.level->Update(0.1f);
  // The centre plus its 26 neighbours, all of generation 1 in the open, gives 27.
  EXPECT_EQ(ItemsCount(*s.level, ITEMKIND_EMISSION), 27u);
  // Steps of 1.01 s each pass one ring boundary despite rounding. Three of them bring the clock to
  // 4.18 s, past the last ring.
  s.Run(3, 1.01f);
  EXPECT_EQ(ItemsCount(*s.level, ITEMKIND_EMISSION), static_cast<size_t>(reached));
  s.Run(7, 1.01f);
  // Now at 11.25 s. The plume is looked up by its id because the pointer must not be used once the
  // level has dropped it.
  EXPECT_EQ(s.level->GetCombatItem(id), nullptr);
  EXPECT_EQ(ItemsCount(*s.level, ITEMKIND_EMISSION), static_cast<size_t>(reached));
}

TEST(itemsSmokeTest, SmokeLastsTwentyNineSecondsAndGasTen) {
  CItemsScene s;
  for (int32_t type : {0, 1}) {
    CCombatItemEmission* e = CCombatItemEmission::Create(*s.level, type, 2, -1, CMatVector3(10, 2, 10), 8.0f);
    // The count starts at 1 to include the update that returns false. Smoke survives 116 updates,
    // 116 * 0.25 = 29 s, and ends on the 117th; gas survives 40, which is 10 s, and ends on the
    // 41st.
    int updates = 1;
    while (e->Update(0.25f)) ++updates;
    EXPECT_EQ(updates, type == 0 ? 117 : 41) << type;
  }
}

TEST(itemsSmokeTest, AWallStopsTheSpread) {
  CItemsScene s;
  s.Wall(CMatVector3(104, 40, 50), CMatVector3(0.5f, 40, 40), 0);
  Plume* plume = Plume::Create(*s.level, 1, 1, -1, CMatVector3(100, 40, 50));
  // A path moves at most one cell along x per step, so with the whole plane x = 1 unreached
  // nothing can arrive at x = 3 either. All 49 cells of both planes are checked, which also rules
  // out a way around the wall.
  for (int y = -3; y <= 3; ++y)
    for (int z = -3; z <= 3; ++z) {
      EXPECT_LT(plume->GetCell(Plume::CellIndex(1, y, z)).distance, 0.0f);
      EXPECT_LT(plume->GetCell(Plume::CellIndex(3, y, z)).distance, 0.0f);
    }
  EXPECT_FLOAT_EQ(plume->GetCell(Plume::CellIndex(-1, 0, 0)).distance, 1.0f);
}

TEST(itemsSmokeTest, GasHitsEveryHalfSecondAndLastsTenSeconds) {
  CItemsScene s;
  CPlayer* p = s.Soldier(1, 0, 100, 50);
  s.level->Update(0.0f);
  CCombatItemEmission* gas = CCombatItemEmission::Create(*s.level, 1, 2, -1, CMatVector3(100, 2, 50), 8.0f);
  EXPECT_EQ(gas->GetKind(), ITEMKIND_EMISSION_GAS);
  // A step of 0.125 is exact in binary, so the timer sums have no rounding error and the update of
  // each hit is predictable.
  gas->Update(0.125f);  // the gas timer starts at 0 and must fall below it first
  EXPECT_FLOAT_EQ(p->GetCharacter().gasExposure, 0.0f);
  gas->Update(0.125f);
  EXPECT_FLOAT_EQ(p->GetCharacter().gasExposure, 3.0f);
  // Set back to zero so that the next 3.0 proves one new hit and not a sum. The five updates that
  // follow add nothing and the sixth hits.
  p->GetCharacter().gasExposure = 0.0f;
  for (int i = 0; i < 5; ++i) gas->Update(0.125f);
  EXPECT_FLOAT_EQ(p->GetCharacter().gasExposure, 0.0f);
  gas->Update(0.125f);
  EXPECT_FLOAT_EQ(p->GetCharacter().gasExposure, 3.0f);
}

TEST(itemsMineTest, DifficultyFromTheItem) {
  CItemsScene s;
  // The requirement of -5 leads to a difficulty of -2: a negative result is passed on, not raised
  // to zero.
  SItemData weak;
  weak.itemKind = 2;
  weak.requirement = -5;
  s.world.Add(std::make_unique<CItemDescription>(int16_t(150), 0, weak), 100);
  struct Case {
    int32_t item;
    int32_t expected;
  };
  // Id 999, which this test does not register, and a fragmentation grenade both give the fallback
  // of 100.
  for (const Case& c :
       {Case{LogicTest::kItemsMine, 60}, Case{150, -2}, Case{999, 100}, Case{LogicTest::kItemsFrag, 100}})
    EXPECT_EQ(CCombatItemMine::Create(*s.level, 1, -1, c.item, CMatVector3(10, 0, 10))->GetDifficulty(),
              c.expected)
        << c.item;
}

// The mine belongs to side 0 and owner 1. It stays unarmed while a soldier of its own side stands
// 10 units away, arms once he is removed, spares a hostile who is disarming it, and blows for
// another hostile who is not.
TEST(itemsMineTest, ArmsAmongNoneOfItsSideAndBlowsForASecondHostile) {
  CItemsScene s;
  s.Wall(CMatVector3(100, -1, 50), CMatVector3(100, 1, 50), 0);
  s.Soldier(1, 0, 100, 40);
  CCombatItemMine* mine =
      CCombatItemMine::Create(*s.level, 0, 1, LogicTest::kItemsMine, CMatVector3(100, 3, 50));
  // Created at height 3, the mine is put down on the slab, and its blast below appears 3 units
  // above this resting height.
  EXPECT_NEAR(mine->GetPosition().y, 1.0f, 1e-3f);
  const int32_t id = mine->GetId();
  s.Run(3, 0.1f);
  EXPECT_FALSE(mine->IsArmed());
  s.level->RemovePlayer(1);  // its side has left
  s.Run(1, 0.1f);
  EXPECT_TRUE(mine->IsArmed());
  // a hostile disarming it does not set it off
  CPlayer* sapper = s.Soldier(2, 2, 95, 50);
  // Able to disarm it: the skill and a defusing kit with charges.
  CWorldCharacter& skills = sapper->GetCharacter();
  skills.values[CHARVAL_EXPLOSIVES] = 100;
  skills.values[CHARVAL_WISDOM] = 100;
  skills.inventory.AddItemById(LogicTest::kCharDefuser, true);
  skills.inventory.GetSlotStack(SLOT_ITEM, 0).charges = 20;
  sapper->SetAction(new CPlayerActionDisarm(*s.level, *sapper, id));
  // Updates of 0 s run the level's logic without time passing, so the disarming gains no progress
  // from them.
  s.level->Update(0.0f);
  s.level->Update(0.0f);
  ASSERT_NE(s.level->GetCombatItem(id), nullptr);
  CPlayer* walker = s.Soldier(3, 2, 110, 50);
  s.level->Update(0.0f);
  s.level->Update(0.0f);
  // The sapper is still at his work, so one disarming hostile does not protect the mine from the
  // next.
  EXPECT_EQ(s.level->GetCombatItem(id), nullptr);
  EXPECT_EQ(walker->GetCharacter().statistics.Get(14), 1);
  std::vector<CCombatItem*> blasts;
  s.level->GetCombatItemsOfKind(blasts, ITEMKIND_EXPLOSION);
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(static_cast<CCombatItemExplosion*>(blasts[0])->GetExplosionKind(), EXPLOSION_MINE);
  EXPECT_NEAR(blasts[0]->GetPosition().y, 4.0f, 1e-3f);
  // The blast keeps the owner's id although player 1 has already left the level.
  EXPECT_EQ(blasts[0]->GetOwnerId(), 1);
}

// The scene is declared before the marker and is therefore built first. The spots get only a raw
// pointer to the marker, so the fixture has to keep it alive while they are in use.
struct CSpotFixture {
  CSpotFixture() : marker(LogicTest::ItemsMarker(31, CMatVector3(100, 0, 45), CMatVector3(5, 10, 1))) {}
  CItemsScene s;
  std::unique_ptr<Logic::CObject> marker;
  // The ground point below the spots, where the tests read the navigation flags.
  CMatVector3 under{105, 0, 46};
};

// Mode 1 is the timed one. Planting sets flag 16 aside: that is already there from creation, and
// blowing clears both bits of the mask 24, 8 and 16.
TEST(itemsSpotTest, ATimedChargeBlowsThreeSecondsAfterPlanting) {
  CSpotFixture f;
  CPlayer* planter = f.s.Soldier(1, 0, 100, 20);
  CCombatItemExplosivesSpot* spot =
      CCombatItemExplosivesSpot::Create(*f.s.level, CMatVector3(105, 5, 46), 4, f.marker.get());
  EXPECT_EQ(f.s.FlagsAt(f.under) & 16, 16);
  EXPECT_EQ(spot->GetLinkedId(), 4);
  const int32_t id = spot->GetId();
  spot->SetMode(1);
  spot->SetState(SPOT_PLANTED, planter->GetId());
  EXPECT_EQ(spot->GetPlanterId(), 1);
  f.s.Run(30, 0.1f);  // the timer is 0 or just above: not yet
  EXPECT_EQ(spot->GetState(), SPOT_PLANTED);
  // Cleared so that entries 0 and 1 are the first calls of the explosion. Their order matters: the
  // item change is reported before the state event.
  f.s.trace.clear();
  f.s.Run(2, 0.1f);
  EXPECT_EQ(spot->GetState(), SPOT_BLOWN);
  const std::string tag = "(" + std::to_string(id);
  EXPECT_EQ(f.s.trace[0], "level:OnCombatItemChanged" + tag + ",4,5)");
  EXPECT_EQ(f.s.trace[1], "level:OnCombatItemStateEvent" + tag + ",0,3)");
  EXPECT_EQ(f.s.FlagsAt(f.under) & 24, 0);
  EXPECT_EQ(planter->GetCharacter().statistics.Get(41), 1);
  std::vector<CCombatItem*> blasts;
  f.s.level->GetCombatItemsOfKind(blasts, ITEMKIND_EXPLOSION);
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(static_cast<CCombatItemExplosion*>(blasts[0])->GetExplosionKind(), EXPLOSION_CHARGE);
  EXPECT_EQ(static_cast<CCombatItemExplosion*>(blasts[0])->GetDamage(), 120);
  // A blown spot stays in the level until the next update, so its state could still be read
  // through the pointer above.
  f.s.Run(1, 0.1f);
  EXPECT_EQ(f.s.level->GetCombatItem(id), nullptr);
}

TEST(itemsSpotTest, OneOfAWallsPairTakesItsOwnTurn) {
  CSpotFixture f;
  // A quarter turn about y changes rows 0 and 2 only; row 1 keeps its default.
  CMatMatrix33 turned;
  turned.row[0] = CMatVector3(0, 0, 1);
  turned.row[2] = CMatVector3(-1, 0, 0);
  auto* spot = new CCombatItemExplosivesSpot(*f.s.level, CMatVector3(105, 5, 46), turned, f.marker.get(), 8);
  // The constructor is used directly here to pass a rotation and pair number, so the spot has to
  // be added to the level by hand.
  f.s.level->AddCombatItem(spot);
  EXPECT_EQ(spot->GetPairNumber(), 8);
  EXPECT_EQ(spot->GetLinkedId(), 8);
  EXPECT_EQ(spot->GetRotation().row[0], CMatVector3(0, 0, 1));
  EXPECT_EQ(f.s.FlagsAt(f.under) & 16, 16);
}

TEST(itemsSpotTest, WithoutItsChargeTheSpotStillGoesAndOnlyPlantedSpotsBlow) {
  CSpotFixture f;
  CCombatItemExplosivesSpot* spot =
      CCombatItemExplosivesSpot::Create(*f.s.level, CMatVector3(105, 5, 46), 4, f.marker.get());
  // Blowing is accepted only from the planted state; from any earlier one the call leaves the spot
  // in place.
  spot->SetState(SPOT_BLOWN, -1);
  EXPECT_EQ(spot->GetState(), SPOT_IN_PLACE);
  spot->SetMode(3);  // no charge of that sub type
  spot->SetState(SPOT_PLANTED, -1);
  f.s.Run(5, 1.0f);
  EXPECT_EQ(spot->GetState(), SPOT_PLANTED);  // not timed: waits for the trigger
  // With no matching charge the state still changes, but no explosion item is made.
  spot->SetState(SPOT_BLOWN, -1);
  EXPECT_EQ(spot->GetState(), SPOT_BLOWN);
  EXPECT_EQ(ItemsCount(*f.s.level, ITEMKIND_EXPLOSION), 0u);
  const int32_t id = spot->GetId();
  f.s.Run(1, 0.1f);
  EXPECT_EQ(f.s.level->GetCombatItem(id), nullptr);
}

}  // namespace
