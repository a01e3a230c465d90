/*
 * Moves a soldier on or off a ladder by placing his agent directly along computed paths. Phase 0
 * mounts at the top, phase 1 at the foot, phase 2 leaves at the top and any other phase leaves at
 * the foot. A mount waits until Enter admits the soldier and keeps the ladder when it finishes; a
 * later leaving phase or Cancel gives it back through Leave. Within a phase, m_state and a
 * restarted m_elapsed mark the progress.
 */
#include "game/logic/tactical/CPlayerActionAccessLadder.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
constexpr int32_t kLadderNoiseKind = 4;
constexpr float kLadderPi = 3.14159265358979f;
constexpr float kLadderLift = 5.0f;
}  // namespace

// A half-ellipse over the swing: 0 at both ends, about 4.33 at f = 0.25 and 5 at the middle. The
// max keeps the root valid when f falls outside 0 to 1.
float GetLadderSwingLift(float f) {
  const float u = 2.0f * f - 1.0f;
  return kLadderLift * std::sqrt(std::max(0.0f, 1.0f - u * u));
}

// The long duration keeps Tick from ending the timed part; Update decides when the phase is over.
CPlayerActionAccessLadder::CPlayerActionAccessLadder(CCombat& level, CPlayer& player, int32_t ladderId,
                                                     int32_t phase)
    : CPlayerAction(level, player, 3600.0f, ACTION_ACCESS_LADDER), m_ladderId(ladderId), m_phase(phase) {}

CCombatItemLadder* CPlayerActionAccessLadder::GetLadder() const {
  CCombatItem* item = m_level.GetCombatItem(m_ladderId);
  return item && item->GetKind() == ITEMKIND_LADDER ? static_cast<CCombatItemLadder*>(item) : nullptr;
}

// Needs an agent, which Update has checked before any swing.
void CPlayerActionAccessLadder::PlaceOnSwing(const CMatVector3& from, const CMatVector3& to, float f) {
  CMatVector3 at = from + (to - from) * f;
  at.y += GetLadderSwingLift(f);
  m_player.GetAgent()->SetPosition(at);
}

int32_t CPlayerActionAccessLadder::UpdateMount(CCombatItemLadder& ladder, const CListeners& listeners) {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  const bool top = m_phase == 0;
  const CMatVector3& goal = top ? ladder.GetUpperPoint() : ladder.GetLowerPoint();
  if (m_state == LADDER_WAITING) {
    if (!ladder.Enter(m_player.GetId(), !top)) {
      // The state stays LADDER_WAITING, so Enter is tried again once the wait is over.
      PushPreStep(new CPlayerActionWait(m_level, m_player, kBusyWait));
      return ACTION_RUNNING;
    }
    PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
    m_startPosition = m_player.GetPosition();
    m_startYaw = m_player.GetHeading();
    // Wrapping the difference makes the soldier turn the short way: from 3.0 to a ladder yaw of
    // -3.0 at the foot, -6.0 becomes about 0.28 and the target 3.28. At the top he first faces the
    // opposite way.
    m_targetYaw = m_startYaw + WrapAngle(ladder.GetYaw() + (top ? kLadderPi : 0.0f) - m_startYaw);
    m_elapsed = 0.0f;
    m_state = LADDER_MOVING;
    return ACTION_RUNNING;
  }
  if (m_state == LADDER_MOVING) {
    if (m_elapsed <= kMountTime) {
      // f reaches 1 at an elapsed time of 0.5 whatever kMountTime is, so the two must be changed
      // together.
      const float f = m_elapsed * 2.0f;
      agent->SetPosition(m_startPosition + (goal - m_startPosition) * f);
      const float yaw = m_startYaw + (m_targetYaw - m_startYaw) * f;
      m_player.SetHeading(yaw);
      m_player.SetTargetHeading(yaw);
      return ACTION_RUNNING;
    }
    agent->SetPosition(goal);
    m_player.SetHeading(m_targetYaw);
    m_player.SetTargetHeading(m_targetYaw);
    NotifyListeners(listeners);  // at the foot too: the presentation turns to the ladder
    if (!top) return ACTION_FINISHED;
    m_state = LADDER_SWINGING;
    m_elapsed = 0.0f;
    return ACTION_RUNNING;
  }
  // The swing ends at the upper point's height straight above the foot, where the climb line
  // begins.
  const CMatVector3 overLower(ladder.GetLowerPoint().x, ladder.GetUpperPoint().y, ladder.GetLowerPoint().z);
  if (m_elapsed < kSwingTime) {
    PlaceOnSwing(ladder.GetUpperPoint(), overLower, m_elapsed / kSwingTime);
    m_player.SetTargetHeading(ladder.GetYaw());
    return ACTION_RUNNING;
  }
  agent->SetPosition(overLower);
  return ACTION_FINISHED;
}

int32_t CPlayerActionAccessLadder::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  Navigation::CNavMoveEntity* agent = m_player.GetAgent();
  CCombatItemLadder* ladder = GetLadder();
  if (!agent || !ladder) return ACTION_FAILED;
  // Made on each Update, also while asking for entry, but not while a pre-step such as the wait
  // runs, since Tick then skips Update.
  AddNoise(m_player, kLadderNoiseKind, 1.0f);
  if (m_phase == 0 || m_phase == 1) return UpdateMount(*ladder, listeners);
  if (m_phase == 2) {
    if (m_state == LADDER_WAITING) {
      NotifyListeners(listeners);
      m_state = LADDER_SWINGING;
      m_elapsed = 0.0f;
    }
    const CMatVector3 overLower(ladder->GetLowerPoint().x, ladder->GetUpperPoint().y,
                                ladder->GetLowerPoint().z);
    if (m_elapsed <= kSwingTime) {
      float f = m_elapsed / kSwingTime;
      // f = 0.6 becomes 0.8, and from two thirds on the result is held at 1, so the soldier stands
      // at the upper point for the last third.
      if (f > 0.5f) f = (f - 0.5f) * 3.0f + 0.5f;  // over the edge quickly once past the middle
      PlaceOnSwing(overLower, ladder->GetUpperPoint(), std::min(f, 1.0f));
      return ACTION_RUNNING;
    }
    ladder->Leave(m_player.GetId());
    agent->SetPosition(ladder->GetUpperPoint());
    agent->SetOffMesh(false);
    return ACTION_FINISHED;
  }
  ladder->Leave(m_player.GetId());
  agent->SetPosition(ladder->GetLowerPoint());
  agent->SetOffMesh(false);
  return ACTION_FINISHED;
}

// Leave is called in every state, even before Enter has succeeded.
void CPlayerActionAccessLadder::Cancel(CCharacterEventQueue& queue) {
  if (CCombatItemLadder* ladder = GetLadder()) ladder->Leave(m_player.GetId());
  if (m_phase == 0 || m_phase == 1)
    if (Navigation::CNavMoveEntity* agent = m_player.GetAgent()) agent->SetOffMesh(false);
  CPlayerAction::Cancel(queue);
}

void CPlayerActionAccessLadder::Notify(CPlayerListener& listener) { listener.OnAccessLadder(m_phase == 0); }

// A mount reports 0 only until Enter succeeds; the leaving phases report 4 from the start.
int32_t CPlayerActionAccessLadder::GetInterruptProtection() {
  return (m_phase == 2 || m_phase == 3 || m_state != LADDER_WAITING) ? 4 : 0;
}

}  // namespace Logic::BK
