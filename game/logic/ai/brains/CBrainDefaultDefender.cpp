/*
 * Decides how a soldier that holds a post reacts in each alert state. A handler offers its
 * candidates in a fixed order, mostly at priority 2, so the order of the lines is part of the
 * behaviour. Calls for help go out before the soldier's own cover or movement is tried.
 */
#include "game/logic/ai/brains/CBrainDefaultDefender.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

void CBrainDefaultDefender::OnUnalerted() { RunPostReaction(*this); }

void CBrainDefaultDefender::OnHeardSomething() {
  TryCallback(2, GetBuilders().defendLocation);
  TryLookAtNoise(1, MakeLookRequest(1, 0.0f, 1.0f, 0));
  TryTakeCover(2, MakeTakeCoverParams(2, HasWeapon(*this), 0));
  TryLookAtNoise(2, MakeLookRequest(0, 0.1f, 5.0f, 1));
}

void CBrainDefaultDefender::OnNoticedSomething() {
  TryCallback(2, GetBuilders().defendLocation);
  TryInvestigate(2, 0.1f, 500.0f, 6.0f);
  TryLookAtNoise(2, MakeLookRequest(0, 0.1f, 3.0f, 1));
}

void CBrainDefaultDefender::OnHadEnemyContact() { RunAreaDefenderContact(*this); }
void CBrainDefaultDefender::OnSeenDeadAlly() { TryCallHelp(*this, 1, 3); }
void CBrainDefaultDefender::OnSeenMerc() {}

void CBrainDefaultDefender::OnNearCombat() {
  if (HasHostilesAtPost(*this)) TryCallHelp(*this, 2, 3);
  TryCallback(2, GetBuilders().defendLocation);
  TryInvestigate(2, 0.1f, 300.0f, 1.0f);
  TryLookAtNoise(2, MakeLookRequest(1, 0.0f, 4.0f, 1));
}

// With hostiles at the post both calls for help are made, the one with 2 first; otherwise just the
// one with 0.
void CBrainDefaultDefender::OnKnowsEnemyOutOfRange() {
  if (HasHostilesAtPost(*this)) TryCallHelp(*this, 2, 3);
  TryCallHelp(*this, 0, 3);
  TryTakeCover(2, MakeTakeCoverParams(2, 0, 1));
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 10.0f, 2));
}

void CBrainDefaultDefender::OnKnowsEnemyInRange() {
  if (HasHostilesAtPost(*this)) TryCallHelp(*this, 2, 3);
  TryTakeCover(2, MakeTakeCoverParams(3, 0, 0));
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 50.0f, 2));
  TryLookAtNoise(3, MakeLookRequest(1, 0.0f, 1.0f, 0));
}

// The shared contact routine runs first; the move then keeps the current stance, unlike the fixed
// 2 used while the enemy is merely known.
void CBrainDefaultDefender::OnEnemyContact() {
  EnemyContactRoutine(*this, 1);
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 50.0f, GetCurrentStance(*this)));
}

}  // namespace Logic::BK
