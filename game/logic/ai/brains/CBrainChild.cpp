#include "game/logic/ai/brains/CBrainChild.h"

#include "game/logic/ai/brains/BrainReactions.h"

namespace Logic::BK {

void CBrainChild::OnUnalerted() {
  RunWaypointSteps(*this);
  TryCallback(1, GetBuilders().beg);
  TryStroll(30.0f, 0.9f, 3.0f, 7.0f);
}

void CBrainChild::OnHeardSomething() { TryLookAtNoise(1, MakeLookRequest(0, 0.1f, 7.0f, 0)); }
void CBrainChild::OnNoticedSomething() { TryInvestigate(1, 1.0f, 300.0f, 5.0f); }
void CBrainChild::OnHadEnemyContact() {}
void CBrainChild::OnSeenDeadAlly() {}

// A run to or from the mercenaries (priority 3) leaves no room for begging, which tries at 3 as well.
void CBrainChild::OnSeenMerc() {
  TryRunToFrom(CRunToFromRequest{0, 50.0f, 100.0f});
  TryCallback(3, GetBuilders().beg);
}

void CBrainChild::OnNearCombat() { TryCallback(5, GetBuilders().flee); }
void CBrainChild::OnKnowsEnemyOutOfRange() { TryCallback(5, GetBuilders().flee); }
void CBrainChild::OnKnowsEnemyInRange() { TryCallback(2, GetBuilders().flee); }
void CBrainChild::OnEnemyContact() { TryCallback(2, GetBuilders().flee); }

}  // namespace Logic::BK
