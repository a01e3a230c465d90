// The brain of a soldier that walks its order's points once and leaves the map.
#pragma once

#include "game/logic/ai/CBrain.h"

namespace Logic::BK {

class CBrainWanderer : public CBrain {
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
