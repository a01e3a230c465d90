#include "game/logic/tactical/CPlayerActionAttackPlayer.h"

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

CMatVector3 AttackPlayerPoint(const CCombat& level, int32_t target) {
  const CPlayer* p = level.GetPlayer(target);
  return p ? p->GetPosition() : CMatVector3();
}

bool AttackPlayerUp(const CPlayer* p) {
  return p && p->IsActive() && (p->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) == 0;
}

}  // namespace

CPlayerActionAttackPlayer::CPlayerActionAttackPlayer(CCombat& level, CPlayer& player, int32_t target, int32_t bodyPart)
    : CPlayerActionAttack(level, player, AttackPlayerPoint(level, target)), m_target(target), m_bodyPart(bodyPart) {}

bool CPlayerActionAttackPlayer::ApplyCloseRange() {
  const CPlayer* target = m_level.GetPlayer(m_target);
  if (!target || CMatVector3::Distance(target->GetGroundPosition(), m_player.GetGroundPosition()) >= kCloseRange)
    return false;
  m_melee = 1;
  PushPreStep(new CPlayerActionMeleeAttack(m_level, m_player, m_target, CPlayerActionMeleeAttack::kTargetSoldier, false));
  return true;
}

int32_t CPlayerActionAttackPlayer::Start(CCharacterEventQueue&) {
  if (!AttackPlayerUp(m_level.GetPlayer(m_target))) return ACTION_FAILED;
  if (ApplyCloseRange()) return ACTION_RUNNING;
  if (GetShotsInAttack() == 0) PushPreStep(new CPlayerActionReload(m_level, m_player));
  PushPreStep(new CPlayerActionAim(m_level, m_player, m_target, m_bodyPart));
  return ACTION_RUNNING;
}

int32_t CPlayerActionAttackPlayer::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  // The blow was the attack.
  if (m_melee) return ACTION_FINISHED;
  if (!m_level.GetPlayer(m_target)) return ACTION_FAILED;
  return CPlayerActionAttack::Update(dt, queue, listeners);
}

}  // namespace Logic::BK
