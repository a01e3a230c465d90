/*
 * Searches a soldier's inventory for one item id in one of three ways. The equipped check reads
 * the first place of every slot, the carried check relies on the inventory's own count, and the
 * condition check needs the item description first to know how good the item has to be.
 */
#include "game/game/tactical/CTutorialConditionMercInventory.h"

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

bool CTutorialConditionMercInventory::TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) {
  using Logic::BK::CWorldCharacterInventory;
  const CWorldCharacterInventory& inventory = soldier.GetCharacter().inventory;
  if (check == 0) {
    for (int32_t slot = 0; slot < CWorldCharacterInventory::kSlotCount; ++slot)
      if (inventory.GetSlotStack(slot, 0).id == itemId) return true;
    return false;
  }
  if (check == 1) return inventory.CountItem(itemId) > 0;
  // Any other check value is never met.
  if (check != 2) return false;
  const Logic::BK::CConfigDatabase* database = context.combat.GetConfigDatabase();
  const Logic::BK::CItemDescription* description =
      database != nullptr ? database->FindItemDescription(itemId) : nullptr;
  if (description == nullptr) return false;
  // The threshold depends on the item kind: a weapon needs its description's quality, clothing
  // needs 100, and any other kind passes at condition 0 or more. A weapon of quality 80 thus
  // passes at 80 and not at 79.
  int32_t threshold = 0;
  if (description->GetKind() == Logic::BK::ITEM_KIND_WEAPON) threshold = description->GetWeapon().quality;
  if (description->GetKind() == Logic::BK::ITEM_KIND_CLOTHING) threshold = 100;
  for (int32_t slot = 0; slot < CWorldCharacterInventory::kSlotCount; ++slot) {
    const Logic::BK::CItemStack& stack = inventory.GetSlotStack(slot, 0);
    if (stack.id == itemId && stack.condition >= threshold) return true;
  }
  // The loop above sees only place 0 of each slot, so the backpack's further places need their own
  // pass.
  for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place) {
    const Logic::BK::CItemStack& stack = inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, place);
    if (stack.id == itemId && stack.condition >= threshold) return true;
  }
  return false;
}

}  // namespace Game::BK
