#include "game/logic/ai/brains/CBrainChild.h"

namespace Logic::BK {

void CBrainChild::OnUnalerted() {}
void CBrainChild::OnHeardSomething() {}
void CBrainChild::OnNoticedSomething() {}
void CBrainChild::OnHadEnemyContact() {}
void CBrainChild::OnSeenDeadAlly() {}
void CBrainChild::OnSeenMerc() {}
void CBrainChild::OnNearCombat() {}
void CBrainChild::OnKnowsEnemyOutOfRange() {}
void CBrainChild::OnKnowsEnemyInRange() {}
void CBrainChild::OnEnemyContact() {}

}  // namespace Logic::BK
