/*
 * Turns the fixed walk of the base class into a pursuit by rewriting m_destination before handing
 * each Start and Update on to it. Arrival, blocking, ladders and doors stay with the base.
 */
#include "game/logic/tactical/CPlayerActionIntercept.h"

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

// The empty destination is only a filler, which FollowTarget replaces before the base reads it.
CPlayerActionIntercept::CPlayerActionIntercept(CCombat& level, CPlayer& player, int32_t target,
                                               int32_t moveMode, float tolerance)
    : CPlayerActionGoto(level, player, CMatVector3(), moveMode, tolerance), m_target(target) {}

// On false m_destination is left unchanged, and both callers fail without running the base.
bool CPlayerActionIntercept::FollowTarget() {
  const CPlayer* target = m_level.GetPlayer(m_target);
  if (!target) return false;
  m_destination = target->GetPosition();
  return true;
}

int32_t CPlayerActionIntercept::Start(CCharacterEventQueue& queue) {
  return FollowTarget() ? CPlayerActionGoto::Start(queue) : ACTION_FAILED;
}

int32_t CPlayerActionIntercept::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  return FollowTarget() ? CPlayerActionGoto::Update(dt, queue, listeners) : ACTION_FAILED;
}

}  // namespace Logic::BK
