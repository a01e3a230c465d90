#include "game/logic/ai/brains/CBrainDefaultDefender.h"

namespace Logic::BK {

void CBrainDefaultDefender::OnUnalerted() {}
void CBrainDefaultDefender::OnHeardSomething() {}
void CBrainDefaultDefender::OnNoticedSomething() {}
void CBrainDefaultDefender::OnHadEnemyContact() {}
void CBrainDefaultDefender::OnSeenDeadAlly() {}
void CBrainDefaultDefender::OnSeenMerc() {}
void CBrainDefaultDefender::OnNearCombat() {}
void CBrainDefaultDefender::OnKnowsEnemyOutOfRange() {}
void CBrainDefaultDefender::OnKnowsEnemyInRange() {}
void CBrainDefaultDefender::OnEnemyContact() {}

}  // namespace Logic::BK
