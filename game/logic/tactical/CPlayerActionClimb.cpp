/*
 * Moves a soldier vertically along a ladder between a set of steps queued before and after the
 * climb. The constructor picks the direction from path lengths, and Start fails if none could be
 * picked. Update shifts the navigation agent by height until it passes the end it is heading for,
 * and HandleEvent can reverse it on the way. Cancel frees the ladder, so a blocked move goes
 * through it before failing.
 */
#include "game/logic/tactical/CPlayerActionClimb.h"

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAccessLadder.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
constexpr int32_t kClimbNoiseKind = 4;
constexpr float kClimbSpeed = 10.0f;
}  // namespace

CPlayerActionClimb::CPlayerActionClimb(CCombat& level, CPlayer& player, int32_t ladderId)
    : CPlayerAction(level, player, 3600.0f, ACTION_CLIMB), m_ladderId(ladderId) {
  CCombatItem* item = level.GetCombatItem(ladderId);
  // The kind check is what makes the cast below valid; any other item leaves m_ladder null and the
  // direction undecided, which Start rejects.
  if (!item || item->GetKind() != ITEMKIND_LADDER) return;
  m_ladder = static_cast<CCombatItemLadder*>(item);
  m_lower = m_ladder->GetLowerPoint();
  m_upper = m_ladder->GetUpperPoint();
  float toLower = 3.4028235e38f, toUpper = 3.4028235e38f;
  if (Navigation::CNavMoveEntity* agent = player.GetAgent()) {
    toLower = Navigation::CNavMoveEntity::GetPathLengthTo(*agent, m_lower);
    toUpper = Navigation::CNavMoveEntity::GetPathLengthTo(*agent, m_upper);
  }
  // The end with the shorter path is where the soldier gets on: 40 to the lower point and 90 to
  // the upper gives CLIMB_UP. Equal lengths, as when no agent exists and both keep the largest
  // float, stay undecided.
  m_direction = toLower < toUpper ? CLIMB_UP : toUpper < toLower ? CLIMB_DOWN : CLIMB_UNDECIDED;
}

int32_t CPlayerActionClimb::Start(CCharacterEventQueue&) {
  if (m_direction == CLIMB_UNDECIDED || !m_ladder) return ACTION_FAILED;
  const bool up = m_direction == CLIMB_UP;
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_UPRIGHT));
  PushPreStep(new CPlayerActionAccessLadder(m_level, m_player, m_ladderId, up ? 1 : 0));
  PushPostStep(new CPlayerActionAccessLadder(m_level, m_player, m_ladderId, up ? 2 : 3));
  // The stance is read now, before the queued steps have run, so this restores the one held before
  // the climb.
  PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
  return m_player.GetAgent() ? ACTION_RUNNING : ACTION_FAILED;
}

int32_t CPlayerActionClimb::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  if (!agent) return ACTION_FAILED;
  AddNoise(m_player, kClimbNoiseKind, 1.0f);
  const float s = kClimbSpeed * dt;  // raw seconds: climbing does not speed up with agility
  CMatVector3 at;
  agent->GetPosition(at);
  const bool up = m_direction == CLIMB_UP;
  at.y += up ? s : -s;
  if (!agent->SetPosition(at)) {
    Cancel(queue);
    return ACTION_FAILED;
  }
  if (up && m_upper.y < at.y) {
    // Cuts off the overshoot: with the top at 30, a step to 30.2 is set back to 30. The x and z
    // stay those of the lower point, because the climb itself is straight up.
    agent->SetPosition(CMatVector3(m_lower.x, m_upper.y, m_lower.z));
    return ACTION_FINISHED;
  }
  if (!up && m_lower.y > at.y) {
    agent->SetPosition(m_lower);
    return ACTION_FINISHED;
  }
  NotifyListeners(listeners);
  return ACTION_RUNNING;
}

bool CPlayerActionClimb::HandleEvent(int32_t type, int32_t objectId) {
  if (type != CHAREVENT_CONTACT_LOST || objectId != m_ladderId || m_direction == CLIMB_UNDECIDED)
    return false;
  m_direction = m_direction == CLIMB_UP ? CLIMB_DOWN : CLIMB_UP;
  return true;
}

void CPlayerActionClimb::Cancel(CCharacterEventQueue& queue) {
  // The ladder may have left the level meanwhile, so the stored pointer is used only if the id
  // still leads to the same item.
  if (CCombatItem* item = m_level.GetCombatItem(m_ladderId); item && item == m_ladder)
    m_ladder->Leave(m_player.GetId());
  CPlayerAction::Cancel(queue);
}

void CPlayerActionClimb::Notify(CPlayerListener& listener) { listener.OnClimb(m_direction == CLIMB_UP); }

int32_t CPlayerActionClimb::GetInterruptProtection() { return 1; }

}  // namespace Logic::BK
