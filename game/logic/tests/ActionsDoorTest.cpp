// Doors opened, closed, unlocked, forced and picked by soldiers walking a real mesh and crowd.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerActionHandleDoor.h"
#include "game/logic/tests/ItemsScene.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Each test builds a door on the fixture's marker, sends soldiers to it with
// CPlayerActionHandleDoor and checks the door's state, its difficulty and the events traced. The
// operation argument is 0 to open, 1 to close, 2 to use a key, 3 to force and 4 to pick. A
// difficulty of -1 means unlocked, while 0 is already a lock that keeps the door shut. What the
// side has learned about a door lasts between orders, so a second order can be refused before the
// walk where the first one walked up and failed.
enum : int16_t { kDoorTestKey = 610, kDoorTestOtherKey = 611, kDoorTestCrowbar = 612, kDoorTestPicks = 613 };

class actionsDoorTest : public ::testing::Test {
 protected:
  // The two keys share sub type 1, so only the item id tells the right key from the wrong one. The
  // crowbar is sub type 2 and the picks are 3.
  actionsDoorTest() : marker(LogicTest::ItemsMarker(77, CMatVector3(60, 0, 45), CMatVector3(5, 10, 1))) {
    AddOpener(kDoorTestKey, 1);
    AddOpener(kDoorTestOtherKey, 1);
    AddOpener(kDoorTestCrowbar, 2);
    AddOpener(kDoorTestPicks, 3);
  }
  void AddOpener(int16_t id, int32_t subType) {
    SItemData d;
    d.itemKind = 5;
    d.subType = subType;
    d.charges = 50;
    scene.t.world.Add(std::make_unique<CItemDescription>(id, 0, d), 200);
  }
  // The doors made here share one marker and accept kDoorTestKey. A test that makes several in a
  // row removes each before making the next.
  CCombatItemDoor* Door(int32_t lock, bool open = false, int32_t style = DOOR_HINGED) {
    return CCombatItemDoor::Create(*scene.t.level, style, marker.get(), 3, open, lock, kDoorTestKey);
  }
  // The id is fixed at 1, which is also the tag Events counts. A loop must therefore remove player
  // 1 before calling this again. The held tool gets exactly 50 charges, so that the number used is
  // 50 - Charges.
  CPlayer* Soldier(float x, float z, int16_t held = -1) {
    CPlayer* p = scene.t.Spawn(1, 0, x, z);
    scene.Listen(*p, "1");
    if (held >= 0) {
      p->GetCharacter().inventory.AddItemById(held, true);
      p->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges = 50;
    }
    return p;
  }
  int Events(int type) const { return scene.Count("1:OnCharacterEvent(" + std::to_string(type) + ")"); }
  int16_t Charges(const CPlayer& p) const {
    return p.GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges;
  }
  // Runs the order to its end and lets the delayed events arrive.
  void Run(CPlayer& p, CPlayerAction* a) {
    p.SetAction(a);
    scene.RunUntilIdle(p, 6000);
    // Half a second at 60 frames a second, for events that are still queued when the soldier is
    // idle.
    scene.Frames(30);
  }

  CMovementScene scene;
  std::unique_ptr<Logic::CObject> marker;
};

TEST_F(actionsDoorTest, DurationsAndTriggerTimesByOperationAndStyle) {
  const float durations[5] = {1.01f, 0.9f, 1.4f, 2.83f, 2.77f};
  // Indexed by operation, then style. Only opening and closing have a trigger time of their own;
  // for operations 2 to 4 the expectation is 0, and the test on op keeps the index within the two
  // rows.
  const float triggers[2][3] = {{0.7f, 0.7f, 0.5f}, {0.6f, 0.5f, 0.5f}};
  for (int32_t op = 0; op < 5; ++op) {
    EXPECT_FLOAT_EQ(GetHandleDoorDuration(op), durations[op]);
    for (int32_t style = 0; style < 3; ++style)
      EXPECT_FLOAT_EQ(GetHandleDoorTriggerTime(op, style), op < 2 ? triggers[op][style] : 0.0f)
          << op << style;
  }
}

TEST_F(actionsDoorTest, OpeningAnOpenDoorFinishesAtOnceWithoutWalking) {
  CCombatItemDoor* door = Door(-1, true);
  scene.Frames(40);
  // The order must meet a door that is fully open, so the state is asserted after 40 frames and
  // before the soldier is given anything to do.
  ASSERT_EQ(door->GetState(), DOOR_OPEN);
  CPlayer* p = Soldier(20, 20);
  const CMatVector3 at = p->GetPosition();
  p->SetAction(new CPlayerActionHandleDoor(*scene.t.level, *p, 0, door->GetId(), 0));
  scene.Frames(2);  // the update that finishes, then the one that ends the order
  EXPECT_EQ(p->GetAction(), nullptr);
  EXPECT_EQ(p->GetPosition(), at);
}

TEST_F(actionsDoorTest, AnUnlockedDoorOpensAndCloses) {
  CCombatItemDoor* door = Door(-1);
  CPlayer* p = Soldier(50, 20);
  auto* a = new CPlayerActionHandleDoor(*scene.t.level, *p, 0, door->GetId(), 0);
  Run(*p, a);
  EXPECT_EQ(door->GetState(), DOOR_OPEN);
  EXPECT_LT(LogicTest::HorizontalDistance(p->GetPosition(), CMatVector3(65, 0, 36)), 2.5f);
  EXPECT_EQ(scene.Count("1:OnHandleDoor(1.01,0,0)"), 1);  // the first access point: the near side
  // Working on the door makes it known to the side, which later orders on a locked door depend on.
  EXPECT_TRUE(scene.t.level->GetHumanKnowledge().KnowsItem(door->GetId()));
  Run(*p, new CPlayerActionHandleDoor(*scene.t.level, *p, 1, door->GetId(), 0));
  EXPECT_EQ(door->GetState(), DOOR_CLOSED);
  EXPECT_EQ(Events(CHAREVENT_DOOR_STOPPED), 0);
}

// The trigger time splits the action in two. A Reset before it sets the elapsed time back to 0; a
// Reset after it moves the time on to the full duration, so the opening already begun is kept.
TEST_F(actionsDoorTest, AHitBeforeTheTriggerTimeStartsOverAndOneAfterItCompletes) {
  CCombatItemDoor* door = Door(-1);
  CPlayer* p = Soldier(50, 20);
  auto* a = new CPlayerActionHandleDoor(*scene.t.level, *p, 0, door->GetId(), 0);
  p->SetAction(a);
  // Waits out the walk and the turn: the action's own clock moves only after its steps are gone.
  for (int i = 0; i < 3000 && (!a->GetPreSteps().empty() || a->IsNotStarted() || a->GetElapsed() <= 0.0f);
       ++i)
    scene.Frame();
  ASSERT_GT(a->GetElapsed(), 0.0f);
  // The first Reset must land strictly between 0 and the trigger time, or it would test the wrong
  // half.
  ASSERT_LT(a->GetElapsed(), a->GetTriggerTime());
  a->Reset(p->GetCharacter().events);
  EXPECT_FLOAT_EQ(a->GetElapsed(), 0.0f);
  while (a->GetElapsed() < a->GetTriggerTime()) scene.Frame();
  a->Reset(p->GetCharacter().events);
  EXPECT_FLOAT_EQ(a->GetElapsed(), a->GetDuration());
  scene.RunUntilIdle(*p, 600);
  scene.Frames(30);
  EXPECT_EQ(Events(CHAREVENT_DOOR_STOPPED), 1);
  // Checked as not closed rather than open, which also accepts a door still on its way.
  EXPECT_NE(door->GetState(), DOOR_CLOSED);
}

TEST_F(actionsDoorTest, ALockOfDifficultyZeroIsWorkedOnButStaysShut) {
  CCombatItemDoor* door = Door(0);
  CPlayer* p = Soldier(50, 20);
  Run(*p, new CPlayerActionHandleDoor(*scene.t.level, *p, 0, door->GetId(), 0));
  EXPECT_EQ(door->GetState(), DOOR_CLOSED);
  EXPECT_EQ(scene.Count("1:OnHandleDoor(1.01,0,0)"), 1);
  EXPECT_EQ(Events(CHAREVENT_DOOR_STAYS_SHUT), 1);
  // Now that the side knows the lock, the soldier is still able: its difficulty is not above 0.
  Run(*p, new CPlayerActionHandleDoor(*scene.t.level, *p, 0, door->GetId(), 0));
  // The trace is not cleared between the two orders, so 2 is the total and the second order added
  // one.
  EXPECT_EQ(Events(CHAREVENT_DOOR_STAYS_SHUT), 2);
  EXPECT_EQ(Events(CHAREVENT_ACTION_UNABLE), 0);
}

TEST_F(actionsDoorTest, OnlyTheDoorsOwnKeyUnlocksIt) {
  CCombatItemDoor* door = Door(40);
  CPlayer* p = Soldier(50, 20, kDoorTestOtherKey);
  Run(*p, new CPlayerActionHandleDoor(*scene.t.level, *p, 2, door->GetId(), 0));
  // The side does not know the lock yet, so the soldier walks up, tries the wrong key and leaves
  // the difficulty at 40.
  EXPECT_EQ(Events(CHAREVENT_DOOR_STAYS_SHUT), 1);
  EXPECT_EQ(door->GetDifficulty(), 40);
  // Known now, a locked door refuses the wrong key before the walk.
  Run(*p, new CPlayerActionHandleDoor(*scene.t.level, *p, 2, door->GetId(), 0));
  EXPECT_EQ(Events(CHAREVENT_ACTION_UNABLE), 1);
  // A second soldier of the same side brings the right key. It needs its own id and tag, because
  // soldier 1 is still in the scene.
  CPlayer* q = scene.t.Spawn(2, 0, 50, 25);
  scene.Listen(*q, "2");
  q->GetCharacter().inventory.AddItemById(kDoorTestKey, true);
  Run(*q, new CPlayerActionHandleDoor(*scene.t.level, *q, 2, door->GetId(), 0));
  EXPECT_EQ(door->GetDifficulty(), -1);
  EXPECT_EQ(scene.Count("2:OnCharacterEvent(" + std::to_string(CHAREVENT_DOOR_UNLOCKED) + ")"), 1);
  EXPECT_EQ(q->GetArmament(), p->GetArmament());  // the weapon was taken again
  // Unlocking leaves the door closed; opening it takes an order of its own, which now needs no
  // key.
  Run(*q, new CPlayerActionHandleDoor(*scene.t.level, *q, 0, door->GetId(), 0));
  EXPECT_EQ(door->GetState(), DOOR_OPEN);
}

TEST_F(actionsDoorTest, AFailedPickOrForcingRestartsWithAnotherCharge) {
  struct Case {
    int32_t operation;
    int16_t tool;
    int32_t failedCounter, doneCounter;
  };
  // Picking counts failures in 33 and success in 32, forcing in 35 and 34.
  for (const Case& c : {Case{4, kDoorTestPicks, 33, 32}, Case{3, kDoorTestCrowbar, 35, 34}}) {
    scene.trace.clear();
    CCombatItemDoor* door = Door(30);
    CPlayer* p = Soldier(50, 20, c.tool);
    CWorldCharacter& ch = p->GetCharacter();
    ch.values[CHARVAL_MECHANICS] = 50;
    ch.values[CHARVAL_DEXTERITY] = 50;
    ch.values[CHARVAL_STRENGTH] = 50;  // a chance of 70 against 30
    auto* a = new CPlayerActionHandleDoor(*scene.t.level, *p, c.operation, door->GetId(), 0);
    Run(*p, a);
    // A failed roll does not end the order, so the lock is open once the soldier is idle, however
    // many rolls it took. The checks below also hold with no failure at all.
    ASSERT_EQ(door->GetDifficulty(), -1) << c.operation;
    const int failures = Events(CHAREVENT_DOOR_ROLL_FAILED);
    EXPECT_EQ(Events(CHAREVENT_ACTION_ROLL_FAILED), failures);
    EXPECT_EQ(ch.statistics.Get(c.failedCounter), failures);
    EXPECT_EQ(ch.statistics.Get(c.doneCounter), 1);
    // Each roll costs a charge, the successful one included: 2 failures leave 47 of 50.
    EXPECT_EQ(50 - Charges(*p), failures + 1);
    EXPECT_EQ(Events(CHAREVENT_DOOR_UNLOCKED), 1);
    EXPECT_EQ(Events(CHAREVENT_ACTION_SUCCESS), 1);
    // The next row uses the same marker and soldier id, so both go first. p, ch and door are not
    // used after this.
    scene.t.level->RemoveCombatItem(door->GetId());
    scene.t.level->RemovePlayer(1);
  }
}

TEST_F(actionsDoorTest, LockWorkAlwaysEndsByLockOperationAndTool) {
  struct Case {
    int32_t lock, operation;
    int16_t tool;
    bool unlocked;  // else refused with event 65 before the walk
  };
  // An unlocked door counts as done with whatever is held. With a lock of 0 or more the tool must
  // suit the operation: the crowbar forces, the picks pick, and a crowbar used for picking is
  // refused.
  const Case cases[] = {
      {-1, 3, -1, true},
      {-1, 4, -1, true},
      {-1, 2, -1, true},
      {-1, 4, kDoorTestPicks, true},
      {0, 3, -1, false},
      {0, 4, -1, false},
      {30, 3, -1, false},
      {30, 4, -1, false},
      {0, 3, kDoorTestCrowbar, true},
      {0, 4, kDoorTestPicks, true},
      {30, 3, kDoorTestCrowbar, true},
      {30, 4, kDoorTestPicks, true},
      {30, 4, kDoorTestCrowbar, false},
  };
  for (const Case& c : cases) {
    scene.trace.clear();
    CCombatItemDoor* door = Door(c.lock);
    CPlayer* p = Soldier(50, 20, c.tool);
    CWorldCharacter& ch = p->GetCharacter();
    ch.values[CHARVAL_MECHANICS] = 50;
    ch.values[CHARVAL_DEXTERITY] = 50;
    ch.values[CHARVAL_STRENGTH] = 50;
    const CMatVector3 at = p->GetPosition();
    p->SetAction(new CPlayerActionHandleDoor(*scene.t.level, *p, c.operation, door->GetId(), 0));
    scene.RunUntilIdle(*p, 6000);
    scene.Frames(30);
    const std::string row =
        std::to_string(c.lock) + " op " + std::to_string(c.operation) + " tool " + std::to_string(c.tool);
    EXPECT_EQ(p->GetAction(), nullptr) << row;
    // A refusal must leave the lock exactly as it was, for example at 30.
    EXPECT_EQ(door->GetDifficulty(), c.unlocked ? -1 : c.lock) << row;
    EXPECT_EQ(Events(CHAREVENT_DOOR_UNLOCKED), c.unlocked ? 1 : 0) << row;
    EXPECT_EQ(Events(CHAREVENT_ACTION_UNABLE), c.unlocked ? 0 : 1) << row;
    if (c.unlocked) EXPECT_EQ(Events(CHAREVENT_DOOR_STOPPED), 0) << row << ": nothing was broken off";
    if (c.lock < 0 || !c.unlocked) EXPECT_EQ(p->GetPosition(), at) << row;  // nothing to walk to
    scene.t.level->RemoveCombatItem(door->GetId());
    scene.t.level->RemovePlayer(1);
  }
}

}  // namespace
