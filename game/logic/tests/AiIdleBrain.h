// A brain whose reactions do nothing and an alert manager without fallbacks, for tests and benchmarks that
// call the builders directly and read the plans.
#pragma once

#include <memory>

#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrain.h"

namespace LogicTest {

class CIdleAlert : public Logic::BK::CAlertManager {
 public:
  Logic::BK::CAlertFallback GetFallback(int32_t) const override { return {}; }
};

class CIdleBrain : public Logic::BK::CBrain {
 public:
  explicit CIdleBrain(const Logic::BK::CBrainInfo& info,
                      std::unique_ptr<Logic::BK::CAlertManager> alert = std::make_unique<CIdleAlert>())
      : CBrain(info, std::move(alert)) {}
  void OnUnalerted() override {}
  void OnHeardSomething() override {}
  void OnNoticedSomething() override {}
  void OnHadEnemyContact() override {}
  void OnSeenDeadAlly() override {}
  void OnSeenMerc() override {}
  void OnNearCombat() override {}
  void OnKnowsEnemyOutOfRange() override {}
  void OnKnowsEnemyInRange() override {}
  void OnEnemyContact() override {}
};

}  // namespace LogicTest
