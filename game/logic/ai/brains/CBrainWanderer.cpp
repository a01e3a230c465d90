#include "game/logic/ai/brains/CBrainWanderer.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

// The leave builder gives no commands, so its try never takes it; it runs only while no walk is planned and
// then marks the soldier to leave the level.
void CBrainWanderer::OnUnalerted() {
  RunWaypointSteps(*this);
  if (m_info.waypointIndex > m_info.GetLastWaypointIndex()) ResetPlan();
  TryCallback(1, GetBuilders().leaveMap);
}

void CBrainWanderer::OnHeardSomething() { TryLookAtNoise(2, MakeLookRequest(0, 0.1f, 1.0f, 1)); }

void CBrainWanderer::OnNoticedSomething() {
  TryInvestigate(2, 0.3f, 500.0f, 4.0f);
  TryCallback(2, GetBuilders().wanderToWaypoint);
}

void CBrainWanderer::OnHadEnemyContact() { RunWandererContact(*this); }
void CBrainWanderer::OnSeenDeadAlly() { TryCallHelp(*this, 1, 3); }
void CBrainWanderer::OnSeenMerc() {}
void CBrainWanderer::OnNearCombat() {}
void CBrainWanderer::OnKnowsEnemyOutOfRange() { TryTacticalMove(2, MakeThreatMoveRequest(*this, 20.0f, 2)); }
void CBrainWanderer::OnKnowsEnemyInRange() { TryTacticalMove(2, MakeThreatMoveRequest(*this, 20.0f, 2)); }

void CBrainWanderer::OnEnemyContact() {
  EnemyContactRoutine(*this, 1);
  TryTacticalMove(2, MakeThreatMoveRequest(*this, 20.0f, GetCurrentStance(*this)));
}

}  // namespace Logic::BK
