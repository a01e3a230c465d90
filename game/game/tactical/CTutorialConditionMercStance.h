// A tutorial condition met while the mercenaries take a stance (0 prone, 1 crouched, 2 standing, 3 standing
// without aiming).
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionMercStance : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercStance(int32_t mode, int32_t mercMode, const std::string& name, int32_t stance)
      : CTutorialConditionMerc(mode, mercMode, name), stance(stance) {}
  bool TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) override;
  const char* GetKindName() const override { return "MercStance"; }

  int32_t stance;
};

}  // namespace Game::BK
