// Headless on the sample harbour: a mercenary throws a fragmentation grenade between two garrison soldiers,
// then a charge on a wall of the quay goes off as timed.
#include <gtest/gtest.h>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CPlayerActionThrowGrenade.h"
#include "game/logic/tactical/Trajectory.h"
#include "game/logic/tests/ItemsScene.h"
#include "game/logic/tests/TacticalHarbour.h"

namespace {

using namespace Logic::BK;

// Plays two scenes in one level built from the sample harbour's navigation mesh, a thrown grenade
// and then a timed charge. Both halves step physics and then the level by 1/60 s, and read the
// outcome from soldier health, the thrower's statistics, item ids and mesh flags. The thrower also
// plants the charge, so its counters carry over from the first half.
TEST(itemsHarbourTest, AGrenadeBetweenTwoEnemiesAndATimedChargeOnTheWall) {
  CNavBuild build;
  CNavBuildSettings settings;
  ASSERT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  LogicTest::CItemsScene s(build, settings);
  s.Wall(CMatVector3(150, -0.5f, 100), CMatVector3(150, 0.5f, 100), 0);  // the quay as ground
  s.world.definition.values[CHARVAL_EXPLOSIVES] = 100;
  CPlayer* thrower = s.Soldier(1, 0, 30, 60);
  CPlayer* a = s.Soldier(2, 2, 100, 56);
  CPlayer* b = s.Soldier(3, 2, 100, 64);
  // Little against the grenade's 60 damage over a radius of 30: falling evenly to a tenth at the
  // edge, it still deals 12 about 26 units out.
  for (CPlayer* p : {a, b}) p->GetCharacter().health = 12.0f;
  thrower->GetCharacter().inventory.SetSlot(CItemStack{LogicTest::kItemsFrag, 1, 0, 1}, SLOT_ITEM, 0);
  const CMatVector3 between(100, 0, 60);
  CPlayerPose pose = LogicTest::CShootingScene::PoseToward(*thrower, between);
  thrower->SetAction(new CPlayerActionThrowGrenade(*s.level, *thrower, thrower->GetPosition(), between,
                                                   FindThrowAngle(pose, between)));
  const float dt = 1.0f / 60.0f;
  // Ends at the second kill; the cap of 600 steps, or 10 seconds, lets a missed throw fail the
  // checks below.
  for (int i = 0; i < 600 && thrower->GetCharacter().statistics.Get(11) < 2; ++i) {
    s.physics->Simulate(dt);
    s.level->Update(dt);
  }
  EXPECT_LT(a->GetCharacter().health, 1.0f);
  EXPECT_LT(b->GetCharacter().health, 1.0f);
  EXPECT_EQ(thrower->GetCharacter().statistics.Get(11), 2);
  EXPECT_EQ(thrower->GetCharacter().statistics.Get(38), 2);

  // a wall with a door it shares a link with; the planter arms it as a timed charge
  auto wall = LogicTest::ItemsMarker(40, CMatVector3(60, 0, 80), CMatVector3(5, 10, 1));
  auto door = LogicTest::ItemsMarker(41, CMatVector3(60, 0, 90), CMatVector3(5, 10, 1));
  wall->m_idLists[1] = {500};
  door->m_idLists[1] = {500};
  const CMatVector3 under(65, 0, 81);
  ASSERT_NE(s.FlagsAt(under), 0xffff);
  CCombatItemDoor* linked = CCombatItemDoor::Create(*s.level, DOOR_HINGED, door.get(), 3, false, -1, 0);
  // Door and spot are gone after the blast, so only their ids are used from there on.
  const int32_t doorId = linked->GetId();
  CCombatItemExplosivesSpot* spot =
      CCombatItemExplosivesSpot::Create(*s.level, CMatVector3(65, 5, 81), 3, wall.get());
  const int32_t spotId = spot->GetId();
  // The door has no lock and stands at z 90, so this bit at z 81 is the spot's.
  EXPECT_EQ(s.FlagsAt(under) & 16, 16);
  spot->SetMode(1);
  spot->SetState(SPOT_PLANTED, thrower->GetId());
  // 240 steps give the charge 4 seconds.
  for (int i = 0; i < 240; ++i) {
    s.physics->Simulate(dt);
    s.level->Update(dt);
  }
  EXPECT_EQ(s.level->GetCombatItem(spotId), nullptr);
  EXPECT_EQ(s.level->GetCombatItem(doorId), nullptr);
  // 24 is 8 and 16 together, the bits of a closed and of a barred polygon.
  EXPECT_EQ(s.FlagsAt(under) & 24, 0);
  EXPECT_EQ(thrower->GetCharacter().statistics.Get(41), 1);
}

}  // namespace
