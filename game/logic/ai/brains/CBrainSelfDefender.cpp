/*
 * Chooses the reactions of a soldier without a post: on noises and nearby combat it looks around,
 * on a known enemy it tries cover, and in contact it tries positions and moves. It makes no call
 * for help itself.
 */
#include "game/logic/ai/brains/CBrainSelfDefender.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

void CBrainSelfDefender::OnUnalerted() {
  RunWaypointSteps(*this);
  TryCallback(1, GetBuilders().returnToGuardPos);
  TryLookAtNoise(1, MakeLookRequest(0, 0.2f, 5.0f, 1));
}

void CBrainSelfDefender::OnHeardSomething() { TryLookAtNoise(2, MakeLookRequest(0, 0.2f, 5.0f, 1)); }
void CBrainSelfDefender::OnNoticedSomething() { TryLookAtNoise(2, MakeLookRequest(1, 0.2f, 5.0f, 1)); }
void CBrainSelfDefender::OnHadEnemyContact() {}
void CBrainSelfDefender::OnSeenDeadAlly() {}
void CBrainSelfDefender::OnSeenMerc() {}
void CBrainSelfDefender::OnNearCombat() { TryLookAtNoise(2, MakeLookRequest(1, 0.1f, 1.0f, 1)); }
void CBrainSelfDefender::OnKnowsEnemyOutOfRange() {
  TryTakeCover(2, MakeTakeCoverParams(2, HasWeapon(*this), 1));
}
void CBrainSelfDefender::OnKnowsEnemyInRange() { TryTakeCover(2, MakeTakeCoverParams(3, 0, 0)); }

// The attack position tries at priority 3 and the move at 2, so the position has precedence over
// the move.
void CBrainSelfDefender::OnEnemyContact() {
  EnemyContactRoutine(*this, 1);
  TryTakeAttackPosition(3, MakePlacement(*this, 80.0f));
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 10.0f, GetCurrentStance(*this)));
}

}  // namespace Logic::BK
