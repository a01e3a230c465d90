// Mines and charges planted by soldiers walking a real mesh and crowd.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionPlantExplosives.h"
#include "game/logic/tactical/CPlayerActionPlantMine.h"
#include "game/logic/tests/ItemsScene.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Plants mines and charges with one soldier and checks what is left in the level, in his inventory
// and in the script calls. Sapper puts the item in his hand, Spot makes a place for a charge, and
// Run plays a planting action to its end. Events then counts what the soldier was told, over the
// whole test and not per run.
class actionsPlantTest : public ::testing::Test {
 protected:
  // The items must be in the world before a sapper is given one by its id.
  actionsPlantTest() { LogicTest::AddCombatTestItems(scene.t.world); }
  // A sapper whose chances are 100 for every requirement used here.
  CPlayer* Sapper(int16_t held, int16_t charges) {
    CPlayer* p = scene.t.Spawn(1, 0, 20, 20);
    scene.Listen(*p, "1");
    CWorldCharacter& c = p->GetCharacter();
    c.values[CHARVAL_EXPLOSIVES] = 100;
    c.values[CHARVAL_DEXTERITY] = 100;
    c.inventory.AddItemById(held, true);
    // Set on the stack just put in hand; it is the number of times he can plant.
    c.inventory.GetSlotStack(SLOT_ITEM, 0).charges = charges;
    return p;
  }
  CCombatItemExplosivesSpot* Spot(float x, int32_t group) {
    // The fixture owns the markers, since Create gets a plain pointer. Each one is allocated on
    // its own, so its address holds when the vector grows.
    markers.push_back(LogicTest::ItemsMarker(31, CMatVector3(x, 0, 45), CMatVector3(5, 10, 1)));
    return CCombatItemExplosivesSpot::Create(*scene.t.level, CMatVector3(x + 5, 5, 46), group,
                                             markers.back().get());
  }
  // Matches soldier 1 only, the id every sapper gets.
  int Events(int type) const { return scene.Count("1:OnCharacterEvent(" + std::to_string(type) + ")"); }
  void Run(CPlayer& p, CPlayerAction* a) {
    p.SetAction(a);
    scene.RunUntilIdle(p, 6000);
    // Half a second more, so that what follows the end of the action has happened before the
    // checks.
    scene.Frames(30);
  }

  CMovementScene scene;
  std::vector<std::unique_ptr<Logic::CObject>> markers;
};

TEST_F(actionsPlantTest, APlantedMineLiesAtThePointAndTheTeamKnowsIt) {
  CPlayer* p = Sapper(LogicTest::kItemsMine, 1);
  ASSERT_NE(p->GetPerception(), nullptr);
  // The point is 20 from where he stands, so he has to walk there first.
  Run(*p, new CPlayerActionPlantMine(*scene.t.level, *p, CMatVector3(40, 0, 20)));
  std::vector<CCombatItem*> mines;
  scene.t.level->GetCombatItemsOfKind(mines, ITEMKIND_MINE);
  ASSERT_EQ(mines.size(), 1u);
  EXPECT_LT(LogicTest::HorizontalDistance(mines[0]->GetPosition(), CMatVector3(40, 0, 20)), 0.1f);
  EXPECT_EQ(mines[0]->GetOwnerSide(), 0);
  // The planter's perception noticed it; the player's side took it over from there.
  EXPECT_TRUE(scene.t.level->GetHumanKnowledge().KnowsItem(mines[0]->GetId()));
  // He stops beside the point and need not stand on it.
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(40, 0, 20)), 6.0f);
  // The only charge is used up, which leaves his hands empty for the second order below.
  EXPECT_EQ(p->GetCharacter().inventory.CountItem(LogicTest::kItemsMine), 0);
  EXPECT_EQ(p->GetCharacter().statistics.Get(28), 1);
  EXPECT_EQ(Events(CHAREVENT_PLANT_MINE_DONE), 1);
  EXPECT_EQ(Events(CHAREVENT_ACTION_SUCCESS), 1);
  EXPECT_EQ(Events(CHAREVENT_PLANT_MINE_STOPPED), 0);  // nothing broken off
  EXPECT_EQ(scene.Count("1:OnDisarm(6.17)"), 1);
  // Empty hands: unable at once.
  Run(*p, new CPlayerActionPlantMine(*scene.t.level, *p, CMatVector3(60, 0, 20)));
  EXPECT_EQ(Events(CHAREVENT_ACTION_UNABLE), 1);
}

TEST_F(actionsPlantTest, TwoRemoteChargesShareOneDetonatorAndATimedOneBlows) {
  CCombatItemExplosivesSpot* a = Spot(60, 1);
  CCombatItemExplosivesSpot* b = Spot(100, 2);
  CCombatItemExplosivesSpot* c = Spot(140, 3);
  // Two charges, one for each of the first two spots.
  CPlayer* p = Sapper(LogicTest::kItemsRemote, 2);
  for (CCombatItemExplosivesSpot* spot : {a, b})
    Run(*p, new CPlayerActionPlantExplosives(*scene.t.level, *p, spot->GetId(), 2));
  EXPECT_EQ(a->GetState(), SPOT_PLANTED);
  EXPECT_EQ(b->GetState(), SPOT_PLANTED);
  EXPECT_EQ(a->GetMode(), 2);
  EXPECT_EQ(a->GetPlanterId(), p->GetId());
  // Listed in the order of planting.
  EXPECT_EQ(p->GetPlantedCharges(), (std::vector<int32_t>{a->GetId(), b->GetId()}));
  const CWorldCharacterInventory& inventory = p->GetCharacter().inventory;
  int detonators = 0, charges = 0;
  // Counts the stacks of detonators and adds up their charges: the second planting must raise the
  // first detonator's charges to 2 and not add another detonator.
  for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place) {
    const CItemStack& s = inventory.GetSlotStack(SLOT_BACKPACK, place);
    if (s.id == LogicTest::kItemsDetonator) ++detonators, charges += s.charges;
  }
  EXPECT_EQ(detonators, 1);
  EXPECT_EQ(charges, 2);
  EXPECT_EQ(p->GetCharacter().statistics.Get(30), 2);
  EXPECT_EQ(scene.Count("1:OnPlantExplosives(5.33,2)"), 2);
  EXPECT_EQ(Events(CHAREVENT_PLANT_CHARGE_DONE), 2);
  EXPECT_EQ(Events(CHAREVENT_PLANT_CHARGE_STOPPED), 0);
  // An armed spot is not planted on again.
  p->GetCharacter().inventory.AddItemById(LogicTest::kItemsTimed, true);
  // This single charge must outlast the refused planting on the armed spot, because the third spot
  // is planted with it.
  p->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges = 1;
  Run(*p, new CPlayerActionPlantExplosives(*scene.t.level, *p, a->GetId(), 1));
  EXPECT_EQ(a->GetMode(), 2);
  // Kept because the spot may be gone after the blast; from then on it is looked up by id and c is
  // not read.
  const int32_t id = c->GetId();
  Run(*p, new CPlayerActionPlantExplosives(*scene.t.level, *p, id, 1));
  ASSERT_NE(scene.t.level->GetCombatItem(id), nullptr);
  EXPECT_EQ(c->GetState(), SPOT_PLANTED);
  EXPECT_EQ(p->GetPlantedCharges().size(), 2u);  // a timed charge is not the remote's
  // Three seconds at 60 frames each and ten frames over, on top of the 30 that Run has added.
  scene.Frames(60 * 3 + 10);
  CCombatItem* blown = scene.t.level->GetCombatItem(id);
  // Either outcome counts as blown: the item removed or left in its blown state.
  EXPECT_TRUE(!blown || blown->GetState() == SPOT_BLOWN);
}

}  // namespace

// Something else in hand is no mine or charge: nothing is planted, however good the soldier's chance with
// the right item would be.
TEST_F(actionsPlantTest, OnlyAMineIsPlantedAsAMineAndOnlyAChargeAsACharge) {
  // One row per wrong pairing of item and action.
  struct Row {
    const char* what;
    int16_t held;
    bool mine;  // else a charge at a spot
  } const rows[] = {
      {"a charge as a mine", LogicTest::kItemsTimed, true},
      {"a grenade as a mine", LogicTest::kItemsFrag, true},
      {"a mine as a charge", LogicTest::kItemsMine, false},
      {"a grenade as a charge", LogicTest::kItemsFrag, false},
  };
  CPlayer* p = Sapper(LogicTest::kItemsFrag, 1);
  CWorldCharacterInventory& inventory = p->GetCharacter().inventory;
  float x = 20;
  for (const Row& row : rows) {
    // Only the id changes. The place in hand and the one charge stay, so the kind of item is the
    // only difference between rows.
    inventory.GetSlotStack(SLOT_ITEM, 0).id = row.held;
    // Makes sure the refusal is not the one for empty hands.
    ASSERT_NE(inventory.GetEquippedItem(), nullptr) << row.what;
    // The count runs on through all rows, so each compares with its own start.
    const int unable = Events(CHAREVENT_ACTION_UNABLE);
    if (row.mine) {
      Run(*p, new CPlayerActionPlantMine(*scene.t.level, *p, CMatVector3(40, 0, 20)));
    } else {
      // A new spot for each row, at x 50 and then 80.
      CCombatItemExplosivesSpot* spot = Spot(x += 30, 1);
      Run(*p, new CPlayerActionPlantExplosives(*scene.t.level, *p, spot->GetId(), 1));
      EXPECT_EQ(spot->GetState(), SPOT_IN_PLACE) << row.what;
    }
    std::vector<CCombatItem*> mines;
    scene.t.level->GetCombatItemsOfKind(mines, ITEMKIND_MINE);
    EXPECT_TRUE(mines.empty()) << row.what;
    // The refused item is not used up.
    EXPECT_EQ(inventory.CountItem(row.held), 1) << row.what;
    EXPECT_EQ(Events(CHAREVENT_ACTION_UNABLE), unable + 1) << row.what;
  }
}
