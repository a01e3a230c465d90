/*
 * Looks for at least one combat item of a kind whose position lies in the area. The area pointer
 * is fixed at construction, while the items are queried again at every test, so items that appear
 * during the step are found.
 */
#include "game/game/tactical/CTutorialConditionCombatItemInBox.h"

#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"

namespace Game::BK {

void CTutorialConditionCombatItemInBox::CollectMarkers(CTutorialContext&,
                                                       std::vector<Navigation::CNavPoint>& out) {
  if (area != nullptr) out.push_back(MakeMarkerPoint(GetAreaPoint(*area)));
}

int32_t CTutorialConditionCombatItemInBox::Evaluate(CTutorialContext& context) {
  if (area == nullptr) return kMissing;
  std::vector<Logic::BK::CCombatItem*> items;
  context.combat.GetCombatItems(items, itemKind);
  // One item inside is enough; the others may lie anywhere.
  for (Logic::BK::CCombatItem* item : items)
    if (item != nullptr && area->ContainsPoint(GetCombatItemPosition(*item))) return TUTORIAL_MET;
  return TUTORIAL_NOT_YET;
}

}  // namespace Game::BK
