// A tutorial condition met once the level has no combat item of a kind left (every mine cleared, every
// explosives spot used).
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionCombatItemAllGone : public CTutorialConditionCombatItem {
 public:
  CTutorialConditionCombatItemAllGone(int32_t mode, int32_t itemKind, CTutorialScript* script)
      : CTutorialConditionCombatItem(mode), itemKind(itemKind), script(script) {}
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) override;
  int32_t Evaluate(CTutorialContext& context) override;
  const char* GetKindName() const override { return "CombatItemAllGone"; }

  int32_t itemKind;
  CTutorialScript* script;
};

}  // namespace Game::BK
