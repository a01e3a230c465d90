// A tutorial condition on a mercenary's state: a full clip (0), fire mode 0 (1) or 1 (2), healed (3).
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionMercStatus : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercStatus(int32_t mode, int32_t mercMode, const std::string& name, int32_t status)
      : CTutorialConditionMerc(mode, mercMode, name), status(status) {}
  bool TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) override;
  const char* GetKindName() const override { return "MercStatus"; }

  int32_t status;
};

}  // namespace Game::BK
