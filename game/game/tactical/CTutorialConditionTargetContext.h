// A tutorial condition met when the named soldier is the current one and what the cursor points at offers an
// action.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionTargetContext : public CTutorialCondition {
 public:
  CTutorialConditionTargetContext(int32_t mode, int32_t action, const std::string& name)
      : CTutorialCondition(mode), action(action), name(name) {}
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "TargetContext"; }

  int32_t action;  // a mouse action
  std::string name;
};

}  // namespace Game::BK
