#include "game/logic/ai/brains/CBrainWanderer.h"

namespace Logic::BK {

void CBrainWanderer::OnUnalerted() {}
void CBrainWanderer::OnHeardSomething() {}
void CBrainWanderer::OnNoticedSomething() {}
void CBrainWanderer::OnHadEnemyContact() {}
void CBrainWanderer::OnSeenDeadAlly() {}
void CBrainWanderer::OnSeenMerc() {}
void CBrainWanderer::OnNearCombat() {}
void CBrainWanderer::OnKnowsEnemyOutOfRange() {}
void CBrainWanderer::OnKnowsEnemyInRange() {}
void CBrainWanderer::OnEnemyContact() {}

}  // namespace Logic::BK
