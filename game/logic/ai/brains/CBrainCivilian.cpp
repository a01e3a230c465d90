#include "game/logic/ai/brains/CBrainCivilian.h"

namespace Logic::BK {

void CBrainCivilian::OnUnalerted() {}
void CBrainCivilian::OnHeardSomething() {}
void CBrainCivilian::OnNoticedSomething() {}
void CBrainCivilian::OnHadEnemyContact() {}
void CBrainCivilian::OnSeenDeadAlly() {}
void CBrainCivilian::OnSeenMerc() {}
void CBrainCivilian::OnNearCombat() {}
void CBrainCivilian::OnKnowsEnemyOutOfRange() {}
void CBrainCivilian::OnKnowsEnemyInRange() {}
void CBrainCivilian::OnEnemyContact() {}

}  // namespace Logic::BK
