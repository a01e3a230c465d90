#include "game/logic/tactical/CPlayerActionTakeStance.h"

#include <algorithm>

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionTakeStance::CPlayerActionTakeStance(CCombat& level, CPlayer& player, int32_t stance)
    : CPlayerAction(level, player, 3600.0f, ACTION_CHANGE_STANCE), m_stance(stance) {}

int32_t CPlayerActionTakeStance::Start(CCharacterEventQueue&) {
  // One step per stance between: a target outside the four stances would ask for unbounded steps.
  m_stance = std::clamp(m_stance, int32_t(STANCE_LYING), int32_t(STANCE_AIMING));
  // A soldier with armament 0 neither lies down nor stands without aiming.
  if (m_player.GetArmamentValue() == 0) {
    if (m_stance == STANCE_LYING) m_stance = STANCE_CROUCHING;
    if (m_stance == STANCE_UPRIGHT) m_stance = STANCE_AIMING;
  }
  // Every step takes its duration from the stance now, not from the stances in between.
  for (int32_t n = m_player.GetStance() - m_stance; n != 0; n += n < 0 ? 1 : -1)
    PushPreStep(new CPlayerActionChangeStance(m_level, m_player, n < 0));
  return ACTION_RUNNING;
}

int32_t CPlayerActionTakeStance::Update(float, CCharacterEventQueue&, const CListeners&) {
  return ACTION_FINISHED;
}

void CPlayerActionTakeStance::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
