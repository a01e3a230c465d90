// The combat item base and the items the level places: doors, containers, ladders and activators.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/strategic/CItemStack.h"
#include "game/logic/tactical/CCombatItemActivator.h"
#include "game/logic/tactical/CCombatItemBulletImpact.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tests/ItemsScene.h"

namespace {

using namespace Logic::BK;
using LogicTest::CItemsScene;

// Checks what placed items share, then the rules of doors, containers, ladders and activators,
// each test in a fresh scene. Most items are made by a static Create that enters them in the
// level; the transition test builds bare doors instead, as it only queries them. Items are driven
// by SetState, by their own Update or by the scene's Run, and are judged by their getters, the
// mesh flags under them and the trace that the level's listener fills. The trace is cleared just
// before the call under test, so that what creation reported does not count.
TEST(itemsBaseTest, IdsPoseAimPointAndNoise) {
  CItemsScene s;
  auto* a = CCombatItemBulletImpact::Create(*s.level, 1, -1, false, CMatVector3(10, 2, 10), 0,
                                            CMatVector3(0, 1, 0));
  auto* b = CCombatItemBulletImpact::Create(*s.level, 1, -1, false, CMatVector3(20, 2, 10), 0,
                                            CMatVector3(0, 1, 0));
  EXPECT_EQ(b->GetId(), a->GetId() + 1);
  // kind 0 has no template: no body, its own pose, the aim point 1.5 above
  a->Update(0.0f);
  EXPECT_TRUE(a->IsSpawned());
  EXPECT_EQ(a->GetBody(), nullptr);
  EXPECT_EQ(a->GetPose().translation, CMatVector3(10, 2, 10));
  EXPECT_EQ(a->GetAimPoint(), CMatVector3(10, 3.5f, 10));

  // The input becomes the level on the next update, even one of zero length. It then falls evenly
  // by 10 a second: 10, 5, 0. Halving each time would leave 2.5 at the end.
  b->noiseInput = 10.0f;
  b->Update(0.0f);
  EXPECT_FLOAT_EQ(b->noiseLevel, 10.0f);
  b->Update(0.5f);
  EXPECT_FLOAT_EQ(b->noiseLevel, 5.0f);
  b->Update(0.5f);
  EXPECT_FLOAT_EQ(b->noiseLevel, 0.0f);
}

TEST(itemsBaseTest, SetStateToTheSameStateTellsNobody) {
  CItemsScene s;
  auto* a = CCombatItemBulletImpact::Create(*s.level, 1, -1, false, CMatVector3(10, 2, 10), 0, CMatVector3());
  s.trace.clear();
  // The impact is already in state 0, so the call must return before it reports anything.
  a->SetState(0, 0);
  EXPECT_TRUE(s.trace.empty());
  a->SetState(3, 0);
  // The event carries the item id, the old state and the new one, and a real change reports
  // exactly once.
  EXPECT_EQ(s.trace,
            (std::vector<std::string>{"level:OnCombatItemChanged(" + std::to_string(a->GetId()) + ",0,3)"}));
}

TEST(itemsBaseTest, CamouflagedItemsNeverSpawn) {
  CItemsScene s;
  auto* pile = CCombatItemContainer::Create(*s.level, CMatVector3(30, 0, 30), nullptr, 1, -1, false, 0);
  auto* mine = CCombatItemMine::Create(*s.level, 1, -1, LogicTest::kItemsMine, CMatVector3(60, 0, 30));
  EXPECT_FLOAT_EQ(pile->GetCamouflage(), 0.1f);
  EXPECT_FLOAT_EQ(mine->GetCamouflage(), 0.5f);
  // An impact spawns on its first update, so three updates are enough to show that these two are
  // held back.
  s.Run(3, 0.1f);
  EXPECT_FALSE(pile->IsSpawned());
  EXPECT_FALSE(mine->IsSpawned());
}

TEST(itemsBaseTest, SurroundingsAreSampledFromThreeUpStartingAlongZ) {
  CItemsScene s;
  // walls 20 along +Z and 30 along +X of the item, whose rays run 3 above it
  s.Wall(CMatVector3(50, 5, 71), CMatVector3(40, 5, 1), 0);
  s.Wall(CMatVector3(81, 5, 50), CMatVector3(1, 5, 10), 0);
  // Its top is at y 2 while the rays run at y 3, so directions 3 to 5 pass over it.
  s.Wall(CMatVector3(50, 1, 30), CMatVector3(40, 1, 1), 0);  // below the rays: never hit
  auto* a = CCombatItemBulletImpact::Create(*s.level, 1, -1, false, CMatVector3(50, 0, 50), 0, CMatVector3());
  // Eight directions in steps of 45 degrees: 0 is +Z, 2 is +X, and 1 and 7 are the diagonals on
  // either side of +Z.
  float out[8];
  a->SampleSurroundings(100.0f, out);
  EXPECT_NEAR(out[0], 20.0f, 1e-3f);
  EXPECT_NEAR(out[2], 30.0f, 1e-3f);
  // The diagonal meets the plane z 70 at x 70, still on the wall that spans x 10 to 90, so the
  // distance is 20 times the root of 2, about 28.3.
  EXPECT_NEAR(out[1], 20.0f * std::sqrt(2.0f), 1e-2f);
  EXPECT_NEAR(out[7], 20.0f * std::sqrt(2.0f), 1e-2f);
  // A ray that hits nothing reports the range passed in, not zero or a negative mark.
  for (int i : {3, 4, 5, 6}) EXPECT_FLOAT_EQ(out[i], 100.0f) << i;
}

// A door marker over the floor; its footprint covers the mesh under (105, 0, 46).
struct CDoorFixture {
  // The corner plus twice the half extents gives a footprint of x 100 to 110 and z 45 to 47, with
  // its middle at (105, 46).
  CDoorFixture() : marker(LogicTest::ItemsMarker(77, CMatVector3(100, 0, 45), CMatVector3(5, 10, 1))) {}
  CItemsScene s;
  std::unique_ptr<Logic::CObject> marker;
  CMatVector3 under{105, 0, 46};
};

TEST(itemsDoorTest, MovementTimesOffsetsAndTheMeshFlags) {
  struct Case {
    int32_t type;
    float duration;
  };
  for (const Case& c : {Case{DOOR_HINGED, 0.4f}, Case{DOOR_SLIDING, 0.7f}, Case{DOOR_DOUBLE, 0.5f}}) {
    CDoorFixture f;
    CCombatItemDoor* door = CCombatItemDoor::Create(*f.s.level, c.type, f.marker.get(), 3, false, -1, 0);
    EXPECT_EQ(door->GetState(), DOOR_CLOSED);
    f.s.trace.clear();
    // A request does not jump to the wanted state: the door goes to DOOR_MOVING, and its Update
    // completes the change once the time has run out.
    door->SetState(DOOR_OPEN, 0);
    EXPECT_EQ(door->GetState(), DOOR_MOVING);
    EXPECT_FLOAT_EQ(door->GetMovementLeft(), c.duration);
    const std::string id = std::to_string(door->GetId());
    EXPECT_TRUE(f.s.Traced("level:OnCombatItemStateEvent(" + id + ",2,4)"));
    // a request while moving is ignored, but still unheard of
    f.s.trace.clear();
    door->SetState(DOOR_CLOSED, 0);
    EXPECT_EQ(door->GetState(), DOOR_MOVING);
    EXPECT_TRUE(f.s.trace.empty());
    // For the hinged door this is 0.35 of 0.4 s, leaving 0.05; the next step of 0.1 carries it
    // past the end.
    door->Update(c.duration - 0.05f);
    EXPECT_EQ(door->GetState(), DOOR_MOVING);
    door->Update(0.1f);
    EXPECT_EQ(door->GetState(), DOOR_OPEN) << c.type;
    // Bit 8 marks the polygon as shut. It is gone once the door has opened and must be back after
    // closing, or paths would run through a closed door.
    EXPECT_EQ(f.s.FlagsAt(f.under) & 8, 0);
    door->SetState(DOOR_CLOSED, 0);
    EXPECT_FLOAT_EQ(door->GetMovementLeft(), c.duration);
    door->Update(c.duration + 0.01f);
    EXPECT_EQ(door->GetState(), DOOR_CLOSED);
    EXPECT_EQ(f.s.FlagsAt(f.under) & 8, 8);
  }
}

TEST(itemsDoorTest, TransitionRecords) {
  CDoorFixture f;
  CDoorTransition t;
  // Built directly rather than through Create: GetTransition fills the record from the door's
  // type, its marker and the two states, without moving the door.
  CCombatItemDoor sliding(*f.s.level, f.marker.get(), 1, DOOR_SLIDING);
  sliding.GetTransition(t, DOOR_CLOSED, DOOR_MOVING, 0);
  // 20 is the marker's full height, twice its half extent of 10; closing gives the same offset
  // with the opposite sign.
  EXPECT_EQ(t.offset, CMatVector3(0, 20, 0));
  EXPECT_FLOAT_EQ(t.targetOpenness, 1.0f);
  sliding.GetTransition(t, DOOR_OPEN, DOOR_MOVING, 0);
  EXPECT_EQ(t.offset, CMatVector3(0, -20, 0));
  EXPECT_FLOAT_EQ(t.targetOpenness, 0.0f);
  CCombatItemDoor hinged(*f.s.level, f.marker.get(), 1, DOOR_HINGED);
  hinged.GetTransition(t, DOOR_CLOSED, DOOR_MOVING, 0);
  // A hinged door makes a quarter turn, pi / 2 about the up axis, and does not shift.
  EXPECT_FLOAT_EQ(t.rotation[1], 1.5707964f);
  EXPECT_EQ(t.offset, CMatVector3());
  // a double door of one part or none: |x| = 2w - 1; of two parts w - 1
  CCombatItemDoor single(*f.s.level, f.marker.get(), 1, DOOR_DOUBLE);
  single.GetTransition(t, DOOR_CLOSED, DOOR_MOVING, 0);
  // With w the half width of 5, a lone part moves 2 * 5 - 1 = 9.
  EXPECT_FLOAT_EQ(t.offset.x, -9.0f);
  // Two ids in list 0 make it a door of two parts. The list is filled before the door is built
  // from the marker, and the last argument of GetTransition then picks the part by id.
  f.marker->m_idLists[0] = {5, 6};
  CCombatItemDoor pair(*f.s.level, f.marker.get(), 1, DOOR_DOUBLE);
  pair.UpdateFromBodies({0.0f, 0.0f});
  pair.GetTransition(t, DOOR_OPEN, DOOR_MOVING, 5);
  // Each of two parts covers half the opening, so it moves only 5 - 1 = 4.
  EXPECT_FLOAT_EQ(t.offset.x, 4.0f);
  // other pairs of states and unknown types: no movement
  pair.GetTransition(t, DOOR_MOVING, DOOR_OPEN, 5);
  // The record is reused from the call before, so the zero has to be written by GetTransition; a
  // caller can take it to mean that there is no movement.
  EXPECT_FLOAT_EQ(t.duration, 0.0f);
  CCombatItemDoor odd(*f.s.level, f.marker.get(), 1, 7);
  odd.GetTransition(t, DOOR_CLOSED, DOOR_MOVING, 0);
  EXPECT_FLOAT_EQ(t.duration, 0.0f);
}

TEST(itemsDoorTest, AnyLockFromLevelZeroMarksTheMeshLocked) {
  CDoorFixture f;
  CCombatItemDoor* door = CCombatItemDoor::Create(*f.s.level, DOOR_HINGED, f.marker.get(), 3, false, 0, 0);
  EXPECT_EQ(door->GetDifficulty(), 0);
  EXPECT_EQ(f.s.FlagsAt(f.under) & 16, 16);
  // -1 is the value for no lock; testing the difficulty for being above zero would wrongly treat
  // level 0 the same way.
  door->SetDifficulty(-1);
  EXPECT_EQ(f.s.FlagsAt(f.under) & 16, 0);
  // a lock of level 0 is still a lock: the mesh must keep soldiers who cannot open it out
  door->SetDifficulty(0);
  EXPECT_EQ(f.s.FlagsAt(f.under) & 16, 16);
}

TEST(itemsDoorTest, AccessPointsLieTenEitherSide) {
  CDoorFixture f;
  CCombatItemDoor* door = CCombatItemDoor::Create(*f.s.level, DOOR_HINGED, f.marker.get(), 3, false, -1, 0);
  std::vector<CCombatItemAccessPoint> points;
  door->GetAccessPoints(points);
  ASSERT_EQ(points.size(), 2u);
  // Both points face the middle of the footprint, which is half a width and half a depth in from
  // the marker's corner.
  const CMatVector3 middle(105, 0, 46);
  for (const CCombatItemAccessPoint& p : points) {
    EXPECT_EQ(p.facing, middle);
    EXPECT_NEAR(std::fabs(p.position.z - 46.0f), 10.0f, 0.5f);
    EXPECT_NEAR(p.position.x, 105.0f, 0.5f);
  }
  // The side with the smaller z comes first: about z 36, then about z 56.
  EXPECT_LT(points[0].position.z, points[1].position.z);
}

TEST(itemsContainerTest, APileGoesAfterItIsEmptiedAChestTurnsEmptyAndFull) {
  CItemsScene s;
  CCombatItemContainer* pile =
      CCombatItemContainer::Create(*s.level, CMatVector3(40, 3, 40), nullptr, 0, -1, false, 4);
  EXPECT_NEAR(pile->GetPosition().y, 0.0f, 0.5f);  // dropped to the floor
  // Filled before the first update, so that the check after it shows a stocked pile being kept.
  pile->GetContainer().AddStack(CItemStack{LogicTest::kCharMedikit, 1, 0, 3}, true);
  // Kept because the pile is removed further down and its pointer must not be used after that.
  const int32_t pileId = pile->GetId();
  s.Run(1, 0.1f);
  ASSERT_NE(s.level->GetCombatItem(pileId), nullptr);
  // Assigning a fresh container empties the pile without any call that tells the item; it has to
  // notice in its own update.
  pile->GetContainer() = CContainer(0, s.level->GetConfigDatabase());
  s.Run(1, 0.1f);
  EXPECT_EQ(s.level->GetCombatItem(pileId), nullptr);

  CCombatItemContainer* chest =
      CCombatItemContainer::Create(*s.level, CMatVector3(60, 0, 40), nullptr, 1, 5, false, 2);
  EXPECT_EQ(chest->GetLinkedId(), 5);
  chest->GetContainer().AddStack(CItemStack{LogicTest::kCharMedikit, 1, 0, 3}, true);
  s.Run(1, 0.1f);
  // State 4 stands for a chest with contents and 2 for an empty one. The update derives them from
  // the container, and unlike a pile the chest stays in the level.
  EXPECT_EQ(chest->GetState(), 4);
  chest->GetContainer() = CContainer(1, s.level->GetConfigDatabase());
  s.Run(2, 0.1f);
  EXPECT_EQ(chest->GetState(), 2);
  EXPECT_NE(s.level->GetCombatItem(chest->GetId()), nullptr);
}

TEST(itemsLadderTest, ClimbersAreCountedFromTheBottomPoint) {
  // Populated at the centre of its box, the ladder still measures its climbers from the bottom.
  CItemsScene s;
  auto marker = LogicTest::ItemsMarker(9, CMatVector3(50, 0, 50), CMatVector3(2, 20, 1), 0.0f);
  // The position passed in is the box centre, 20 above the lower point.
  CCombatItemLadder* ladder = CCombatItemLadder::Create(*s.level, CMatVector3(52, 20, 51), marker.get(),
                                                        CMatVector3(50, 0, 48), CMatVector3(50, 40, 52));
  EXPECT_EQ(ladder->GetPosition(), CMatVector3(52, 20, 51));
  CPlayer* first = s.Soldier(1, 0, 50, 40);
  CPlayer* second = s.Soldier(2, 0, 50, 42);
  ASSERT_TRUE(ladder->Enter(first->GetId(), true));
  // No climbing action runs here, so the soldier is lifted by hand.
  const_cast<CMatVector3&>(first->GetPosition()).y = 12.5f;
  ladder->Update(0.1f);
  ASSERT_EQ(ladder->GetClimbers().size(), 1u);
  // Measured from the lower point at y 0; from the centre at y 20 it would be -7.5 and the next
  // soldier would be refused.
  EXPECT_FLOAT_EQ(ladder->GetClimbers().front().position, 12.5f);
  EXPECT_TRUE(ladder->Enter(second->GetId(), true)) << "12.5 up is past the spacing of 12";
}

TEST(itemsLadderTest, ClimbersKeepTheirDistanceAndDirection) {
  CItemsScene s;
  auto marker = LogicTest::ItemsMarker(9, CMatVector3(50, 0, 50), CMatVector3(2, 20, 1), 3.0f);
  // The two end points are given top first on purpose: the ladder sorts them by height.
  CCombatItemLadder* ladder =
      CCombatItemLadder::Create(*s.level, marker.get(), CMatVector3(50, 40, 52), CMatVector3(50, 0, 48));
  EXPECT_EQ(ladder->GetLowerPoint(), CMatVector3(50, 0, 48));
  EXPECT_EQ(ladder->GetUpperPoint(), CMatVector3(50, 40, 52));
  // Only the height counts. The points are also 4 apart in z, and the straight distance between
  // them would be about 40.2.
  EXPECT_FLOAT_EQ(ladder->GetLength(), 40.0f);
  const float yaw = CCombatItemLadder::YawFromPlacement(marker->GetYaw());
  EXPECT_GE(yaw, -3.1415927f);
  EXPECT_LT(yaw, 3.1415927f);
  // A quarter turn is added and the sum wrapped into the range from -pi up to but not including
  // pi: 3 + 1.571 = 4.571 is too large, so a full turn comes off, giving about -1.712.
  EXPECT_NEAR(CCombatItemLadder::YawFromPlacement(3.0f), 3.0f + 1.5707964f - 6.2831853f, 1e-5f);
  EXPECT_FLOAT_EQ(ladder->GetYaw(), yaw);

  CPlayer* first = s.Soldier(1, 0, 50, 40);
  CPlayer* second = s.Soldier(2, 0, 50, 42);
  CPlayer* third = s.Soldier(3, 0, 50, 44);
  // No soldier has id 99, so there is nobody to put on the ladder.
  EXPECT_FALSE(ladder->Enter(99, true));
  ASSERT_TRUE(ladder->Enter(first->GetId(), true));
  EXPECT_FALSE(ladder->Enter(second->GetId(), true));  // the first is not 12 up yet
  const_cast<CMatVector3&>(first->GetPosition()).y = 12.5f;
  // The update takes the soldier's new height into its climber record, and 12.5 clears the spacing
  // of 12.
  ladder->Update(0.1f);
  EXPECT_TRUE(ladder->Enter(second->GetId(), true));
  ladder->Leave(first->GetId());
  ladder->Leave(second->GetId());
  EXPECT_TRUE(ladder->GetClimbers().empty());
  // one coming down blocks one going up
  ASSERT_TRUE(ladder->Enter(third->GetId(), false));
  // Direction matters here, not spacing: the ladder must be empty of opposing climbers before
  // anyone enters the other way.
  EXPECT_FALSE(ladder->Enter(first->GetId(), true));
  // a climber that is gone is dropped by the update
  s.level->RemovePlayer(third->GetId());
  ladder->Update(0.1f);
  EXPECT_TRUE(ladder->GetClimbers().empty());
}

TEST(itemsActivatorTest, SwitchesItsLinkedItemsOpenAndNothingWithout) {
  CItemsScene s;
  auto doorMarker = LogicTest::ItemsMarker(21, CMatVector3(100, 0, 45), CMatVector3(5, 10, 1));
  CCombatItemDoor* door = CCombatItemDoor::Create(*s.level, DOOR_HINGED, doorMarker.get(), 3, false, -1, 0);
  auto marker = LogicTest::ItemsMarker(22, CMatVector3(60, 0, 60), CMatVector3(2, 2, 2));
  // The list holds marker ids, not item ids: 21 finds the door, and 999 matches nothing and is
  // left out of the linked items.
  marker->m_idLists[5] = {21, 999};
  CCombatItemActivator* activator = CCombatItemActivator::Create(*s.level, marker.get());
  EXPECT_EQ(activator->GetPosition(), marker->GetAnchorPoint(1));
  ASSERT_EQ(activator->GetLinkedItems(), (std::vector<CCombatItem*>{door}));
  // The requested state is not stored. It only triggers the linked items, so the activator still
  // reads 0 afterwards and can be used again.
  activator->SetState(7, 0);
  EXPECT_EQ(door->GetState(), DOOR_MOVING);
  EXPECT_EQ(activator->GetState(), 0);

  auto bare = LogicTest::ItemsMarker(23, CMatVector3(70, 0, 60), CMatVector3(2, 2, 2));
  CCombatItemActivator* lone = CCombatItemActivator::Create(*s.level, bare.get());
  s.trace.clear();
  lone->SetState(1, 0);
  // Without links even the activator's own change goes unreported.
  EXPECT_TRUE(s.trace.empty());
}

}  // namespace
