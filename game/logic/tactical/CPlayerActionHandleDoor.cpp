/*
 * Carries out one door operation, from the walk to the door up to the change of its state or lock.
 * Start checks whether the work is possible and queues approach and posture as pre-steps and their
 * undoing as post-steps; Update then repeats the checks, since the door can change meanwhile.
 * Opening and closing take effect at a trigger time within the duration, while lock work is
 * decided once m_done is set. A negative door difficulty means unlocked throughout, and successful
 * lock work writes -1 there without opening the door.
 */
#include "game/logic/tactical/CPlayerActionHandleDoor.h"

#include <vector>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

enum : int32_t { kDoorOpOpen = 0, kDoorOpClose = 1, kDoorOpKey = 2, kDoorOpForce = 3, kDoorOpPick = 4 };
constexpr int32_t kDoorItemOpener = 5;

bool IsLockWork(int32_t operation) { return operation >= kDoorOpKey && operation <= kDoorOpPick; }

}  // namespace

float GetHandleDoorDuration(int32_t operation) {
  static constexpr float kDurations[5] = {1.01f, 0.9f, 1.4f, 2.83f, 2.77f};
  return operation >= 0 && operation < 5 ? kDurations[operation] : kDurations[0];
}

// An unknown style uses the first column. Closing a door of style 1 triggers at 0.5, well inside
// its duration of 0.9.
float GetHandleDoorTriggerTime(int32_t operation, int32_t style) {
  static constexpr float kTimes[2][3] = {{0.7f, 0.7f, 0.5f}, {0.6f, 0.5f, 0.5f}};
  if (operation != kDoorOpOpen && operation != kDoorOpClose) return 0.0f;
  return kTimes[operation][style >= 0 && style < 3 ? style : 0];
}

CPlayerActionHandleDoor::CPlayerActionHandleDoor(CCombat& level, CPlayer& player, int32_t operation,
                                                 int32_t door, int32_t moveMode)
    : CPlayerAction(level, player, GetHandleDoorDuration(operation), ACTION_HANDLE_DOOR),
      m_door(door),
      m_operation(operation),
      m_moveMode(moveMode) {}

// The opener must be in hand, and its item id must equal the door's extra value; a key elsewhere
// in the inventory does not count.
bool CPlayerActionHandleDoor::HoldsKey(CCombatItemDoor& door) const {
  const CItemDescription* held = m_player.GetCharacter().inventory.GetEquippedItem();
  return held && held->GetItem().itemKind == kDoorItemOpener && held->GetItem().subType == 1 &&
         held->GetId() == door.GetExtraValue();
}

// Tells whether the operation may be tried, not whether it will succeed. A lock above 0 holds the
// soldier back only if the human knowledge has the door: opening a door with lock 3 is refused
// when it is known, but may be tried, and fail at the end, when it is not.
bool CPlayerActionHandleDoor::IsAble(CCombatItemDoor& door) const {
  const int32_t lock = door.GetDifficulty();
  const float difficulty = static_cast<float>(lock);
  const CWorldCharacter& c = m_player.GetCharacter();
  // Forcing or picking with no chance at all (no tool, too little skill) could only fail for ever.
  if (lock >= 0 && m_operation == kDoorOpForce &&
      c.GetDerivedValue(DERIVED_FORCE_CHANCE, &difficulty) <= 0.0f)
    return false;
  if (lock >= 0 && m_operation == kDoorOpPick && c.GetDerivedValue(DERIVED_PICK_CHANCE, &difficulty) <= 0.0f)
    return false;
  if (lock <= 0 || !m_level.GetHumanKnowledge().KnowsItem(door.GetId())) return true;
  switch (m_operation) {
    case kDoorOpClose:
      return true;
    case kDoorOpKey:
      return HoldsKey(door);
    case kDoorOpForce:
      return c.GetDerivedValue(DERIVED_FORCE_CHANCE, &difficulty) > 0.0f;
    case kDoorOpPick:
      return c.GetDerivedValue(DERIVED_PICK_CHANCE, &difficulty) > 0.0f;
    default:
      return false;
  }
}

// Lock work is done when the lock is gone or the door stands open; only closing looks for a closed
// door.
bool CPlayerActionHandleDoor::IsAlreadyDone(CCombatItemDoor& door) const {
  if (IsLockWork(m_operation) && door.GetDifficulty() < 0) return true;
  return m_operation == kDoorOpClose ? door.GetState() == DOOR_CLOSED : door.GetState() == DOOR_OPEN;
}

int32_t CPlayerActionHandleDoor::Start(CCharacterEventQueue& queue) {
  CCombatItemDoor* door = m_level.GetDoor(m_door);
  if (!door) return ACTION_FAILED;
  // Style and trigger time are set before the early return below, so they hold the door's values
  // even when there is nothing to walk to.
  m_doorStyle = door->GetDoorType();
  m_triggerTime = GetHandleDoorTriggerTime(m_operation, m_doorStyle);
  // Nothing to walk to: the first update finishes.
  if (IsAlreadyDone(*door)) return ACTION_RUNNING;
  CCombatItemAccessPoint point;
  if (!FindNearestAccessPoint(*door, point)) return ACTION_FAILED;
  std::vector<CCombatItemAccessPoint> points;
  door->GetAccessPoints(points);
  // The first access point marks the near side; m_farSide stays 1 when the nearest point is a
  // different one.
  if (!points.empty() && points.front().position == point.position) m_farSide = 0;
  if (!IsAble(*door)) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  PushPreStep(new CPlayerActionGoto(m_level, m_player, point.position, m_moveMode, 1.5f));
  PushPreStep(new CPlayerActionRotateTo(m_level, m_player, point.facing));
  if (IsLockWork(m_operation)) PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_UPRIGHT));
  // GetStance is read now, before the pre-steps make the soldier stand, so the post-step brings
  // back the stance held when the order began.
  PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  if (IsLockWork(m_operation)) PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
  return ACTION_RUNNING;
}

int32_t CPlayerActionHandleDoor::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  CCombatItemDoor* door = m_level.GetDoor(m_door);
  if (!door) return ACTION_FAILED;
  // Must come before the IsAlreadyDone test, which is also true here and would finish without the
  // unlocked event.
  if (IsLockWork(m_operation) && door->GetDifficulty() < 0) {
    // Nothing to unlock: the work is done as soon as it is asked for.
    m_done = 1;
    PostEventAtPosition(queue, CHAREVENT_DOOR_UNLOCKED);
    return ACTION_FINISHED;
  }
  if (IsAlreadyDone(*door)) return ACTION_FINISHED;
  if (!IsAble(*door)) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  NotifyListeners(listeners);
  static constexpr int32_t kNoiseKinds[5] = {7, 7, 8, 10, 9};
  if (m_operation >= 0 && m_operation < 5) AddNoise(m_player, kNoiseKinds[m_operation], 1.0f);
  // IsAlreadyDone has let through only a door not yet in the wanted state, so flipping the state
  // cannot undo finished work. A closed door with a lock of 0 or more stays shut and is dealt with
  // once m_done is set.
  if ((m_operation == kDoorOpOpen || m_operation == kDoorOpClose) && m_elapsed >= m_triggerTime) {
    if (door->GetState() == DOOR_CLOSED && door->GetDifficulty() < 0)
      door->SetState(DOOR_OPEN, 0);
    else if (door->GetState() == DOOR_OPEN)
      door->SetState(DOOR_CLOSED, 0);
  }
  // While the work lasts each update ends here; the outcome below is settled once.
  if (!m_done) return ACTION_RUNNING;
  // Records the door as seen, after which IsAble can refuse a hopeless attempt at its lock.
  if (m_player.GetSide() == 0)
    m_level.GetHumanKnowledge().UpdateItem(CKnowledgeItem(m_player.GetId(), *door, {100.0f, PERCEIVED_SEEN}));
  CWorldCharacter& c = m_player.GetCharacter();
  switch (m_operation) {
    case kDoorOpClose:
      return ACTION_FINISHED;
    case kDoorOpOpen:
      // Still closed after the full duration means the lock held.
      if (door->GetState() != DOOR_CLOSED) return ACTION_FINISHED;
      PostEvent(queue, CHAREVENT_DOOR_STAYS_SHUT);
      return ACTION_FAILED;
    case kDoorOpKey:
      if (door->GetDifficulty() >= 0) {
        // Checked again because IsAble lets a soldier without the key try a door that is not yet
        // known.
        if (!HoldsKey(*door)) {
          PostEvent(queue, CHAREVENT_DOOR_STAYS_SHUT);
          return ACTION_FAILED;
        }
        door->SetDifficulty(-1);
      }
      PostEventAtPosition(queue, CHAREVENT_DOOR_UNLOCKED);
      return ACTION_FINISHED;
    default:
      break;
  }
  const bool forcing = m_operation == kDoorOpForce;
  const int32_t lock = door->GetDifficulty();
  const float difficulty = static_cast<float>(lock);
  const bool success = c.RollCheck(forcing ? 7 : 4, &difficulty) != 0;
  // The charge is spent before the result is looked at, so a failed roll costs one as well.
  c.inventory.UseItemCharge();
  if (!success) {
    // Starts the work over. m_done is still set at this point, so Reset posts no stopped event and
    // only the failure is reported.
    Reset(queue);
    PostEventAtPosition(queue, CHAREVENT_DOOR_ROLL_FAILED, m_door, m_doorStyle);
    PostEvent(queue, CHAREVENT_ACTION_ROLL_FAILED);
    c.statistics.Add(forcing ? 35 : 33, 1);
    return ACTION_RUNNING;
  }
  door->SetDifficulty(-1);
  if (lock >= 0) {
    m_reward += 100;
    c.statistics.Add(forcing ? 34 : 32, 1);
  }
  PostEventAtPosition(queue, CHAREVENT_DOOR_UNLOCKED);
  PostEvent(queue, CHAREVENT_ACTION_SUCCESS);
  return ACTION_FINISHED;
}

// An open or close past its trigger has already moved the door, so it is run to its end and not
// repeated: opening style 0 at 0.8, past the trigger of 0.7, jumps to 1.01. Anything else is
// reported as stopped if unfinished and starts over.
void CPlayerActionHandleDoor::Reset(CCharacterEventQueue& queue) {
  if ((m_operation == kDoorOpOpen || m_operation == kDoorOpClose) && m_elapsed >= m_triggerTime) {
    m_elapsed = m_duration;
    return;
  }
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_DOOR_STOPPED);
  CPlayerAction::Reset(queue);
}

void CPlayerActionHandleDoor::Cancel(CCharacterEventQueue& queue) {
  // The soldier's tree cancels a finished order too: only work broken off is reported.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_DOOR_STOPPED);
  CPlayerAction::Cancel(queue);
}

void CPlayerActionHandleDoor::Notify(CPlayerListener& listener) {
  listener.OnHandleDoor(m_duration, m_level.GetDoor(m_door), m_operation, m_farSide != 0);
}

}  // namespace Logic::BK
