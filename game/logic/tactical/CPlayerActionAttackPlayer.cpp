/*
 * Attacks another soldier, with a blow if it is close and otherwise with shots at one of its body
 * parts. Start queues either the melee action or the reload and aim; Update then chooses the point
 * for the coming shots and leaves the firing to the base class. The distance is tested in both,
 * since the target may close in during the aim. After shots have been fired, hit or miss, the
 * target's side reacts to them.
 */
#include "game/logic/tactical/CPlayerActionAttackPlayer.h"

#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {

constexpr int32_t kAttackPlayerRayKind = 3;

// A missing target yields a default point, which does no harm because Start then fails.
CMatVector3 AttackPlayerPoint(const CCombat& level, int32_t target) {
  const CPlayer* p = level.GetPlayer(target);
  return p ? p->GetPosition() : CMatVector3();
}

bool AttackPlayerUp(const CPlayer* p) {
  return p && p->IsActive() && (p->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) == 0;
}

}  // namespace

// The point handed to the base is provisional; Update replaces it before the first shot.
CPlayerActionAttackPlayer::CPlayerActionAttackPlayer(CCombat& level, CPlayer& player, int32_t target,
                                                     int32_t bodyPart)
    : CPlayerActionAttack(level, player, AttackPlayerPoint(level, target)),
      m_target(target),
      m_bodyPart(bodyPart) {}

// Setting m_melee makes the next Update finish the action, so no shot follows the blow.
bool CPlayerActionAttackPlayer::ApplyCloseRange() {
  const CPlayer* target = m_level.GetPlayer(m_target);
  if (!target ||
      CMatVector3::Distance(target->GetGroundPosition(), m_player.GetGroundPosition()) >= kCloseRange)
    return false;
  m_melee = 1;
  PushPreStep(new CPlayerActionMeleeAttack(m_level, m_player, m_target,
                                           CPlayerActionMeleeAttack::kTargetSoldier, false));
  return true;
}

int32_t CPlayerActionAttackPlayer::Start(CCharacterEventQueue&) {
  if (!AttackPlayerUp(m_level.GetPlayer(m_target))) return ACTION_FAILED;
  if (ApplyCloseRange()) return ACTION_RUNNING;
  if (GetShotsInAttack() == 0) PushPreStep(new CPlayerActionReload(m_level, m_player));
  // The aim gets the soldier's id and not a point, so it follows a moving target.
  PushPreStep(new CPlayerActionAim(m_level, m_player, m_target, m_bodyPart));
  return ACTION_RUNNING;
}

int32_t CPlayerActionAttackPlayer::Update(float dt, CCharacterEventQueue& queue,
                                          const CListeners& listeners) {
  // The blow was the attack.
  if (m_melee) return ACTION_FINISHED;
  CPlayer* target = m_level.GetPlayer(m_target);
  if (!target) return ACTION_FAILED;
  // The counts are equal until a shot is fired. The later shots of a burst keep the point chosen
  // here, even if the target moves.
  if (GetShotsLeft() == GetShotsInAttack()) {
    // Before the first shot: aim at what can be seen of the body part, else at the part itself.
    CPlayerPose shooter, victim;
    shooter.InitFromPlayer(m_player);
    victim.InitFromPlayer(*target);
    float fraction = 0.0f;
    CMatVector3 point;
    int32_t line = 0;
    EvaluateLineOfFire(kAttackPlayerRayKind, shooter, victim, m_bodyPart, fraction, point, line);
    SetPoint(fraction <= 1.1920929e-7f ? victim.GetBodyPartPoint(m_bodyPart) : point);
    if (ApplyCloseRange()) return ACTION_RUNNING;
  }
  // Compares shots fired, not shots left: PrepareBurst inside the base Update may set both counts
  // anew, but it sets them alike, so the difference still changes only by firing.
  const uint32_t firedBefore = GetShotsInAttack() - GetShotsLeft();
  const int32_t result = CPlayerActionAttack::Update(dt, queue, listeners);
  // Looked up again because the shots may have changed what the id refers to.
  target = m_level.GetPlayer(m_target);
  if (target && GetShotsInAttack() - GetShotsLeft() > firedBefore) {
    m_level.SetForceReset();
    // Runs once per update with shots, however many were fired, and also when the base Update
    // failed after spending one.
    m_level.GetReactions().OnShotAt(m_player.GetId(), *target);
    if (target->GetSide() != 0)
      if (CPlayerPerception* perception = target->GetPerception())
        perception->GetKnowledge().UpdatePlayer(
            CKnowledgePlayer(target->GetId(), m_player, {100.0f, PERCEIVED_SEEN}));
  }
  return result;
}

}  // namespace Logic::BK
