// The camera test of a tutorial step: panning, rotating or zooming long enough, a reset, or the view centred
// on a named soldier.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionCamera : public CTutorialCondition {
 public:
  // test 0 panning, 1 rotating, 2 zooming, 3 reset, 4 centred on the named soldier.
  CTutorialConditionCamera(int32_t mode, int32_t test, const std::string& name = std::string())
      : CTutorialCondition(mode), test(test), name(name) {}
  void Begin(CTutorialContext& context) override;
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "Camera"; }

  int32_t test;
  std::string name;
};

}  // namespace Game::BK
