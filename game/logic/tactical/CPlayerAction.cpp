/*
 * Runs a soldier's action as a tree driven by Tick: Start once, then the pre-steps, the timed part
 * through Update, and the post-steps. A step's failure passes up through its parents, so it fails
 * the whole action. m_elapsed and m_done tell where the action stands, and Cancel, Reset, Rewind
 * and SettleAtTarget steer it by changing them. Queued steps belong to the action and are deleted
 * when they finish, on Cancel or together with it.
 */
#include "game/logic/tactical/CPlayerAction.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionStagger.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

// Agility 50 gives 0.85 and 100 gives 1.0, where action time runs level with dt.
float GetActionSpeed(const CPlayer& player) {
  return 0.7f + 0.003f * static_cast<float>(player.GetCharacter().GetEffectiveValue(CHARVAL_AGILITY));
}

CPlayerAction::CPlayerAction(CCombat& level, CPlayer& player, float duration, int32_t type)
    : m_level(level), m_player(player), m_type(type), m_duration(duration) {}

// With no queue the steps are deleted without their Cancel, so whatever Cancel releases or posts
// does not happen here.
CPlayerAction::~CPlayerAction() {
  DeleteSteps(m_preSteps, nullptr);
  DeleteSteps(m_postSteps, nullptr);
}

void CPlayerAction::DeleteSteps(std::deque<CPlayerAction*>& steps, CCharacterEventQueue* queue) {
  while (!steps.empty()) {
    CPlayerAction* step = steps.front();
    steps.pop_front();
    if (queue) step->Cancel(*queue);
    delete step;
  }
}

// m_done stays as it is: a further Tick would see the time as up, set m_done and call Update once
// more.
void CPlayerAction::Cancel(CCharacterEventQueue& queue) {
  DeleteSteps(m_preSteps, &queue);
  DeleteSteps(m_postSteps, &queue);
  m_elapsed = m_duration + 0.01f;
}

// m_notStarted and the queued steps are left alone, so Start does not run a second time; clearing
// m_notified lets the listeners be told again.
void CPlayerAction::Reset(CCharacterEventQueue&) {
  m_elapsed = 0.0f;
  m_done = 0;
  m_notified = 0;
}

void CPlayerAction::Rewind(float dt) { m_elapsed = std::max(0.0f, m_elapsed - dt); }

// Relies on Tick having set m_done from the elapsed time just before it calls Update.
int32_t CPlayerAction::UpdateTimed(const CListeners& listeners) {
  NotifyListeners(listeners);
  return m_done ? ACTION_FINISHED : ACTION_RUNNING;
}

void CPlayerAction::PostEvent(CCharacterEventQueue& queue, int32_t type, int32_t value) const {
  CCharacterEvent e;
  InitCharacterEventAtOrigin(e, type, 0.2f);
  e.value = value;
  queue.Post(e);
}

void CPlayerAction::PostEventAtPosition(CCharacterEventQueue& queue, int32_t type, int32_t value,
                                        int32_t second) const {
  const CMatVector3& at = m_player.GetPosition();
  const float position[3] = {at.x, at.y, at.z};
  CCharacterEvent e;
  InitCharacterEvent(e, type, position, 0.2f);
  e.value = value;
  e.secondId = second;
  queue.Post(e);
}

bool CPlayerAction::FindNearestAccessPoint(CCombatItem& item, CCombatItemAccessPoint& out) const {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  if (!agent) return false;
  std::vector<CCombatItemAccessPoint> points;
  item.GetAccessPoints(points);
  // Starting at the largest float, a point whose path length is not below it can't win; on equal
  // lengths the earlier point stays.
  float best = 3.4028235e38f;
  bool found = false;
  for (const CCombatItemAccessPoint& p : points) {
    const float length = Navigation::CNavMoveEntity::GetPathLengthTo(*agent, p.position);
    if (length < best) {
      best = length;
      out = p;
      found = true;
    }
  }
  return found;
}

bool CPlayerAction::QueueItemApproach(CCombatItem& item) {
  CCombatItemAccessPoint point;
  if (!FindNearestAccessPoint(item, point)) return false;
  PushPreStep(new CPlayerActionGoto(m_level, m_player, point.position, 0, 1.5f));
  // Only the horizontal offset counts: a facing point straight above or below gives no direction
  // to turn to.
  const float dx = point.facing.x - point.position.x, dz = point.facing.z - point.position.z;
  if (std::sqrt(dx * dx + dz * dz) > 1.1920929e-7f)
    PushPreStep(new CPlayerActionRotateTo(m_level, m_player, point.facing));
  if (point.facing.y - point.position.y < 8.0f) {
    PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_CROUCHING));
    // The stance is read now, before the walk and the crouch, so the post-step brings back the one
    // the soldier had when the approach was queued.
    PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  }
  return true;
}

void CPlayerAction::QueueCloseWork(int32_t target) {
  PushPreStep(new CPlayerActionIntercept(m_level, m_player, target, 0, 10.0f));
  PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
}

// The new pre-steps run before the timed part goes on, and clearing m_elapsed and m_done keeps
// time already counted out of the work. Each call adds another entry to the target's holding list,
// which does not check for duplicates.
void CPlayerAction::SettleAtTarget(CPlayer& target) {
  target.AddHoldingAction(this);
  PushPreStep(new CPlayerActionRotateTo(m_level, m_player, target.GetId()));
  PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_CROUCHING));
  m_elapsed = 0.0f;
  m_done = 0;
}

// At most one step is finished per call, and ACTION_FINISHED comes at the earliest on the call
// after the timed part ended, even without post-steps. A failed step stays queued until this
// action is cancelled or deleted.
int32_t CPlayerAction::Tick(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  if (m_notStarted) {
    m_notStarted = 0;
    const int32_t r = Start(queue);
    // A Start that returns ACTION_FINISHED also ends here, without reward or post-steps.
    if (r != ACTION_RUNNING) {
      Cancel(queue);
      return r;
    }
    if (!m_preSteps.empty() || m_type == ACTION_GOTO) return ACTION_RUNNING;
  }
  if (!m_preSteps.empty()) {
    const int32_t r = m_preSteps.front()->Tick(dt, queue, listeners);
    if (r != ACTION_FINISHED) return r;
    delete m_preSteps.front();
    m_preSteps.pop_front();
    return ACTION_RUNNING;
  }
  if (!m_done) {
    const float speed = GetActionSpeed(m_player);
    for (CPlayerListener* l : listeners)
      if (l) l->OnActionSpeed(speed);
    m_elapsed += speed * dt;
    // Set before Update so that Update can test it. Once it is set, the next Tick goes on to the
    // post-steps even if Update returned ACTION_RUNNING, and no reward is paid; work that may
    // outlast its duration has to clear m_done or use a long duration.
    m_done = m_elapsed > m_duration;
    const int32_t r = Update(dt, queue, listeners);
    if (r != ACTION_FINISHED) return r;
    // Update may finish before the time is up; setting m_done here keeps the reward from being
    // paid again on the next Tick.
    m_done = 1;
    if (m_reward > 0)
      CPlayer::GainExperience(m_player, m_player.GetCharacter().experience, m_reward, m_level);
    return ACTION_RUNNING;
  }
  if (m_postSteps.empty()) return ACTION_FINISHED;
  const int32_t r = m_postSteps.front()->Tick(dt, queue, listeners);
  if (r != ACTION_FINISHED) return r;
  delete m_postSteps.front();
  m_postSteps.pop_front();
  return ACTION_RUNNING;
}

// Follows the same order as Tick, so it gives the step that the next Tick will work on.
CPlayerAction* CPlayerAction::GetCurrentLeaf() {
  CPlayerAction* a = this;
  for (;;) {
    if (!a->m_preSteps.empty())
      a = a->m_preSteps.front();
    else if (a->m_done && !a->m_postSteps.empty())
      a = a->m_postSteps.front();
    else
      return a;
  }
}

// Differs from GetCurrentLeaf when Update finishes early: a container action of duration 1.0 that
// is done at 0.1 still counts as the timed leaf here, while the current leaf is already its
// post-step.
CPlayerAction* CPlayerAction::GetTimedLeaf() {
  CPlayerAction* a = this;
  for (;;) {
    if (!a->m_preSteps.empty())
      a = a->m_preSteps.front();
    else if (a->m_elapsed > a->m_duration && !a->m_postSteps.empty())
      a = a->m_postSteps.front();
    else
      return a;
  }
}

void CPlayerAction::NotifyListeners(const CListeners& listeners) {
  if (m_notified) return;
  for (CPlayerListener* l : listeners)
    if (l) Notify(*l);
  m_notified = 1;
}

// Meant for a leaf, which has no pre-steps waiting, so the pushed stagger runs next and the step
// then carries on without a new Start.
void CPlayerAction::InterruptByHit(CCharacterEventQueue& queue, uint32_t damage) {
  switch (m_type) {
    case ACTION_GOTO:
    case ACTION_ROTATE_TO:
    case ACTION_JAMMING:
    case ACTION_RELOAD:
    case ACTION_HEAL:
    case ACTION_REPAIR:
    case ACTION_DISARM:
    case ACTION_PLANT_MINE:
    case ACTION_PLANT_EXPLOSIVES:
    case ACTION_THROW_GRENADE:
    case ACTION_HANDLE_DOOR:
    case ACTION_CHANGE_ARMAMENT:
    case ACTION_GUARD:
    case ACTION_WAIT:
    case ACTION_BEG:
    case ACTION_SET_FIRE_MODE:
      Reset(queue);
      PushPreStep(new CPlayerActionStagger(m_level, m_player));
      break;
    case ACTION_AIM:
      m_notified = 0;
      // Aiming loses only part of its time: damage 10 takes back 0.3 + 0.27 = 0.57, but not below
      // 0.
      Rewind(0.3f + 0.027f * static_cast<float>(damage));
      PushPreStep(new CPlayerActionStagger(m_level, m_player));
      break;
    // Other kinds, ladder and container access among them, play on without a stagger.
    default:
      break;
  }
}

const CItemDescription* CPlayerAction::UsableEquippedItem(const CWorldCharacter& character, int32_t itemType,
                                                          int32_t chance) {
  const CItemDescription* item = character.inventory.GetEquippedItem();
  if (!item || item->GetItem().itemKind != itemType) return nullptr;
  const float requirement = static_cast<float>(item->GetItem().requirement);
  // A chance of 0.9 truncates to 0 and gives null; 1.0 is enough.
  return static_cast<int32_t>(character.GetDerivedValue(chance, &requirement)) > 0 ? item : nullptr;
}

}  // namespace Logic::BK
