// The selection test of a tutorial step: exactly the named soldiers selected in the current squad.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionSelectPlayer : public CTutorialCondition {
 public:
  CTutorialConditionSelectPlayer(int32_t mode, std::vector<std::string> names)
      : CTutorialCondition(mode), names(std::move(names)) {}
  // With one name the selection starts empty.
  void Begin(CTutorialContext& context) override;
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "SelectPlayer"; }

  std::vector<std::string> names;
};

}  // namespace Game::BK
