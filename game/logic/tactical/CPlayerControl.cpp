/*
 * Turns orders into actions, one at a time. The queue builders fill a command and pass it to
 * QueueCommand, which numbers it and either appends it while planning or lets it replace what was
 * there. Update takes the front command once the soldier is ready, and ExecuteCommand makes it
 * current and gives him the matching action. m_superseded remembers a cancellation the action
 * refused, so that Update can try again. The local variant also steps aside for comrades and flags
 * attacks to the combat.
 */
#include "game/logic/tactical/CPlayerControl.h"

#include <cfloat>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAccessContainer.h"
#include "game/logic/tactical/CPlayerActionAccessLadder.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"
#include "game/logic/tactical/CPlayerActionAttackRepeated.h"
#include "game/logic/tactical/CPlayerActionBeg.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionChangeOutfit.h"
#include "game/logic/tactical/CPlayerActionChangeStance.h"
#include "game/logic/tactical/CPlayerActionClimb.h"
#include "game/logic/tactical/CPlayerActionCommunicate.h"
#include "game/logic/tactical/CPlayerActionDisarm.h"
#include "game/logic/tactical/CPlayerActionDyingFallForward.h"
#include "game/logic/tactical/CPlayerActionDyingFallLadder.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionGuard.h"
#include "game/logic/tactical/CPlayerActionHandleDoor.h"
#include "game/logic/tactical/CPlayerActionHeal.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tactical/CPlayerActionJamming.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerActionPlantExplosives.h"
#include "game/logic/tactical/CPlayerActionPlantMine.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerActionRepair.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionSetFireMode.h"
#include "game/logic/tactical/CPlayerActionStagger.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerActionThrowGrenade.h"
#include "game/logic/tactical/CPlayerActionTrade.h"
#include "game/logic/tactical/CPlayerActionTriggerRemote.h"
#include "game/logic/tactical/CPlayerActionUseActivator.h"
#include "game/logic/tactical/CPlayerActionWait.h"

namespace Logic::BK {

namespace {

bool IsAttackCommand(int32_t type) {
  return type == CMD_ATTACK_POSITION || type == CMD_ATTACK_PLAYER || type == CMD_ATTACK_REPEATED;
}

// Equipment changes are protected throughout: clearing the queue keeps them, new orders do not
// cancel them, and RemoveLastQueued refuses to remove them.
bool IsEquipmentCommand(int32_t type) { return type == CMD_CHANGE_ARMAMENT || type == CMD_CHANGE_OUTFIT; }

bool IsFinitePoint(const CMatVector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Commands come from savegames and peers too: a field that picks a table row, bounds a loop or times an
// action must make sense for its type before the action is built.
bool IsExecutable(const CPlayerCommand& c) {
  switch (c.type) {
    case CMD_TAKE_STANCE:
      // The bounds are inclusive; a stance outside them drops the whole command.
      return c.first >= STANCE_LYING && c.first <= STANCE_AIMING;
    case CMD_HANDLE_DOOR:
      return c.second >= 0 && c.second <= 4;
    case CMD_WAIT:
    case CMD_BEG:
    case CMD_INTERCEPT:
      // NaN and infinity are rejected, since no countdown or distance test could work with them.
      return std::isfinite(c.GetValue0());
    case CMD_GOTO:
    case CMD_ROTATE_TO:
    case CMD_ATTACK_POSITION:
    case CMD_PLANT_MINE:
      return IsFinitePoint(c.point0);
    case CMD_THROW_GRENADE:
      return IsFinitePoint(c.point0) && IsFinitePoint(c.point1) && std::isfinite(c.GetValue0());
    default:
      return true;
  }
}

// A command counts in planning unless it repeats its predecessor's attack on the same target (and part).
bool RepeatsPlayerCommand(const CPlayerCommand& c, const CPlayerCommand& before) {
  if (c.type != before.type) return false;
  // Attacks on soldier 7, part 2, given three times in a row count once; a change of part counts
  // again. Types not named here count each time.
  if (c.type == CMD_ATTACK_PLAYER) return c.first == before.first && c.second == before.second;
  if (c.type == CMD_MELEE_ATTACK) return c.first == before.first;
  return false;
}

// Smallest tagged record: tag, version and a command body.
constexpr uint64_t kTaggedCommandBytes = 4 + 2 + CPlayerCommand::kBodyBytes;

}  // namespace

CPlayerControl::CPlayerControl(CPlayer& player, CCombat& level, int32_t kind)
    : CFileObject(kTagPlayerControl, GetFileObjectVersion(kTagPlayerControl)),
      m_player(player),
      m_level(level),
      m_kind(kind) {}

bool CPlayerControl::IsSoldierOutOfAction() const {
  return !m_player.IsActive() || (m_player.GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD));
}

void CPlayerControl::QueueCommand(CPlayerCommand command) {
  // The parameter is a copy, so the caller's command keeps its own id. A number is used up even if
  // the command is dropped below.
  command.id = static_cast<int32_t>(++m_counter);
  if (m_planning) {
    int32_t distinct = 0;
    // The empty command has type CMD_NONE, so the first attack in the queue always counts.
    CPlayerCommand before;
    for (const CPlayerCommand& c : m_queue) {
      if (!RepeatsPlayerCommand(c, before)) ++distinct;
      before = c;
    }
    // The limit is tested on the queue as it stands: once it is full, the new order is dropped
    // without notice, even one that repeats the last.
    if (distinct >= kPlanningLimit) return;
    // A planned order ends guarding, while any other running action is left to finish first.
    if (m_current.type == CMD_GUARD && m_player.GetAction()) SupersedeAction();
    m_queue.push_back(command);
    return;
  }
  // Outside planning a new order replaces the waiting ones, apart from equipment changes.
  ClearQueue();
  if (m_player.GetAction()) {
    // An attack ordered during a reload waits for it, because cancelling would leave him with an
    // unloaded weapon.
    const bool reloadKeeps = m_current.type == CMD_RELOAD && IsAttackCommand(command.type);
    // If the action refuses to be cancelled, the flag makes Update ask again until it gives way or
    // ends.
    if (!reloadKeeps && !IsEquipmentCommand(m_current.type) && !m_player.CancelAction(0)) m_superseded = 1;
  }
  m_queue.push_back(command);
}

// Equipment changes stay, in their old order.
void CPlayerControl::ClearQueue() {
  std::deque<CPlayerCommand> kept;
  for (const CPlayerCommand& c : m_queue)
    if (IsEquipmentCommand(c.type)) kept.push_back(c);
  m_queue.swap(kept);
}

void CPlayerControl::CancelCurrent() {
  if (m_player.GetAction() && !IsEquipmentCommand(m_current.type)) SupersedeAction();
}

// The current command is reset only if the action really stopped. Until then it stays, so queries
// still see what the soldier is doing.
void CPlayerControl::SupersedeAction() {
  if (m_player.CancelAction(0)) {
    m_superseded = 0;
    m_current = CPlayerCommand();
  } else {
    m_superseded = 1;
  }
}

// With an empty queue the running order is cancelled instead, and the result is true even if
// nothing was running. False means the last command is an equipment change and stays.
bool CPlayerControl::RemoveLastQueued() {
  if (m_queue.empty()) {
    CancelCurrent();
    return true;
  }
  if (IsEquipmentCommand(m_queue.back().type)) return false;
  m_queue.pop_back();
  return true;
}

// queueOnly leaves the running command out of the search.
bool CPlayerControl::HasCommandOfType(int32_t type, bool queueOnly) const {
  for (const CPlayerCommand& c : m_queue)
    if (c.type == type) return true;
  return !queueOnly && m_current.type == type;
}

// The pointer ends with its command: do not keep it across ClearQueue, which rebuilds the queue,
// or across an Update that may take the command out.
CPlayerCommand* CPlayerControl::FindQueuedCommand(int32_t id) {
  for (CPlayerCommand& c : m_queue)
    if (c.id == id) return &c;
  return nullptr;
}

bool CPlayerControl::CanExecuteQueuedCommand(int32_t id) const {
  // An empty queue answers true for any id.
  if (m_queue.empty()) return true;
  if (m_queue.front().id != id || IsSoldierOutOfAction()) return false;
  const CPlayerAction* action = m_player.GetAction();
  // An action past its duration still blocks while it has post steps, such as putting the armament
  // back after a throw.
  if (action && (action->GetElapsed() < action->GetDuration() || action->HasPostSteps())) return false;
  return m_player.GetBodyState() != 3;
}

// Switching on only sets the flag; Update starts the guard once the queue is empty and the soldier
// is ready. Switching off ends a running guard and also clears the orders queued behind it.
void CPlayerControl::ToggleGuard() {
  m_player.SetGuardFlag(!m_player.GetGuardFlag());
  if (m_player.GetGuardFlag()) return;
  if (CPlayerAction* a = m_player.GetAction(); a && a->GetType() == ACTION_GUARD) m_player.CancelAction(0);
  if (HasCommandOfType(CMD_GUARD, false)) ClearQueue();
}

void CPlayerControl::QueueWithFirst(int32_t type, int32_t value) {
  CPlayerCommand c;
  c.InitWithFirst(type, value);
  QueueCommand(c);
}

void CPlayerControl::QueueGoto(const CMatVector3& point) {
  CPlayerCommand c;
  c.InitGoto(point, 0);
  QueueCommand(c);
}

void CPlayerControl::QueueChangeArmament() {
  // Looks only at the queue, so a second change may be ordered while the first is running.
  if (HasCommandOfType(CMD_CHANGE_ARMAMENT, true)) return;
  ClearQueue();
  // Done here because QueueCommand cancels only a guard while planning, and the change should not
  // wait behind another order.
  CancelCurrent();
  CPlayerCommand c;
  c.InitChangeArmament();
  QueueCommand(c);
}

void CPlayerControl::QueueChangeOutfit() {
  // Unlike the armament change, a running outfit change also blocks a new one.
  if (HasCommandOfType(CMD_CHANGE_OUTFIT, false)) return;
  ClearQueue();
  CancelCurrent();
  CPlayerCommand c;
  c.InitChangeOutfit();
  QueueCommand(c);
}

// Puts a reload before the attack if nothing is loaded and no reload is running or waiting.
void CPlayerControl::QueueAttack(CPlayerCommand command) {
  const int32_t loaded = m_player.GetCharacter().inventory.GetSlotStack(SLOT_AMMUNITION, 0).count;
  if (loaded <= 0 && !HasCommandOfType(CMD_RELOAD, false)) {
    QueueReload();
    const uint8_t planning = m_planning;
    // Planning is switched on for this one call so that the attack is appended: an immediate order
    // would clear the reload just queued. The result is reload, then attack, and the old mode is
    // restored.
    m_planning = 1;
    QueueCommand(command);
    m_planning = planning;
    return;
  }
  QueueCommand(command);
}

void CPlayerControl::QueueAttackPosition(const CMatVector3& point) {
  CPlayerCommand c;
  c.InitAttackPosition(point);
  QueueAttack(c);
}

void CPlayerControl::QueueAttackPlayer(int32_t target, int32_t bodyPart) {
  CPlayerCommand c;
  c.InitAttackPlayer(target, bodyPart);
  QueueAttack(c);
}

void CPlayerControl::QueueAttackRepeated(int32_t target, int32_t bodyPart) {
  CPlayerCommand c;
  c.InitAttackRepeated(target, bodyPart);
  QueueAttack(c);
}

void CPlayerControl::QueueReload() {
  CPlayerCommand c;
  c.InitReload();
  QueueCommand(c);
}

void CPlayerControl::QueueWait(float seconds) {
  CPlayerCommand c;
  c.InitWait(seconds);
  QueueCommand(c);
}

// Takes the target first, while InitThrowGrenade takes the thrower's position first; both are
// vectors, so the compiler would not notice a swap.
void CPlayerControl::QueueThrowGrenade(const CMatVector3& target, const CMatVector3& throwerPosition,
                                       float value) {
  CPlayerCommand c;
  c.InitThrowGrenade(throwerPosition, target, value);
  QueueCommand(c);
}

// Kind comes before id here and after it in the command builders; swapped arguments would still
// compile.
void CPlayerControl::QueueMeleeAttack(int32_t targetKind, int32_t targetId, bool repeat) {
  CPlayerCommand c;
  if (repeat)
    c.InitMeleeAttackRepeated(targetId, targetKind);
  else
    c.InitMeleeAttack(targetId, targetKind);
  QueueCommand(c);
}

// The parameters are named in reverse order, so the second argument ends up in first and the first
// in second.
void CPlayerControl::QueuePlantExplosives(int32_t b, int32_t a) {
  CPlayerCommand c;
  c.InitPlantExplosives(a, b);
  QueueCommand(c);
}

void CPlayerControl::QueueTriggerRemote() {
  CPlayerCommand c;
  // The id is only a filler, since QueueCommand assigns the real one.
  c.InitWithType(-1, CMD_TRIGGER_REMOTE);
  QueueCommand(c);
}

// Operation first, then door; the command stores the door in first and the operation in second.
void CPlayerControl::QueueHandleDoor(int32_t operation, int32_t door) {
  CPlayerCommand c;
  c.InitHandleDoor(door, operation);
  QueueCommand(c);
}

void CPlayerControl::QueueStanceUp() {
  CPlayerCommand c;
  c.InitWithType(-1, CMD_STANCE_UP);
  QueueCommand(c);
}

void CPlayerControl::QueueStanceDown() {
  CPlayerCommand c;
  c.InitWithType(-1, CMD_STANCE_DOWN);
  QueueCommand(c);
}

// Starts at most one command per call. The order of the steps matters: first a soldier out of
// action, then a pending cancellation, then the queue, and guarding only when nothing is waiting.
void CPlayerControl::Update(float, CCombat&) {
  if (IsSoldierOutOfAction()) {
    // A fallen soldier's order goes with his queue: nothing would ever finish it.
    m_queue.clear();
    m_current = CPlayerCommand();
    return;
  }
  // With no action left there is nothing to cancel, and a stale flag could hit the next action.
  if (!m_player.GetAction()) m_superseded = 0;
  if (m_superseded) SupersedeAction();
  if (!m_queue.empty()) {
    // A linked command at the front holds back everything behind it, even if the soldier is ready.
    if (m_queue.front().linked) return;
    if (m_current.type == CMD_GUARD && m_player.GetAction()) SupersedeAction();
    if (m_player.IsReadyForCommand()) {
      const CPlayerCommand next = m_queue.front();
      // Removed before execution, because a ladder command puts a follow-up at the front of the
      // queue, and removing afterwards would take that one instead. The copy above is needed since
      // this destroys the element.
      m_queue.pop_front();
      ExecuteCommand(next);
    } else {
      m_player.SetWaitingCommandType(m_queue.front().type);
    }
    return;
  }
  m_player.SetWaitingCommandType(CPlayer::kCommandNone);
  if (!m_player.IsReadyForCommand()) return;
  // Guarding is not queued but built here, with a number from the same counter, whenever a ready
  // soldier has nothing else to do.
  if (m_player.GetGuardFlag()) {
    CPlayerCommand guard;
    guard.InitWithType(static_cast<int32_t>(++m_counter), CMD_GUARD);
    ExecuteCommand(guard);
  } else {
    m_current = CPlayerCommand();
  }
}

void CPlayerControl::ExecuteCommand(CPlayerCommand command) {
  m_superseded = 0;  // whatever ran is replaced now
  if (!IsExecutable(command)) {
    // A rejected command leaves no action and no current command behind, so the next one can
    // follow.
    m_current = CPlayerCommand();
    return;
  }
  m_current = command;
  CCombat& L = m_level;
  CPlayer& P = m_player;
  // Refers to m_current, not to the parameter, so m_current must not be changed while the switch
  // is running.
  const CPlayerCommand& c = m_current;
  const float v0 = c.GetValue0();
  CPlayerAction* action = nullptr;
  switch (c.type) {
    case CMD_STANCE_UP:
      action = new CPlayerActionChangeStance(L, P, true);
      break;
    case CMD_STANCE_DOWN:
      action = new CPlayerActionChangeStance(L, P, false);
      break;
    case CMD_TAKE_STANCE:
      action = new CPlayerActionTakeStance(L, P, c.first);
      break;
    case CMD_GUARD:
      action = new CPlayerActionGuard(L, P);
      break;
    case CMD_CHANGE_ARMAMENT:
      // The fire mode is reset as soon as the change starts, before the action has run.
      P.GetCharacter().fireMode = 0;
      action = new CPlayerActionChangeArmament(L, P, 0);
      break;
    case CMD_CHANGE_OUTFIT:
      action = new CPlayerActionChangeOutfit(L, P);
      break;
    case CMD_GOTO:
      action = new CPlayerActionGoto(L, P, c.point0, c.first, v0);
      break;
    case CMD_INTERCEPT:
      action = new CPlayerActionIntercept(L, P, c.first, c.second, v0);
      break;
    case CMD_HEAL:
      action = new CPlayerActionHeal(L, P, c.first);
      break;
    case CMD_REPAIR:
      action = new CPlayerActionRepair(L, P, c.first);
      break;
    case CMD_DISARM:
      action = new CPlayerActionDisarm(L, P, c.first);
      break;
    case CMD_ACCESS_CONTAINER:
      action = new CPlayerActionAccessContainer(L, P, c.first);
      break;
    case CMD_TRADE:
      action = new CPlayerActionTrade(L, P, c.first);
      break;
    case CMD_COMMUNICATE:
      action = new CPlayerActionCommunicate(L, P, c.first);
      break;
    case CMD_HANDLE_DOOR:
      // The operation lies in second and the door in first, so the arguments are passed in
      // reverse.
      action = new CPlayerActionHandleDoor(L, P, c.second, c.first, 0);
      break;
    case CMD_ACCESS_LADDER:
      // Returns without the SetAction below, because ApproachLadder sets the action itself.
      ApproachLadder(c);
      return;
    case CMD_ROTATE_TO:
      action = new CPlayerActionRotateTo(L, P, c.point0);
      break;
    case CMD_ATTACK_POSITION:
      // An ordered shot at a spot: the soldier remarks when it hits nothing.
      action = new CPlayerActionAttack(L, P, c.point0, 1);
      break;
    case CMD_ATTACK_PLAYER:
      action = new CPlayerActionAttackPlayer(L, P, c.first, c.second);
      break;
    case CMD_ATTACK_REPEATED:
      action = new CPlayerActionAttackRepeated(L, P, c.first, c.second);
      break;
    case CMD_RELOAD:
      action = new CPlayerActionReload(L, P);
      break;
    case CMD_THROW_GRENADE:
      action = new CPlayerActionThrowGrenade(L, P, c.point0, c.point1, v0);
      break;
    case CMD_MELEE_ATTACK:
      action = new CPlayerActionMeleeAttack(L, P, c.first, c.second, false);
      break;
    case CMD_PLANT_EXPLOSIVES:
      action = new CPlayerActionPlantExplosives(L, P, c.first, c.second);
      break;
    case CMD_TRIGGER_REMOTE:
      action = new CPlayerActionTriggerRemote(L, P);
      break;
    case CMD_PLANT_MINE:
      action = new CPlayerActionPlantMine(L, P, c.point0);
      break;
    case CMD_MELEE_ATTACK_REPEATED:
      action = new CPlayerActionMeleeAttack(L, P, c.first, c.second, true);
      break;
    case CMD_WAIT:
      action = new CPlayerActionWait(L, P, v0);
      break;
    case CMD_BEG:
      action = new CPlayerActionBeg(L, P, v0);
      break;
    case CMD_SET_FIRE_MODE:
      action = new CPlayerActionSetFireMode(L, P, c.first);
      break;
    case CMD_USE_ACTIVATOR:
      action = new CPlayerActionUseActivator(L, P, c.first);
      break;
    default:
      return;  // the call for help (the AI's) and types without an action
  }
  P.SetAction(action);
}

// Climbing is split into a walk to the nearer end, set as the action at once, and a goto to the
// other end, placed at the front of the queue. Nothing happens if the item is missing or no
// ladder, or if neither end can be reached.
void CPlayerControl::ApproachLadder(const CPlayerCommand& command) {
  CCombatItem* item = m_level.GetCombatItem(command.first);
  if (!item || item->GetKind() != ITEMKIND_LADDER) return;
  auto* ladder = static_cast<CCombatItemLadder*>(item);
  CMatVector3 d = ladder->GetUpperPoint() - ladder->GetLowerPoint();
  d.y = 0.0f;
  // A vertical ladder has no horizontal direction; the test avoids dividing by zero, and the
  // points stay practically at its ends.
  if (d.Length() > 1.1920929e-7f) d = d.Normalized();
  d = d * 2.0f;
  // Both points lie 2 outside the ladder: from (0, 0, 0) up to (1, 5, 0) the direction becomes (2,
  // 0, 0), giving (-2, 0, 0) below and (3, 5, 0) above.
  CMatVector3 a = ladder->GetLowerPoint() - d;
  CMatVector3 b = ladder->GetUpperPoint() + d;
  // FLT_MAX stands for unreachable and remains for both ends if the soldier has no agent.
  float toA = FLT_MAX, toB = FLT_MAX;
  if (Navigation::CNavMoveEntity* agent = m_player.GetAgent()) {
    Navigation::CNavMoveEntity::FindNearestPoint(*agent, a, 8);
    Navigation::CNavMoveEntity::FindNearestPoint(*agent, b, 8);
    toA = Navigation::CNavMoveEntity::GetPathLengthTo(*agent, a);
    toB = Navigation::CNavMoveEntity::GetPathLengthTo(*agent, b);
  }
  CMatVector3 nearEnd, farEnd;
  // Of two equal finite lengths the upper end counts as the near one.
  if (toB > toA) {
    nearEnd = a, farEnd = b;
  } else if (toB < FLT_MAX) {
    nearEnd = b, farEnd = a;
  } else {
    return;
  }
  CPlayerCommand beyond;
  beyond.InitGoto(farEnd, 0);
  beyond.SetValue0(2.0f);
  beyond.id = static_cast<int32_t>(++m_counter);
  // Placed directly at the front, so the orders already waiting follow after the ladder.
  // QueueCommand would append it behind them or clear them, which is why the id is assigned here.
  m_queue.push_front(beyond);
  m_player.SetAction(new CPlayerActionGoto(m_level, m_player, nearEnd, 0, 1.5f));
}

bool CPlayerControl::Save(CBaseStreamOut& out) {
  out << m_counter << m_leftFlag;
  bool ok = WriteObject(out, m_current);
  out << uint32_t(m_queue.size());
  // WriteObject comes first in the condition, so the remaining commands are still written after a
  // failure.
  for (CPlayerCommand& c : m_queue) ok = WriteObject(out, c) && ok;
  return ok;
}

// Reads everything into locals and changes the control only when all of it was read; a failure
// leaves it as it was.
bool CPlayerControl::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t counter = 0;
  uint8_t left = 0;
  in >> counter >> left;
  CPlayerCommand current;
  if (in.HasFailed() || !ReadObject(in, current) || in.HasFailed()) return false;
  uint32_t n = 0;
  in >> n;
  // A command takes at least 4 + 2 + 67 = 73 bytes, so 730 remaining bytes allow 10 at most. This
  // stops a damaged count before the loop, and the 64-bit product cannot overflow.
  if (in.HasFailed() || uint64_t(n) * kTaggedCommandBytes > in.Remaining()) return false;
  std::deque<CPlayerCommand> queue;
  for (uint32_t i = 0; i < n; ++i) {
    CPlayerCommand c;
    if (!ReadObject(in, c) || in.HasFailed()) return false;
    queue.push_back(c);
  }
  m_counter = counter;
  m_leftFlag = left;
  m_queue.clear();
  m_current = CPlayerCommand();
  ExecuteCommand(current);
  // Set after ExecuteCommand on purpose: a ladder command queues its second walk again, but the
  // saved queue already holds it, and the assignment discards the duplicate.
  m_queue = std::move(queue);
  return true;
}

// Lets an idle or guarding soldier with an empty queue step aside for a comrade and walk back,
// before the normal update runs.
void CPlayerControlLocal::Update(float dt, CCombat& level) {
  const bool idle = m_current.type == CMD_NONE || m_current.type == CMD_GUARD;
  const auto& requests = m_player.GetCrowding().GetMakeWayRequests();
  if (!requests.empty() && idle && m_queue.empty() && !m_makeWay) {
    // A copy, because the list it comes from is cleared below.
    const CMakeWayRequest request = requests.front();
    CPlayer* requester = level.GetPlayer(request.requesterId);
    // Only requests from side 0 count. If two soldiers ask each other, the one with the lower id
    // steps aside: of 3 and 5, soldier 3 moves and 5 stays.
    const bool mine = requester && requester->GetCharacter().GetSide() == 0 &&
                      !(requester->GetCrowding().HasMakeWayRequestFrom(m_player.GetId()) &&
                        requester->GetId() < m_player.GetId());
    CMatVector3 aside;
    if (mine && m_player.GetCrowding().FindSideStep(level, request, m_player.GetPosition(), aside)) {
      // Both walks must be appended; outside planning the way back would replace the way out.
      m_planning = 1;
      m_player.GetCrowding().ClearMakeWayRequests();
      CPlayerCommand out, back;
      out.InitGoto(aside, 1);
      // The way back leads to where he stands now, since the position is read before he moves.
      back.InitGoto(m_player.GetPosition(), 1);
      QueueCommand(out);
      QueueCommand(back);
      m_makeWay = 1;
    }
  } else if (m_makeWay && !m_player.GetAction()) {
    // Once no action is left, planning is switched off again, and requests that came in during the
    // detour are dropped.
    m_planning = 0;
    m_makeWay = 0;
    m_player.GetCrowding().ClearMakeWayRequests();
  }
  CPlayerControl::Update(dt, level);
}

void CPlayerControlLocal::ExecuteCommand(CPlayerCommand command) {
  switch (command.type) {
    case CMD_ATTACK_POSITION:
    case CMD_ATTACK_PLAYER:
    case CMD_ATTACK_REPEATED:
    case CMD_THROW_GRENADE:
    case CMD_MELEE_ATTACK:
    case CMD_TRIGGER_REMOTE:
    case CMD_MELEE_ATTACK_REPEATED:
      // Set before the base class checks the command, so it also happens for an attack that is
      // then rejected.
      m_level.SetForceReset();
      break;
    default:
      break;
  }
  CPlayerControl::ExecuteCommand(command);
}

}  // namespace Logic::BK
