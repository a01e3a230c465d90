/*
 * Brings the soldier to another one and then posts a trade event for the target. The target is
 * looked up again on arrival, since he may have gone during the approach. Update ignores the
 * duration given to the constructor and finishes on its first call, failing without an event if
 * the target is missing.
 */
#include "game/logic/tactical/CPlayerActionTrade.h"

#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionTrade::CPlayerActionTrade(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 3.0f, ACTION_TRADE), m_target(target) {}

int32_t CPlayerActionTrade::Start(CCharacterEventQueue&) {
  if (!m_level.GetPlayer(m_target)) return ACTION_FAILED;
  PushPreStep(new CPlayerActionIntercept(m_level, m_player, m_target, 0, 10.0f));
  return ACTION_RUNNING;
}

int32_t CPlayerActionTrade::Update(float, CCharacterEventQueue& queue, const CListeners&) {
  if (!m_level.GetPlayer(m_target)) return ACTION_FAILED;
  PostEvent(queue, CHAREVENT_TRADE, m_target);
  return ACTION_FINISHED;
}

void CPlayerActionTrade::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
