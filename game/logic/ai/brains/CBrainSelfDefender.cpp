#include "game/logic/ai/brains/CBrainSelfDefender.h"

namespace Logic::BK {

void CBrainSelfDefender::OnUnalerted() {}
void CBrainSelfDefender::OnHeardSomething() {}
void CBrainSelfDefender::OnNoticedSomething() {}
void CBrainSelfDefender::OnHadEnemyContact() {}
void CBrainSelfDefender::OnSeenDeadAlly() {}
void CBrainSelfDefender::OnSeenMerc() {}
void CBrainSelfDefender::OnNearCombat() {}
void CBrainSelfDefender::OnKnowsEnemyOutOfRange() {}
void CBrainSelfDefender::OnKnowsEnemyInRange() {}
void CBrainSelfDefender::OnEnemyContact() {}

}  // namespace Logic::BK
