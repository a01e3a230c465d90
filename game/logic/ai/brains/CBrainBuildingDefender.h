// The brain of a soldier that holds a post inside a building: covers, looks and calls for help.
#pragma once

#include "game/logic/ai/CBrain.h"

namespace Logic::BK {

class CBrainBuildingDefender : public CBrain {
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
