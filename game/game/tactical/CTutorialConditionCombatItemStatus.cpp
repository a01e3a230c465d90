/*
 * Watches one combat item for a wanted state. The constructor keeps only the item's kind and id,
 * and both the marker and the test look the item up again by that id through the combat.
 */
#include "game/game/tactical/CTutorialConditionCombatItemStatus.h"

#include "game/logic/tactical/CCombat.h"

namespace Game::BK {

CTutorialConditionCombatItemStatus::CTutorialConditionCombatItemStatus(int32_t mode,
                                                                       const Logic::BK::CCombatItem* item,
                                                                       int32_t state)
    : CTutorialConditionCombatItem(mode), state(state) {
  // With a null item the id stays at -1, which the other methods take as the sign that the level
  // never had it.
  if (item != nullptr) {
    itemKind = item->GetKind();
    itemId = item->GetId();
  }
}

void CTutorialConditionCombatItemStatus::CollectMarkers(CTutorialContext& context,
                                                        std::vector<Navigation::CNavPoint>& out) {
  if (itemId < 0) return;
  if (Logic::BK::CCombatItem* item = context.combat.GetCombatItem(itemId))
    out.push_back(MakeMarkerPoint(GetCombatItemPosition(*item)));
}

int32_t CTutorialConditionCombatItemStatus::Evaluate(CTutorialContext& context) {
  if (itemId < 0) return kMissing;
  Logic::BK::CCombatItem* item = context.combat.GetCombatItem(itemId);
  // Differs from the missing case above: an item that existed but is gone gives not yet, which
  // Check turns into failed in hold mode.
  if (item == nullptr) return TUTORIAL_NOT_YET;
  return item->GetState() == state ? TUTORIAL_MET : TUTORIAL_NOT_YET;
}

}  // namespace Game::BK
