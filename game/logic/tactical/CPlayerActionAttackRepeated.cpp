/*
 * Keeps a soldier attacking one target by queuing a single attack as a pre-step on each update, a
 * blow or shots depending on the distance at that moment. Start only checks that the target
 * exists. Update looks it up again each time and ends the order once it is inactive, dying or
 * dead.
 */
#include "game/logic/tactical/CPlayerActionAttackRepeated.h"

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
// Measured between ground positions: at 14.9 the step is a blow, at exactly 15 it is already
// shots.
constexpr float kRepeatedCloseRange = 15.0f;
}  // namespace

CPlayerActionAttackRepeated::CPlayerActionAttackRepeated(CCombat& level, CPlayer& player, int32_t target,
                                                         int32_t bodyPart)
    : CPlayerAction(level, player, 3600.0f, ACTION_ATTACK), m_target(target), m_bodyPart(bodyPart) {}

int32_t CPlayerActionAttackRepeated::Start(CCharacterEventQueue&) {
  return m_level.GetPlayer(m_target) ? ACTION_RUNNING : ACTION_FAILED;
}

int32_t CPlayerActionAttackRepeated::Update(float, CCharacterEventQueue&, const CListeners&) {
  const CPlayer* target = m_level.GetPlayer(m_target);
  if (!target) return ACTION_FAILED;
  // A target that is down finishes the order, while one no longer found in the level fails it.
  if (!target->IsActive() || (target->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)))
    return ACTION_FINISHED;
  // One attack step at a time; the update after it queues the next.
  if (CMatVector3::Distance(target->GetGroundPosition(), m_player.GetGroundPosition()) < kRepeatedCloseRange)
    PushPreStep(new CPlayerActionMeleeAttack(m_level, m_player, m_target,
                                             CPlayerActionMeleeAttack::kTargetSoldier, false));
  else
    PushPreStep(new CPlayerActionAttackPlayer(m_level, m_player, m_target, m_bodyPart));
  return ACTION_RUNNING;
}

void CPlayerActionAttackRepeated::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
