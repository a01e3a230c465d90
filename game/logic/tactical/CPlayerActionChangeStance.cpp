/*
 * Moves the soldier one stance along the scale from lying to aiming. The duration is looked up
 * when the action is created, Start changes the stance, and the timed update then tells the
 * listeners the stance already reached.
 */
#include "game/logic/tactical/CPlayerActionChangeStance.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

// Seconds by the stance the step starts from: {down, up}.
constexpr float kChangeStanceDurations[4][2] = {{0.0f, 0.63f}, {0.6f, 0.6f}, {0.42f, 0.3f}, {0.3f, 0.0f}};

// Stance 0 going up takes 0.63 s and stance 3 going down 0.3 s; a stance outside the table gives 0
// instead of reading past it.
float ChangeStanceDuration(int32_t stance, bool upward) {
  if (stance < STANCE_LYING || stance > STANCE_AIMING) return 0.0f;
  return kChangeStanceDurations[stance][upward ? 1 : 0];
}

}  // namespace

CPlayerActionChangeStance::CPlayerActionChangeStance(CCombat& level, CPlayer& player, bool upward)
    : CPlayerAction(level, player, ChangeStanceDuration(player.GetStance(), upward), ACTION_CHANGE_STANCE),
      m_upward(upward ? 1 : 0) {}

int32_t CPlayerActionChangeStance::Start(CCharacterEventQueue&) {
  const int32_t stance = m_player.GetStance();
  if (m_upward) {
    // There is no step above aiming or below lying, so the order fails and the stance stays as it
    // was.
    if (stance >= STANCE_AIMING) return ACTION_FAILED;
    m_player.SetStance(stance + 1);
  } else {
    if (stance <= STANCE_LYING) return ACTION_FAILED;
    m_player.SetStance(stance - 1);
  }
  return ACTION_RUNNING;
}

int32_t CPlayerActionChangeStance::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionChangeStance::Notify(CPlayerListener& listener) {
  listener.OnChangeStance(m_player.GetStance(), false);
}

}  // namespace Logic::BK
