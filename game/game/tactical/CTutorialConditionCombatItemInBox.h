// A tutorial condition met while a combat item of a kind (a thrown grenade) lies inside a named area.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionCombatItemInBox : public CTutorialConditionCombatItem {
 public:
  CTutorialConditionCombatItemInBox(int32_t mode, int32_t itemKind, const Logic::CObject* area)
      : CTutorialConditionCombatItem(mode), itemKind(itemKind), area(area) {}
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) override;
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "CombatItemInBox"; }

  int32_t itemKind;
  const Logic::CObject* area;  // null when the level lacks it
};

}  // namespace Game::BK
