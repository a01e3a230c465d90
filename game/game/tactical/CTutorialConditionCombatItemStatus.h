// A tutorial condition met while a combat item of the level (a door, an explosives spot) is in a state.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionCombatItemStatus : public CTutorialConditionCombatItem {
 public:
  // item may be null when the level lacks it. The item is found again by its id at every test, so one
  // that the level removed is never read.
  CTutorialConditionCombatItemStatus(int32_t mode, const Logic::BK::CCombatItem* item, int32_t state);
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) override;
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "CombatItemStatus"; }

  int32_t itemKind = -1;
  int32_t itemId = -1;
  int32_t state;
};

}  // namespace Game::BK
