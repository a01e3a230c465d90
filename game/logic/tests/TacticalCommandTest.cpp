// Commands and the control's queue: the record, the builders, planning, replacing, reloads, links,
// the ladder approach and the saved control.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;
using LogicTest::CTacticalTestLevel;
using LogicTest::TacticalBytesOf;
using LogicTest::TacticalLoad;

namespace {

// Follows a command from its builder through the control's queue to a running action, and into the
// saved record and back. The record tests work on bare commands and their bytes, while the fixture
// tests give one rifle soldier a local control on a test level. Queue calls put a command in line,
// the control's Update starts the front one when the soldier is free, and ExecuteCommand takes a
// command directly. Outside planning a new order replaces what is queued, so tests that need
// several orders in line switch planning on first. Actions themselves advance in the soldier's own
// Update, which some tests therefore call separately.
CPlayerCommand FullCommand() {
  CPlayerCommand c;
  c.id = 41;
  c.type = CMD_THROW_GRENADE;
  c.flags[0] = 3, c.flags[1] = 250;
  c.first = -7, c.second = 8, c.third = 9, c.fourth = 1 << 30;
  // Both values are raw bits. 0x3FC00000 is the float 1.5, which GetValue0 gives back after
  // loading; the other pattern is compared as an integer.
  c.value0 = 0x3FC00000u, c.value1 = 0xDEADBEEFu;
  c.point0 = CMatVector3(1, 2, 3), c.point1 = CMatVector3(4, 5, 6), c.point2 = CMatVector3(7, 8, 9);
  c.linked = 1;
  return c;
}

class tacticalControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.meshLoaded);
    soldier = t.Spawn(1, 0, 10, 50, LogicTest::kCharRifle);
    Load(30);
    control = std::make_unique<CPlayerControlLocal>(*t.level, *soldier);
  }
  // Writes the ammunition stack directly, id and count together. The count has to be set before an
  // attack is queued, because the need for a reload is decided at that moment and not when the
  // attack starts.
  void Load(int16_t rounds) {
    CItemStack& ammo = soldier->GetCharacter().inventory.GetSlotStack(SLOT_AMMUNITION, 0);
    ammo.id = LogicTest::kCharRounds;
    ammo.count = rounds;
  }
  std::vector<int32_t> QueuedTypes() const {
    std::vector<int32_t> types;
    for (const CPlayerCommand& c : control->GetQueue()) types.push_back(c.type);
    return types;
  }
  // Gives -1 for a soldier without an action, so a test can compare types without a null check of
  // its own.
  int32_t ActionType() const { return soldier->GetAction() ? soldier->GetAction()->GetType() : -1; }
  CTacticalTestLevel t;
  CPlayer* soldier = nullptr;
  // Members are destroyed in reverse order, so the control goes while the level it was built on
  // still exists.
  std::unique_ptr<CPlayerControlLocal> control;
};

}  // namespace

TEST(tacticalCommandRecordTest, BodyOf67BytesRoundTripsEveryStoredField) {
  CPlayerCommand c = FullCommand();
  const std::vector<uint8_t> bytes = TacticalBytesOf(c);
  ASSERT_EQ(bytes.size(), 6u + CPlayerCommand::kBodyBytes);
  CPlayerCommand d;
  d.linked = 0;
  ASSERT_TRUE(TacticalLoad(d, bytes, bytes.size()));
  EXPECT_EQ(d.linked, 0);  // not stored: stays as it was
  d.linked = 1;
  EXPECT_EQ(TacticalBytesOf(d), bytes);
  EXPECT_EQ(d.point2, CMatVector3(7, 8, 9));
  EXPECT_EQ(d.value1, 0xDEADBEEFu);
  EXPECT_FLOAT_EQ(d.GetValue0(), 1.5f);
  // Every stored field shows in the bytes.
  using Mutation = void (*)(CPlayerCommand&);
  const Mutation mutations[] = {
      [](CPlayerCommand& m) { m.id++; },       [](CPlayerCommand& m) { m.type = 5; },
      [](CPlayerCommand& m) { m.flags[0]++; }, [](CPlayerCommand& m) { m.flags[1]++; },
      [](CPlayerCommand& m) { m.first++; },    [](CPlayerCommand& m) { m.second++; },
      [](CPlayerCommand& m) { m.third++; },    [](CPlayerCommand& m) { m.fourth++; },
      [](CPlayerCommand& m) { m.value0++; },   [](CPlayerCommand& m) { m.value1++; },
      [](CPlayerCommand& m) { m.point0.x++; }, [](CPlayerCommand& m) { m.point1.y++; },
      [](CPlayerCommand& m) { m.point2.z++; },
  };
  // A fresh copy for each mutation means that exactly one field differs. If the writer left that
  // field out, the bytes would be equal and the check would fail.
  for (const Mutation& mutate : mutations) {
    CPlayerCommand m = FullCommand();
    mutate(m);
    EXPECT_NE(TacticalBytesOf(m), bytes);
  }
  CPlayerCommand none;
  EXPECT_EQ(none.type, CMD_NONE);
  EXPECT_EQ(none.id, 0);
  CPlayerCommand back;
  back.type = 3;
  const std::vector<uint8_t> noneBytes = TacticalBytesOf(none);
  // The target starts with type 3, so the 32 read back shows that loading an empty command
  // overwrites the type.
  ASSERT_TRUE(TacticalLoad(back, noneBytes, noneBytes.size()));
  EXPECT_EQ(back.type, 32);
  // Cuts the record at each length from 0 to one byte short; a partial record must be refused
  // wherever it ends.
  for (size_t length = 0; length < bytes.size(); ++length) EXPECT_FALSE(TacticalLoad(back, bytes, length));
}

// A reused command keeps whatever its new builder does not write: InitGoto leaves second at 8 and
// point1 as it was, while InitIntercept sets second to 0.
TEST(tacticalCommandRecordTest, BuildersSetOnlyTheirFields) {
  CPlayerCommand c = FullCommand();
  c.InitGoto(CMatVector3(5, 0, 6), 3);
  EXPECT_EQ(c.id, -1);
  EXPECT_EQ(c.type, CMD_GOTO);
  EXPECT_EQ(c.first, 3);
  EXPECT_FLOAT_EQ(c.GetValue0(), 1.5f);
  EXPECT_EQ(c.second, 8);  // untouched
  EXPECT_EQ(c.point1, CMatVector3(4, 5, 6));
  c.InitIntercept(12, 4.0f);
  EXPECT_EQ(c.type, CMD_INTERCEPT);
  EXPECT_EQ(c.first, 12);
  EXPECT_EQ(c.second, 0);
  EXPECT_FLOAT_EQ(c.GetValue0(), 4.0f);
}

// Some builders store their arguments the other way round, which a caller can't see from the call.
// QueuePlantExplosives(20, 10) gives first 10 and second 20, QueueHandleDoor(3, 44) gives first 44
// and second 3, and QueueThrowGrenade takes the target before the thrower but stores the thrower
// in point0.
TEST_F(tacticalControlTest, QueueBuildersTakeTheirArgumentsInTheirOrder) {
  control->SetPlanning(true);
  control->QueuePlantExplosives(20, 10);
  control->QueueThrowGrenade(CMatVector3(90, 0, 50), CMatVector3(10, 0, 50), 0.5f);
  control->QueueHandleDoor(3, 44);
  control->QueueMeleeAttack(2, 9, true);
  control->QueueMeleeAttack(1, 8, false);
  control->QueueGoto(CMatVector3(50, 0, 50));
  const auto& q = control->GetQueue();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0].type, CMD_PLANT_EXPLOSIVES);
  EXPECT_EQ(q[0].first, 10);
  EXPECT_EQ(q[0].second, 20);
  EXPECT_EQ(q[1].point0, CMatVector3(10, 0, 50));  // the thrower
  EXPECT_EQ(q[1].point1, CMatVector3(90, 0, 50));
  EXPECT_EQ(q[2].first, 44);
  EXPECT_EQ(q[2].second, 3);
  EXPECT_EQ(q[3].type, CMD_MELEE_ATTACK_REPEATED);
  EXPECT_EQ(q[3].first, 9);
  EXPECT_EQ(q[3].second, 2);
  EXPECT_EQ(q[4].type, CMD_MELEE_ATTACK);
  EXPECT_EQ(q[5].type, CMD_GOTO);
  EXPECT_EQ(q[5].first, 0);
  // The control numbers its commands from 1 in the order they are queued, replacing the id a
  // builder leaves in them.
  for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i].id, static_cast<int32_t>(i + 1));
}

// The limit counts distinct commands and not the length of the queue. Three equal attacks count as
// 1 and six waits as 6, so 9 entries make 7 distinct ones; one more wait is the eighth and brings
// the queue to 10. Equal waits are counted one by one, unlike repeated attacks on the same target
// and part.
TEST_F(tacticalControlTest, PlanningTakesEightDistinctCommands) {
  control->SetPlanning(true);
  for (int i = 0; i < 3; ++i) control->QueueAttackPlayer(5, 1);  // one target and part: counts once
  for (int i = 0; i < 6; ++i) control->QueueWait(1.0f);
  EXPECT_EQ(control->GetQueue().size(), 9u);
  control->QueueWait(1.0f);  // the eighth distinct command
  EXPECT_EQ(control->GetQueue().size(), 10u);
  control->QueueWait(1.0f);
  // Part 2 instead of part 1 makes this a new distinct attack, so it is dropped like the wait
  // before it.
  control->QueueAttackPlayer(5, 2);
  EXPECT_EQ(control->GetQueue().size(), 10u);
  EXPECT_EQ(control->GetCounter(), 12u);  // dropped commands still take an id
}

TEST_F(tacticalControlTest, ReplacingKeepsEquipmentChangesAndRunningReloads) {
  // Planning is off here, yet the goto that follows does not push this out: a queued change of
  // equipment survives a replacement and stays ahead of the new order.
  control->QueueChangeOutfit();
  control->QueueGoto(CMatVector3(50, 0, 50));
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{CMD_CHANGE_OUTFIT, CMD_GOTO}));
  control->SetPlanning(true);
  control->QueueChangeArmament();  // clears the rest of the queue first
  control->QueueWait(1.0f);
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{CMD_CHANGE_OUTFIT, CMD_CHANGE_ARMAMENT, CMD_WAIT}));
  control->ClearQueue();
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{CMD_CHANGE_OUTFIT, CMD_CHANGE_ARMAMENT}));
  // ClearQueue would keep both equipment changes, so the list itself is emptied to let the reload
  // come first.
  control->GetQueue().clear();
  control->SetPlanning(false);
  control->QueueReload();
  control->Update(0.1f, *t.level);
  ASSERT_EQ(ActionType(), ACTION_RELOAD);
  control->QueueAttackPlayer(5, 1);
  EXPECT_EQ(ActionType(), ACTION_RELOAD);  // not cancelled
  control->QueueGoto(CMatVector3(50, 0, 50));
  EXPECT_EQ(ActionType(), -1);  // anything else cancels it
}

// The reload is put in front of the attack by the same call, so one order outside planning can
// leave two commands in the queue.
TEST_F(tacticalControlTest, AnEmptyMagazineReloadsBeforeTheAttack) {
  Load(0);
  control->QueueAttackPosition(CMatVector3(90, 0, 50));
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{CMD_RELOAD, CMD_ATTACK_POSITION}));
  EXPECT_FALSE(control->IsPlanning());
  // This order replaces the queue, the waiting reload included. As that reload was still there
  // when the need was checked, no new one is added and the attack stands alone.
  control->QueueAttackRepeated(3, 1);  // a reload is already queued
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{CMD_ATTACK_REPEATED}));
}

// Two conditions hold the front command back: a linked flag that is not 0, and an action the
// soldier is still busy with. The test lifts them one after the other and checks that nothing
// starts too early.
TEST_F(tacticalControlTest, TheFrontCommandRunsWhenTheSoldierIsFreeAndNotLinked) {
  control->SetPlanning(true);
  control->QueueWait(0.2f);
  control->QueueStanceDown();
  control->GetQueue().front().linked = 1;
  control->Update(0.1f, *t.level);
  EXPECT_EQ(control->GetQueue().size(), 2u);
  EXPECT_EQ(ActionType(), -1);
  control->GetQueue().front().linked = 0;
  control->Update(0.1f, *t.level);
  EXPECT_EQ(ActionType(), ACTION_WAIT);
  EXPECT_EQ(control->GetCurrent().type, CMD_WAIT);
  control->Update(0.1f, *t.level);  // the wait is still within its time
  EXPECT_EQ(soldier->GetWaitingCommandType(), CMD_STANCE_DOWN);
  EXPECT_TRUE(control->CanExecuteQueuedCommand(control->GetQueue().front().id) == false);
  // Steps the soldier alone, as the control's Update does not advance an action. Four steps of 0.1
  // take him past the 0.2 seconds of the wait, so the next control step finds him free.
  for (int i = 0; i < 4; ++i) soldier->Update(0.1f, *t.level);
  control->Update(0.1f, *t.level);
  EXPECT_EQ(ActionType(), ACTION_CHANGE_STANCE);
  EXPECT_TRUE(control->GetQueue().empty());
  EXPECT_TRUE(control->RemoveLastQueued());  // empty: cancels the current one
  EXPECT_EQ(ActionType(), -1);
  EXPECT_EQ(control->GetCurrent().type, CMD_NONE);
}

// ToggleGuard sets a flag on the soldier, and the control starts the guard action itself on a step
// with nothing queued.
TEST_F(tacticalControlTest, GuardingWhenIdleAndToggledOff) {
  control->ToggleGuard();
  control->Update(0.1f, *t.level);
  EXPECT_EQ(ActionType(), ACTION_GUARD);
  EXPECT_EQ(control->GetCurrent().type, CMD_GUARD);
  control->SetPlanning(true);
  control->QueueWait(1.0f);  // a queued order in planning ends the guard
  EXPECT_EQ(ActionType(), -1);
  // The flag outlived the cancelled guard action, so this second toggle clears it; the queued wait
  // is left alone.
  control->ToggleGuard();
  EXPECT_FALSE(soldier->GetGuardFlag());
  EXPECT_EQ(control->GetQueue().size(), 1u);
  soldier->GetCharacter().flags |= CHARFLAG_DYING;
  control->Update(0.1f, *t.level);
  EXPECT_TRUE(control->GetQueue().empty());
}

// A soldier who falls in the middle of an order drops it with the rest of his queue: no update would ever
// finish an order of the fallen, and whoever shows a soldier's order would show it.
TEST_F(tacticalControlTest, AFallenSoldierDropsHisCurrentOrderWithHisQueue) {
  // Tries the two flags separately, since either one must be enough to drop the orders.
  for (const uint32_t fallen : {uint32_t(CHARFLAG_DYING), uint32_t(CHARFLAG_DEAD)}) {
    soldier->GetCharacter().flags &= ~uint32_t(CHARFLAG_DYING | CHARFLAG_DEAD);
    // Frees the soldier for the next round, and also succeeds in the first round, when no action
    // is running.
    ASSERT_TRUE(soldier->CancelAction(0));
    control->SetPlanning(true);
    control->QueueWait(5.0f);
    control->QueueStanceDown();
    control->Update(0.1f, *t.level);
    ASSERT_EQ(control->GetCurrent().type, CMD_WAIT) << fallen;
    // The wait has moved from the queue to the current command, so just the stance change is left.
    // Both places are filled before the soldier falls.
    ASSERT_EQ(control->GetQueue().size(), 1u) << fallen;
    soldier->GetCharacter().flags |= fallen;
    control->Update(0.1f, *t.level);
    EXPECT_TRUE(control->GetQueue().empty()) << fallen;
    EXPECT_EQ(control->GetCurrent().type, CMD_NONE) << fallen;
  }
}

TEST_F(tacticalControlTest, TheLadderApproachWalksToTheNearEndAndQueuesTheFarOne) {
  auto* ladder = new CCombatItemLadder(*t.level, CMatVector3(30, 0, 50), nullptr, CMatVector3(30, 0, 50),
                                       CMatVector3(60, 0, 50), 0.0f);
  t.level->AddCombatItem(ladder);
  control->SetPlanning(true);
  control->QueueWait(1.0f);
  CPlayerCommand climb;
  climb.InitWithFirst(CMD_ACCESS_LADDER, ladder->GetId());
  control->ExecuteCommand(climb);
  ASSERT_EQ(control->GetQueue().size(), 2u);
  // The goto for the far end is put ahead of the wait queued earlier, while the walk to the near
  // end at x 30 already runs as the action. Its point lies about 2 beyond the ladder: 60 + 2 = 62.
  const CPlayerCommand& front = control->GetQueue().front();
  EXPECT_EQ(front.type, CMD_GOTO);
  EXPECT_FLOAT_EQ(front.GetValue0(), 2.0f);
  EXPECT_NEAR(front.point0.x, 62.0f, 0.6f);
  EXPECT_NEAR(front.point0.z, 50.0f, 0.6f);
  EXPECT_EQ(front.id, 2);
  ASSERT_EQ(ActionType(), ACTION_GOTO);
  CPlayerCommand missing;
  // No combat item has this id, so the command must leave the queue at its two entries.
  missing.InitWithFirst(CMD_ACCESS_LADDER, 999);
  control->ExecuteCommand(missing);
  EXPECT_EQ(control->GetQueue().size(), 2u);
}

TEST_F(tacticalControlTest, ALoadedControlStartsItsCurrentCommandAnew) {
  CPlayerCommand heal;
  heal.InitHeal(1);
  control->ExecuteCommand(heal);
  control->SetPlanning(true);
  control->QueueWait(2.0f);
  control->SetLeft(true);
  const std::vector<uint8_t> bytes = TacticalBytesOf(*control);
  CPlayer* other = t.Spawn(2, 0, 30, 50);
  CPlayerControlLocal loaded(*t.level, *other);
  ASSERT_TRUE(TacticalLoad(loaded, bytes, bytes.size()));
  // No Update has run since the load, so the load itself gave the soldier this action. The record
  // restores the command, not how far the old action had got.
  ASSERT_NE(other->GetAction(), nullptr);
  EXPECT_EQ(other->GetAction()->GetType(), ACTION_HEAL);
  EXPECT_TRUE(other->GetAction()->IsNotStarted());
  EXPECT_EQ(loaded.GetCurrent().type, CMD_HEAL);
  EXPECT_EQ(loaded.GetQueue().size(), 1u);
  EXPECT_TRUE(loaded.HasLeft());
  EXPECT_EQ(loaded.GetCounter(), control->GetCounter());
  EXPECT_EQ(TacticalBytesOf(loaded), bytes);
  // Cut records and a queue longer than the record fail and leave the control as it was.
  CPlayer* third = t.Spawn(3, 0, 40, 50);
  CPlayerControlLocal fresh(*t.level, *third);
  const std::vector<uint8_t> before = TacticalBytesOf(fresh);
  // A refused load must not touch the soldier either. An action here would mean that the current
  // command was started before the whole record had been read.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(TacticalLoad(fresh, bytes, length)) << length;
    EXPECT_EQ(third->GetAction(), nullptr);
  }
  std::vector<uint8_t> huge = bytes;
  const uint32_t count = 0x10000000u;
  // The offset skips the control's 6 header bytes, 5 bytes of its own and the current command with
  // 73, which is a 6-byte header and the 67 bytes of the body. At 84 the queue count follows, and
  // it is set far above what the remaining bytes can hold.
  std::memcpy(&huge[6 + 5 + 73], &count, 4);
  EXPECT_FALSE(TacticalLoad(fresh, huge, huge.size()));
  EXPECT_EQ(TacticalBytesOf(fresh), before);
}

TEST_F(tacticalControlTest, ASavedCommandOutsideItsRangeIsRefusedWhenExecuted) {
  // Loaded from a savegame, a stance far outside the four would once have asked for a step per unit.
  struct Case {
    int32_t type, first, second;
    float value;
    bool runs;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {CMD_TAKE_STANCE, 0, 0, 0, true},
      {CMD_TAKE_STANCE, 3, 0, 0, true},
      {CMD_TAKE_STANCE, 4, 0, 0, false},
      {CMD_TAKE_STANCE, -1, 0, 0, false},
      {CMD_TAKE_STANCE, -100000, 0, 0, false},
      {CMD_TAKE_STANCE, INT32_MIN, 0, 0, false},
      {CMD_TAKE_STANCE, INT32_MAX, 0, 0, false},
      {CMD_HANDLE_DOOR, 1, 5, 0, false},
      {CMD_HANDLE_DOOR, 1, -1, 0, false},
      {CMD_WAIT, 0, 0, nan, false},
      {CMD_WAIT, 0, 0, 1.0f, true},
  };
  // Spawned soldiers get ids from 11 on, clear of the fixture's soldier with id 1.
  int32_t id = 10;
  for (const Case& c : cases) {
    CPlayerCommand command;
    command.InitWithType(1, c.type);
    command.first = c.first;
    command.second = c.second;
    // Copies the bits of the float, because value0 is an integer field and an assignment would
    // convert the number. The NaN case depends on this.
    std::memcpy(&command.value0, &c.value, 4);
    CPlayerControlLocal saved(*t.level, *soldier);
    saved.ExecuteCommand(command);
    const std::vector<uint8_t> bytes = TacticalBytesOf(saved);
    // The cases share this soldier, so an action he got from the saving control is cleared before
    // the next case.
    soldier->SetAction(nullptr);
    CPlayer* other = t.Spawn(++id, 0, 30, 50);
    CPlayerControlLocal loaded(*t.level, *other);
    ASSERT_TRUE(TacticalLoad(loaded, bytes, bytes.size())) << c.type << " " << c.first;
    other->Update(0.1f, *t.level);
    EXPECT_EQ(other->GetAction() != nullptr, c.runs) << c.type << " " << c.first << " " << c.second;
    // Stances run from 0 to 3, so no change needs more than three single steps.
    if (other->GetAction()) EXPECT_LE(other->GetAction()->GetPreSteps().size(), 3u) << c.first;
    // A refused command must not stay behind as the current one, or the control would show an
    // order that nothing carries out.
    EXPECT_EQ(loaded.GetCurrent().type, c.runs ? c.type : CMD_NONE) << c.type << " " << c.first;
  }
  // Built in the rules themselves, the action keeps to the four stances with no overflow.
  for (const int32_t target : {INT32_MIN, -5, 7, INT32_MAX}) {
    CPlayerActionTakeStance* a = new CPlayerActionTakeStance(*t.level, *soldier, target);
    soldier->SetAction(a);
    soldier->Update(0.1f, *t.level);
    EXPECT_LE(a->GetPreSteps().size(), 3u) << target;
  }
}
