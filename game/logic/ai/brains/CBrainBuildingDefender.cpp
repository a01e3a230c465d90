/*
 * Reactions of a soldier who stays at his post. The quiet, past-contact and out-of-range levels
 * hand over to shared routines in BrainReactions; most others try defending, then cover, then a
 * look, each built from fixed parameters.
 */
#include "game/logic/ai/brains/CBrainBuildingDefender.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

void CBrainBuildingDefender::OnUnalerted() { RunPostReaction(*this); }

void CBrainBuildingDefender::OnHeardSomething() {
  TryCallback(2, GetBuilders().defendLocation);
  // Only an armed soldier gets the bonus flag, and lying down is not allowed in this cover.
  TryTakeCover(1, MakeTakeCoverParams(2, HasWeapon(*this), 0));
  TryLookAtNoise(1, MakeLookRequest(0, 0.1f, 7.0f, 1));
}

void CBrainBuildingDefender::OnNoticedSomething() {
  TryCallback(2, GetBuilders().defendLocation);
  TryTakeCover(1, MakeTakeCoverParams(2, HasWeapon(*this), 0));
  TryLookAtNoise(2, MakeLookRequest(1, 0.1f, 3.0f, 1));
}

void CBrainBuildingDefender::OnHadEnemyContact() { RunBuildingDefenderContact(*this); }
// A downed ally calls for help unconditionally; the contact call elsewhere needs an enemy at the
// post.
void CBrainBuildingDefender::OnSeenDeadAlly() { TryCallHelp(*this, 1, 3); }
void CBrainBuildingDefender::OnSeenMerc() {}

void CBrainBuildingDefender::OnNearCombat() {
  if (HasHostilesAtPost(*this)) TryCallHelp(*this, 2, 3);
  TryCallback(2, GetBuilders().defendLocation);
  TryTakeCover(1, MakeTakeCoverParams(3, HasWeapon(*this), 0));
  TryLookAtNoise(2, MakeLookRequest(1, 0.0f, 5.0f, 1));
}

void CBrainBuildingDefender::OnKnowsEnemyOutOfRange() { RunBuildingDefenderOutOfRange(*this); }

// Defending the location is not tried here, only help, cover and a look.
void CBrainBuildingDefender::OnKnowsEnemyInRange() {
  if (HasHostilesAtPost(*this)) TryCallHelp(*this, 2, 3);
  TryTakeCover(1, MakeTakeCoverParams(2, HasWeapon(*this), 0));
  TryLookAtNoise(2, MakeLookRequest(1, 0.0f, 1.0f, 0));
}

void CBrainBuildingDefender::OnEnemyContact() {
  EnemyContactRoutine(*this, 0);
  // Cover and look pass 3 here, more than in the calmer handlers.
  TryTakeCover(3, MakeTakeCoverParams(3, HasWeapon(*this), 0));
  TryLookAtNoise(3, MakeLookRequest(1, 0.0f, 1.0f, 1));
}

}  // namespace Logic::BK
