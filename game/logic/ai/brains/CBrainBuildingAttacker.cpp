/*
 * Reactions of a soldier who presses towards his target group. The handlers turn an alert level
 * into tries built with the BrainReactions helpers: moves around the group or the top threat,
 * attack positions and looks. The group may be missing, so its position is checked for null before
 * use.
 */
#include "game/logic/ai/brains/CBrainBuildingAttacker.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

void CBrainBuildingAttacker::OnUnalerted() {
  if (const CMatVector3* group = GetTargetGroupPosition(*this))
    TryTacticalMove(2, MakeMoveRequest(*group, 50.0f, 0.0f, 0, 2));
}

void CBrainBuildingAttacker::OnHeardSomething() {
  if (DrawUniform(*this) < 0.2f) TryInvestigate(1, 0.2f, 100.0f, 1.0f);
  const CMatVector3* group = GetTargetGroupPosition(*this);
  // Without a group he shifts about within 25 of his own position instead of standing still.
  TryTacticalMove(1, MakeMoveRequest(group ? *group : GetPlayer().GetPosition(), 25.0f, 0.0f, 0, 2));
}

void CBrainBuildingAttacker::OnNoticedSomething() { OnHeardSomething(); }
void CBrainBuildingAttacker::OnHadEnemyContact() {}
void CBrainBuildingAttacker::OnSeenDeadAlly() {}
void CBrainBuildingAttacker::OnSeenMerc() {}

void CBrainBuildingAttacker::OnNearCombat() {
  TryTakeAttackPosition(2, MakePlacement(*this, 50.0f));
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 50.0f, 2));
  TryLookAtNoise(3, MakeLookRequest(1, 0.0f, 1.0f, 0));
}

// Without a target group there is no group to close on; the other tries still run.
void CBrainBuildingAttacker::OnKnowsEnemyOutOfRange() {
  TryTakeAttackPosition(2, MakePlacement(*this, 50.0f));
  TryBerserk(2, 300.0f);
  if (const CMatVector3* group = GetTargetGroupPosition(*this))
    TryTacticalMove(2, MakeMoveRequest(*group, 30.0f, 0.0f, 3, 2));
}

// The move around the threat is tried before the one around the group, both with the same first
// argument.
void CBrainBuildingAttacker::OnKnowsEnemyInRange() {
  TryTakeAttackPosition(2, MakePlacement(*this, 50.0f));
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 30.0f, 2));
  if (const CMatVector3* group = GetTargetGroupPosition(*this))
    TryTacticalMove(2, MakeMoveRequest(*group, 30.0f, 0.0f, 3, 2));
}

void CBrainBuildingAttacker::OnEnemyContact() {
  EnemyContactRoutine(*this, 1);
  TryTakeAttackPosition(3, MakePlacement(*this, 100.0f));
  // Both moves keep the stance he has now, where the calmer handlers ask for stance 2.
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 20.0f, GetCurrentStance(*this)));
  if (const CMatVector3* group = GetTargetGroupPosition(*this))
    TryTacticalMove(2, MakeMoveRequest(*group, 50.0f, 70.0f, 0, GetCurrentStance(*this)));
}

}  // namespace Logic::BK
