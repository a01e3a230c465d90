// A tutorial condition on a mercenary's inventory: an item equipped (check 0), carried (1), or carried in
// full condition (2).
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionMercInventory : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercInventory(int32_t mode, int32_t mercMode, const std::string& name, int32_t check,
                                  int16_t itemId)
      : CTutorialConditionMerc(mode, mercMode, name), check(check), itemId(itemId) {}
  bool TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) override;
  const char* GetKindName() const override { return "MercInventory"; }

  int32_t check;
  int16_t itemId;
};

}  // namespace Game::BK
