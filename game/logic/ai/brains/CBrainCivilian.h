// The brain of a soldier that strolls, begs, cowers and flees (militia and civilians).
#pragma once

#include "game/logic/ai/CBrain.h"

namespace Logic::BK {

class CBrainCivilian : public CBrain {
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
