/*
 * Turns the alert state of a civilian into candidate actions: a handler passes them to inherited
 * Try functions, with a priority where the call takes one. An empty handler offers nothing for its
 * state, and no state is stored here.
 */
#include "game/logic/ai/brains/CBrainCivilian.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

void CBrainCivilian::OnUnalerted() {
  RunWaypointSteps(*this);
  TryCallback(1, GetBuilders().beg);
  TryStroll(30.0f, 0.0f, 3.0f, 12.0f);
}

void CBrainCivilian::OnHeardSomething() { TryLookAtNoise(1, MakeLookRequest(0, 0.1f, 5.0f, 0)); }
void CBrainCivilian::OnNoticedSomething() { TryLookAtNoise(2, MakeLookRequest(0, 0.1f, 5.0f, 0)); }
void CBrainCivilian::OnHadEnemyContact() {}
void CBrainCivilian::OnSeenDeadAlly() {}
void CBrainCivilian::OnSeenMerc() {}

// Cover comes before the crouch because both try at priority 3, where a tie leaves no room for the
// later one.
void CBrainCivilian::OnNearCombat() {
  TryTakeCover(3, MakeTakeCoverParams(3, 1, 0));
  TryCallback(3, GetBuilders().crouchFrightened);
}

// Out of range the flight outranks a frightened crouch; in range and in contact it does not.
void CBrainCivilian::OnKnowsEnemyOutOfRange() { TryCallback(4, GetBuilders().flee); }
void CBrainCivilian::OnKnowsEnemyInRange() { TryCallback(2, GetBuilders().flee); }
void CBrainCivilian::OnEnemyContact() { TryCallback(2, GetBuilders().flee); }

}  // namespace Logic::BK
