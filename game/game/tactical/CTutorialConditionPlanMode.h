// The planning tests of the tutorial: the pause on, the plans of Mazzor and Belgrin, their linked attacks,
// the pause off.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionPlanMode : public CTutorialCondition {
 public:
  CTutorialConditionPlanMode(int32_t mode, CTutorialScript* script, int32_t test)
      : CTutorialCondition(mode), script(script), test(test) {}
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) override;
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "PlanMode"; }
  // True when the soldier's plan is exactly a goto within 10 (over x and z) of the area's point, then an
  // attack on a point within 1 of the vehicle.
  static bool CheckPlan(CTutorialContext& context, const std::string& merc, const std::string& area,
                        const std::string& vehicle);

  CTutorialScript* script;
  int32_t test;
};

}  // namespace Game::BK
