/*
 * Plays a death fall as three phases kept in m_phase. The constructor turns the heading into a
 * sideways push, Update integrates that velocity until the ground lies above the next position,
 * and two timed rests follow. The nav agent carries the position throughout, so without an agent
 * only the phases advance.
 */
#include "game/logic/tactical/CPlayerActionDyingFallLadder.h"

#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Logic::BK {

namespace {

constexpr float kDyingLadderPi = 3.14159265358979f;

// The X axis turned about the up axis by the yaw.
CMatVector3 DyingLadderFacing(float yaw) { return CMatVector3(std::cos(yaw), 0.0f, std::sin(yaw)); }

}  // namespace

CPlayerActionDyingFallLadder::CPlayerActionDyingFallLadder(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3600.0f, ACTION_DYING_FALL_LADDER), m_yaw(player.GetHeading()) {
  // kPushOff is negative, so the push runs against the heading held at construction.
  m_velocity = DyingLadderFacing(m_yaw) * kPushOff;
  m_velocity.y = 0.0f;
}

int32_t CPlayerActionDyingFallLadder::Start(CCharacterEventQueue&) {
  m_player.SetStance(STANCE_LYING);
  return ACTION_RUNNING;
}

int32_t CPlayerActionDyingFallLadder::Update(float dt, CCharacterEventQueue&, const CListeners& listeners) {
  // Derived from the stored m_yaw and not from the current heading, so repeating it every step
  // does not spin the body.
  const float away = WrapAngle(m_yaw + kDyingLadderPi);
  m_player.SetHeading(away);
  m_player.SetTargetHeading(away);
  NotifyListeners(listeners);
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  if (m_phase == 0) {
    m_velocity.y = std::max(m_velocity.y - kGravity * dt, kFastestFall);
    // The decay is independent of the frame rate: after half a second 0.12^0.5 leaves about 0.35,
    // so a sideways speed of 20 drops to about 7.
    const float keep = std::pow(kHorizontalKeep, dt);
    m_velocity.x *= keep;
    m_velocity.z *= keep;
    const CMatVector3 ground = ProjectToGround(m_player.GetPosition());
    const CMatVector3 next = m_player.GetPosition() + m_velocity * dt;
    if (ground.y > next.y) {
      CMatVector3 landed = ground;
      if (agent && !Navigation::CNavMoveEntity::FindNearestPoint(*agent, landed, 2)) {
        landed = ground;
        Navigation::CNavMoveEntity::FindNearestPoint(*agent, landed, 8);
      }
      if (agent) {
        agent->SetPosition(landed);
        agent->SetOffMesh(false);
      }
      // m_elapsed restarts with each phase, so kLandedTime and kLyingTime count from the phase's
      // own beginning; m_notified is cleared so that listeners can hear the new phase.
      m_phase = 1;
      m_notified = 0;
      m_elapsed = 0.0f;
    } else if (agent) {
      agent->SetPosition(next);
    }
    return ACTION_RUNNING;
  }
  // Landed and lying last the action's own time, which the action speed scales.
  if (m_phase == 1) {
    if (m_elapsed > kLandedTime) {
      m_phase = 2;
      m_notified = 0;
      m_elapsed = 0.0f;
    }
    return ACTION_RUNNING;
  }
  return m_elapsed > kLyingTime ? ACTION_FINISHED : ACTION_RUNNING;
}

void CPlayerActionDyingFallLadder::Notify(CPlayerListener& listener) {
  listener.OnChangeStance(STANCE_LYING, true);
  listener.OnDyingFallLadder(m_phase);
}

int32_t CPlayerActionDyingFallLadder::GetInterruptProtection() { return 4; }

}  // namespace Logic::BK
