#include "game/logic/ai/brains/CBrainBuildingDefender.h"

namespace Logic::BK {

void CBrainBuildingDefender::OnUnalerted() {}
void CBrainBuildingDefender::OnHeardSomething() {}
void CBrainBuildingDefender::OnNoticedSomething() {}
void CBrainBuildingDefender::OnHadEnemyContact() {}
void CBrainBuildingDefender::OnSeenDeadAlly() {}
void CBrainBuildingDefender::OnSeenMerc() {}
void CBrainBuildingDefender::OnNearCombat() {}
void CBrainBuildingDefender::OnKnowsEnemyOutOfRange() {}
void CBrainBuildingDefender::OnKnowsEnemyInRange() {}
void CBrainBuildingDefender::OnEnemyContact() {}

}  // namespace Logic::BK
