// The brain of a soldier that has no post to hold: walks its route, looks around and defends itself.
#pragma once

#include "game/logic/ai/CBrain.h"

namespace Logic::BK {

class CBrainSelfDefender : public CBrain {
 public:
  using CBrain::CBrain;

  void OnUnalerted() override;
  void OnHeardSomething() override;
  void OnNoticedSomething() override;
  void OnHadEnemyContact() override;
  void OnSeenDeadAlly() override;
  void OnSeenMerc() override;
  void OnNearCombat() override;
  void OnKnowsEnemyOutOfRange() override;
  void OnKnowsEnemyInRange() override;
  void OnEnemyContact() override;
};

}  // namespace Logic::BK
