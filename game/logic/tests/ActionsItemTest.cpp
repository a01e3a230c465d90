// Containers and activators reached at their access points, on a scene with real mesh and crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CPlayerActionAccessContainer.h"
#include "game/logic/tactical/CPlayerActionDisarm.h"
#include "game/logic/tactical/CPlayerActionDyingFallLadder.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerActionTriggerRemote.h"
#include "game/logic/tactical/CPlayerActionUseActivator.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// An item of the kind with one access point and the point it faces.
class CActionsTestItem : public CCombatItem {
 public:
  // The access point lies at the item's own position, so at is where a soldier walks to and facing
  // is what it should look at from there.
  CActionsTestItem(CCombat& level, int32_t kind, const CMatVector3& at, const CMatVector3& facing)
      : CCombatItem(level, kind, at, nullptr, -1, -1, 0.0f, 0.0f), m_point{at, facing} {}
  // Adds to the list and leaves what is already in it alone.
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override { out.push_back(m_point); }

 private:
  CCombatItemAccessPoint m_point;
};

// A mine of a side with a difficulty.
class actionsItemTest : public ::testing::Test {
 protected:
  // Adding the item to the level is what lets an action find it by the id it is given.
  CCombatItem* Item(int32_t kind, const CMatVector3& at, const CMatVector3& facing) {
    auto* item = new CActionsTestItem(*scene.t.level, kind, at, facing);
    scene.t.level->AddCombatItem(item);
    return item;
  }
  // Counts the steps still waiting in front of the action, so the answer shrinks as they are
  // finished. The comparison adds 1 for a match and 0 otherwise.
  int Steps(const CPlayerAction& a, int32_t type) const {
    int n = 0;
    for (const CPlayerAction* s : a.GetPreSteps()) n += s->GetType() == type;
    return n;
  }
  CMovementScene scene;
};

// The first container faces its own access point, which gives no direction to turn to and no
// height, so the soldier only crouches. The second faces a point 5 along x and 10 up: that needs a
// turn, and being more than 8 above it needs no crouch.
TEST_F(actionsItemTest, AContainerIsReachedWithATurnOnlyWhenItFacesAway) {
  CPlayer* p = scene.t.Spawn(1, 0, 20, 20);
  scene.Listen(*p, "1");
  CCombatItem* low = Item(ITEMKIND_CONTAINER, CMatVector3(40, 0, 20), CMatVector3(40, 0, 20));
  CCombatItem* high = Item(ITEMKIND_CONTAINER, CMatVector3(40, 0, 40), CMatVector3(45, 10, 40));
  auto* a = new CPlayerActionAccessContainer(*scene.t.level, *p, low->GetId());
  p->SetAction(a);
  scene.Frame();
  // The steps are read after a single frame, while they are planned but not yet walked.
  EXPECT_EQ(Steps(*a, ACTION_ROTATE_TO), 0);
  EXPECT_EQ(Steps(*a, ACTION_CHANGE_STANCE), 1);  // a facing point not 8 above: crouch
  scene.RunUntilIdle(*p, 2000);
  scene.Frames(20);
  EXPECT_EQ(scene.Count("1:OnCharacterEvent(21)"), 1);
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(40, 0, 20)), 1.6f);
  // The crouch is undone at the end: the soldier stands again without a further order.
  EXPECT_EQ(p->GetStance(), STANCE_UPRIGHT);

  auto* b = new CPlayerActionAccessContainer(*scene.t.level, *p, high->GetId());
  p->SetAction(b);
  scene.Frame();
  EXPECT_EQ(Steps(*b, ACTION_ROTATE_TO), 1);
  EXPECT_EQ(Steps(*b, ACTION_CHANGE_STANCE), 0);
  // Not a container: refused.
  CCombatItem* lever = Item(ITEMKIND_ACTIVATOR, CMatVector3(40, 0, 60), CMatVector3(40, 0, 65));
  p->SetAction(new CPlayerActionAccessContainer(*scene.t.level, *p, lever->GetId()));
  scene.Frame();
  EXPECT_EQ(p->GetAction(), nullptr);
}

TEST_F(actionsItemTest, DisarmingPaysForEnemyMinesAndGivesTheMineItem) {
  Logic::BK::SItemData mineItem;
  mineItem.itemKind = 2;
  mineItem.subType = 0;
  scene.t.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t{150}, 0, mineItem), 500);
  CPlayer* p = scene.t.Spawn(1, 0, 20, 20);
  scene.Listen(*p, "1");
  CWorldCharacter& c = p->GetCharacter();
  // Full skill and a mine of difficulty 0 keep the reward comparison about the side alone.
  c.values[CHARVAL_EXPLOSIVES] = 100;
  c.values[CHARVAL_WISDOM] = 100;
  c.inventory.AddItemById(LogicTest::kCharDefuser, true);
  c.inventory.GetSlotStack(SLOT_ITEM, 0).charges = 20;
  // Side 0 is the soldier's own and pays nothing; side 2 is an enemy and pays 100. Both mines lie
  // at the same place, so the first must be gone before the second is laid.
  for (int32_t side : {0, 2}) {
    // The level's own mine of item 150, whose requirement 0 makes it difficulty 0.
    CCombatItem* mine = CCombatItemMine::Create(*scene.t.level, side, 9, 150, CMatVector3(40, 0, 20));
    // The id is kept because the mine leaves the level when it is disarmed, and after that only
    // the id can be asked for.
    const int32_t id = mine->GetId();
    auto* disarm = new CPlayerActionDisarm(*scene.t.level, *p, id);
    p->SetAction(disarm);
    int frames = 0;
    while (p->GetAction() == disarm && !disarm->IsDone() && frames++ < 5000) scene.Frame();
    EXPECT_EQ(scene.t.level->GetCombatItem(id), nullptr) << side;
    EXPECT_EQ(disarm->GetReward(), side == 0 ? 0 : 100);
    scene.RunUntilIdle(*p, 600);
  }
  // One mine item comes from each side, so the soldier's own mine is handed over too, even though
  // it earns no reward.
  EXPECT_EQ(c.inventory.CountItem(150), 2);
  EXPECT_EQ(c.statistics.Get(26), 2);
  // A third of a second for the last event to come out of the queue.
  scene.Frames(20);
  EXPECT_EQ(scene.Count("1:OnCharacterEvent(" + std::to_string(CHAREVENT_DISARM_DONE) + ")"), 2);
}

TEST_F(actionsItemTest, TheRemoteFailsWithoutChargesAndSetsOffThoseStillThere) {
  CPlayer* p = scene.t.Spawn(1, 0, 20, 20);
  // With nothing planted and no detonator held, the order ends on its first frame.
  p->SetAction(new CPlayerActionTriggerRemote(*scene.t.level, *p));
  scene.Frame();
  EXPECT_EQ(p->GetAction(), nullptr);
  CCombatItem* a = Item(ITEMKIND_EXPLOSIVES_SPOT, CMatVector3(40, 0, 20), CMatVector3(40, 0, 25));
  CCombatItem* b = Item(ITEMKIND_EXPLOSIVES_SPOT, CMatVector3(40, 0, 40), CMatVector3(40, 0, 45));
  // 999 belongs to no item in the level. It stands for a charge that has gone since it was
  // planted, and it must not keep the other two from going off.
  p->GetPlantedCharges() = {a->GetId(), b->GetId(), 999};
  p->GetCharacter().inventory.AddItemById(LogicTest::kCharDefuser, true);  // stands in for the detonator
  p->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges = 2;
  p->SetAction(new CPlayerActionTriggerRemote(*scene.t.level, *p));
  scene.RunUntilIdle(*p, 600);
  EXPECT_EQ(a->GetState(), 5);
  EXPECT_EQ(b->GetState(), 5);
  // One press uses one charge of the detonator, whatever the number of explosives: 2 becomes 1 for
  // two spots.
  EXPECT_EQ(p->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges, 1);
}

TEST_F(actionsItemTest, AnActivatorIsUsedOnTheFirstUpdateAfterArrival) {
  CPlayer* p = scene.t.Spawn(7, 0, 20, 20);
  CCombatItem* lever = Item(ITEMKIND_ACTIVATOR, CMatVector3(50, 0, 20), CMatVector3(50, 12, 25));
  auto* a = new CPlayerActionUseActivator(*scene.t.level, *p, lever->GetId());
  p->SetAction(a);
  scene.Frame();
  // If there were no walk, the loop below would be skipped and would prove nothing.
  ASSERT_FALSE(a->GetPreSteps().empty());
  int frames = 0;
  while (!a->GetPreSteps().empty() && frames++ < 2000) {
    scene.Frame();
    // Still 0 even on the frame that finishes the last step. The lever moves on the next one, so
    // arriving and using it never share an update.
    EXPECT_EQ(lever->GetState(), 0);
  }
  scene.Frame();
  EXPECT_EQ(lever->GetState(), 4);
  scene.Frames(2);
  EXPECT_EQ(p->GetAction(), nullptr);
}

}  // namespace

namespace {

TEST(actionsLadderTest, TheDyingFallPushesOffFallsLandsAndLies) {
  CMovementScene scene;
  CPlayer* p = scene.t.Spawn(1, 0, 50, 50);
  scene.Listen(*p, "1");
  p->SetHeading(0.0f);
  p->SetTargetHeading(0.0f);
  ASSERT_NE(p->GetAgent(), nullptr);
  // Off the mesh and 30 up, the soldier has a real drop ahead; landing is later checked as a
  // height below 1.
  p->GetAgent()->SetOffMesh(true);
  p->GetAgent()->SetPosition(CMatVector3(50, 30, 50));
  scene.Frame();
  p->GetCharacter().values[Logic::BK::CHARVAL_AGILITY] = 10;  // a slow soldier
  auto* fall = new Logic::BK::CPlayerActionDyingFallLadder(*scene.t.level, *p);
  // With heading 0 the push is along negative x, backwards off the ladder, and there is no
  // vertical speed yet.
  EXPECT_FLOAT_EQ(fall->GetVelocity().x, -20.0f);
  EXPECT_FLOAT_EQ(fall->GetVelocity().y, 0.0f);
  p->SetAction(fall);
  scene.Frame();
  EXPECT_EQ(p->GetStance(), STANCE_LYING);
  // The body has turned by half a circle. The absolute value is taken because pi and -pi are the
  // same direction.
  EXPECT_NEAR(std::fabs(p->GetHeading()), 3.14159265f, 1e-4f);
  // One step of 1/60 s at 80 gives a fall speed of 80 / 60 = 1.33.
  EXPECT_NEAR(fall->GetVelocity().y, -80.0f * LogicTest::kMovementStep, 1e-4f);
  // The sideways speed keeps a share of 0.12 per second, so a single step takes it from 20 to
  // about 19.3.
  EXPECT_NEAR(fall->GetVelocity().x, -20.0f * std::pow(0.12f, LogicTest::kMovementStep), 1e-3f);
  // Starts at 1 for the frame already run above. A drop of 30 at 80 takes about 0.87 s, or 52
  // frames, far inside the limit of 600.
  int frames = 1;
  while (fall->GetPhase() == 0 && frames++ < 600) scene.Frame();
  ASSERT_EQ(fall->GetPhase(), 1);
  CMatVector3 at;
  EXPECT_LT(p->GetAgent()->GetPosition(at).y, 1.0f);
  int landed = 0, lying = 0;
  while (p->GetAction() == fall && landed + lying < 600) {
    (fall->GetPhase() == 1 ? landed : lying)++;
    scene.Frame();
  }
  // 0.9 s and 2.4 s of the action's time, which runs at the action speed.
  const float speed = Logic::BK::GetActionSpeed(*p);
  // The low agility must really slow the action down. At a speed near 1 the checks below could not
  // tell the action's time from real time.
  ASSERT_LT(speed, 0.8f);
  // At a speed of 0.5, for example, 0.9 s of action time would last 0.9 / 0.5 x 60 = 108 frames
  // and 2.4 s would last 288. Two frames of slack cover the edges of the phases.
  EXPECT_NEAR(landed, 0.9f / speed / LogicTest::kMovementStep, 2);
  EXPECT_NEAR(lying, 2.4f / speed / LogicTest::kMovementStep, 2);
  // Each phase is reported once, when it begins, and not again on every frame it lasts.
  EXPECT_EQ(scene.Count("1:OnDyingFallLadder(0)"), 1);
  EXPECT_EQ(scene.Count("1:OnDyingFallLadder(1)"), 1);
  EXPECT_EQ(scene.Count("1:OnDyingFallLadder(2)"), 1);
}

}  // namespace
