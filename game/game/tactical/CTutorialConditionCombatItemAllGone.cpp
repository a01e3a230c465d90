/*
 * Asks the combat for the items of one kind afresh at each call, so nothing is remembered between
 * updates. The same query feeds both the markers, one per remaining item, and the test, which is
 * met when the list comes back empty.
 */
#include "game/game/tactical/CTutorialConditionCombatItemAllGone.h"

#include "game/logic/tactical/CCombat.h"

namespace Game::BK {

void CTutorialConditionCombatItemAllGone::CollectMarkers(CTutorialContext& context,
                                                         std::vector<Navigation::CNavPoint>& out) {
  std::vector<Logic::BK::CCombatItem*> items;
  context.combat.GetCombatItems(items, itemKind);
  for (Logic::BK::CCombatItem* item : items)
    if (item != nullptr) out.push_back(MakeMarkerPoint(GetCombatItemPosition(*item)));
}

int32_t CTutorialConditionCombatItemAllGone::Evaluate(CTutorialContext& context) {
  std::vector<Logic::BK::CCombatItem*> items;
  context.combat.GetCombatItems(items, itemKind);
  // A level that holds no such item from the start meets this at the first test.
  return items.empty() ? TUTORIAL_MET : TUTORIAL_NOT_YET;
}

}  // namespace Game::BK
