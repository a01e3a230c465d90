#include "game/logic/ai/brains/CBrainBuildingAttacker.h"

namespace Logic::BK {

void CBrainBuildingAttacker::OnUnalerted() {}
void CBrainBuildingAttacker::OnHeardSomething() {}
void CBrainBuildingAttacker::OnNoticedSomething() {}
void CBrainBuildingAttacker::OnHadEnemyContact() {}
void CBrainBuildingAttacker::OnSeenDeadAlly() {}
void CBrainBuildingAttacker::OnSeenMerc() {}
void CBrainBuildingAttacker::OnNearCombat() {}
void CBrainBuildingAttacker::OnKnowsEnemyOutOfRange() {}
void CBrainBuildingAttacker::OnKnowsEnemyInRange() {}
void CBrainBuildingAttacker::OnEnemyContact() {}

}  // namespace Logic::BK
